// Copying from the reader: what select-all takes, what each clipboard format carries, the link
// menu's address, and when "Copy source" can be pressed.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader, tabsMessage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const DOCUMENT = '<h1>Title</h1>\n'
  + '<p>Energy <x-equation>E=mc^2</x-equation> here.</p>\n'
  + '<p><x-equation type="display">\\int_0^1 x\\,dx</x-equation></p>\n'
  + '<p>See <a href="other%20notes.md#part">other</a> and <a href="https://example.org/a b">web</a>.</p>\n'
  + '<p><img src="pic.png" alt="pic"> <img src="https://example.org/remote.png" alt="far"></p>\n'
  + '<pre><code class="language-js">let x = 1;\n</code></pre>\n'
  + '<pre><code class="language-mermaid">graph TD\nA--&gt;B\n</code></pre>\n';

async function reader(html = DOCUMENT) {
  const opened = await openReader(browser);
  await opened.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await opened.host.start({ tabs: tabsMessage(1, ['a.md', 'b.md']), document: { html } });
  return opened;
}

// What the system clipboard holds, format by format.
function clipboard(page) {
  return page.evaluate(async () => {
    const formats = {};
    for (const item of await navigator.clipboard.read()) {
      for (const type of item.types) formats[type] = await (await item.getType(type)).text();
    }
    return formats;
  });
}

// What the page puts in each format for the current selection, before the clipboard's own reader
// rewrites anything (it drops relative addresses, which the paste target resolves itself).
function copyEvent(page) {
  return page.evaluate(() => {
    const data = new DataTransfer();
    document.body.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
    return { text: data.getData('text/plain'), html: data.getData('text/html') };
  });
}

test('Ctrl+A and Ctrl+C copy the document alone, each formula once as its TeX source, diagrams as their source', async () => {
  const { page, host, close, errors } = await reader();
  await page.locator('#outline-toggle').click();
  await host.settled();
  assert.equal(await page.locator('#document x-equation.math-done').count(), 2, 'the formulas are typeset');
  await page.locator('#document p').first().click();
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+c');
  const formats = await clipboard(page);
  assert.equal(formats['text/plain'], 'Title\n\nEnergy $E=mc^2$ here.\n\n$$\\int_0^1 x\\,dx$$\n\nSee other and web.\n\n'
    + 'let x = 1;\n\ngraph TD\nA-->B');
  assert.doesNotMatch(formats['text/html'], /invalid|katex|math>|Outline|Copy|data-/i);
  assert.match(formats['text/html'], /Energy \$E=mc\^2\$ here/);
  assert.match(formats['text/html'], /<code class="language-mermaid">graph TD\nA--&gt;B\n<\/code>/);
  assert.deepEqual(errors, []);
  await close();
});

test('select-all from anywhere selects the document; a text field keeps its own select-all', async () => {
  const { page, close } = await reader();
  const selected = () => page.evaluate(() => document.getSelection().toString());
  await page.evaluate(() => document.execCommand('selectAll'));
  const all = await selected();
  assert.match(all, /^Title/);
  assert.doesNotMatch(all, /Outline|Skip to document|Open a Markdown file|[ab]\.md/);

  await page.keyboard.press('Control+f');
  await page.keyboard.type('energy');
  await page.keyboard.press('Control+a');
  assert.deepEqual(await page.evaluate(() => {
    const input = document.getElementById('find-input');
    return [document.activeElement === input, input.selectionStart, input.selectionEnd];
  }), [true, 0, 6]);
  await close();
});

test('a selection that ends inside a formula takes the whole formula; links and pictures keep the addresses the document gave', async () => {
  const { page, host, close } = await reader();
  await host.settled();
  const copied = await page.evaluate(() => {
    const paragraphs = document.querySelectorAll('#document p');
    const range = document.createRange();
    range.setStart(paragraphs[0].firstChild, 2);
    // Somewhere inside KaTeX's drawing of the first formula.
    const inside = paragraphs[0].querySelector('x-equation .katex-html');
    range.setEnd(inside, 1);
    document.getSelection().removeAllRanges();
    document.getSelection().addRange(range);
    return null;
  });
  assert.equal(copied, null);
  assert.deepEqual(await copyEvent(page), { text: 'ergy $E=mc^2$', html: 'ergy $E=mc^2$' });

  await page.evaluate(() => document.getSelection().selectAllChildren(document.getElementById('document')));
  const { html } = await copyEvent(page);
  assert.match(html, /<a href="other%20notes\.md#part">other<\/a>/);
  assert.match(html, /<a href="https:\/\/example\.org\/a b">web<\/a>/);
  assert.match(html, /<img alt="pic" src="pic\.png">/);
  assert.match(html, /src="https:\/\/example\.org\/remote\.png"/);
  assert.doesNotMatch(html, /invalid/);
  await close();
});

test('a dragged selection carries what a copy does; a picture is not dragged with the page\'s address for it', async () => {
  const { page, host, close } = await reader();
  await host.settled();
  const drag = (selector) => page.evaluate((target) => {
    const data = new DataTransfer();
    const event = new DragEvent('dragstart', { dataTransfer: data, bubbles: true, cancelable: true });
    document.querySelector(target).dispatchEvent(event);
    return { refused: event.defaultPrevented, text: data.getData('text/plain'), html: data.getData('text/html') };
  }, selector);
  await page.evaluate(() => document.getSelection().selectAllChildren(document.querySelector('#document p')));
  assert.deepEqual(await drag('#document p'), { refused: false, text: 'Energy $E=mc^2$ here.', html: 'Energy $E=mc^2$ here.' });
  await page.evaluate(() => document.getSelection().removeAllRanges());
  assert.equal((await drag('#document img')).refused, true);
  await close();
});

test('the link menu copies a link\'s address: a document link as written, a web link in full', async () => {
  const { page, host, close } = await reader();
  const cases = [['other%20notes.md#part', 'other%20notes.md#part'], ['https://example.org/a b', 'https://example.org/a%20b']];
  for (const [target, address] of cases) {
    await page.locator(`#document a[data-href="${target}"]`).click({ button: 'right' });
    await page.locator('#link-menu [data-action="copy"]').click();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), address);
    assert.equal(await page.locator('#link-menu').isHidden(), true);
  }
  assert.deepEqual(await host.commands(), ['ready'], 'copying an address follows nothing');
  await close();
});

test('"Copy source" can be pressed only while a document is shown', async () => {
  const { page, host, close } = await openReader(browser);
  const disabled = () => page.locator('#copy-document').isDisabled();
  await host.start({ tabs: tabsMessage(0, []) });
  await page.locator('#outline-toggle').click();
  assert.equal(await disabled(), true, 'no document');
  await host.send(tabsMessage(1, ['a.md']));
  await host.showDocument({ html: '<h1>A</h1>\n' });
  await host.settled();
  assert.equal(await disabled(), false);
  await host.send({ type: 'error', tabId: 1, theme: 'light', fileName: 'a.md', path: '/home/reader/a.md', message: 'Gone.' });
  await host.settled();
  assert.equal(await disabled(), true, 'an error in place of the document');
  await close();
});

test('the plain text of a copy reads as the page shows it', async () => {
  const { page, close } = await openReader(browser);
  const cases = [
    ['<p>one\n  two</p>\n<p> three </p>', 'one two\n\nthree'],
    ['<h2>Head</h2>\n<ul>\n<li>a</li>\n<li>b <em>c</em></li>\n</ul>', 'Head\na\nb c'],
    ['<pre><code>  indented\n\n    kept  \n</code></pre>\n<p>after</p>', '  indented\n\n    kept  \n\nafter'],
    ['<p>line<br>\nbreak</p>', 'line\nbreak'],
    ['<table><thead><tr><th>A</th><th>B</th></tr></thead>\n<tbody><tr><td>1</td><td>2</td></tr></tbody></table>', 'A\tB\n1\t2'],
    ['<blockquote>\n<p>quoted</p>\n<blockquote><p>deeper</p></blockquote>\n</blockquote>\n<p>out</p>', 'quoted\n\ndeeper\n\nout'],
    ['<p>hidden <span hidden>not this</span>text</p>', 'hidden text'],
  ];
  const results = await page.evaluate(async (rows) => {
    const { plainText } = await import('/js/copy-selection.js');
    return rows.map(([html]) => {
      const holder = document.createElement('div');
      holder.innerHTML = html;
      return plainText(holder);
    });
  }, cases);
  assert.deepEqual(results, cases.map((row) => row[1]));
  await close();
});
