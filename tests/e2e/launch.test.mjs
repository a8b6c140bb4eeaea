// Starts the built program as a user would: from the command line, headless, in a sandbox of its
// own. Each test stops whatever it started, within a bounded time, whether it passed or not.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, launch, attachReader, exitWithin, until, freePort, pageTitle, pngSize, darkPixels, socketsIn, sessionMembers, cleanUp, QUILLORY, TITLE_SUFFIX } from './harness.mjs';

afterEach(cleanUp);

// A document of more than a mebibyte, which reaches the page in parts rather than in one message.
function largeDocument() {
  let text = '# Large notes\n\n';
  for (let i = 0; text.length < 1_500_000; ++i) text += `## Section ${i}\n\n${'Words of the section. '.repeat(40)}\n\n`;
  return text;
}

// The document, the error view and the empty view each settle and are written, drawn.
const SCREENSHOTS = [['a document', 'notes.md'], ['a document sent in parts', 'large.md'], ['a missing file', 'missing.md'], ['no file', null]];
for (const [name, argument] of SCREENSHOTS) {
  test(`screenshot mode writes a PNG of ${name} and exits 0`, async () => {
    const box = sandbox();
    writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n\nSome *text*, a table:\n\n| a | b |\n|---|---|\n| 1 | 2 |\n');
    writeFileSync(path.join(box.docs, 'large.md'), largeDocument());
    const picture = path.join(box.root, 'shot.png');
    const child = launch(argument ? [argument] : [], { env: { ...box.env, QUILLORY_SCREENSHOT: picture }, cwd: box.docs });
    const { code } = await exitWithin(child, 40_000);
    assert.equal(code, 0, child.stderrText);
    assert.equal(pngSize(picture).width, 1120);
    assert.ok(darkPixels(picture) > 500, 'the picture shows text');
    // The lock was released and the socket removed on the way out.
    assert.deepEqual(socketsIn(box.run), []);
    // The browser wrote nothing into the user's own browser folders.
    assert.deepEqual(readdirSync(box.config).filter((name) => name !== 'Quillory'), []);
  });
}

test('a second launch hands its file to the running primary and exits 0; SIGTERM closes the primary', async () => {
  const box = sandbox();
  const elsewhere = path.join(box.root, 'elsewhere');
  mkdirSync(elsewhere);
  writeFileSync(path.join(box.docs, 'first.md'), '# First\n');
  writeFileSync(path.join(elsewhere, 'second.md'), '# Second\n');
  const port = await freePort();
  const primary = launch(['first.md'], { env: { ...box.env, QUILLORY_TEST_DEVTOOLS_PORT: String(port) }, cwd: box.docs });
  await until(async () => (await pageTitle(port)) === `first.md${TITLE_SUFFIX}`, 30_000, 'the primary to show first.md');

  // A relative path is resolved in the second launch's own folder.
  const second = launch(['second.md'], { env: box.env, cwd: elsewhere });
  const handedOff = await exitWithin(second, 15_000);
  assert.equal(handedOff.code, 0, second.stderrText);
  await until(async () => (await pageTitle(port)) === `second.md${TITLE_SUFFIX}`, 15_000, 'the primary to show second.md');

  primary.kill('SIGTERM');
  const closed = await exitWithin(primary, 15_000);
  assert.deepEqual(closed, { code: 0, signal: null });
  assert.deepEqual(socketsIn(box.run), []);
});

// While the primary's page is still starting, nothing can be shown yet: the files handed over
// then are kept and shown once the page is ready, the last one active.
test('files handed over while the primary is still starting are shown once its page is ready', async () => {
  const box = sandbox();
  for (const name of ['first', 'second', 'third']) writeFileSync(path.join(box.docs, `${name}.md`), `# ${name}\n`);
  const port = await freePort();
  const primary = launch(['first.md'], { env: { ...box.env, QUILLORY_TEST_DEVTOOLS_PORT: String(port) }, cwd: box.docs });
  await until(() => socketsIn(box.run).length > 0, 15_000, 'the primary to listen for hand-offs');
  const second = launch(['second.md', 'third.md', 'first.md'], { env: box.env, cwd: box.docs });
  assert.equal((await exitWithin(second, 15_000)).code, 0, second.stderrText);
  const page = await attachReader(port, primary);
  const view = await page.settledView((shown) => shown.tabs.length === 3 && shown.active === 'first.md', 'the handed-over files');
  assert.deepEqual(view.tabs, ['first.md', 'second.md', 'third.md']);
  assert.equal(view.title, `first.md${TITLE_SUFFIX}`);

  // Without files a later launch only hands over nothing, and ends.
  const bare = launch([], { env: box.env, cwd: box.docs });
  assert.equal((await exitWithin(bare, 15_000)).code, 0, bare.stderrText);
  assert.deepEqual((await page.view()).tabs, ['first.md', 'second.md', 'third.md']);

  // Ctrl+C in the terminal closes the window the normal way.
  primary.kill('SIGINT');
  assert.deepEqual(await exitWithin(primary, 15_000), { code: 0, signal: null });
  assert.deepEqual(socketsIn(box.run), []);
});

// A primary killed outright cannot release anything; the next launch takes its lock and becomes
// the primary itself instead of waiting to hand off to a process that is gone.
test('a lock left by a killed primary is taken by the next launch', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
  const port = await freePort();
  const first = launch(['notes.md'], { env: { ...box.env, QUILLORY_TEST_DEVTOOLS_PORT: String(port) }, cwd: box.docs });
  await until(async () => (await pageTitle(port)) !== '', 30_000, 'the first primary to start');
  first.kill('SIGKILL');
  await first.exited;

  const picture = path.join(box.root, 'shot.png');
  const next = launch(['notes.md'], { env: { ...box.env, QUILLORY_SCREENSHOT: picture }, cwd: box.docs });
  // Its browser starts at once, not after the five seconds a launch waits for an owner that is
  // still there.
  await until(() => sessionMembers(next.pid).some((pid) => pid !== next.pid), 4_000, 'the browser to start');
  const { code } = await exitWithin(next, 40_000);
  assert.equal(code, 0, next.stderrText);
  assert.ok(existsSync(picture));
});

// Without XDG_RUNTIME_DIR the private folder is made in the temporary folder, where anyone may
// have made one of that name first. A folder that is not this user's own is never used: the launch
// says so once and runs its window at once, without a hand-off.
test('a runtime folder made beforehand by another user is not used; the window still opens at once', async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
  const temporary = path.join(box.root, 'tmp');
  const taken = path.join(temporary, `quillory-${process.getuid()}`);
  mkdirSync(taken, { recursive: true, mode: 0o755 });
  const stranger = process.getuid() === 0 ? 65534 : null;
  if (stranger !== null) chownSync(taken, stranger, stranger);
  else chmodSync(taken, 0o777);
  const env = { ...box.env, TMPDIR: temporary, QUILLORY_SCREENSHOT: path.join(box.root, 'shot.png') };
  delete env.XDG_RUNTIME_DIR;

  const started = Date.now();
  const child = launch(['notes.md'], { env, cwd: box.docs });
  await until(() => sessionMembers(child.pid).some((pid) => pid !== child.pid), 4_000, 'the browser to start');
  assert.ok(Date.now() - started < 4_000);
  const { code } = await exitWithin(child, 40_000);
  assert.equal(code, 0, child.stderrText);
  assert.equal(child.stderrText.split(`${taken} belongs to another user, is open to others or is not a folder`).length, 2, child.stderrText);
  assert.ok(existsSync(path.join(box.root, 'shot.png')));
  assert.deepEqual(readdirSync(taken), []);
});

// Closing the window closes the browser's page; without a window the process has no reason to go
// on, and a close is a normal end. This needs a display, which Xvfb provides where it is installed.
const hasXvfb = spawnSync('sh', ['-c', 'command -v xvfb-run']).status === 0;
test('closing the window ends the process with 0', { skip: !hasXvfb && 'xvfb-run is not installed' }, async () => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n');
  const port = await freePort();
  const env = { ...box.env, QUILLORY_TEST_DEVTOOLS_PORT: String(port) };
  delete env.QUILLORY_HEADLESS;
  const child = launch(['notes.md'], { env, cwd: box.docs, wrapper: ['xvfb-run', '-a'] });
  await until(async () => (await pageTitle(port)) === `notes.md${TITLE_SUFFIX}`, 30_000, 'the window to show notes.md');

  const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
  await fetch(`http://127.0.0.1:${port}/json/close/${list.find((target) => target.type === 'page').id}`);
  const { code } = await exitWithin(child, 15_000);
  assert.equal(code, 0, child.stderrText);
});

// What the command line answers without starting the reader: a running reader would otherwise be
// handed the request, and a terminal without a desktop would get a reader with nothing to show.
test('--help and --version answer on stdout, and without a desktop the reader says so and ends', () => {
  const box = sandbox();
  const version = readFileSync(path.resolve('CMakeLists.txt'), 'utf8').match(/project\(Quillory VERSION (\S+)/)[1];
  const noDesktop = { ...box.env };
  delete noDesktop.QUILLORY_HEADLESS;
  const cases = [
    { args: ['--help'], env: box.env, code: 0, stdout: /^Usage: quillory \[FILE\.\.\.\]\n/ },
    { args: ['notes.md', '-x', '--version', '--help'], env: box.env, code: 0, stdout: new RegExp(`^Quillory ${version}\\n$`) },
    { args: ['notes.md'], env: noDesktop, code: 1, stdout: /^$/,
      stderr: /^Quillory needs a desktop to show its window, and neither DISPLAY nor WAYLAND_DISPLAY is set\.\n$/ },
    { args: ['--help'], env: noDesktop, code: 0, stdout: /^Usage: / },
  ];
  for (const c of cases) {
    const run = spawnSync(QUILLORY, c.args, { env: c.env, cwd: box.docs, encoding: 'utf8', timeout: 15_000 });
    assert.equal(run.status, c.code, `${c.args.join(' ')}: ${run.stderr}`);
    assert.match(run.stdout, c.stdout);
    assert.match(run.stderr, c.stderr ?? /^$/);
  }
  // Nothing was started: no lock, no socket, no browser profile.
  assert.deepEqual([...readdirSync(box.run), ...readdirSync(box.data)], []);
});
