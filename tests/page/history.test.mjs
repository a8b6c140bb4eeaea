// Back and Forward with a scripted host that answers the page's commands the way the host does:
// a link to a document open in another tab activates that tab, Back to it activates it again.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const filler = (label) => Array.from({ length: 60 }, (_, i) => `<p>${label} paragraph ${i}, long enough to fill some of the line.</p>\n`).join('');
const DOCUMENTS = {
  '/home/reader/a.md': `<h1>A</h1>\n${filler('A')}<p>To <a href="b.md#far">B far</a> and <a href="#end">the end</a>.</p>\n${filler('A2')}<h2>End</h2>\n${filler('A3')}`,
  '/home/reader/b.md': `<h1>B</h1>\n${filler('B')}<h2>Far</h2>\n${filler('B2')}`,
};

// Tabs 1 (a.md) and 2 (b.md); shows a tab the way the host does after activating it.
function tabs(active) {
  return { type: 'tabs', active, tabs: [{ id: 1, name: 'a.md', path: '/home/reader/a.md' }, { id: 2, name: 'b.md', path: '/home/reader/b.md' }] };
}

async function show(host, tabId) {
  const path = tabId === 1 ? '/home/reader/a.md' : '/home/reader/b.md';
  await host.send(tabs(tabId));
  await host.showDocument({ tabId, path, fileName: path.slice(-4), html: DOCUMENTS[path] });
  await host.settled();
}

// Waits for the page's next command and clears the record.
async function nextCommand(host) {
  await host.page.waitForFunction(() => window.__sentCommands.length > 0, null, { timeout: 5000 });
  const [command] = await host.commands();
  await host.clearCommands();
  return command;
}

// A click where the button is, as a reader's: Playwright's own click would first scroll the
// document to bring the sticky toolbar's button "into view", and move the place under test.
async function press(page, id) {
  const box = await page.locator(`#${id}`).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const buttons = (page) => page.evaluate(() => ['back-button', 'forward-button'].map((id) => !document.getElementById(id).disabled));
const scrollY = (page) => page.evaluate(() => Math.round(window.scrollY));

test('a link to a document open in another tab, then Back, Forward, Alt+Left and the mouse\'s buttons go between the tabs at their places', async () => {
  const { page, host, close, errors } = await openReader(browser);
  await host.start({ tabs: tabs(1), document: { tabId: 1, path: '/home/reader/a.md', fileName: 'a.md', html: DOCUMENTS['/home/reader/a.md'] } });
  assert.deepEqual(await buttons(page), [false, false]);
  await page.locator('#document a[data-href="b.md#far"]').scrollIntoViewIfNeeded();
  const placeInA = await scrollY(page);
  assert.ok(placeInA > 0);
  await host.clearCommands();
  await page.locator('#document a[data-href="b.md#far"]').click();
  assert.equal(await nextCommand(host), 'open-link|b.md#far');
  await show(host, 2);
  const placeInB = await scrollY(page);
  assert.ok(placeInB > 0, 'the section the link named');
  assert.deepEqual(await buttons(page), [true, false]);

  const steps = [
    ['Back button', () => press(page, 'back-button'), 'tab-activate|1', 1, placeInA, [false, true]],
    ['Forward button', () => press(page, 'forward-button'), 'tab-activate|2', 2, placeInB, [true, false]],
    ['Alt+Left', () => page.keyboard.press('Alt+ArrowLeft'), 'tab-activate|1', 1, placeInA, [false, true]],
    ['Alt+Right', () => page.keyboard.press('Alt+ArrowRight'), 'tab-activate|2', 2, placeInB, [true, false]],
    ['mouse back button', () => page.mouse.move(300, 300).then(() => page.evaluate(() => {
      for (const type of ['mouseup', 'auxclick']) window.dispatchEvent(new MouseEvent(type, { button: 3, cancelable: true }));
    })), 'tab-activate|1', 1, placeInA, [false, true]],
    ['mouse forward button', () => page.evaluate(() => {
      window.dispatchEvent(new MouseEvent('auxclick', { button: 4, cancelable: true }));
    }), 'tab-activate|2', 2, placeInB, [true, false]],
  ];
  for (const [name, act, command, tabId, place, enabled] of steps) {
    await act();
    assert.equal(await nextCommand(host), command, name);
    await show(host, tabId);
    assert.equal(await scrollY(page), place, `${name}: the place left`);
    assert.deepEqual(await buttons(page), enabled, name);
    assert.deepEqual(await host.commands(), [], `${name}: one step per press`);
  }

  // Choosing a tab in the strip is no step: tab 1 was reached so, and has no steps of its own;
  // tab 2 still goes back to tab 1 until that tab is closed.
  await press(page, 'tab-1');
  assert.equal(await nextCommand(host), 'tab-activate|1');
  await show(host, 1);
  assert.deepEqual(await buttons(page), [false, false]);
  await press(page, 'tab-2');
  assert.equal(await nextCommand(host), 'tab-activate|2');
  await show(host, 2);
  assert.deepEqual(await buttons(page), [true, false]);
  await host.send({ type: 'tabs', active: 2, tabs: [{ id: 2, name: 'b.md', path: '/home/reader/b.md' }] });
  assert.deepEqual(await buttons(page), [false, false], 'the place was in the closed tab');
  assert.deepEqual(errors, []);
  await close();
});

test('a jump to a section of the same document is a step of its own, taken back without the host', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ tabs: tabs(1), document: { tabId: 1, path: '/home/reader/a.md', fileName: 'a.md', html: DOCUMENTS['/home/reader/a.md'] } });
  await page.locator('#document p a[data-href="#end"]').scrollIntoViewIfNeeded();
  const before = await scrollY(page);
  await page.locator('#document p a[data-href="#end"]').click();
  const atEnd = await scrollY(page);
  assert.ok(atEnd > before);
  await page.keyboard.press('Alt+ArrowLeft');
  assert.equal(await scrollY(page), before);
  await page.keyboard.press('Alt+ArrowRight');
  assert.equal(await scrollY(page), atEnd);
  assert.deepEqual(await host.commands(), ['ready']);
  await close();
});

test('Back in the same tab asks for the earlier document by its relative path, and Forward for the later one', async () => {
  const { page, host, close } = await openReader(browser);
  const one = { type: 'tabs', active: 1, tabs: [{ id: 1, name: 'a.md', path: '/home/reader/a.md' }] };
  await host.start({ tabs: one, document: { tabId: 1, path: '/home/reader/a.md', fileName: 'a.md', html: DOCUMENTS['/home/reader/a.md'] } });
  await host.clearCommands();
  await page.locator('#document a[data-href="b.md#far"]').click();
  assert.equal(await nextCommand(host), 'open-link|b.md#far');
  const replaced = { type: 'tabs', active: 1, tabs: [{ id: 1, name: 'b.md', path: '/home/reader/b.md' }] };
  await host.send(replaced);
  await host.showDocument({ tabId: 1, path: '/home/reader/b.md', fileName: 'b.md', html: DOCUMENTS['/home/reader/b.md'] });
  await host.settled();
  await press(page, 'back-button');
  assert.equal(await nextCommand(host), 'open-link|a.md');
  await host.send(one);
  await host.showDocument({ tabId: 1, path: '/home/reader/a.md', fileName: 'a.md', html: DOCUMENTS['/home/reader/a.md'] });
  await host.settled();
  await press(page, 'forward-button');
  assert.equal(await nextCommand(host), 'open-link|b.md');
  await close();
});
