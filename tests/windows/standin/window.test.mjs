// The file-watch timer through Wine's file system, and what a minimize and a restore do to the
// view and to the timer.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import { cleanUp, exitWithin, launch, sandbox, windowsPath } from './harness.mjs';

afterEach(cleanUp);

async function started(text) {
  const box = await sandbox();
  const file = path.join(box.docs, 'watched.md');
  writeFileSync(file, text);
  const program = launch(box, [windowsPath(file)]);
  const runtime = await box.channel.connection(0);
  const from = await runtime.pageReady(1);
  await runtime.nextPost('document', from);
  return { file, runtime, program };
}

test('a save to the shown file reaches the page as the new document', async () => {
  const { file, runtime } = await started('# Before\n');
  const from = runtime.reports.length;
  writeFileSync(file, '# After the save\n');
  const refreshed = await runtime.nextPost('document', from);
  assert.equal(refreshed.html, '<h1>After the save</h1>\n');
});

test('the view fills the client area after a resize', async () => {
  const { runtime } = await started('# Size\n');
  const resized = await runtime.window('resize');
  const client = runtime.calls('client', resized)[0];
  const bounds = runtime.calls('bounds', resized).at(-1);
  assert.deepEqual([bounds.left, bounds.top, bounds.right, bounds.bottom], [0, 0, client.right, client.bottom]);
});

test('a minimized window hides and suspends the view and stops watching; a restore undoes it and the save is picked up', async () => {
  const { file, runtime } = await started('# One\n');
  // The first bounds follow the window's client area, never an empty rectangle.
  const bounds = runtime.calls('bounds').at(-1);
  assert.ok(bounds.right > bounds.left && bounds.bottom > bounds.top, JSON.stringify(bounds));

  const minimized = await runtime.window('minimize');
  await runtime.next((r) => r.call === 'suspend', 'the view to be asked to suspend', minimized);
  assert.deepEqual(
    runtime.reports.slice(minimized).filter((r) => ['visible', 'memory', 'suspend'].includes(r.call))
      .map((r) => [r.call, r.value ?? r.level ?? null]),
    [['visible', false], ['memory', 'low'], ['suspend', null]]);

  // A save while minimized is not looked at: three timer periods and the settling time pass
  // without a word to the page.
  const saved = runtime.reports.length;
  writeFileSync(file, '# Two\n');
  await new Promise((resolve) => setTimeout(resolve, 2_000));
  assert.deepEqual(runtime.calls('post', saved), []);

  const restored = await runtime.window('restore');
  await runtime.next((r) => r.call === 'visible' && r.value === true, 'the view to be shown', restored);
  assert.deepEqual(
    runtime.reports.slice(restored).filter((r) => ['visible', 'memory'].includes(r.call))
      .map((r) => [r.call, r.value ?? r.level]).slice(0, 2),
    [['memory', 'normal'], ['visible', true]]);
  const refreshed = await runtime.nextPost('document', restored);
  assert.equal(refreshed.html, '<h1>Two</h1>\n');
});

test('a restore moves the keyboard focus into the view', async () => {
  const { runtime } = await started('# Focus\n');
  await runtime.window('minimize');
  const restored = await runtime.window('restore');
  await runtime.next((r) => r.call === 'move-focus', 'the focus to move into the view', restored, 5_000);
});

test('the view takes the keyboard focus at start', async () => {
  const { runtime } = await started('# Focus\n');
  await runtime.next((r) => r.call === 'move-focus', 'the focus to move into the view', 0, 5_000);
});

test('a move of the window tells the view', async () => {
  const { runtime } = await started('# Move\n');
  const moved = await runtime.window('move');
  await runtime.next((r) => r.call === 'parent-position', 'the view to hear of the move', moved, 5_000);
});

test('an ending session closes the view and ends the program with 0', async () => {
  const { runtime, program } = await started('# Session\n');
  const ending = await runtime.window('end-session');
  await runtime.next((r) => r.call === 'close', 'the view to be closed', ending, 5_000);
  assert.deepEqual(await exitWithin(program, 10_000), { code: 0, signal: null });
});
