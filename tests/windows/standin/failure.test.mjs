// A browser that fails is made again with every tab, three times a minute at most; a renderer
// that fails reloads the page in the same view.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import {
  BROWSER_PROCESS_EXITED, RENDER_PROCESS_EXITED, RENDER_PROCESS_UNRESPONSIVE, cleanUp, launch, sandbox, windowsPath,
} from './harness.mjs';

afterEach(cleanUp);

async function twoTabs() {
  const box = await sandbox();
  const files = ['one.md', 'two.md'].map((name) => path.join(box.docs, name));
  for (const file of files) writeFileSync(file, `# ${path.basename(file)}\n`);
  launch(box, files.map(windowsPath));
  const runtime = await box.channel.connection(0);
  const from = await runtime.pageReady(1);
  await runtime.nextPost('document', from);
  return runtime;
}

test('a browser failure makes the view again with every tab; the fourth within a minute is ignored', async () => {
  const runtime = await twoTabs();
  let hostIds = ['d1'];
  for (const view of [2, 3, 4]) {
    const failed = await runtime.processFailed(BROWSER_PROCESS_EXITED);
    // The old view goes first, then a new environment brings a new view up.
    const { index: closed } = await runtime.next((r) => r.call === 'close' && r.view === view - 1,
      `view ${view - 1} to be closed`, failed);
    await runtime.next((r) => r.call === 'environment', 'a new environment', closed);
    const from = await runtime.pageReady(view);
    // Nothing touches a view once its controller is closed.
    assert.deepEqual(runtime.reports.slice(closed + 1).filter((r) => r.view === view - 1), []);
    const tabs = await runtime.nextPost('tabs', from);
    assert.deepEqual([tabs.active, tabs.tabs.map((tab) => tab.name)], [2, ['one.md', 'two.md']]);
    const document = await runtime.nextPost('document', from);
    assert.equal(document.fileName, 'two.md');
    // A new view never sees a document host of the old one.
    const host = /^https:\/\/(d\d+)\./.exec(document.documentBaseUrl)[1];
    assert.ok(!hostIds.includes(host), `${host} after ${hostIds}`);
    hostIds = [...hostIds, host];
  }

  const fourth = await runtime.processFailed(BROWSER_PROCESS_EXITED);
  // Whatever the failure posted has run by the time a later command has: nothing was made again.
  await runtime.command('message-object');
  assert.deepEqual(runtime.reports.slice(fourth).filter((r) => ['close', 'environment'].includes(r.call)), []);
});

test('a renderer failure reloads the page in the same view; an unresponsive renderer changes nothing', async () => {
  const runtime = await twoTabs();
  const unresponsive = await runtime.processFailed(RENDER_PROCESS_UNRESPONSIVE);
  await runtime.command('message-object');
  assert.deepEqual(runtime.calls('navigate', unresponsive), []);

  const failed = await runtime.processFailed(RENDER_PROCESS_EXITED);
  const { report } = await runtime.next((r) => r.call === 'navigate', 'the page to be loaded again', failed);
  assert.equal(report.view, 1);
  // Until the page says it is ready again, nothing is posted to it.
  await runtime.say('reload');
  assert.deepEqual(runtime.calls('post', failed), []);
  const from = await runtime.pageReady(1);
  assert.equal((await runtime.nextPost('document', from)).fileName, 'two.md');
});
