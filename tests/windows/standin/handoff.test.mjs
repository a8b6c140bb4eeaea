// A later launch hands its paths to the running window in messages of at most 64 and ends.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import { cleanUp, exitWithin, launch, sandbox, windowsPath } from './harness.mjs';

afterEach(cleanUp);

test('a second launch with 130 paths hands them over as 64, 64 and 2, and they open in the running window', async () => {
  const box = await sandbox();
  const first = path.join(box.docs, 'first.md');
  writeFileSync(first, '# First\n');
  launch(box, [windowsPath(first)]);
  const runtime = await box.channel.connection(0);
  await runtime.pageReady(1);

  const names = Array.from({ length: 130 }, (_, index) => `doc${String(index).padStart(3, '0')}.md`);
  for (const name of names) writeFileSync(path.join(box.docs, name), `# ${name}\n`);
  const from = runtime.reports.length;
  // Relative paths resolve in the second launch's own folder.
  const second = launch(box, names, { cwd: box.docs });
  assert.deepEqual(await exitWithin(second), { code: 0, signal: null });

  // What arrived is reported before the sender is answered, but may reach the test after its exit.
  await runtime.next((r) => r.call === 'copydata' && r.paths === 2, 'the last hand-off message', from);
  const handOffs = runtime.calls('copydata', from);
  assert.deepEqual(handOffs.map((r) => [r.tag, r.paths]), [[0x51595231, 64], [0x51595231, 64], [0x51595231, 2]]);
  const { report, index } = await runtime.next(
    (r) => r.call === 'post' && JSON.parse(r.json).type === 'tabs' && JSON.parse(r.json).tabs.length === 131,
    'every handed path in a tab', from);
  const tabs = JSON.parse(report.json).tabs;
  assert.deepEqual(tabs.map((tab) => tab.name), ['first.md', ...names]);
  assert.equal(tabs[1].path, windowsPath(path.join(box.docs, names[0])));
  // The last of them is shown.
  const shown = await runtime.nextPost('document', index);
  assert.equal(shown.fileName, 'doc129.md');
  assert.equal(box.channel.connections.length, 1, 'the second launch asked for no view of its own');
});

test('a second launch with no paths restores the minimized window, opens nothing and ends with 0', async () => {
  const box = await sandbox();
  const first = path.join(box.docs, 'first.md');
  writeFileSync(first, '# First\n');
  launch(box, [windowsPath(first)]);
  const runtime = await box.channel.connection(0);
  await runtime.pageReady(1);
  const minimized = await runtime.window('minimize');
  await runtime.next((r) => r.call === 'suspend', 'the view to be suspended', minimized);

  const from = runtime.reports.length;
  const second = launch(box, []);
  assert.deepEqual(await exitWithin(second), { code: 0, signal: null });
  const { report } = await runtime.next((r) => r.call === 'copydata', 'the empty hand-off', from);
  assert.deepEqual([report.tag, report.bytes, report.paths], [0x51595231, 0, 0]);
  await runtime.next((r) => r.call === 'visible' && r.value === true, 'the window to be restored', from);
  assert.deepEqual(runtime.calls('post', from).map((r) => JSON.parse(r.json).type).filter((type) => type === 'tabs'), []);
});
