// The whole program, started as a user starts it (headless, in a sandbox of its own HOME and XDG
// folders), against bare Chromium started with the same flags on an equivalent static page:
//
//   - cold start: launch to the first frame with the document in it, and to the page settled;
//   - a save on disk to the new view painted, p50 and p95;
//   - the 32 MiB corpus document from command line to painted, our process's peak memory (VmHWM)
//     as a multiple of the document size and the PSS of the browser's process tree while shown;
//   - the same document handed by a later launch to a window already open, to its first screen;
//   - idle CPU with one document open, ours and the browser's;
//   - the 1 MiB corpus document: its message to the first screen painted, and the longest time the
//     page did not answer while it was shown;
//   - ten reloads of the 4 MiB and the 32 MiB corpus document: the renderer's memory after the
//     tenth against after the first;
//   - a document handed to an open window and its tab closed again, for the 4 MiB corpus document
//     and a table of 40 columns and 3,000 rows: the browser tree's memory after against before.
//
//   node bench/reader/reader-bench.mjs [--build build/dev] [--launches 5] [--saves 20]
//                                      [--large-runs 3] [--idle-seconds 60] [--reload-sizes 4,32]
//                                      [--only cold,save,large,loading,medium,reloads,closes,idle]
//                                      [--bare-large 1]
//
// The page is observed through the test port: a script added to every new document records the
// wall-clock time whenever the root becomes settled, so polling adds nothing to what is measured.

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, readlinkSync, rmSync, copyFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { freePort, sandboxIn } from '../../tests/e2e/harness.mjs';

const require = createRequire(import.meta.url);
const WebSocket = require('playwright-core/lib/utilsBundle').ws;

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const options = parseOptions(process.argv.slice(2));
const BUILD = path.resolve(repository, options.build ?? 'build/dev');
const QUILLORY = path.join(BUILD, 'quillory');
const DOCUMENT_BENCH = path.join(BUILD, 'bench/quillory_document_bench');
const CHROMIUM = process.env.QUILLORY_CHROMIUM ?? '/usr/lib/chromium/chromium';
const APP_HOST = 'app.quillory.invalid';
const LARGE = 32 << 20;
const SMALL = 64 << 10;
const CLOCK_TICKS = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString().trim()) || 100;

const LAUNCHES = Number(options.launches ?? 5);
const SAVES = Number(options.saves ?? 20);
const LARGE_RUNS = Number(options['large-runs'] ?? 3);
const IDLE_SECONDS = Number(options['idle-seconds'] ?? 60);
const ONLY = new Set((options.only ?? 'cold,save,large,loading,medium,reloads,closes,idle').split(','));
const MEDIUM = 1 << 20;
const RELOAD_SIZES = (options['reload-sizes'] ?? '4,32').split(',').map((mib) => Number(mib) << 20);
const RELOADS = 10;

function parseOptions(args) {
  const parsed = {};
  for (let i = 0; i < args.length; i += 1) {
    if (!args[i].startsWith('--') || i + 1 >= args.length) throw new Error(`unexpected argument ${args[i]}`);
    parsed[args[i].slice(2)] = args[i + 1];
    i += 1;
  }
  return parsed;
}

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });
const median = (values) => percentile(values, 50);
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// ---- Sandboxes and processes ----

const cleanups = [];
const work = mkdtempSync(path.join(tmpdir(), 'quillory-bench-'));
cleanups.push(() => rmSync(work, { recursive: true, force: true, maxRetries: 5 }));

const sandbox = () => sandboxIn(mkdtempSync(path.join(work, 'box-')));

// Each in a process group of its own. The browser our program starts runs in a group of its own,
// so a stop ends the whole tree by process id: a polite SIGTERM first, then SIGKILL for whatever
// is left, waiting until every process has gone so that its folders can be removed.
function start(file, args, env, cwd) {
  const child = spawn(file, args, { env, cwd, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => { child.stderrText += chunk; });
  child.exited = new Promise((resolve) => { child.on('exit', (code, signal) => resolve({ code, signal })); });
  let stopped = false;
  const stop = async () => {
    if (stopped) return;
    stopped = true;
    const tree = descendants(child.pid).map((pid) => ({ pid, stat: readText(`/proc/${pid}/stat`) }));
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(child.pid, 'SIGTERM'); } catch { /* already gone */ }
      await Promise.race([child.exited, sleep(5000)]);
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
      await Promise.race([child.exited, sleep(5000)]);
    }
    // Still the same process only while its stat line starts the same (pid and name).
    const alive = () => tree.filter(({ pid, stat }) => readText(`/proc/${pid}/stat`).split(')')[0] === stat.split(')')[0]);
    for (const deadline = Date.now() + 5000; alive().length && Date.now() < deadline;) await sleep(100);
    for (const { pid } of alive()) {
      try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    for (const deadline = Date.now() + 5000; alive().length && Date.now() < deadline;) await sleep(50);
  };
  cleanups.push(stop);
  return { child, stop };
}

async function launchReader(box, args, port, extraScript) {
  const startedAt = Date.now();
  const process_ = start(QUILLORY, args, { ...box.env, QUILLORY_TEST_DEVTOOLS_PORT: String(port) }, box.docs);
  const page = await attach(port, process_.child, extraScript);
  return { ...process_, page, startedAt };
}

// Bare Chromium with the flags our program gave it (the pipe swapped for the test port), on a
// static page that marks itself settled after two frames as the reader page does.
async function launchBare(flags, pageFile, port) {
  const profile = mkdtempSync(path.join(work, 'bare-'));
  const args = flags.map((flag) => (flag.startsWith('--user-data-dir=') ? `--user-data-dir=${profile}` : flag))
    .filter((flag) => flag !== '--remote-debugging-pipe' && flag !== 'about:blank');
  args.push(`--remote-debugging-port=${port}`, pathToFileURL(pageFile).href);
  const startedAt = Date.now();
  const process_ = start(CHROMIUM, args, { ...process.env }, work);
  const page = await attach(port, process_.child);
  return { ...process_, page, startedAt };
}

function staticPage(file, fragment) {
  writeFileSync(file, '<!doctype html><meta charset="utf-8"><title>bench</title><body><article>');
  writeFileSync(file, fragment, { flag: 'a' });
  writeFileSync(file, '</article><script>'
    + 'const f=()=>new Promise(r=>requestAnimationFrame(()=>setTimeout(r,0)));'
    + 'addEventListener("load",async()=>{await f();await f();(window.__benchSettles??=[]).push(Date.now());'
    + 'document.documentElement.dataset.settled="true";});</script>', { flag: 'a' });
}

// ---- The page, through the test port ----

const OBSERVER = `(() => {
  if (window.__benchSettles) return;
  const settles = [];
  Object.defineProperty(window, '__benchSettles', { value: settles });
  // At the start of a new document there is no root element yet: the whole document is watched.
  const check = () => {
    const root = document.documentElement;
    if (root && root.dataset.settled === 'true' && location.host === '${APP_HOST}') settles.push(Date.now());
  };
  new MutationObserver(check).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-settled'] });
  check();
  // The first frame painted with some of the document in it, long before a large one is complete.
  const content = [];
  Object.defineProperty(window, '__benchContent', { value: content });
  const look = () => {
    if (location.host === '${APP_HOST}' && document.querySelector('article')?.firstElementChild) {
      requestAnimationFrame(() => setTimeout(() => content.push(Date.now()), 0));
    } else {
      requestAnimationFrame(look);
    }
  };
  // When each document message reached the page: registered before the page's own listener, so
  // the time is taken before the page starts on it.
  const messages = [];
  Object.defineProperty(window, '__benchMessages', { value: messages });
  const listen = () => {
    if (!globalThis.chrome?.webview) return false;
    chrome.webview.addEventListener('message', (event) => {
      if (event.data?.type === 'document') messages.push(Date.now());
    });
    return true;
  };
  if (!listen()) document.addEventListener('readystatechange', listen, { once: true });
  // Only in the reader (or the blank page before it): a frame requested for ever would keep a
  // static page from ever being idle.
  if (location.host === '${APP_HOST}' || location.href === 'about:blank') requestAnimationFrame(look);
})()`;

// The longest time the page did not run a timer due every 50 ms: the longest it could not have
// answered a command. Watched for the first 60 s of each document only.
const ANSWER_WATCH = `(() => {
  let last = performance.now();
  let longest = 0;
  let ticks = 0;
  Object.defineProperty(window, '__benchLongestGap', { get: () => (ticks > 0 ? longest : NaN) });
  const timer = setInterval(() => {
    ticks += 1;
    const now = performance.now();
    longest = Math.max(longest, now - last - 50);
    last = now;
  }, 50);
  setTimeout(() => clearInterval(timer), 60000);
})()`;

async function attach(port, child, extraScript) {
  const deadline = Date.now() + 30000;
  let target;
  while (!target) {
    if (child.exitCode !== null) throw new Error(`the program ended early: ${child.stderrText}`);
    if (Date.now() > deadline) throw new Error('the test port never offered a page');
    try {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      target = list.find((entry) => entry.type === 'page');
    } catch { /* not listening yet */ }
    if (!target) await sleep(20);
  }
  const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false, maxPayload: 256 * 1024 * 1024 });
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  let nextId = 1;
  const waiting = new Map();
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    const handler = waiting.get(message.id);
    if (!handler) return;
    waiting.delete(message.id);
    if (message.error) handler.reject(new Error(message.error.message));
    else handler.resolve(message.result);
  });
  socket.on('close', () => { for (const handler of waiting.values()) handler.reject(new Error('the page went away')); });
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId;
    nextId += 1;
    waiting.set(id, { resolve, reject });
    socket.send(JSON.stringify({ id, method, params }));
  });
  const evaluate = async (expression) => (await send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
  await send('Page.enable');
  await send('Page.addScriptToEvaluateOnNewDocument', { source: OBSERVER });
  if (extraScript) await send('Page.addScriptToEvaluateOnNewDocument', { source: extraScript });
  await evaluate(OBSERVER).catch(() => {});
  cleanups.push(() => socket.terminate());
  return { send, evaluate, close: () => socket.terminate() };
}

// The first settle after `since` for which `check` (an expression) holds in the page.
async function settledAfter(page, since, timeoutMs, check = 'true', log = '__benchSettles') {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await page.evaluate(`(() => {
      const at = (window.${log} || []).find((t) => t >= ${since});
      return at !== undefined && (${check}) ? at : 0; })()`).catch(() => 0);
    if (found) return found;
    if (Date.now() > deadline) {
      const seen = await page.evaluate('[location.href, document.documentElement.dataset.settled, window.__benchSettles]')
        .catch((error) => error.message);
      throw new Error(`the view did not settle in time (${JSON.stringify(seen)})`);
    }
    await sleep(50);
  }
}

// ---- /proc ----

function readText(file) {
  try { return readFileSync(file, 'utf8'); } catch { return ''; }
}

function processTable() {
  const table = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readText(`/proc/${name}/stat`);
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.length > 15) table.set(Number(name), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
  }
  return table;
}

function descendants(pid, table = processTable()) {
  const found = [];
  const queue = [pid];
  while (queue.length) {
    const parent = queue.shift();
    for (const [child, entry] of table) {
      if (entry.ppid === parent) { found.push(child); queue.push(child); }
    }
  }
  return found;
}

function browserOf(pid) {
  return descendants(pid).find((child) => {
    try { return readlinkSync(`/proc/${child}/exe`) === CHROMIUM; } catch { return false; }
  });
}

function flagsOf(pid) {
  return readText(`/proc/${browserOf(pid)}/cmdline`).split('\0').filter(Boolean).slice(1);
}

function statusKb(pid, field) {
  const match = readText(`/proc/${pid}/status`).match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'));
  return match ? Number(match[1]) : NaN;
}

function pssKb(pids) {
  let total = 0;
  for (const pid of pids) {
    const match = readText(`/proc/${pid}/smaps_rollup`).match(/^Pss:\s+(\d+)/m);
    if (match) total += Number(match[1]);
  }
  return total;
}

function renderersOf(pid) {
  return descendants(pid).filter((child) => readText(`/proc/${child}/cmdline`).includes('--type=renderer'));
}

function treeOf(pid) {
  return [pid, ...descendants(pid)];
}

function cpuTicks(pids) {
  const table = processTable();
  return pids.reduce((sum, pid) => sum + (table.get(pid)?.ticks ?? 0), 0);
}

// ---- Measurements ----

const results = [];
function report(name, measured, unit, baseline, target, met) {
  results.push({ name, measured, unit, baseline, target, met });
  const base = baseline === undefined ? '' : `  baseline ${format(baseline, unit)}  ratio ${(measured / baseline).toFixed(2)} x`;
  const goal = target === undefined ? '' : `  target ${target}  ${met ? 'met' : 'MISSED'}`;
  console.log(`${name.padEnd(34)} ${format(measured, unit).padStart(10)}${base}${goal}`);
}
function format(value, unit) {
  return unit === 'ms' ? `${Math.round(value)} ms` : unit === 'MB' ? `${(value / 1024).toFixed(1)} MB` : `${value.toFixed(2)} ${unit}`;
}

// The corpus document of quillory_document_bench, its HTML as a static page, and bare md_html's
// time on it.
function writeCorpus(size, name, withPage) {
  const markdown = path.join(work, `${name}.md`);
  const html = path.join(work, `${name}.fragment.html`);
  const result = spawnSync(DOCUMENT_BENCH, ['--write-corpus', String(size), markdown, ...(withPage ? [html] : [])]);
  if (result.status !== 0) throw new Error(`${DOCUMENT_BENCH} could not write the corpus`);
  const page = path.join(work, `${name}.html`);
  if (withPage) {
    staticPage(page, readFileSync(html));
    rmSync(html);
  }
  return { markdown, page, md4cMs: Number(result.stdout.toString().trim()) };
}

let browserFlags = null;

async function coldStart(small) {
  const painted = [];
  const ours = [];
  const bare = [];
  for (let run = 0; run < LAUNCHES; run += 1) {
    const box = sandbox();
    copyFileSync(small.markdown, path.join(box.docs, 'notes.md'));
    const reader = await launchReader(box, ['notes.md'], await freePort());
    painted.push(await settledAfter(reader.page, reader.startedAt, 30000, 'true', '__benchContent') - reader.startedAt);
    ours.push(await settledAfter(reader.page, reader.startedAt, 30000) - reader.startedAt);
    browserFlags ??= flagsOf(reader.child.pid);
    await reader.stop();

    const plain = await launchBare(browserFlags, small.page, await freePort());
    bare.push(await settledAfter(plain.page, 0, 30000) - plain.startedAt);
    await plain.stop();
  }
  // The bare page settles two frames after its load, which is its first paint.
  const value = median(painted);
  report(`cold start to painted (median of ${LAUNCHES})`, value, 'ms', median(bare), '<= 1.15 x bare', value <= 1.15 * median(bare));
  report('cold start to settled (math drawn)', median(ours), 'ms', median(bare));
}

async function saveToPaint(small) {
  const box = sandbox();
  const file = path.join(box.docs, 'notes.md');
  const original = readFileSync(small.markdown, 'utf8');
  writeFileSync(file, original);
  const reader = await launchReader(box, ['notes.md'], await freePort());
  await settledAfter(reader.page, reader.startedAt, 30000);
  const times = [];
  for (let save = 1; save <= SAVES; save += 1) {
    // A random pause, so that the saves fall at every phase of the poll.
    await sleep(300 + Math.random() * 500);
    const marker = `benchsave${save}x`;
    const before = Date.now();
    writeFileSync(file, `${original}\n\n${marker}\n`);
    const settled = await settledAfter(reader.page, before, 10000,
      `document.querySelector('article')?.lastElementChild?.textContent.includes('${marker}')`);
    times.push(settled - before);
  }
  await reader.stop();
  const p95 = percentile(times, 95);
  console.log(`save to painted, each (ms): ${[...times].sort((a, b) => a - b).join(' ')}`);
  report(`save to painted, p50 (${SAVES} saves)`, percentile(times, 50), 'ms');
  report(`save to painted, p95 (${SAVES} saves)`, p95, 'ms', undefined, '<= 1200 ms', p95 <= 1200);
}

// The reader builds a large document in steps and settles once all of it is in place; bare
// md_html's time on the same document is the baseline. Bare Chromium showing the whole 50 MB as a
// static page (--bare-large 1) takes minutes and gigabytes, so by default the browser's PSS is
// compared with the bare browser's on the small page.
async function largeDocument(large, small) {
  const firstPaint = [];
  const times = [];
  const peaks = [];
  const pss = [];
  const barePss = [];
  for (let run = 0; run < LARGE_RUNS; run += 1) {
    const box = sandbox();
    copyFileSync(large.markdown, path.join(box.docs, 'large.md'));
    const reader = await launchReader(box, ['large.md'], await freePort());
    firstPaint.push(await settledAfter(reader.page, reader.startedAt, 300000, 'true', '__benchContent') - reader.startedAt);
    const settled = await settledAfter(reader.page, reader.startedAt, 300000);
    times.push(settled - reader.startedAt);
    await sleep(1000);
    peaks.push(statusKb(reader.child.pid, 'VmHWM'));
    pss.push(pssKb(treeOf(browserOf(reader.child.pid))));
    browserFlags ??= flagsOf(reader.child.pid);
    await reader.stop();

    const plain = await launchBare(browserFlags, small.page, await freePort());
    await settledAfter(plain.page, 0, 30000);
    await sleep(1000);
    barePss.push(pssKb(treeOf(plain.child.pid)));
    await plain.stop();
  }
  const peakRatio = (median(peaks) * 1024) / LARGE;
  const painted = median(firstPaint);
  report(`32 MiB document, launch to first content painted`, painted, 'ms', large.md4cMs);
  // Outline and find work over the whole document once all of it is in place.
  report(`32 MiB document, all of it settled`, median(times), 'ms', large.md4cMs, '<= 10000 ms', median(times) <= 10000);
  report('  our peak (VmHWM)', median(peaks), 'MB');
  report('  our peak / document size', peakRatio, 'x', undefined, '<= 3.0 x', peakRatio <= 3.0);
  report('  browser tree PSS while shown', median(pss), 'MB', median(barePss), '<= 1024 MB', median(pss) <= 1024 * 1024);
  if (options['bare-large'] === '1') {
    const page = path.join(work, 'large.html');
    const fragment = path.join(work, 'large.fragment.html');
    spawnSync(DOCUMENT_BENCH, ['--write-corpus', String(LARGE), path.join(work, 'large-again.md'), fragment]);
    staticPage(page, readFileSync(fragment));
    rmSync(fragment);
    const plain = await launchBare(browserFlags, page, await freePort());
    report('  bare browser, same HTML static', await settledAfter(plain.page, 0, 600000) - plain.startedAt, 'ms');
    report('  bare browser tree PSS, same HTML', pssKb(treeOf(plain.child.pid)), 'MB');
    await plain.stop();
  }
}

// The loading alone, without the browser's start: a later launch hands the document to a window
// that shows a small one, and the time runs from that launch to the first frame that shows the
// large document's first heading (a line of its own put in place of the corpus's last lines).
const FIRST_CHANGE = `(() => {
  const changes = [];
  Object.defineProperty(window, '__benchChanges', { value: changes });
  const seen = () => {
    if (document.querySelector('article h1')?.textContent.includes('Handed over')) {
      requestAnimationFrame(() => setTimeout(() => changes.push(Date.now()), 0));
      return true;
    }
    return false;
  };
  const observer = new MutationObserver(() => { if (seen()) observer.disconnect(); });
  observer.observe(document.body, { subtree: true, childList: true });
})()`;

async function largeLoading(large, small) {
  const times = [];
  for (let run = 0; run < LARGE_RUNS; run += 1) times.push(await largeHandedOver(large, small));
  const loaded = median(times);
  const goal = Math.min(1500, 6 * large.md4cMs);
  report(`32 MiB document handed to the open window, first content painted`, loaded, 'ms', large.md4cMs,
    `<= ${Math.round(goal)} ms (1.5 s, 6 x md_html)`, loaded <= goal);
}

// A later launch that hands `name` to the reader already open in `box`.
async function handOver(box, name) {
  const later = start(QUILLORY, [name], box.env, box.docs);
  const { code } = await later.child.exited;
  if (code !== 0) throw new Error(`the later launch ended with ${code}: ${later.child.stderrText}`);
}

async function largeHandedOver(large, small) {
  const box = sandbox();
  copyFileSync(small.markdown, path.join(box.docs, 'notes.md'));
  const heading = Buffer.from('# Handed over\n\n');
  const corpus = readFileSync(large.markdown);
  writeFileSync(path.join(box.docs, 'large.md'),
    Buffer.concat([heading, corpus.subarray(0, corpus.lastIndexOf(10, LARGE - heading.length - 1) + 1)]));
  const reader = await launchReader(box, ['notes.md'], await freePort());
  await settledAfter(reader.page, reader.startedAt, 30000);
  await reader.page.evaluate(FIRST_CHANGE);
  await sleep(1000);
  const startedAt = Date.now();
  await handOver(box, 'large.md');
  const painted = await settledAfter(reader.page, startedAt, 300000, 'true', '__benchChanges');
  const message = await reader.page.evaluate('window.__benchMessages.at(-1)');
  console.log(`handed over: message after ${message - startedAt} ms, painted ${painted - message} ms later`);
  await reader.stop();
  return painted - startedAt;
}

// A document of 1 MiB: from its message reaching the page to the first screen painted, and the
// longest the page could not answer while showing it.
async function mediumDocument(medium) {
  const toPaint = [];
  const gaps = [];
  for (let run = 0; run < LARGE_RUNS; run += 1) {
    const box = sandbox();
    copyFileSync(medium.markdown, path.join(box.docs, 'medium.md'));
    const reader = await launchReader(box, ['medium.md'], await freePort(), ANSWER_WATCH);
    await settledAfter(reader.page, reader.startedAt, 60000);
    const [message, painted, gap] = await reader.page.evaluate('[window.__benchMessages[0], window.__benchContent[0], window.__benchLongestGap]');
    toPaint.push(painted - message);
    gaps.push(gap);
    await reader.stop();
  }
  const value = median(toPaint);
  report(`1 MiB document, message to painted`, value, 'ms', medium.md4cMs, '<= 300 ms', value <= 300);
  report('  longest the page did not answer', Math.max(...gaps), 'ms', undefined, '<= 1000 ms', Math.max(...gaps) <= 1000);
}

// The same document reloaded ten times: what the renderer keeps of the old ones.
async function reloads(size) {
  const corpus = writeCorpus(size, `reload-${size >> 20}`, false);
  const box = sandbox();
  copyFileSync(corpus.markdown, path.join(box.docs, 'reload.md'));
  const reader = await launchReader(box, ['reload.md'], await freePort());
  await settledAfter(reader.page, reader.startedAt, 600000);
  const browser = browserOf(reader.child.pid);
  const memory = [];
  for (let reload = 1; reload <= RELOADS; reload += 1) {
    const before = Date.now();
    await reader.page.evaluate("chrome.webview.postMessage('reload')");
    await settledAfter(reader.page, before, 600000);
    await sleep(2000);
    memory.push(pssKb(renderersOf(browser)));
  }
  await reader.stop();
  const growth = memory.at(-1) / memory[0];
  console.log(`renderer PSS after each reload (MB): ${memory.map((kb) => (kb / 1024).toFixed(0)).join(' ')}`);
  report(`${size >> 20} MiB, renderer after reload ${RELOADS}`, memory.at(-1), 'MB', memory[0]);
  report('  growth from the first reload', growth, 'x', undefined, '<= 1.10 x', growth <= 1.1);
}

// A document handed to a window showing a small one, then its tab closed: what the browser keeps of
// it once the page has settled again.
async function closedTab(small, name, markdown) {
  const box = sandbox();
  copyFileSync(small.markdown, path.join(box.docs, 'notes.md'));
  writeFileSync(path.join(box.docs, 'closed.md'), markdown);
  const reader = await launchReader(box, ['notes.md'], await freePort());
  await settledAfter(reader.page, reader.startedAt, 30000);
  await sleep(2000);
  const browser = browserOf(reader.child.pid);
  const before = pssKb(treeOf(browser));
  const handed = Date.now();
  await handOver(box, 'closed.md');
  await settledAfter(reader.page, handed, 300000, "document.getElementById('chrome-title').textContent === 'closed.md'");
  const shown = pssKb(treeOf(browser));
  const closed = Date.now();
  await reader.page.evaluate(`chrome.webview.postMessage('tab-close|' + document.querySelector('.tab[aria-selected="true"]').dataset.id)`);
  await settledAfter(reader.page, closed, 60000, "document.getElementById('chrome-title').textContent !== 'closed.md'");
  await sleep(2000);
  const after = pssKb(treeOf(browser));
  await reader.stop();
  console.log(`${name}: browser tree ${(before / 1024).toFixed(0)} MB before, ${(shown / 1024).toFixed(0)} MB shown`);
  report(`${name}, browser tree after its tab closed`, after, 'MB', before, '<= 1.10 x', after / before <= 1.1);
}

const oneTable = () => `|${' head |'.repeat(40)}\n|${'---|'.repeat(40)}\n${Array.from({ length: 3000 }, (_, row) =>
  `|${Array.from({ length: 40 }, (_, column) => ` r${row}c${column} cell `).join('|')}|\n`).join('')}`;

async function idleCpu(small) {
  const box = sandbox();
  copyFileSync(small.markdown, path.join(box.docs, 'notes.md'));
  const reader = await launchReader(box, ['notes.md'], await freePort());
  await settledAfter(reader.page, reader.startedAt, 30000);
  browserFlags ??= flagsOf(reader.child.pid);
  const plain = await launchBare(browserFlags, small.page, await freePort());
  await settledAfter(plain.page, 0, 30000);
  // The observers are closed first, so that nothing but the programs themselves runs, and both are
  // left a few seconds to finish starting.
  reader.page.close();
  plain.page.close();
  await sleep(5000);
  const browser = browserOf(reader.child.pid);
  const oursBefore = cpuTicks([reader.child.pid]);
  const browserPids = treeOf(browser);
  const barePids = treeOf(plain.child.pid);
  const browserBefore = cpuTicks(browserPids);
  const bareBefore = cpuTicks(barePids);
  await sleep(IDLE_SECONDS * 1000);
  const percent = (ticks) => (100 * ticks) / CLOCK_TICKS / IDLE_SECONDS;
  const ours = percent(cpuTicks([reader.child.pid]) - oursBefore);
  const browserCpu = percent(cpuTicks(browserPids) - browserBefore);
  const bare = percent(cpuTicks(barePids) - bareBefore);
  await reader.stop();
  await plain.stop();
  report(`idle CPU over ${IDLE_SECONDS} s, our process`, ours, '% CPU');
  report(`idle CPU over ${IDLE_SECONDS} s, browser tree`, browserCpu, '% CPU', bare > 0 ? bare : undefined);
  if (!(bare > 0)) report(`idle CPU over ${IDLE_SECONDS} s, bare browser`, bare, '% CPU');
}

async function main() {
  console.log(`quillory: ${QUILLORY}\nbrowser:  ${CHROMIUM}\n${spawnSync('uptime').stdout.toString().trim()}\n`);
  const small = writeCorpus(SMALL, 'notes', true);
  if (ONLY.has('cold')) await coldStart(small);
  if (ONLY.has('save')) await saveToPaint(small);
  const large = ONLY.has('large') || ONLY.has('loading') ? writeCorpus(LARGE, 'large', false) : undefined;
  if (ONLY.has('large')) await largeDocument(large, small);
  if (ONLY.has('loading')) await largeLoading(large, small);
  if (ONLY.has('medium')) await mediumDocument(writeCorpus(MEDIUM, 'medium', false));
  if (ONLY.has('reloads')) for (const size of RELOAD_SIZES) await reloads(size);
  if (ONLY.has('closes')) {
    await closedTab(small, '4 MiB document', readFileSync(writeCorpus(4 << 20, 'closed-4', false).markdown));
    await closedTab(small, 'one table of 40 x 3,000', oneTable());
  }
  if (ONLY.has('idle')) await idleCpu(small);
  console.log(`\nDocuments: the corpus of quillory_document_bench, ${SMALL >> 10} KiB and ${LARGE >> 20} MiB. Baselines: `
    + 'bare Chromium with the same flags on the 64 KiB HTML as a static page (cold start, PSS, idle CPU); '
    + 'bare md_html on the 32 MiB document (its time to painted).');
}

let failed = false;
try {
  await main();
} catch (error) {
  console.error(error.message);
  failed = true;
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup();
}
process.exit(failed ? 1 : 0);
