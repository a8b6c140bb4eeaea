// What the Windows end-to-end tests share: the real quillory.exe run under Wine from a folder of
// its own, with the stand-in WebView2Loader.dll beside it. The stand-in connects to this process
// over TCP and reports every call the program makes to the view; the test answers as the reader
// page and the browser would. Every wait is bounded; every process a test starts is stopped by it.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { closeSync, copyFileSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

const PROGRAM = process.env.QUILLORY_WINDOWS_EXECUTABLE;
const LOADER = process.env.QUILLORY_STANDIN_LOADER;
export const APP_HOST = 'app.quillory.invalid';
export const SETTINGS_KEY = 'HKCU\\Software\\Quillory';
// A busy machine starts a Wine process in seconds, not milliseconds.
export const PATIENCE = 60_000;

const started = [];
const roots = [];
const servers = [];

// The path a Linux file has for a program under Wine, through its Z: drive.
export function windowsPath(file) {
  return `Z:${path.resolve(file).replaceAll('/', '\\')}`;
}

// A folder laid out like an installed program (the program and the loader beside it), a folder
// for documents, and a channel that the stand-in of each launch from that folder reports to.
export async function sandbox() {
  assert.ok(PROGRAM && LOADER, 'QUILLORY_WINDOWS_EXECUTABLE and QUILLORY_STANDIN_LOADER name the program and the stand-in');
  const root = mkdtempSync(path.join(tmpdir(), 'quillory-win-e2e-'));
  roots.push(root);
  const app = path.join(root, 'app');
  const docs = path.join(root, 'docs');
  mkdirSync(app);
  mkdirSync(docs);
  copyFileSync(PROGRAM, path.join(app, 'quillory.exe'));
  copyFileSync(LOADER, path.join(app, 'WebView2Loader.dll'));
  const channel = await listen();
  return { root, app, docs, exe: path.join(app, 'quillory.exe'), channel };
}

// Accepts the stand-ins' connections; each is one program process that asked for a view.
async function listen() {
  const connections = [];
  let arrived = () => {};
  const server = createServer((socket) => {
    server.sockets.push(socket);
    connections.push(new Runtime(socket));
    arrived();
  });
  server.sockets = [];
  servers.push(server);
  await new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    port: server.address().port,
    connections,
    // The connection of the next program to ask for a view (the `index`th of this sandbox).
    launches: [],
    // Now and then a Wine process ends before the program ran at all (it could not reach the Wine
    // server); a launch that ended with a failure before it asked for a view is tried once more.
    async connection(index, what = `program ${index + 1} to ask for a view`) {
      const deadline = Date.now() + PATIENCE;
      let retried = false;
      while (connections.length <= index) {
        assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
        const last = this.launches.at(-1);
        if (last && !retried && last.exitCode !== null && last.exitCode !== 0 && connections.length <= index) {
          retried = true;
          last.again();
        }
        await new Promise((resolve) => {
          const timer = setTimeout(resolve, 200);
          arrived = () => { clearTimeout(timer); resolve(); };
        });
      }
      return connections[index];
    },
  };
}

// One program's runtime as the test sees it: the calls reported so far, and the page's side.
class Runtime {
  constructor(socket) {
    this.socket = socket;
    this.reports = [];
    this.waiters = new Set();
    this.closed = false;
    let pending = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      pending += chunk;
      for (let end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        this.reports.push(JSON.parse(pending.slice(0, end)));
        pending = pending.slice(end + 1);
      }
      this.wake();
    });
    socket.on('close', () => { this.closed = true; this.wake(); });
    socket.on('error', () => {});
  }

  wake() {
    for (const waiter of this.waiters) waiter();
  }

  // The first report from `from` on that `accept` takes, waited for a bounded time.
  async next(accept, what, from = 0, milliseconds = PATIENCE) {
    const deadline = Date.now() + milliseconds;
    for (;;) {
      const index = this.reports.findIndex((report, at) => at >= from && accept(report));
      if (index >= 0) return { report: this.reports[index], index };
      assert.ok(!this.closed, `the program went away while the test waited for ${what}`);
      const left = deadline - Date.now();
      assert.ok(left > 0, `timed out waiting for ${what}; reports so far:\n${this.describe()}`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, Math.min(left, 1_000));
        const waiter = () => { clearTimeout(timer); this.waiters.delete(waiter); resolve(); };
        this.waiters.add(waiter);
      });
    }
  }

  describe() {
    return this.reports.slice(-30).map((report) => JSON.stringify(report).slice(0, 300)).join('\n');
  }

  calls(name, from = 0) {
    return this.reports.slice(from).filter((report) => report.call === name);
  }

  // The messages posted to the page from report `from` on, parsed, with their text.
  posted(from = 0) {
    return this.calls('post', from).map((report) => ({ text: report.json, ...JSON.parse(report.json) }));
  }

  async nextPost(type, from = 0, milliseconds = PATIENCE) {
    const { report } = await this.next(
      (r) => r.call === 'post' && JSON.parse(r.json).type === type, `a "${type}" message to the page`, from, milliseconds);
    return { text: report.json, ...JSON.parse(report.json) };
  }

  // Runs one test command in the program's loop; its effects are out when this returns.
  async command(line) {
    const from = this.reports.length;
    this.socket.write(`${line}\n`);
    const verb = line.split(' ')[0];
    await this.next((r) => r.call === 'done' && r.command === verb, `the program to run "${verb}"`, from);
    return from;
  }

  // The page posts a command string, as the reader page does.
  say(text) {
    return this.command(`message ${Buffer.from(text, 'utf8').toString('hex')}`);
  }

  // The page asks for a resource; the answer the program gave, with the body as bytes.
  async request(uri, method = 'GET') {
    const from = this.reports.length;
    this.socket.write(`resource ${method} ${Buffer.from(uri, 'utf8').toString('hex')}\n`);
    const { report } = await this.next((r) => r.call === 'response' && r.uri === uri, `the answer for ${uri}`, from);
    return { ...report, body: report.body == null ? null : Buffer.from(report.body, 'base64') };
  }

  // The view is about to go to `uri`; whether the program cancelled it.
  async navigation(uri) {
    const from = await this.command(`navigation ${Buffer.from(uri, 'utf8').toString('hex')}`);
    return this.calls('navigation-starting', from)[0].cancel;
  }

  window(action) {
    return this.command(`window ${action}`);
  }

  processFailed(kind) {
    return this.command(`process-failed ${kind}`);
  }

  // The page comes up: it waits for the program's navigation to the reader page, then says
  // "ready"; the messages that answer it follow report `from`.
  async pageReady(view) {
    await this.next((r) => r.call === 'navigation-starting' && r.view === view && !r.cancel,
      `view ${view} to navigate to the reader page`);
    return this.say('ready');
  }
}

export const BROWSER_PROCESS_EXITED = 0;
export const RENDER_PROCESS_EXITED = 1;
export const RENDER_PROCESS_UNRESPONSIVE = 2;

// The program started as a user starts it, in a process group of its own.
export function launch(box, args, { cwd } = {}) {
  const env = { ...process.env, QUILLORY_STANDIN_PORT: String(box.channel.port) };
  delete env.QUILLORY_TEST_DEVTOOLS_PORT;
  const child = spawn('wine', [box.exe, ...args], { env, cwd: cwd ?? box.root, stdio: 'ignore', detached: true });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  // The test keeps the first child; its exit becomes the retried launch's.
  child.again = () => {
    const next = launch(box, args, { cwd });
    child.exited = next.exited;
  };
  started.push(child);
  box.channel.launches.push(child);
  return child;
}

export async function exitWithin(child, milliseconds = PATIENCE) {
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve(null), milliseconds); });
  const result = await Promise.race([child.exited, timeout]);
  clearTimeout(timer);
  assert.ok(result, `the program did not exit within ${milliseconds} ms`);
  return result;
}

// A Wine tool, such as reg; its output and exit code. The output goes through a file: a Wine
// process that finds no Wine server starts one, which inherits its output and would hold a pipe
// open long after the tool ended.
export async function wine(args) {
  const folder = mkdtempSync(path.join(tmpdir(), 'quillory-wine-tool-'));
  const file = path.join(folder, 'out');
  const out = openSync(file, 'w');
  try {
    const child = spawn('wine', args, { env: process.env, stdio: ['ignore', out, 'ignore'] });
    const code = await new Promise((resolve) => {
      const timer = setTimeout(() => child.kill('SIGKILL'), PATIENCE);
      child.on('exit', (status) => { clearTimeout(timer); resolve(status ?? 1); });
    });
    return { code, stdout: readFileSync(file, 'utf8') };
  } finally {
    closeSync(out);
    rmSync(folder, { recursive: true, force: true });
  }
}

export async function resetSettings() {
  await wine(['reg', 'delete', SETTINGS_KEY, '/f']);
}

// The settings as `reg query` lists them: value name to its data as text.
export async function readSettings() {
  const { stdout } = await wine(['reg', 'query', SETTINGS_KEY]);
  const values = {};
  for (const line of stdout.split(/\r?\n/)) {
    const match = /^\s+(\S+)\s+(REG_\w+)\s+(.*)$/.exec(line);
    if (match) values[match[1]] = { type: match[2], data: match[3].trim() };
  }
  return values;
}

// For afterEach: stops what the test started, whether it passed or not, and removes its files.
export async function cleanUp() {
  for (const child of started.splice(0)) {
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    await child.exited;
  }
  for (const server of servers.splice(0)) {
    for (const socket of server.sockets) socket.destroy();
    server.close();
  }
  for (const root of roots.splice(0)) rmSync(root, { recursive: true, force: true, maxRetries: 5 });
}
