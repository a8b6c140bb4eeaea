// Saves a picture of the sample document in every theme, and of the empty and
// error views, into <build>/page-screenshots for a person to look at.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser, openReader, fixture, tabsMessage, BUILD_DIR } from './harness.mjs';

const OUTPUT = path.join(BUILD_DIR, 'page-screenshots');

let browser;
before(async () => {
  browser = await launchBrowser();
  await mkdir(OUTPUT, { recursive: true });
});
after(async () => { await browser?.close(); });

async function shoot(page, name) {
  const file = path.join(OUTPUT, `${name}.png`);
  await page.screenshot({ path: file });
  assert.ok((await stat(file)).size > 10000, `${name}.png looks empty`);
}

test('the sample document in each theme', async () => {
  const html = await fixture('sample.html');
  for (const theme of ['system', 'light', 'dark', 'dim', 'dusk']) {
    const { page, host, close } = await openReader(browser, { colorScheme: theme === 'system' ? 'dark' : 'light', viewport: { width: 1280, height: 1000 } });
    await host.start({ tabs: tabsMessage(1, ['field-notes.md', 'guide.md', 'changelog.md']), document: { theme, fileName: 'field-notes.md', html } });
    if (theme === 'dim') {
      await page.locator('#outline-toggle').click();
      await host.settled();
    }
    await shoot(page, `theme-${theme}`);
    await close();
  }
});

test('the empty and error views, with a notice', async () => {
  const { page, host, close } = await openReader(browser, { lang: 'ja', viewport: { width: 1000, height: 700 } });
  await host.start({ language: 'system', systemLanguage: 'ja-JP' });
  await host.send({ type: 'empty', theme: 'light' });
  await host.settled();
  await shoot(page, 'empty-ja');
  await host.send(tabsMessage(1, ['missing.md']));
  await host.send({ type: 'error', tabId: 1, theme: 'dusk', fileName: 'missing.md', path: '/docs/missing.md', message: 'The file was not found.' });
  await host.send({ type: 'status', tone: 'warning', message: 'The file was moved or deleted. The last complete view is still shown.' });
  await host.settled();
  await shoot(page, 'error-dusk');
  await close();
});
