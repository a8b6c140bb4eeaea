// A crashed page is loaded again, and a browser that was killed is started again, each time with
// the reader's tabs and active document as they were.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { sandbox, openReader, attachReader, cleanUp, exitWithin, launch, socketsIn, until, TITLE_SUFFIX } from './harness.mjs';

afterEach(cleanUp);

// The browser the program started: its child named chromium.
function browserOf(pid) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${entry}/stat`, 'latin1'); } catch { continue; }
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (parent === pid && name.startsWith('chromium')) return Number(entry);
  }
  return 0;
}

test('after a page crash and after the browser is killed, the reader comes back with its tabs', async () => {
  const box = sandbox();
  copyFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), '../page/fixtures/docs/d1/pic.png'), path.join(box.docs, 'pic.png'));
  writeFileSync(path.join(box.docs, 'first.md'), '# First\n\n![picture](pic.png)\n');
  writeFileSync(path.join(box.docs, 'second.md'), '# Second\n');
  const { child, port, page } = await openReader(box, ['first.md', 'second.md']);
  const start = await page.settledView((view) => view.active === 'second.md', 'second.md');
  // Not the last tab, so that coming back shows the active tab, not merely the newest.
  await page.click(`#tabstrip .tab[data-id="${start.tabIds[0]}"] .tab-name`);
  const before = await page.settledView((view) => view.active === 'first.md', 'first.md');
  const expected = (view) => [view.tabs, view.tabIds, view.active, view.title, view.text];
  const picture = (reader) => reader.evaluate(`(() => {
    const img = document.querySelector('#document img');
    return (img.complete ? Promise.resolve() : new Promise((done) => { img.onload = img.onerror = done; }))
      .then(() => ({ width: img.naturalWidth, host: new URL(img.src).host }));
  })()`);
  const { host } = await picture(page);

  // The renderer crashes: no answer ever comes to this.
  await page.evaluate('window.__beforeCrash = true');
  page.client.send('Page.crash', {}, 60_000).catch(() => {});
  const reloaded = await attachReader(port, child);
  // The page is loaded again: the mark left in the crashed one is gone.
  await until(() => reloaded.evaluate('window.__beforeCrash === undefined').catch(() => false), 15_000,
    'the page to be loaded again');
  const afterCrash = await reloaded.settledView((view) => view.active === 'first.md', 'the page to come back');
  assert.deepEqual(expected(afterCrash), expected(before));
  assert.equal(afterCrash.title, `first.md${TITLE_SUFFIX}`);
  assert.deepEqual(await picture(reloaded), { width: 120, host });

  const browser = browserOf(child.pid);
  assert.ok(browser > 0, 'the browser is a child of the program');
  process.kill(browser, 'SIGKILL');
  await until(() => browserOf(child.pid) !== browser && browserOf(child.pid) !== 0, 15_000, 'a new browser');
  const restarted = await attachReader(port, child);
  const afterKill = await restarted.settledView((view) => view.active === 'first.md', 'the page in the new browser');
  assert.deepEqual(expected(afterKill), expected(before));
  assert.equal(child.exitCode, null, 'the program kept running');
  // A new browser knows the document's folder under a new name.
  const served = await picture(restarted);
  assert.equal(served.width, 120);
  assert.notEqual(served.host, host);

  // The re-created view serves the tabs' documents under new names, and still works.
  await restarted.click(`#tabstrip .tab[data-id="${start.tabIds[1]}"] .tab-name`);
  await restarted.settledView((view) => view.active === 'second.md', 'second.md in the new browser');
});

// A browser that keeps dying is not started again and again: after the third time in a minute the
// program gives up and ends, saying why, so that it does not hold the lock without a window.
test('a browser killed a fourth time within a minute ends the program with 1; the next launch starts afresh', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
  const { child, port } = await openReader(box, ['notes.md']);
  for (let round = 1; round <= 3; ++round) {
    const browser = browserOf(child.pid);
    process.kill(browser, 'SIGKILL');
    await until(() => browserOf(child.pid) !== browser && browserOf(child.pid) !== 0, 15_000, `browser ${round + 1}`);
    const page = await attachReader(port, child);
    await page.settledView((view) => view.active === 'notes.md', `notes.md in browser ${round + 1}`);
  }
  process.kill(browserOf(child.pid), 'SIGKILL');
  const { code } = await exitWithin(child, 15_000);
  assert.equal(code, 1, child.stderrText);
  assert.match(child.stderrText, /the browser \S+ stopped again after three restarts within a minute/);
  assert.deepEqual(socketsIn(box.run), []);

  const next = launch(['notes.md'], { env: { ...box.env, QUILLORY_SCREENSHOT: path.join(box.root, 'shot.png') }, cwd: box.docs });
  assert.equal((await exitWithin(next, 40_000)).code, 0, next.stderrText);
});

// A document that makes the page fail each time it is shown (a diagram that grows the renderer
// past its memory) must not keep the reader crashing and loading the page again: the second
// failure in a row on it shows the tab's error, and the other tabs go on working.
test('a page that fails again on the same document after a recovery shows an error for that tab', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'calm.md'), '# Calm\n');
  writeFileSync(path.join(box.docs, 'fatal.md'), '# Fatal\n');
  const { child, port, page } = await openReader(box, ['calm.md', 'fatal.md']);
  await page.settledView((view) => view.active === 'fatal.md' && view.view === 'document', 'fatal.md');

  let current = page;
  for (const round of [1, 2]) {
    await current.evaluate('window.__beforeCrash = true');
    current.client.send('Page.crash', {}, 60_000).catch(() => {});
    current = await attachReader(port, child);
    await until(() => current.evaluate('window.__beforeCrash === undefined').catch(() => false), 15_000,
      `the page to be loaded again after failure ${round}`);
  }
  const shown = await current.settledView((view) => view.active === 'fatal.md' && view.view === 'error', 'the error view');
  assert.match(shown.text, /could not show this document/);

  const tabs = (await current.view()).tabIds;
  await current.click(`#tabstrip .tab[data-id="${tabs[0]}"] .tab-name`);
  await current.settledView((view) => view.active === 'calm.md' && view.view === 'document', 'the other tab');
  assert.equal(await current.evaluate('window.__beforeCrash === undefined'), true, 'the page was not loaded again');
  assert.equal(child.exitCode, null, 'the program kept running');
});
