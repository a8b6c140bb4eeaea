// The reading experience: the place kept across refreshes and tabs, anchors and
// sections reached by links, find, the outline, CJK line breaks, diagrams.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader, tabsMessage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const paragraphs = (from, to, label = 'Paragraph') => Array.from({ length: to - from }, (_, i) => `<p>${label} ${from + i}: a line long enough to wrap once or twice in the reading column, so that positions are not trivial.</p>\n`).join('');

// The text of the block at the top of the view and its distance from the chrome.
function topBlock(page) {
  return page.evaluate(() => {
    const top = document.getElementById('chrome').getBoundingClientRect().bottom;
    const block = [...document.querySelectorAll('#document p, #document h2')].find((p) => p.getBoundingClientRect().bottom > top);
    return { text: block.textContent.slice(0, 14).trim(), offset: Math.round(block.getBoundingClientRect().top - top) || 0 };
  });
}

function paragraphOffset(page, n) {
  return page.evaluate((index) => {
    const top = document.getElementById('chrome').getBoundingClientRect().bottom;
    const p = [...document.querySelectorAll('#document p')].find((e) => e.textContent.startsWith(`Paragraph ${index}:`));
    return p.getBoundingClientRect().top - top;
  }, n);
}

// How far below the chrome the first heading with this text stands.
function headingOffset(page, text) {
  return page.evaluate((wanted) => {
    const top = document.getElementById('chrome').getBoundingClientRect().bottom;
    const heading = [...document.querySelectorAll('#document :is(h1,h2,h3)')].find((h) => h.dataset.title === wanted);
    return Math.round(heading.getBoundingClientRect().top - top);
  }, text);
}

// Scrolling lands on whole pixels: a refreshed view may differ by one.
function assertSamePlace(actual, expected) {
  assert.equal(actual.text, expected.text);
  assert.ok(Math.abs(actual.offset - expected.offset) <= 1, `offset ${actual.offset} against ${expected.offset}`);
}

async function scrollToParagraph(page, n, nudge = 37) {
  await page.evaluate(([index, extra]) => {
    const top = document.getElementById('chrome').getBoundingClientRect().bottom;
    const p = [...document.querySelectorAll('#document p')].find((e) => e.textContent.startsWith(`Paragraph ${index}:`));
    window.scrollBy(0, p.getBoundingClientRect().top - top + extra);
  }, [n, nudge]);
}

test('a refreshed document keeps the same paragraph in view when text is inserted above it', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ tabs: tabsMessage(1, ['notes.md']), document: { html: `<h1>Notes</h1>\n${paragraphs(0, 80)}` } });
  await scrollToParagraph(page, 30);
  const before = await topBlock(page);
  assert.equal(before.text, 'Paragraph 30:');

  const inserted = paragraphs(0, 25, 'Inserted');
  await host.showDocument({ html: `<h1>Notes</h1>\n${inserted}${paragraphs(0, 80)}` });
  await host.settled();
  assertSamePlace(await topBlock(page), before);

  // The paragraph at the top is gone: the one after it stays where it was.
  const next = await paragraphOffset(page, 31);
  await host.showDocument({ html: `<h1>Notes</h1>\n${paragraphs(0, 30)}${paragraphs(31, 80)}` });
  await host.settled();
  assert.ok(Math.abs(await paragraphOffset(page, 31) - next) <= 1);
  await close();
});

// Sections of seven blocks each, and a list of "#" links to two of them.
function sectionsHtml(names, { edited = '' } = {}) {
  return names.map((name) => `<h2>${name}</h2>\n<p>${name === edited ? `${name} was edited.` : `What ${name} says.`}</p>\n${paragraphs(0, 4, name)}<hr />\n`).join('')
    + '<ul>\n<li><a href="#two">to two</a></li>\n<li><a href="#notes-1">to the second notes</a></li>\n</ul>\n';
}

test('a refresh keeps the blocks that did not change and builds only the new ones, in the order of the new version', async () => {
  const { page, host, close } = await openReader(browser);
  const ONE = ['One', 'Two', 'Notes', 'Three', 'Notes', 'Four'];
  const cases = [
    { name: 'a paragraph edited', names: ONE, edited: 'Three', fresh: 1 },
    { name: 'sections added at the start', names: ['Zero', 'Half', ...ONE], fresh: 14 },
    { name: 'two sections swapped', names: ['One', 'Notes', 'Three', 'Two', 'Notes', 'Four'], fresh: 7 },
    { name: 'repeated blocks removed', names: ['One', 'Two', 'Three', 'Four'], fresh: 0 },
    // The new section's rule is an old one; the second "Notes" heading takes the first one's
    // anchor, so it is another block now.
    { name: 'a heading renamed above its twin', names: ['One', 'Two', 'Intro', 'Three', 'Notes', 'Four'], fresh: 7 },
  ];
  const blocks = () => page.evaluate(() => [...document.getElementById('document').childNodes]
    .map((node) => (node.nodeType === 1 ? node.outerHTML : node.nodeValue)));
  for (const [index, { name, names, edited, fresh }] of cases.entries()) {
    const html = sectionsHtml(names, { edited });
    // Tabs of their own in each case, so that no view of the case before comes back.
    const [other, notes] = [100 + 2 * index, 101 + 2 * index];
    // The new version as a view of its own, built from nothing.
    await host.start({ tabs: { type: 'tabs', active: other, tabs: [{ id: other, name: 'other.md', path: '/home/reader/other.md' }] },
      document: { tabId: other, fileName: 'other.md', html } });
    const expected = await blocks();
    await host.start({ tabs: { type: 'tabs', active: notes, tabs: [{ id: notes, name: 'notes.md', path: '/home/reader/readme.md' }] },
      document: { tabId: notes, html: sectionsHtml(ONE) } });
    await page.evaluate(() => { for (const node of document.getElementById('document').childNodes) node.keptMark = true; });
    await host.showDocument({ tabId: notes, html });
    await host.settled();
    assert.deepEqual(await blocks(), expected, name);
    const made = await page.evaluate(() => [...document.getElementById('document').children].filter((node) => !node.keptMark).length);
    assert.equal(made, fresh, name);
    // The outline, the anchors and "#" links lead to the headings in the page.
    await page.locator('#document a', { hasText: 'to two' }).click();
    assert.equal(await headingOffset(page, 'Two'), 16, name);
    await page.locator('#outline-toggle').click();
    await page.locator('.outline-item a', { hasText: 'Three' }).click();
    assert.equal(await headingOffset(page, 'Three'), 16, name);
    await page.locator('#outline-toggle').click();
  }
  await close();
});

test('each tab comes back at the place it was left; another document in the same tab starts at the top', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ tabs: tabsMessage(1, ['a.md', 'b.md']), document: { tabId: 1, fileName: 'a.md', html: paragraphs(0, 80) } });
  await scrollToParagraph(page, 40, 0);
  await host.showDocument({ tabId: 2, fileName: 'b.md', html: paragraphs(0, 80, 'Other') });
  await host.settled();
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await host.showDocument({ tabId: 1, fileName: 'a.md', html: paragraphs(0, 80) });
  await host.settled();
  assertSamePlace(await topBlock(page), { text: 'Paragraph 40:', offset: 0 });

  await host.showDocument({ tabId: 1, fileName: 'c.md', html: paragraphs(0, 80) });
  await host.settled();
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await close();
});

test('a save does not dim the view; a tab shown a moment ago comes back whole in the same task, and then takes the new version', async () => {
  const { page, host, close } = await openReader(browser);
  // Large enough to be built over several slices, which is when a view used to be dimmed.
  const big = (label) => `<h1>${label}</h1>\n${paragraphs(0, 1500, label)}<p>$x^2$ <code>code</code></p>\n`;
  await host.start({ tabs: tabsMessage(1, ['a.md', 'b.md']), document: { tabId: 1, fileName: 'a.md', html: big('Paragraph') } });
  await page.evaluate(() => {
    window.__dimmed = false;
    new window.MutationObserver(() => { window.__dimmed ||= document.getElementById('document').classList.contains('loading'); })
      .observe(document.getElementById('document'), { attributes: true, attributeFilter: ['class'] });
  });
  await scrollToParagraph(page, 700, 0);
  await host.showDocument({ tabId: 1, fileName: 'a.md', html: `${big('Paragraph')}<p>Added.</p>\n` });
  await host.settled();
  assert.equal(await page.evaluate(() => window.__dimmed), false, 'a refresh dimmed the view');
  assertSamePlace(await topBlock(page), { text: 'Paragraph 700:', offset: 0 });

  await host.send(tabsMessage(2, ['a.md', 'b.md']));
  await host.showDocument({ tabId: 2, fileName: 'b.md', html: big('Other') });
  await host.settled();
  // Back to tab 1 with its file changed meanwhile: the kept view is there within the message's own
  // task, at its place; the new version follows.
  const atOnce = await page.evaluate((html) => {
    window.__deliver({ type: 'tabs', active: 1, tabs: [{ id: 1, name: 'a.md', path: '/home/reader/a.md' }, { id: 2, name: 'b.md', path: '/home/reader/b.md' }] });
    window.__deliver({ type: 'document', tabId: 1, theme: 'light', fileName: 'a.md', path: '/home/reader/a.md',
      documentBaseUrl: 'https://d1.docs.quillory.invalid/', sourceBytes: html.length, hasMermaid: false, html });
    const article = document.getElementById('document');
    return { paragraphs: article.querySelectorAll('p').length, title: document.getElementById('chrome-title').textContent, scrolled: window.scrollY > 0 };
  }, `${big('Paragraph')}<p>Added.</p>\n<p>And more.</p>\n`);
  assert.deepEqual(atOnce, { paragraphs: 1502, title: 'a.md', scrolled: true });
  await host.settled();
  assertSamePlace(await topBlock(page), { text: 'Paragraph 700:', offset: 0 });
  assert.equal(await page.locator('#document p').last().textContent(), 'And more.');
  assert.equal(await page.evaluate(() => window.__dimmed), false, 'a switch dimmed the view');
  await close();
});

test('a link to a section of another document lands on it; a notice in between drops the wish', async () => {
  const { page, host, close } = await openReader(browser);
  const target = `<h1>Guide</h1>\n${paragraphs(0, 40)}<h2>Getting started</h2>\n${paragraphs(40, 80)}`;
  await host.start({ document: { html: '<p><a href="guide.md#getting-started">guide</a> <a href="nowhere.md#getting-started">gone</a></p>\n' } });
  await page.getByRole('link', { name: 'guide' }).click();
  await host.waitForCommand('open-link|guide.md#getting-started');
  await host.showDocument({ fileName: 'guide.md', html: target });
  await host.settled();
  assert.equal(await headingOffset(page, 'Getting started'), 16);

  await host.showDocument({ fileName: 'readme.md', html: '<p><a href="nowhere.md#getting-started">gone</a></p>\n' });
  await page.getByRole('link', { name: 'gone' }).click();
  await host.send({ type: 'status', tone: 'warning', message: 'That linked Markdown file could not be found.' });
  await host.showDocument({ tabId: 2, fileName: 'guide.md', html: target });
  await host.settled();
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await close();
});

test('headings get anchors with letters of every script and numbered duplicates; "#" links scroll in place', async () => {
  const { page, host, close } = await openReader(browser);
  const html = '<h1>Über uns</h1>\n<h2>数据 模型</h2>\n<h2>Hello, World!</h2>\n<h2>Hello World</h2>\n'
    + `${paragraphs(0, 40)}<h2>Hello World</h2>\n<p><a href="#hello-world-2">down</a> <a href="#%E6%95%B0%E6%8D%AE-%E6%A8%A1%E5%9E%8B">cjk</a></p>\n${paragraphs(40, 80)}`;
  await host.start({ document: { html } });
  const anchors = await page.locator('#document :is(h1,h2)').evaluateAll((hs) => hs.map((h) => h.dataset.anchor));
  assert.deepEqual(anchors, ['über-uns', '数据-模型', 'hello-world', 'hello-world-1', 'hello-world-2']);

  await host.clearCommands();
  await page.evaluate(() => document.querySelector('a[data-href="#hello-world-2"]').click());
  const last = await page.evaluate(() => Math.round(document.querySelectorAll('#document h2')[3].getBoundingClientRect().top));
  assert.equal(last, 44 + 16);
  await page.getByRole('link', { name: 'cjk' }).click();
  assert.equal(await headingOffset(page, '数据 模型'), 16);
  assert.deepEqual(await host.commands(), []);
  await close();
});

test('find highlights every match, counts them and steps with Enter, F3 and Shift+F3', async () => {
  const { page, host, close } = await openReader(browser);
  const html = `<h1>Apples</h1>\n${Array.from({ length: 15 }, (_, i) => `<p>An apple a day, number ${i}.</p>\n`).join('')}`
    + `${paragraphs(0, 30)}<p>One ap<strong>ple</strong> split by markup.</p>\n`;
  await host.start({ document: { html } });
  await page.keyboard.press('Control+f');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'find-input');
  // "app" has as many matches as "apple": wait for the whole word's.
  const currentMatch = () => page.evaluate(() => {
    const range = [...(CSS.highlights.get('find-current') ?? [])][0];
    const rect = range?.getBoundingClientRect();
    return range && { text: range.toString().toLowerCase(), visible: rect.top > 44 && rect.bottom < window.innerHeight };
  });
  const highlighted = () => page.evaluate(() => [CSS.highlights.get('find-match')?.size ?? 0, CSS.highlights.get('find-current')?.size ?? 0]);
  await page.keyboard.type('APP');
  await page.waitForFunction(() => CSS.highlights.get('find-current'));
  // Enter within the typing delay searches for the whole word, not the prefix.
  await page.keyboard.type('LE');
  await page.keyboard.press('Enter');
  assert.equal((await currentMatch()).text, 'apple');
  const count = page.locator('#find-count');
  assert.match(await count.textContent(), /^[12] of 17$/);
  await page.keyboard.press('Control+f');
  await page.keyboard.type('APPLE');
  await page.waitForFunction(() => document.getElementById('find-count').textContent === '1 of 17' && [...CSS.highlights.get('find-current')][0].toString() === 'Apple');
  assert.deepEqual(await highlighted(), [17, 1]);
  await page.keyboard.press('Enter');
  assert.equal(await count.textContent(), '2 of 17');
  await page.keyboard.press('Shift+F3');
  await page.keyboard.press('Shift+F3');
  assert.equal(await count.textContent(), '17 of 17');
  assert.deepEqual(await currentMatch(), { text: 'apple', visible: true });
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#findbar').isVisible(), false);
  assert.deepEqual(await highlighted(), [0, 0]);

  // Closed within the typing delay: no highlights appear afterwards.
  await page.keyboard.press('Control+f');
  await page.keyboard.type('day');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  assert.deepEqual(await highlighted(), [0, 0]);
  await close();
});

test('the outline lists every heading and follows the one being read', async () => {
  const { page, host, close } = await openReader(browser);
  const html = ['One', 'Two', 'Three', 'Four'].map((name, i) => `<h2>${name}</h2>\n${paragraphs(i * 20, i * 20 + 20)}`).join('');
  await host.start({ document: { html } });
  await page.locator('#outline-toggle').click();
  assert.equal(await page.locator('#outline-toggle').getAttribute('aria-expanded'), 'true');
  assert.deepEqual(await page.locator('.outline-item a').allTextContents(), ['One', 'Two', 'Three', 'Four']);
  // An href would be shown on hover resolved against the page's private host.
  assert.equal(await page.locator('#outline a[href]').count(), 0);
  await page.locator('.outline-item a', { hasText: 'Three' }).click();
  await page.waitForFunction(() => document.querySelector('.outline-item a[aria-current]')?.textContent === 'Three');
  assert.equal(await headingOffset(page, 'Three'), 16);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.outline-item a[aria-current]')?.textContent === 'Four');
  await page.keyboard.press('Control+Shift+O');
  assert.equal(await page.locator('#outline').isVisible(), false);
  await close();
});

test('a line break between CJK characters leaves no space; Latin breaks and code keep theirs', async () => {
  const { page, host, close } = await openReader(browser);
  const html = '<p>中文\n文本 English\nwords 日本語\n<em>テキスト</em>、句読点\n「引用」</p>\n<pre><code>代码\n代码\n</code></pre>\n';
  await host.start({ document: { html } });
  const texts = await page.evaluate(() => [document.querySelector('#document p').textContent, document.querySelector('#document code').textContent]);
  assert.deepEqual(texts, ['中文文本 English\nwords 日本語テキスト、句読点「引用」', '代码\n代码\n']);
  assert.equal(await page.locator('#document').getAttribute('lang'), 'ja');
  await close();
});

test('diagrams render near the view only, and one that fails shows its source and the reason', async () => {
  const { page, host, close } = await openReader(browser);
  const diagram = (label) => `<pre><code class="language-mermaid">graph TD;\n  A[${label}] --&gt; B;\n</code></pre>\n`;
  const broken = '<pre><code class="language-mermaid">graph TD;\n  A --&gt;;;; ((\n</code></pre>\n';
  const html = broken + Array.from({ length: 30 }, (_, i) => `${diagram(`Node ${i}`)}${paragraphs(i * 12, i * 12 + 12)}`).join('');
  await host.start({ document: { html } });
  const states = await page.locator('figure.diagram').evaluateAll((all) => all.map((f) => f.dataset.state ?? 'waiting'));
  assert.equal(states[0], 'error');
  assert.equal(states[1], 'done');
  assert.ok(states.filter((s) => s === 'waiting').length > 20, states.join());
  const failure = await page.evaluate(() => {
    const figure = document.querySelector('figure.diagram');
    return { error: figure.querySelector('.diagram-error').textContent, source: figure.querySelector('.diagram-source').checkVisibility() && figure.querySelector('.diagram-source').textContent };
  });
  assert.match(failure.error, /^This diagram could not be drawn\. \S/);
  assert.equal(failure.source, 'graph TD;\n  A --&gt;;;; ((\n'.replace('&gt;', '>'));

  await page.evaluate(() => document.querySelectorAll('figure.diagram')[29].scrollIntoView());
  await page.waitForFunction(() => document.querySelectorAll('figure.diagram')[29].dataset.state === 'done');

  // A theme change draws the diagrams again in the new colours, in place: a drawn diagram never
  // shows its source meanwhile, and what follows it does not move.
  const fill = () => page.evaluate(() => getComputedStyle(document.querySelectorAll('figure.diagram')[29].querySelector('.node rect, .node polygon')).fill);
  const lightFill = await fill();
  await page.evaluate(() => {
    const figure = document.querySelectorAll('figure.diagram')[29];
    const after = figure.nextElementSibling;
    const top = () => Math.round(after.getBoundingClientRect().top);
    window.redrawSeen = { states: [], start: top(), tops: [] };
    new MutationObserver(() => window.redrawSeen.states.push(figure.dataset.state))
      .observe(figure, { attributes: true, attributeFilter: ['data-state'] });
    const watch = () => { window.redrawSeen.tops.push(top()); requestAnimationFrame(watch); };
    requestAnimationFrame(watch);
  });
  // Clicked in the page: Playwright's own click scrolls the document to reach the sticky toolbar.
  await page.locator('#settings-button').evaluate((button) => button.click());
  await page.getByRole('radio', { name: 'Dusk' }).evaluate((radio) => radio.click());
  await host.settled();
  await page.waitForFunction((light) => getComputedStyle(document.querySelectorAll('figure.diagram')[29]
    .querySelector('.node rect, .node polygon')).fill !== light, lightFill);
  const seen = await page.evaluate(() => window.redrawSeen);
  assert.deepEqual(seen.states.filter((state) => state !== 'done'), [], 'the drawn diagram stays drawn');
  assert.ok(seen.tops.every((top) => Math.abs(top - seen.start) <= 2), `what follows stays put: ${seen.tops.join()}`);
  await close();
});

test('a large document is built in pieces of whole blocks; every piece arrives and the place is still kept', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ tabs: tabsMessage(1, ['big.md']) });
  const samples = [
    '<h1>T</h1>\n<p>a\n<strong>b</strong></p>\n<ul>\n<li><p>x</p>\n<h2>in list</h2>\n<ul>\n<li>deep</li>\n</ul>\n</li>\n</ul>\n<p>after</p>\n',
    '<blockquote>\n<p>q</p>\n<blockquote>\n<h3>nested</h3>\n</blockquote>\n<pre><code>&lt;p&gt;\n&lt;/ul&gt;\n</code></pre>\n</blockquote>\n<table>\n<thead>\n<tr>\n<th>h</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>c</td>\n</tr>\n</tbody>\n</table>\n<hr>\n<ol start="3">\n<li>three</li>\n</ol>\n',
  ];
  const split = await page.evaluate(async (htmls) => {
    const { fragmentChunks } = await import('./js/prepare.js');
    const parse = (html) => { const t = document.createElement('template'); t.innerHTML = html; return t.innerHTML; };
    return htmls.map((html) => {
      const pieces = [...fragmentChunks(html, 8, 8)];
      return { several: pieces.length > 2, joined: pieces.join('') === html, whole: pieces.map(parse).join('') === parse(html) };
    });
  }, samples);
  assert.deepEqual(split, Array(2).fill({ several: true, joined: true, whole: true }));

  // About 400 KiB: the page shows it in several pieces.
  const section = (n) => `<h2>Part ${n}</h2>\n${paragraphs(n * 6, n * 6 + 6)}`;
  const body = Array.from({ length: 300 }, (_, n) => section(n)).join('');
  await host.showDocument({ html: body });
  await host.settled();
  assert.equal(await page.locator('#document h2').count(), 300);
  await page.evaluate(() => document.querySelectorAll('#document h2')[250].scrollIntoView());
  await scrollToParagraph(page, 1510);
  const before = await topBlock(page);
  await host.showDocument({ html: paragraphs(0, 40, 'Inserted') + body });
  await host.settled();
  assertSamePlace(await topBlock(page), before);
  await page.locator('#outline-toggle').click();
  assert.equal(await page.locator('.outline-item').count(), 300);
  await page.locator('#copy-document').click();
  await page.locator('.outline-item').last().hover();
  await page.locator('.copy-section[data-section="299"]').click();
  assert.deepEqual((await host.commands()).slice(-1), ['copy-source|2|1|299|300']);
  await close();
});

test('a very large document builds its first screen and headings at once, the rest as it comes near; find, places and print see all of it', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ tabs: tabsMessage(1, ['huge.md']) });
  const nested = '<ul>\n<li><h3>Nested</h3>\n</li>\n</ul>\n';
  const pieces = await page.evaluate(async ([runs, list]) => {
    const { deferredPieces } = await import('./js/prepare.js');
    const html = `<h1>T</h1>\n${runs}<h2>A</h2>\n${runs}${list}${runs}<h2>B <em>b</em></h2>\n<h2>C</h2>\n${runs}`;
    const split = [...deferredPieces(html, 64, 128)];
    return {
      joined: split.map((piece) => piece.markup).join('') === html,
      headings: split.filter((piece) => piece.eager && piece.markup.startsWith('<h2')).map((piece) => piece.markup),
      waitingWithHeadings: split.filter((piece) => !piece.eager && /<h\d/.test(piece.markup)).length,
      nestedEager: split.some((piece) => piece.eager && !piece.heading && piece.markup.includes('<h3>Nested')),
      severalWaiting: split.filter((piece) => !piece.eager).length >= 3,
    };
  }, [paragraphs(0, 3), nested]);
  assert.deepEqual(pieces, {
    // Headings with nothing between them are one piece.
    joined: true, headings: ['<h2>A</h2>\n', '<h2>B <em>b</em></h2>\n<h2>C</h2>\n'], waitingWithHeadings: 0, nestedEager: true, severalWaiting: true,
  });

  // About 2.4 MB: 480 sections of 40 paragraphs, a heading named twice.
  const section = (n) => `<h2>Part ${n}</h2>\n${n % 240 === 7 ? '<h3>Again</h3>\n' : ''}${paragraphs(n * 40, n * 40 + 40)}`;
  const sections = Array.from({ length: 480 }, (_, n) => section(n));
  const last = '<p>The zebra at the very end.</p>\n';
  const body = sections.join('') + last;
  await host.showDocument({ html: body });
  await host.settled();
  const shape = () => page.evaluate(() => ({
    headings: document.querySelectorAll('#document h2').length,
    paragraphs: document.querySelectorAll('#document p').length,
    waiting: document.querySelectorAll('#document .deferred-piece[data-lazy="piece"]').length,
    anchors: [...document.querySelectorAll('#document h3')].map((heading) => heading.dataset.anchor),
  }));
  const shown = await shape();
  assert.equal(shown.headings, 480);
  assert.deepEqual(shown.anchors, ['again', 'again-1']);
  assert.ok(shown.paragraphs < 2000 && shown.waiting > 100, JSON.stringify(shown));
  await page.locator('#outline-toggle').click();
  assert.equal(await page.locator('.outline-item').count(), 482);

  // A section far down: its heading is there, and the text around it comes as it is reached.
  await page.locator('#outline').getByRole('link', { name: 'Part 350', exact: true }).click();
  await page.waitForFunction(() => [...document.querySelectorAll('#document p')].some((p) => p.textContent.startsWith('Paragraph 14000:')));
  assert.equal(await headingOffset(page, 'Part 350'), 16);

  // Find counts matches in text not built yet, and going to one builds it.
  await page.keyboard.press('Control+f');
  await page.keyboard.type('zebra');
  await page.waitForFunction(() => document.getElementById('find-count').textContent === '1 of 1');
  await page.waitForFunction(() => [...(CSS.highlights.get('find-current') ?? [])][0]?.toString() === 'zebra');
  await page.waitForFunction(() => {
    const rect = [...CSS.highlights.get('find-current')][0].getBoundingClientRect();
    return rect.top > 44 && rect.bottom < window.innerHeight;
  });
  // Paragraphs 19, 190-199, 1900-1999 and 19000-19199.
  await page.locator('#find-input').fill('Paragraph 19');
  await page.waitForFunction(() => /^\d+ of 311$/.test(document.getElementById('find-count').textContent));
  await page.keyboard.press('Escape');

  // A refresh with text inserted above keeps the paragraph in view, though its piece had to be built.
  await page.locator('#outline').getByRole('link', { name: 'Part 225', exact: true }).click();
  await page.waitForFunction(() => [...document.querySelectorAll('#document p')].some((p) => p.textContent.startsWith('Paragraph 9010:')));
  await scrollToParagraph(page, 9010);
  const before = await topBlock(page);
  await host.showDocument({ html: paragraphs(0, 40, 'Inserted') + body });
  await host.settled();
  assertSamePlace(await topBlock(page), before);

  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.deepEqual({ ...await shape(), anchors: [] }, { headings: 480, paragraphs: 19241, waiting: 0, anchors: [] });
  await close();
});
