// Many tabs: readable names, the active tab in view whatever moves it, and a list of them all.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader, tabsMessage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const NAMES = Array.from({ length: 14 }, (_, i) => `chapter-${String(i + 1).padStart(2, '0')}-notes.md`);

// Where the active tab stands within the strip's visible part, and the narrowest tab.
function strip(page) {
  return page.evaluate(() => {
    const list = document.getElementById('tabstrip').getBoundingClientRect();
    const tab = document.querySelector('.tab[aria-selected="true"]').getBoundingClientRect();
    return {
      inView: tab.left >= list.left - 0.5 && tab.right <= list.right + 0.5,
      narrowest: Math.min(...[...document.querySelectorAll('.tab')].map((element) => element.getBoundingClientRect().width)),
      clear: tab.right <= document.querySelector('.chrome-actions').getBoundingClientRect().left,
    };
  });
}

test('with many tabs each keeps a readable width and the active one stays in view as it changes and the window narrows', async () => {
  const { page, host, close } = await openReader(browser, { viewport: { width: 1000, height: 500 } });
  await host.start({ tabs: tabsMessage(1, NAMES), document: { tabId: 1, html: '<p>one</p>\n' } });
  for (const active of [14, 3, 9, 1, 12]) {
    await host.send(tabsMessage(active, NAMES));
    const shown = await strip(page);
    assert.deepEqual([shown.inView, shown.clear], [true, true], `tab ${active}`);
    assert.ok(shown.narrowest >= 120, `a tab only ${shown.narrowest} px wide`);
  }
  await page.setViewportSize({ width: 700, height: 500 });
  await page.waitForFunction(() => {
    const list = document.getElementById('tabstrip').getBoundingClientRect();
    const tab = document.querySelector('.tab[aria-selected="true"]').getBoundingClientRect();
    return tab.right <= list.right + 0.5 && tab.left >= list.left - 0.5;
  }, null, { timeout: 5000 });

  // Arrow keys move the focus to a tab out of sight and bring it into view.
  await page.locator('.tab[aria-selected="true"]').focus();
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => {
    const list = document.getElementById('tabstrip').getBoundingClientRect();
    const tab = document.activeElement.getBoundingClientRect();
    return document.activeElement.id === 'tab-1' && tab.left >= list.left - 0.5 && tab.right <= list.right + 0.5;
  }), true);
  await close();
});

test('the list of all tabs switches on a click and closes from its crosses; it is offered only when tabs are out of sight', async () => {
  const { page, host, close } = await openReader(browser, { viewport: { width: 1000, height: 500 } });
  await host.start({ tabs: tabsMessage(2, NAMES.slice(0, 3)), document: { tabId: 2, html: '<p>two</p>\n' } });
  assert.equal(await page.locator('#tab-list-button').isHidden(), true, 'three tabs fit');
  await host.send(tabsMessage(14, NAMES));
  const button = page.locator('#tab-list-button');
  await button.waitFor({ state: 'visible', timeout: 5000 });

  await button.click();
  const items = page.locator('#tab-list .tab-list-name');
  assert.deepEqual(await items.allTextContents(), NAMES);
  assert.equal(await page.locator('#tab-list [aria-current]').textContent(), NAMES[13]);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), NAMES[13], 'the focus starts on the active tab');

  await host.clearCommands();
  await page.locator('#tab-list .tab-list-item[data-id="5"] .tab-list-close').click();
  assert.deepEqual(await host.commands(), ['tab-close|5']);
  await host.send({ type: 'tabs', active: 14, tabs: tabsMessage(14, NAMES).tabs.filter((tab) => tab.id !== 5) });
  assert.equal(await items.count(), 13, 'the open list follows the host\'s new list');
  assert.equal(await page.locator('#tab-list').evaluate((panel) => panel.matches(':popover-open')), true);

  await host.clearCommands();
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  assert.deepEqual(await host.commands(), ['tab-activate|1']);
  assert.equal(await page.locator('#tab-list').evaluate((panel) => panel.matches(':popover-open')), false, 'a choice closes the list');
  await close();
});
