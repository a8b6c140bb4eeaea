// The page's side of the host protocol: what it posts for each gesture, key and
// control, and what it shows for each message.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader, fixture, tabsMessage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const reader = (options) => openReader(browser, options);

test('posts "ready" once on load and again after the page is loaded anew', async () => {
  const { page, host, close } = await reader();
  assert.deepEqual(await host.commands(), ['ready']);
  await page.reload();
  await host.waitForCommand('ready');
  assert.deepEqual(await host.commands(), ['ready']);
  await close();
});

test('every module the page starts with is asked for at once, none only once the module importing it has arrived', async () => {
  const { page, close } = await reader();
  // A module found only in the text of another is asked for after that one has arrived.
  const modules = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((entry) => new URL(entry.name).pathname.startsWith('/js/'))
    .map((entry) => ({ name: new URL(entry.name).pathname, start: entry.startTime, end: entry.responseEnd })));
  const main = modules.find((entry) => entry.name === '/js/main.js');
  assert.ok(modules.length > 20, JSON.stringify(modules));
  assert.deepEqual(modules.filter((entry) => entry.start >= main.end).map((entry) => entry.name), []);
  await close();
});

test('"host" enables tabs and copying and applies zoom, width and the system language', async () => {
  const { page, host, close } = await reader();
  assert.equal(await page.locator('#tabstrip').isVisible(), false);
  await host.start({ zoom: 150, width: 'wide', language: 'system', systemLanguage: 'ja-JP', tabs: tabsMessage(1, ['a.md']) });
  const state = await page.evaluate(() => ({
    tabs: !document.getElementById('tabstrip').hidden,
    copy: document.documentElement.classList.contains('can-copy'),
    zoom: getComputedStyle(document.documentElement).getPropertyValue('--zoom').trim(),
    width: document.documentElement.dataset.width,
    lang: document.documentElement.lang,
    emptyTitle: document.querySelector('#empty-view .state-title').textContent,
  }));
  assert.deepEqual(state, { tabs: true, copy: true, zoom: '1.5', width: 'wide', lang: 'ja', emptyTitle: 'Markdown ファイルを開いて読み始めましょう' });
  await close();
});

test('the tab strip sends activate and close commands for pointer and keyboard', async () => {
  const { page, host, close } = await reader();
  await host.start({ tabs: tabsMessage(2, ['one.md', 'two.md', 'three.md']), document: { tabId: 2, html: '<p>x</p>\n' } });
  const selected = await page.locator('.tab[aria-selected="true"]').getAttribute('data-id');
  assert.equal(selected, '2');
  assert.deepEqual(await page.locator('.tab').evaluateAll((tabs) => tabs.map((tab) => tab.tabIndex)), [-1, 0, -1]);

  const cases = [
    ['click on another tab', () => page.locator('#tab-3').click(), 'tab-activate|3'],
    ['close button', () => page.locator('#tab-1 .tab-close').click(), 'tab-close|1'],
    ['middle click on a tab', () => page.locator('#tab-3').click({ button: 'middle' }), 'tab-close|3'],
    ['arrow then Enter', async () => { await page.locator('#tab-2').focus(); await page.keyboard.press('ArrowLeft'); await page.keyboard.press('Enter'); }, 'tab-activate|1'],
    ['End then Space', async () => { await page.locator('#tab-2').focus(); await page.keyboard.press('End'); await page.keyboard.press(' '); }, 'tab-activate|3'],
    ['Delete on the focused tab', async () => { await page.locator('#tab-2').focus(); await page.keyboard.press('Delete'); }, 'tab-close|2'],
  ];
  for (const [name, act, expected] of cases) {
    await host.clearCommands();
    await act();
    assert.deepEqual(await host.commands(), [expected], name);
  }
  await host.clearCommands();
  await page.locator('#tab-2').click();
  assert.deepEqual(await host.commands(), [], 'the active tab is not activated again');
  await close();
});

test('keyboard shortcuts and Ctrl+wheel send their commands', async () => {
  const { page, host, close } = await reader();
  await host.start({ tabs: tabsMessage(2, ['one.md', 'two.md', 'three.md']), document: { tabId: 2, html: '<p>x</p>\n' } });
  const cases = [
    ['F5', 'reload'],
    ['Control+r', 'reload'],
    ['Control+o', 'open-file'],
    ['Control+Equal', 'zoom|in'],
    ['Control+Minus', 'zoom|out'],
    ['Control+0', 'zoom|reset'],
    ['Control+w', 'tab-close|2'],
    ['Control+Tab', 'tab-activate|3'],
    ['Control+Shift+Tab', 'tab-activate|1'],
    ['Control+PageUp', 'tab-activate|1'],
    ['Control+1', 'tab-activate|1'],
    ['Control+9', 'tab-activate|3'],
  ];
  for (const [keys, expected] of cases) {
    await host.clearCommands();
    await page.keyboard.press(keys);
    assert.deepEqual(await host.commands(), [expected], keys);
  }
  await host.clearCommands();
  await page.mouse.move(400, 300);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -120);
  await page.mouse.wheel(0, 120);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.__sentCommands.length === 2);
  assert.deepEqual(await host.commands(), ['zoom|in', 'zoom|out']);
  await close();
});

test('links post their target exactly as written and never navigate', async () => {
  const { page, host, close } = await reader();
  const targets = ['other.md#Section%20Two', 'sub dir/a.md', '../up.markdown?x=1', 'https://example.com/a?b#c', 'mailto:me@example.com', 'javascript:alert(1)', 'pic.png'];
  const html = `<p>${targets.map((href, i) => `<a href="${href.replace(/&/g, '&amp;')}" id="l${i}">link ${i}</a>`).join(' ')}</p>\n`;
  await host.start({ document: { html } });
  for (const [i, href] of targets.entries()) {
    const link = page.locator(`#l${i}`);
    const gestures = [
      [() => link.click(), `open-link|${href}`],
      [() => link.click({ modifiers: ['Control'] }), `open-link-tab|${href}`],
      [() => link.click({ button: 'middle' }), `open-link-tab|${href}`],
      [async () => { await link.click({ button: 'right' }); await page.getByRole('menuitem', { name: 'Open in new tab' }).click(); }, `open-link-tab|${href}`],
      [async () => { await link.focus(); await page.keyboard.press('Enter'); }, `open-link|${href}`],
    ];
    for (const [act, expected] of gestures) {
      await host.clearCommands();
      await act();
      assert.deepEqual(await host.commands(), [expected]);
    }
  }
  assert.equal(page.url(), 'https://app.quillory.invalid/reader.html?lang=en');
  await close();
});

test('a link shows where it leads as the document wrote it; no link hovers or prints with the page\'s own address', async () => {
  const { page, host, close } = await reader();
  const html = '<p><a href="sub%20dir/other.md#part" id="doc">doc</a> <a href="https://example.com/a?b" id="web">web</a> '
    + '<a href="mailto:me@example.com" id="mail">mail</a> <a href="#here" id="here">here</a></p>\n';
  await host.start({ document: { html } });
  const status = page.locator('#link-status');
  for (const [id, shown] of [['doc', 'sub dir/other.md#part'], ['web', 'https://example.com/a?b'], ['mail', 'mailto:me@example.com'], ['here', '#here']]) {
    await page.hover(`#${id}`);
    assert.equal(await status.textContent(), shown);
    assert.ok(await status.isVisible(), id);
  }
  await page.mouse.move(600, 600);
  assert.ok(await status.isHidden());
  await page.focus('#web');
  assert.equal(await status.textContent(), 'https://example.com/a?b');
  // The browser shows and prints an element's href resolved against the page.
  assert.equal(await page.locator('#document a[href]').count(), 0);
  const pdf = await page.pdf();
  assert.ok(!pdf.includes('quillory.invalid'), 'a printed link names the private host');
  await close();
});

test('Back names the earlier document by its path relative to the shown one, as a link in it would', async () => {
  const { page, close } = await reader();
  const cases = [
    ['/home/r/docs/sub dir/c.md', '/home/r/docs/a.md', '../a.md'],
    ['/home/r/docs/a.md', '/home/r/docs/sub dir/c#1.md', 'sub%20dir/c%231.md'],
    ['/home/r/a.md', '/srv/x/b.md', '../../srv/x/b.md'],
    ['/a.md', '/b.md', 'b.md'],
    ['C:\\Docs\\Sub\\c.md', 'c:\\docs\\ä.md', '../%C3%A4.md'],
    ['C:\\Docs\\a.md', 'D:\\Docs\\a.md', null],
    ['\\\\server\\share\\a.md', '\\\\server\\share\\x\\b.md', 'x/b.md'],
    ['\\\\server\\share\\a.md', '\\\\server\\other\\b.md', null],
    ['C:\\Docs\\a.md', '/home/b.md', null],
  ];
  const results = await page.evaluate(async (rows) => {
    const { relativeLink } = await import('/js/back.js');
    return rows.map(([from, to]) => relativeLink(from, to));
  }, cases);
  assert.deepEqual(results, cases.map((row) => row[2]));
  await close();
});

test('copy-source names the heading by its position among all headings, quotes and lists included', async () => {
  const { page, host, close } = await reader();
  const html = '<h1>Intro</h1>\n<blockquote>\n<h2>Quoted</h2>\n</blockquote>\n<ul>\n<li><h3>Listed</h3>\n</li>\n</ul>\n'
    + '<h2>Second</h2>\n<p>text</p>\n<h6>Deep</h6>\n';
  await host.start({ tabs: tabsMessage(4, ['a.md', 'b.md', 'c.md', 'd.md']), document: { tabId: 4, html } });
  await page.locator('#outline-toggle').click();
  await page.locator('.outline-item').nth(3).hover();
  await page.locator('.copy-section[data-section="3"]').click();
  await page.locator('#copy-document').click();
  assert.deepEqual(await host.commands(), ['ready', 'copy-source|1|4|3|5', 'copy-source|2|4|-1|0']);

  const section = page.locator('.copy-section[data-section="3"]');
  assert.equal(await section.getAttribute('aria-busy'), 'true');
  await host.send({ type: 'copied', requestId: 1, ok: true });
  assert.equal(await section.getAttribute('aria-busy'), null);
  assert.match(await section.getAttribute('class'), /\bdone\b/);
  await host.send({ type: 'copied', requestId: 2, ok: false });
  assert.doesNotMatch(await page.locator('#copy-document').getAttribute('class'), /\b(done|busy)\b/);
  await close();
});

test('error, empty and status messages each show their view', async () => {
  const { page, host, close } = await reader();
  await host.start({ tabs: tabsMessage(1, ['gone.md']) });
  assert.equal(await page.locator('#empty-view').isVisible(), true);
  await page.locator('#empty-open').click();

  await host.send({ type: 'error', tabId: 1, theme: 'dim', fileName: 'gone.md', path: '/x/gone.md', message: 'The file was not found.' });
  await host.settled();
  assert.equal(await page.locator('#error-view').isVisible(), true);
  assert.equal(await page.locator('#error-message').textContent(), 'The file was not found.');
  assert.equal(await page.locator('#error-file').textContent(), 'gone.md');
  await page.locator('#error-reload').click();
  assert.deepEqual((await host.commands()).slice(1), ['open-file', 'reload']);

  await host.send({ type: 'status', tone: 'error', message: 'Windows could not open that link.' });
  await host.send({ type: 'status', message: 'Quillory opens local Markdown links only.' });
  const notices = await page.locator('.notice').evaluateAll((all) => all.map((n) => [n.className, n.getAttribute('role'), n.textContent]));
  assert.deepEqual(notices, [
    ['notice tone-error', 'alert', 'Windows could not open that link.'],
    ['notice tone-info', 'status', 'Quillory opens local Markdown links only.'],
  ]);
  await close();
});

test('a tab list naming another active tab or file leaves the root unsettled until that view arrives', async () => {
  const { page, host, close } = await reader();
  // Long enough for the page to settle if it were going to.
  const settledAfterAWhile = () => page.evaluate(() => new Promise((resolve) => {
    setTimeout(() => requestAnimationFrame(() => setTimeout(() => resolve(document.documentElement.dataset.settled), 0)), 300);
  }));
  await host.send({ type: 'host', copySource: true, tabs: true, zoom: 100, width: 'narrow', language: 'en', systemLanguage: 'en-US' });
  await host.send(tabsMessage(1, ['a.md', 'b.md']));
  assert.equal(await settledAfterAWhile(), undefined, 'nothing is shown yet');
  await host.showDocument({ tabId: 1, fileName: 'a.md', html: '<h1>A</h1>' });
  await host.settled();

  await host.send(tabsMessage(2, ['a.md', 'b.md']));
  assert.equal(await settledAfterAWhile(), undefined, 'a.md is still shown');
  await host.showDocument({ tabId: 2, fileName: 'b.md', html: '<h1>B</h1>' });
  await host.settled();
  // The same tab now holds another file, as after a followed link.
  await host.send({ type: 'tabs', active: 2, tabs: [{ id: 1, name: 'a.md', path: '/home/reader/a.md' }, { id: 2, name: 'c.md', path: '/home/reader/c.md' }] });
  assert.equal(await settledAfterAWhile(), undefined, 'b.md is still shown');
  await host.showDocument({ tabId: 2, fileName: 'c.md', html: '<h1>C</h1>' });
  await host.settled();

  // Another tab closed: the view stays and is complete again.
  await host.send({ type: 'tabs', active: 2, tabs: [{ id: 2, name: 'c.md', path: '/home/reader/c.md' }] });
  await host.settled();
  await host.send({ type: 'tabs', active: 0, tabs: [] });
  assert.equal(await settledAfterAWhile(), undefined, 'c.md is still shown');
  await host.send({ type: 'empty', theme: 'light' });
  await host.settled();
  await close();
});

test('settings controls apply at once and tell the host; zoom waits for its answer', async () => {
  const { page, host, close } = await reader();
  await host.start({ document: { html: '<h1>Title</h1>\n<p>text</p>\n' } });
  await host.clearCommands();
  await page.locator('#settings-button').click();
  await page.getByRole('radio', { name: 'Dusk' }).check();
  await page.getByRole('radio', { name: 'Full' }).check();
  await page.locator('#zoom-in').click();
  await page.locator('#language-select').selectOption('zh-CN');
  assert.deepEqual(await host.commands(), ['theme|dusk', 'width|full', 'zoom|in', 'language|zh-CN']);
  const state = () => page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    background: getComputedStyle(document.body).backgroundColor,
    width: document.documentElement.dataset.width,
    zoom: getComputedStyle(document.documentElement).getPropertyValue('--zoom').trim(),
    openLabel: document.getElementById('open-button').getAttribute('aria-label'),
  }));
  assert.deepEqual(await state(), { theme: 'dusk', background: 'rgb(34, 30, 25)', width: 'full', zoom: '1', openLabel: '打开文件…' });
  await host.send({ type: 'zoom', percent: 110 });
  assert.equal((await state()).zoom, '1.1');
  assert.equal(await page.locator('#zoom-value').textContent(), '110%');
  await close();
});

test('every theme paints the host window colour; "system" follows the OS scheme', async () => {
  const { page, host, close } = await reader();
  await host.start();
  const colours = { light: 'rgb(250, 249, 247)', dark: 'rgb(14, 13, 11)', dim: 'rgb(30, 32, 35)', dusk: 'rgb(34, 30, 25)' };
  for (const [theme, colour] of Object.entries(colours)) {
    await host.send({ type: 'empty', theme });
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), colour, theme);
  }
  await host.send({ type: 'empty', theme: 'system' });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await page.emulateMedia({ colorScheme: 'dark' });
  await host.send({ type: 'theme', value: 'system' });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await host.send({ type: 'empty', theme: 'dim' });
  await host.send({ type: 'theme', value: 'system' });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dim', 'an explicit theme ignores the OS');
  await close();
});

test('the root is marked settled once diagrams, math and code in view are drawn, and cleared by the next message', async () => {
  const { page, host, close } = await reader();
  await host.start();
  await host.showDocument({ html: await fixture('sample.html') });
  await host.settled();
  const drawn = await page.evaluate(() => ({
    diagram: document.querySelector('figure.diagram').dataset.state,
    svg: Boolean(document.querySelector('figure.diagram svg')),
    math: document.querySelectorAll('x-equation.math-done .katex').length,
    code: Boolean(document.querySelector('code.hljs .hljs-keyword')),
  }));
  assert.deepEqual(drawn, { diagram: 'done', svg: true, math: 3, code: true });
  // Read in the same turn as the delivery: on a busy machine the page may settle again before a
  // second round trip arrives.
  const afterMessage = await page.evaluate(() => {
    window.__deliver({ type: 'status', tone: 'info', message: 'hello' });
    return document.documentElement.dataset.settled;
  });
  assert.equal(afterMessage, undefined);
  await host.settled();
  await close();
});

test('once settled after letting go of a large view or a closed tab\'s, and only then, the page asks for its garbage to be collected', async () => {
  const { page, host, close } = await reader();
  await host.start({ tabs: tabsMessage(1, ['large.md', 'other.md']) });
  // Whatever the page asked for on its own idle time has been asked for once this runs.
  const askedWhenIdle = async () => {
    await host.settled();
    await page.evaluate(() => new Promise((resolve) => window.requestIdleCallback(() => setTimeout(resolve, 0), { timeout: 5000 })));
    const asked = (await host.commands()).filter((command) => command === 'collect-garbage').length;
    await host.clearCommands();
    return asked;
  };
  const large = `<p>${'word '.repeat(250_000)}</p>\n`;
  const steps = [
    ['a large document shown', () => host.showDocument({ tabId: 1, fileName: 'large.md', html: large }), 0],
    ['the large document refreshed as a small one', () => host.showDocument({ tabId: 1, fileName: 'large.md', html: '<p>small</p>\n' }), 1],
    ['the small one refreshed', () => host.showDocument({ tabId: 1, fileName: 'large.md', html: '<p>small again</p>\n' }), 0],
    ['a tab never shown closed', () => host.send(tabsMessage(1, ['large.md'])), 0],
    ['the shown tab closed', async () => {
      await host.send({ type: 'tabs', active: 0, tabs: [] });
      await host.send({ type: 'empty', theme: 'light' });
    }, 1],
  ];
  for (const [what, step, expected] of steps) {
    await step();
    assert.equal(await askedWhenIdle(), expected, what);
  }
  await close();
});
