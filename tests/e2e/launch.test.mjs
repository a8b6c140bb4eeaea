// Starts the built program as a user would: from the command line, headless, in a sandbox of its
// own. Each test stops whatever it started, within a bounded time, whether it passed or not.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync, readdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

const QUILLORY = path.resolve(process.env.QUILLORY_EXECUTABLE ?? 'build/dev/quillory');
const TITLE_SUFFIX = ' \u2014 Quillory';

const started = [];
const sandboxes = [];

function sandbox() {
  const root = mkdtempSync(path.join(tmpdir(), 'quillory-e2e-'));
  sandboxes.push(root);
  const folders = { home: 'home', run: 'run', config: 'home/.config', data: 'home/.local/share', docs: 'docs' };
  for (const key of Object.keys(folders)) {
    folders[key] = path.join(root, folders[key]);
    mkdirSync(folders[key], { recursive: true, mode: 0o700 });
  }
  const env = { ...process.env, HOME: folders.home, XDG_RUNTIME_DIR: folders.run,
                XDG_CONFIG_HOME: folders.config, XDG_DATA_HOME: folders.data, QUILLORY_HEADLESS: '1' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.QUILLORY_SCREENSHOT;
  delete env.QUILLORY_TEST_DEVTOOLS_PORT;
  return { root, ...folders, env };
}

// Each in a process group of its own, so that whatever it started can be stopped with it.
function launch(args, { env, cwd, wrapper = [] }) {
  const line = [...wrapper, QUILLORY, ...args];
  const child = spawn(line[0], line.slice(1), { env, cwd, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => { child.stderrText += chunk; });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  started.push(child);
  return child;
}

async function exitWithin(child, milliseconds) {
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve(null), milliseconds); });
  const result = await Promise.race([child.exited, timeout]);
  clearTimeout(timer);
  assert.ok(result, `quillory did not exit within ${milliseconds} ms; its stderr:\n${child.stderrText}`);
  return result;
}

async function until(condition, milliseconds, what) {
  const deadline = Date.now() + milliseconds;
  for (;;) {
    const value = await condition();
    if (value) return value;
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The page's title is the window's title, which names the active document.
async function pageTitle(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/json/list`);
    const page = (await response.json()).find((target) => target.type === 'page');
    return page?.title ?? '';
  } catch {
    return '';
  }
}

function pngSize(file) {
  const bytes = readFileSync(file);
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

afterEach(async () => {
  for (const child of started.splice(0)) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    process.kill(-child.pid, 'SIGKILL');  // its browser ends by itself once the channel closes
    await child.exited;
  }
  for (const root of sandboxes.splice(0)) rmSync(root, { recursive: true, force: true });
});

// The document, the error view and the empty view each settle and are written.
for (const [name, argument] of [['a document', 'notes.md'], ['a missing file', 'missing.md'], ['no file', null]]) {
  test(`screenshot mode writes a PNG of ${name} and exits 0`, async () => {
    const box = sandbox();
    writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n\nSome *text*, a table:\n\n| a | b |\n|---|---|\n| 1 | 2 |\n');
    const picture = path.join(box.root, 'shot.png');
    const child = launch(argument ? [argument] : [], { env: { ...box.env, QUILLORY_SCREENSHOT: picture }, cwd: box.docs });
    const { code } = await exitWithin(child, 40_000);
    assert.equal(code, 0, child.stderrText);
    assert.equal(pngSize(picture).width, 1120);
    // The lock was released and the socket removed on the way out.
    assert.deepEqual(readdirSync(box.run).filter((name) => name.endsWith('.socket')), []);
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
  const startedAt = Date.now();
  const { code } = await exitWithin(next, 40_000);
  assert.equal(code, 0, next.stderrText);
  assert.ok(existsSync(picture));
  // Not the five seconds a launch waits for an owner that is still there.
  assert.ok(Date.now() - startedAt < 5_000, `took ${Date.now() - startedAt} ms`);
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
