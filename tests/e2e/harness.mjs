// What the end-to-end tests share: a sandbox per test, the program started as a user starts it,
// bounded waits, and a small DevTools client that attaches to the program's page through the test
// port, to observe the page and act in it the way a user would.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { decodePng } from '../../resources/linux/png.mjs';
import path from 'node:path';

const WINDOWS = process.platform === 'win32';
export const QUILLORY = path.resolve(process.env.QUILLORY_EXECUTABLE ?? (WINDOWS ? 'build/windows/quillory.exe' : 'build/dev/quillory'));
export const TITLE_SUFFIX = ' \u2014 Quillory';
export const APP_HOST = 'app.quillory.invalid';

const started = [];
const sandboxes = [];
const clients = [];

export function sandbox() {
  const root = mkdtempSync(path.join(tmpdir(), 'quillory-e2e-'));
  sandboxes.push(root);
  return sandboxIn(root);
}

// Home, XDG folders and a documents folder inside `root`, and an environment that uses them and
// runs headless, with none of the variables a test sets itself. Removing `root` is the caller's.
export function sandboxIn(root) {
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

// Each in a process group of its own, so that whatever it started can be stopped with it. Windows
// has no process groups to signal; there the tree is stopped by the system's own command.
export function launch(args, { env, cwd, wrapper = [] }) {
  const line = [...wrapper, QUILLORY, ...args];
  const child = spawn(line[0], line.slice(1), { env, cwd, stdio: ['ignore', 'ignore', 'pipe'], detached: !WINDOWS });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => { child.stderrText += chunk; });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  started.push(child);
  return child;
}

// The live processes that `accept` takes, given the fields of their stat line after the name and
// their command line.
function processes(accept) {
  const found = [];
  if (!existsSync('/proc')) return found;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    let commandLine;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      commandLine = readFileSync(`/proc/${entry}/cmdline`, 'latin1');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (fields[0] !== 'Z' && accept(fields, commandLine)) found.push(Number(entry));
  }
  return found;
}

// The processes of the session a launch started (the program puts its browser in a process group
// of its own, in the same session).
export function sessionMembers(session) {
  return processes((fields) => Number(fields[3]) === session);
}

// Waits a bounded time for the processes `find` names to end, then stops those that are left.
async function ended(find) {
  const deadline = Date.now() + 5_000;
  while (find().length > 0 && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
  for (const pid of find()) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
}

// A stand-in for the system's opener of web and mail links, first on the PATH given to the
// program: it records each argument it gets, so that no link reaches a real browser.
export function stubOpener(box) {
  const bin = path.join(box.root, 'bin');
  const log = path.join(box.root, 'opened');
  mkdirSync(bin, { recursive: true });
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\0' "$@" >> '${log}'\n`);
  chmodSync(path.join(bin, 'xdg-open'), 0o755);
  return {
    env: { PATH: `${bin}:${process.env.PATH}` },
    // Every argument so far, in the order the openers wrote them.
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\0').slice(0, -1) : []),
  };
}

// Stops everything the test started, whether it passed or not, and waits until it has ended, so
// that no browser writes into a sandbox that is being removed. For afterEach.
export async function cleanUp() {
  for (const client of clients.splice(0)) client.close();
  for (const child of started.splice(0)) {
    if (child.exitCode === null && child.signalCode === null) stopTree(child.pid);
    await child.exited;
    // The browser ends by itself once its channel closes; whatever is left after that is stopped.
    await ended(() => sessionMembers(child.pid));
  }
  for (const root of sandboxes.splice(0)) {
    // The browser's crash reporter leaves the session, but names the sandbox on its command line.
    await ended(() => processes((fields, commandLine) => commandLine.includes(root)));
    rmSync(root, { recursive: true, force: true, maxRetries: 5 });
  }
}

function stopTree(pid) {
  if (WINDOWS) spawnSync('taskkill', ['/T', '/F', '/PID', String(pid)], { stdio: 'ignore' });
  else process.kill(-pid, 'SIGKILL');
}

export async function exitWithin(child, milliseconds) {
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve(null), milliseconds); });
  const result = await Promise.race([child.exited, timeout]);
  clearTimeout(timer);
  assert.ok(result, `quillory did not exit within ${milliseconds} ms; its stderr:\n${child.stderrText}`);
  return result;
}

export async function until(condition, milliseconds, what) {
  const deadline = Date.now() + milliseconds;
  for (;;) {
    const value = await condition();
    if (value) return value;
    assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function targets(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/json/list`, { signal: AbortSignal.timeout(5_000) });
    return await response.json();
  } catch {
    return [];
  }
}

// The page's title is the window's title, which names the active document.
export async function pageTitle(port) {
  return (await targets(port)).find((target) => target.type === 'page')?.title ?? '';
}

export function pngSize(file) {
  const bytes = readFileSync(file);
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

export { decodePng };

// How many pixels of a screenshot are dark, as text is on a light page: none means nothing was
// drawn.
export function darkPixels(file) {
  const { channels, pixels } = decodePng(readFileSync(file));
  let dark = 0;
  for (let at = 0; at < pixels.length; at += channels) if (pixels[at] + pixels[at + 1] + pixels[at + 2] < 3 * 96) ++dark;
  return dark;
}

export function socketsIn(folder) {
  return readdirSync(folder).filter((name) => name.endsWith('.socket'));
}

// Starts the program on `files` (relative to the sandbox's documents) with the test port, and
// attaches to its page once the reader shows its first view.
export async function openReader(box, files, { env = {} } = {}) {
  const port = await freePort();
  const child = launch(files, { env: { ...box.env, ...env, QUILLORY_TEST_DEVTOOLS_PORT: String(port) }, cwd: box.docs });
  const page = await attachReader(port, child);
  return { child, port, page };
}

// The reader page of the program listening on `port`, once it has shown its first view.
export async function attachReader(port, child) {
  const url = await until(async () => {
    if (child && child.exitCode !== null) assert.fail(`quillory exited early; its stderr:\n${child.stderrText}`);
    const target = (await targets(port)).find((entry) => entry.type === 'page' && entry.url.includes(APP_HOST));
    return target?.webSocketDebuggerUrl;
  }, 30_000, 'the reader page to appear');
  const page = new ReaderPage(await DevToolsClient.connect(url));
  clients.push(page.client);
  await page.settled();
  return page;
}

// The browser's own DevTools endpoint, to watch targets come and go without touching the page.
export async function attachBrowser(port) {
  const version = await (await fetch(`http://127.0.0.1:${port}/json/version`, { signal: AbortSignal.timeout(5_000) })).json();
  const client = await DevToolsClient.connect(version.webSocketDebuggerUrl);
  clients.push(client);
  return client;
}

// A minimal WebSocket client (RFC 6455: masked text frames out, unmasked frames in) for one
// DevTools target. Commands are answered by id; events go to the listeners of their method.
export class DevToolsClient {
  static connect(url) {
    return new Promise((resolve, reject) => {
      const key = randomBytes(16).toString('base64');
      const upgrade = request(url.replace(/^ws:/, 'http:'), {
        headers: { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': key },
      });
      upgrade.on('upgrade', (response, socket) => {
        socket.setTimeout(0);
        resolve(new DevToolsClient(socket));
      });
      upgrade.on('response', (response) => reject(new Error(`no WebSocket at ${url}: ${response.statusCode}`)));
      upgrade.on('error', reject);
      upgrade.setTimeout(10_000, () => upgrade.destroy(new Error(`no answer from ${url}`)));
      upgrade.end();
    });
  }

  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = new Map();
    this.buffer = Buffer.alloc(0);
    this.fragments = [];
    this.closed = false;
    socket.setNoDelay(true);
    socket.on('data', (chunk) => this.receive(chunk));
    socket.on('close', () => this.fail(new Error('the DevTools connection closed')));
    socket.on('error', (error) => this.fail(error));
  }

  send(method, params = {}, timeout = 15_000) {
    if (this.closed) return Promise.reject(new Error(`${method}: the DevTools connection is closed`));
    const id = this.nextId++;
    this.frame(0x1, Buffer.from(JSON.stringify({ id, method, params })));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`${method} got no answer within ${timeout} ms`));
      }, timeout);
      this.waiting.set(id, { resolve, reject, timer, method });
    });
  }

  on(method, listener) {
    if (!this.listeners.has(method)) this.listeners.set(method, []);
    this.listeners.get(method).push(listener);
  }

  close() {
    if (this.closed) return;
    this.closed = true;
    this.socket.destroy();
    this.fail(new Error('the DevTools connection was closed'));
  }

  fail(error) {
    this.closed = true;
    for (const { reject, timer } of this.waiting.values()) {
      clearTimeout(timer);
      reject(error);
    }
    this.waiting.clear();
  }

  frame(opcode, payload) {
    const mask = randomBytes(4);
    let header;
    if (payload.length < 126) {
      header = Buffer.from([0x80 | opcode, 0x80 | payload.length]);
    } else if (payload.length < 0x10000) {
      header = Buffer.alloc(4);
      header.writeUInt16BE(payload.length, 2);
      header[1] = 0x80 | 126;
    } else {
      header = Buffer.alloc(10);
      header.writeBigUInt64BE(BigInt(payload.length), 2);
      header[1] = 0x80 | 127;
    }
    header[0] = 0x80 | opcode;
    const masked = Buffer.from(payload);
    for (let i = 0; i < masked.length; ++i) masked[i] ^= mask[i & 3];
    this.socket.write(Buffer.concat([header, mask, masked]));
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      if (this.buffer.length < 2) return;
      const final = (this.buffer[0] & 0x80) !== 0;
      const opcode = this.buffer[0] & 0x0f;
      let length = this.buffer[1] & 0x7f;
      let offset = 2;
      if (length === 126) {
        if (this.buffer.length < 4) return;
        length = this.buffer.readUInt16BE(2);
        offset = 4;
      } else if (length === 127) {
        if (this.buffer.length < 10) return;
        length = Number(this.buffer.readBigUInt64BE(2));
        offset = 10;
      }
      if (this.buffer.length < offset + length) return;
      const payload = this.buffer.subarray(offset, offset + length);
      this.buffer = this.buffer.subarray(offset + length);
      if (opcode === 0x8) {
        this.close();
        return;
      }
      if (opcode === 0x9) {
        this.frame(0xa, payload);
        continue;
      }
      if (opcode !== 0x0 && opcode !== 0x1) continue;
      this.fragments.push(Buffer.from(payload));
      if (!final) continue;
      const text = Buffer.concat(this.fragments).toString('utf8');
      this.fragments = [];
      this.dispatch(JSON.parse(text));
    }
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.waiting.get(message.id);
      if (!waiter) return;
      this.waiting.delete(message.id);
      clearTimeout(waiter.timer);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners.get(message.method) ?? []) listener(message.params);
  }
}

// The reader page as a user sees it, and the page's own ways to act.
export class ReaderPage {
  constructor(client) {
    this.client = client;
  }

  // The value of `expression` in the page (awaited when it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.client.send('Runtime.evaluate', {
      expression, returnByValue: true, awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // From now on (until the page is loaded again) every message from the host is kept in the page,
  // without the bulk of a document's HTML.
  recordMessages() {
    return this.evaluate(`window.__hostMessages ??= (chrome.webview.addEventListener('message', (event) => {
      const { html, ...rest } = event.data;
      window.__hostMessages.push(rest);
    }), [])`);
  }

  messages() {
    return this.evaluate('window.__hostMessages ?? []');
  }

  // The first recorded message that `accept` takes, after the first `skip` ones.
  async message(accept, what, skip = 0) {
    return until(async () => (await this.messages()).slice(skip).find(accept), 15_000, what);
  }

  // A command as the page's own scripts send it.
  post(command) {
    return this.evaluate(`chrome.webview.postMessage(${JSON.stringify(command)})`);
  }

  // What is on screen: the title, the view, the tab strip, the document's text and the notices.
  // The document's text is left out when `text` is false: reading it lays out the whole document,
  // which for a very large one is a long task of its own in the page.
  view({ text = true } = {}) {
    return this.evaluate(`(() => {
      const root = document.documentElement;
      const tabs = [...document.querySelectorAll('#tabstrip .tab')];
      return {
        url: location.href,
        title: document.title,
        settled: root.dataset.settled === 'true',
        view: root.dataset.view ?? '',
        tabs: tabs.map((tab) => tab.querySelector('.tab-name').textContent),
        tabIds: tabs.map((tab) => Number(tab.dataset.id)),
        active: tabs.find((tab) => tab.getAttribute('aria-selected') === 'true')?.querySelector('.tab-name').textContent ?? '',
        activeId: Number(tabs.find((tab) => tab.getAttribute('aria-selected') === 'true')?.dataset.id ?? 0),
        text: !${text} ? '' : root.dataset.view === 'document' ? document.getElementById('document').innerText
          : root.dataset.view === 'error' ? document.getElementById('error-message').textContent : '',
        notices: [...document.querySelectorAll('#notices .notice-text')].map((notice) => notice.textContent),
      };
    })()`);
  }

  // Waits until the page, settled, satisfies `accept(view)`; returns that view.
  async settledView(accept, what, milliseconds = 15_000, { text = true } = {}) {
    let last = null;
    try {
      return await until(async () => {
        last = await this.view({ text }).catch(() => null);
        return last && last.settled && last.url.includes(APP_HOST) && accept(last) ? last : null;
      }, milliseconds, what);
    } catch (error) {
      error.message += `; the page showed ${JSON.stringify(last)}`;
      throw error;
    }
  }

  settled() {
    return this.settledView(() => true, 'the page to settle', 30_000);
  }

  // A user's click in the middle of the first element that `selector` finds.
  async click(selector, { button = 'left', modifiers = 0 } = {}) {
    const box = await this.evaluate(`(() => {
      const element = document.querySelector(${JSON.stringify(selector)});
      if (!element) return null;
      element.scrollIntoView({ block: 'center' });
      const rect = element.getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    })()`);
    assert.ok(box, `nothing in the page matches ${selector}`);
    const buttons = { left: 1, middle: 4 }[button];
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.client.send('Input.dispatchMouseEvent', {
        type, x: box.x, y: box.y, button, buttons: type === 'mousePressed' ? buttons : 0, clickCount: 1, modifiers,
      });
    }
  }
}
