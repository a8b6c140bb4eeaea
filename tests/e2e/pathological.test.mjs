// Documents built to drive the parser or the page into their worst cases, each handed to a
// running reader by a later launch. While each one is read, rendered and shown, the reader must go
// on answering (a page command within a second, the launch's hand-off at once), the page must never
// be busy for more than a second at once and must settle within ten seconds of CPU time, and the
// document must end as a rendered view or as the parse failure, with the browser's processes kept
// under a gibibyte. Time, the reader's peak memory, the render's own peak memory, the browser's peak
// memory and the page's CPU time and longest task are reported per case; for a case that names what
// its first screen shows, also when that was on screen.
// QUILLORY_PATHOLOGICAL, a regular expression, runs only the cases whose names it matches.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, writeFileSync, writeSync, openSync, closeSync } from 'node:fs';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import { crc32, deflateSync } from 'node:zlib';
import { sandbox, launch, openReader, cleanUp, exitWithin, until, sessionMembers } from './harness.mjs';

afterEach(cleanUp);

const MiB = 1024 * 1024;
const CANNOT_PARSE = 'Quillory could not parse this Markdown document.';
const ANSWER_LIMIT = 1_000;
const SETTLE_LIMIT = 60_000;
// The limits hold on an idle machine; a test machine shares its cores, so each is taken where
// load cannot stretch it: the renderers' CPU time from the hand-off until the view settles, and
// the page's longest task and a launch's extra wait each against the limit scaled by how much
// slower than its CPU time the page runs at that moment (measured in the same run).
const PAGE_CPU_LIMIT = 10_000;
const BROWSER_MEMORY_LIMIT = 1024 * MiB;  // the browser's processes together
const TICK_MS = 10;
const CALIBRATION_MS = 300;
const FIRST_SCREEN_LIMIT = 1_000;
const MEMORY_SAMPLE_MS = 250;

const repeat = (piece, times) => piece.repeat(times);
// Pieces repeated up to `bytes`, written in chunks so that no 32 MiB string is built at once.
const filled = (piece, bytes) => ({ piece, bytes });

// outcome: 'rendered', 'refused' or 'either' (a worst case md4c may or may not finish in its budget).
const CASES = [
  // What froze the reader before.
  { name: 'nested invalid link references', outcome: 'either',
    text: () => repeat('[', 50_000) + repeat(']', 50_000) + '\n\n[a]: /b\n' },
  { name: 'lines of bracket and quote runs', outcome: 'either', text: () => repeat('](["\n', 200_000) },
  { name: 'deep list then empty lines', outcome: 'refused', text: () => repeat('- ', 80_000) + 'x' + repeat('\n', 80_000) },
  { name: 'deep block quotes', outcome: 'refused', text: () => repeat('>', 625_000) },
  { name: 'nested list markers, 5 MB', outcome: 'refused', text: () => repeat('* ', 2_500_000) + 'x\n' },
  { name: 'one 32 MiB paragraph', outcome: 'rendered', fill: filled('word ', 32 * MiB) },
  { name: '32 MiB of backtick runs', outcome: 'rendered', fill: filled('`` ` ``` a ', 32 * MiB) },
  { name: '30 MB of emphasis openers', outcome: 'rendered', fill: filled('*a ', 30_000_000) },
  { name: '32 MiB of brackets', outcome: 'either', fill: filled('[', 16 * MiB), tail: filled(']', 16 * MiB) },
  // md4c's and cmark's own pathological inputs, at their usual sizes.
  { name: 'nested strong emphasis', outcome: 'rendered', text: () => repeat('*a **a ', 65_000) + 'b' + repeat(' a** a*', 65_000) },
  { name: 'emphasis closers without openers', outcome: 'rendered', text: () => repeat('a_ ', 65_000) },
  { name: 'emphasis openers without closers', outcome: 'rendered', text: () => repeat('_a ', 65_000) },
  { name: 'link closers without openers', outcome: 'rendered', text: () => repeat('a]', 65_000) },
  { name: 'link openers without closers', outcome: 'rendered', text: () => repeat('[a', 65_000) },
  { name: 'mismatched openers and closers', outcome: 'rendered', text: () => repeat('*a_ ', 50_000) },
  { name: 'openers and closers multiple of 3', outcome: 'rendered', text: () => 'a**b' + repeat('c* ', 50_000) },
  { name: 'link openers and emphasis closers', outcome: 'rendered', text: () => repeat('[ a_', 50_000) },
  { name: 'nested brackets', outcome: 'either', text: () => repeat('[', 50_000) + 'a' + repeat(']', 50_000) },
  { name: 'nested block quotes', outcome: 'refused', text: () => repeat('> ', 50_000) + 'a\n' },
  { name: 'deeply nested lists', outcome: 'refused',
    text: () => Array.from({ length: 1000 }, (_, i) => repeat('  ', i) + '* a\n').join('') },
  { name: 'U+0000 in input', outcome: 'rendered', text: () => repeat('abc\u0000de\u0000', 100_000) },
  { name: 'backticks', outcome: 'rendered', text: () => Array.from({ length: 5000 }, (_, i) => 'e' + repeat('`', i + 1)).join('') },
  { name: 'unclosed links A', outcome: 'rendered', text: () => repeat('[a](<b', 30_000) },
  { name: 'unclosed links B', outcome: 'rendered', text: () => repeat('[a](b', 30_000) },
  { name: 'many link reference definitions', outcome: 'rendered',
    text: () => Array.from({ length: 50_000 }, (_, i) => `[${i}]: /u\n`).join('') + '[1] [49999]\n' },
  { name: 'nested inlines', outcome: 'rendered', text: () => repeat('*', 20_000) + 'a' + repeat('*', 20_000) },
  { name: 'many table columns', outcome: 'either', text: () => repeat('|x', 30_000) + '|\n' + repeat('|-', 30_000) + '|\n' },
  { name: 'a table with many rows', outcome: 'rendered', text: () => '|a|b|\n|-|-|\n' + repeat('|x|y|\n', 100_000) },
  // The host serves each picture from the file in bounded pieces, whatever its size and however
  // many times the document shows it.
  { name: '64 links to one 60 MB picture', outcome: 'rendered', text: () => repeat('![a picture](big.png)\n\n', 64),
    beside: { 'big.png': (file) => writeNoisePicture(file, 60_000_000) } },
  // Every heading is a twin of the one before, and no container follows any of them: 380,000
  // headings, each with its anchor, in the outline and found by find. (32 MiB of them settle too,
  // in about 9 s of CPU time and with the browser near 900 MiB: too near the limits to hold here.)
  { name: '4 MiB of headings', outcome: 'rendered', fill: filled('# Heading\n\n', 4 * MiB) },
  // Diagrams: hundreds of ordinary ones of every common kind (one in six too large to draw, the
  // first of them a class diagram of 300 classes), one far too large, and thousands of tiny ones one
  // after another.
  { name: 'many diagrams of every kind, 512 KiB', outcome: 'rendered', text: () => manyDiagrams(512 * 1024) },
  { name: 'one diagram of 9,000 nodes', outcome: 'rendered', text: () => fence(flowchart(9_000, 499)) },
  { name: '2,000 small diagrams', outcome: 'rendered', text: () => repeat(fence('graph LR\nA-->B'), 2_000) },

  // Single blocks too large to lay out at once, and blocks the browser lays out slowly. The tables'
  // first rows must be on screen at once.
  // 5,000 columns and rows of one "|" each, which the renderer fills with empty cells: 40 KB of
  // Markdown, 16.5 MB of HTML.
  { name: 'a 16 MB table of empty cells', outcome: 'rendered', firstScreen: '#document tbody td',
    text: () => `|${repeat(' h |', 5000)}\n|${repeat('---|', 5000)}\n${repeat('|\n', 330)}` },
  { name: 'a table of 40 columns and 3,000 rows', outcome: 'rendered', firstScreen: '#document tbody td',
    text: () => `|${repeat(' head |', 40)}\n|${repeat('---|', 40)}\n${Array.from({ length: 3000 }, (_, row) =>
      `|${Array.from({ length: 40 }, (_, column) => ` r${row}c${column} cell `).join('|')}|\n`).join('')}` },
  { name: '6 MB of inline math', outcome: 'rendered', fill: filled('$x$ ', 6_000_000) },
  // One quotation of 32 MiB holding three million quotations two deep: 208 MB of HTML, more than
  // the page can hold within its memory, which the render refuses.
  { name: '32 MiB of nested quotes', outcome: 'refused', fill: filled('> > > a\n>\n', 32 * MiB) },
];

function fence(source) {
  return `\`\`\`mermaid\n${source}\n\`\`\`\n`;
}

// `nodes` labelled nodes, the first `edges` of them linked in a chain.
function flowchart(nodes, edges) {
  const lines = ['flowchart TD'];
  for (let i = 0; i < nodes; ++i) lines.push(i < edges ? `  n${i}[Step ${i}] --> n${i + 1}` : `  n${i}[Step ${i}]`);
  return lines.join('\n');
}

const classes = (count, n) => ['classDiagram', ...Array.from({ length: count }, (_, i) => `  class C${i} {\n    +int field${n}\n    +run()\n  }\n  C${i} <|-- C${i + 1}`)].join('\n');

const DIAGRAM_KINDS = [
  (n) => classes(300, n),
  () => flowchart(45, 44),
  (n) => ['sequenceDiagram', ...Array.from({ length: 80 }, (_, i) => `  A${i % 6}->>A${(i + 1) % 6}: call ${n}.${i}`)].join('\n'),
  (n) => classes(15, n),
  (n) => ['stateDiagram-v2', '  [*] --> s0', ...Array.from({ length: 30 }, (_, i) => `  s${i} --> s${i + 1} : go ${n}`)].join('\n'),
  (n) => ['erDiagram', ...Array.from({ length: 30 }, (_, i) => `  E${i} ||--o{ E${i + 1} : has${n}`)].join('\n'),
  (n) => ['gantt', '  dateFormat YYYY-MM-DD', '  section Work', ...Array.from({ length: 80 }, (_, i) => `  Task ${n}.${i} :t${i}, 2024-01-01, ${1 + (i % 20)}d`)].join('\n'),
  (n) => ['pie', ...Array.from({ length: 20 }, (_, i) => `  "slice ${n}.${i}" : ${i + 1}`)].join('\n'),
  (n) => ['mindmap', `  root((Topic ${n}))`, ...Array.from({ length: 25 }, (_, i) => `    idea ${i}`)].join('\n'),
  () => ['gitGraph', ...Array.from({ length: 60 }, (_, i) => (i % 7 === 3 ? `  branch b${i}\n  commit` : '  commit'))].join('\n'),
  (n) => ['journey', `  title Day ${n}`, '  section Morning', ...Array.from({ length: 40 }, (_, i) => `    Step ${i}: ${1 + (i % 5)}: Me`)].join('\n'),
  () => flowchart(200, 199),
];

// Diagrams of the kinds above in turn, each after a short paragraph, up to `bytes`.
function manyDiagrams(bytes) {
  let text = '';
  for (let n = 0; text.length < bytes; ++n) text += `Diagram ${n} shows one part of the system.\n\n${fence(DIAGRAM_KINDS[n % DIAGRAM_KINDS.length](n))}\n`;
  return text;
}

function writeFill(file, ...fills) {
  const fd = openSync(file, 'w');
  try {
    for (const { piece, bytes } of fills) {
      const chunk = Buffer.from(piece.repeat(Math.ceil(MiB / piece.length)));
      let left = bytes;
      while (left > 0) left -= writeSync(fd, chunk, 0, Math.min(left, chunk.length));
    }
  } finally {
    closeSync(fd);
  }
}

// A PNG of random pixels, which no compression makes smaller, of about `bytes`.
function writeNoisePicture(file, bytes) {
  const width = 4096;
  const height = Math.ceil(bytes / (width * 3 + 1));
  const rows = randomBytes((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) rows[y * (width * 3 + 1)] = 0;  // no filter
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), data])));
    return Buffer.concat([length, Buffer.from(type, 'latin1'), data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);  // 8-bit RGB
  writeFileSync(file, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 0 })), chunk('IEND', Buffer.alloc(0))]));
}

function status(pid, field) {
  try {
    const match = readFileSync(`/proc/${pid}/status`, 'latin1').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
    return match ? Number(match[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

// The renders under way: children of the reader that are copies of it.
function renderChildren(parent) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === parent && stat.includes('(quillory)')) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// The CPU time, in milliseconds, of the browser's renderers in the reader's session (the reader
// starts its browser in a session of its own).
function rendererCpu(session) {
  let ticks = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[3]) !== session) continue;
      if (!readFileSync(`/proc/${entry}/cmdline`, 'latin1').includes('--type=renderer')) continue;
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks * TICK_MS;
}

// The memory of the browser's processes in the reader's session, each counted for its share of
// the pages it holds with the others (Pss), so that the renderers' common pages count once.
function browserMemory(reader) {
  const ours = new Set([reader, ...renderChildren(reader)]);
  let bytes = 0;
  for (const pid of sessionMembers(reader)) {
    if (ours.has(pid)) continue;
    try {
      const match = readFileSync(`/proc/${pid}/smaps_rollup`, 'latin1').match(/^Pss:\s+(\d+) kB/m);
      if (match) bytes += Number(match[1]) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return bytes;
}

// Whether the page shows an element that `selector` finds within its window, once a frame with it
// has been drawn.
function onScreen(page, selector) {
  return page.evaluate(`(() => {
    const element = document.querySelector(${JSON.stringify(selector)});
    if (!element || element.getBoundingClientRect().top >= innerHeight) return false;
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(true), 0)));
  })()`).catch(() => false);
}

// How many times slower than its CPU time the page runs now: the wall time of a fixed stretch of
// busy work in the page against the renderers' CPU time meanwhile. A machine shared with other
// busy processes stretches the page's tasks by this much.
async function pageSlowdown(page, session) {
  const before = rendererCpu(session);
  const wall = await page.evaluate(`(() => {
    const start = performance.now();
    let spin = 0;
    while (performance.now() - start < ${CALIBRATION_MS}) for (let i = 0; i < 1e4; ++i) spin = (spin * 31 + i) | 0;
    window.__spin = spin;
    return performance.now() - start;
  })()`);
  return Math.max(1, wall / Math.max(TICK_MS, rendererCpu(session) - before));
}

// How long a later launch without files takes to hand over and exit.
async function handOffTime(box) {
  const started = Date.now();
  const probe = launch([], { env: box.env, cwd: box.docs });
  assert.equal((await exitWithin(probe, 30_000)).code, 0, probe.stderrText);
  return Date.now() - started;
}

const mb = (bytes) => `${(bytes / MiB).toFixed(0)} MiB`;

test('no pathological document holds the reader, and each ends rendered or refused', { timeout: 1_500_000 }, async (t) => {
  const box = sandbox();
  writeFileSync(path.join(box.docs, 'start.md'), '# Start\n');
  const { child, page } = await openReader(box, ['start.md']);
  await page.recordMessages();
  // The page's tasks longer than 50 ms: any command waits for the one under way.
  await page.evaluate(`window.__longest ??= (new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
  }).observe({ type: 'longtask' }), 0)`);
  const rows = [];
  // Every case runs, so that the figures of all are reported, and the failures are listed at the end.
  const failures = [];
  const check = (holds, failure) => { if (!holds) failures.push(failure); };
  // What a launch costs while the reader is idle; answers during a case are counted above it.
  const idle = [];
  for (let i = 0; i < 3; ++i) idle.push(await handOffTime(box));
  const launchTime = Math.min(...idle);
  t.diagnostic(`a launch that hands nothing over takes ${launchTime} ms while the reader is idle`);

  const only = process.env.QUILLORY_PATHOLOGICAL ? new RegExp(process.env.QUILLORY_PATHOLOGICAL) : null;
  for (const [index, c] of CASES.entries()) {
    if (only && !only.test(c.name)) continue;
    const name = `case-${index}.md`;
    const file = path.join(box.docs, name);
    for (const [beside, write] of Object.entries(c.beside ?? {})) write(path.join(box.docs, beside));
    if (c.fill) writeFill(file, c.fill, ...(c.tail ? [c.tail] : []));
    else writeFileSync(file, c.text());
    const skip = (await until(() => page.messages().catch(() => null), SETTLE_LIMIT, 'the page to answer')).length;
    writeFileSync(`/proc/${child.pid}/clear_refs`, '5');  // restarts the reader's peak memory

    await page.evaluate('window.__longest = 0');
    const cpuBefore = rendererCpu(child.pid);
    const started = Date.now();
    const second = launch([name], { env: box.env, cwd: box.docs });
    let outcome = null;
    let slowest = 0;
    let renderPeak = 0;
    const browserBefore = browserMemory(child.pid);
    let browserPeak = 0;
    const sampler = setInterval(() => { browserPeak = Math.max(browserPeak, browserMemory(child.pid)); }, MEMORY_SAMPLE_MS);
    // A case that fails leaves it running: it must not keep the test's process alive.
    sampler.unref();
    let firstScreen = 0;
    const lookForFirstScreen = async () => {
      if (c.firstScreen && !firstScreen && await onScreen(page, c.firstScreen)) firstScreen = Date.now() - started;
    };
    // The host is asked through later launches without files: each is answered by the host's loop
    // alone, whatever the page is doing meanwhile.
    while (!outcome) {
      for (const pid of renderChildren(child.pid)) renderPeak = Math.max(renderPeak, status(pid, 'VmRSS'));
      slowest = Math.max(slowest, await handOffTime(box) - launchTime);
      await lookForFirstScreen();
      // The page may be busy laying out the previous document: then it is asked again.
      outcome = (await page.messages().catch(() => [])).slice(skip)
        .find((m) => (m.type === 'document' || m.type === 'error') && m.fileName === name);
    }
    const hostTime = Date.now() - started;
    assert.equal((await exitWithin(second, 15_000)).code, 0, second.stderrText);
    while (c.firstScreen && !firstScreen && Date.now() - started < SETTLE_LIMIT) await lookForFirstScreen();
    let view;
    try {
      view = await page.settledView((v) => v.tabs.includes(name) && v.active === name && (v.view === 'document' || v.view === 'error'),
        `the view of "${c.name}"`, SETTLE_LIMIT, { text: false });
    } catch (error) {
      // The page may be gone or stuck for good: what was seen until then is reported, and no later
      // case can be trusted.
      clearInterval(sampler);
      failures.push(`${c.name}: ${error.message}`);
      t.diagnostic(`${c.name}: not settled after ${Date.now() - started} ms; browser peak ${mb(browserPeak)}, ` +
        `renderer CPU ${rendererCpu(child.pid) - cpuBefore} ms, the page's longest task ` +
        `${Math.round(await page.evaluate('window.__longest').catch(() => NaN))} ms`);
      break;
    }
    const settleTime = Date.now() - started;
    await lookForFirstScreen();
    clearInterval(sampler);
    browserPeak = Math.max(browserPeak, browserMemory(child.pid));
    const pageCpu = rendererCpu(child.pid) - cpuBefore;
    const longest = await page.evaluate('window.__longest');
    const slowdown = await pageSlowdown(page, child.pid);
    const hostPeak = status(child.pid, 'VmHWM');
    const result = outcome.type === 'document' ? 'rendered' : outcome.message === CANNOT_PARSE ? 'refused' : outcome.message;
    rows.push(`${c.name}: ${result}; the page had the outcome after ${hostTime} ms, its view settled after ${settleTime} ms; ` +
      `${c.firstScreen ? `first screen after ${firstScreen || 'never'} ms; ` : ''}` +
      `host answered a launch within ${slowest} ms of its own time; reader peak ${mb(hostPeak)}, render peak ${mb(renderPeak)}, ` +
      `browser ${mb(browserBefore)} before, peak ${mb(browserPeak)}; ` +
      `renderer CPU ${pageCpu} ms, the page's longest task ${Math.round(longest)} ms ` +
      `(the page ran ${slowdown.toFixed(1)} times slower than its CPU time)`);
    t.diagnostic(rows.at(-1));

    check(slowest <= ANSWER_LIMIT * slowdown,
      `a launch's hand-off waited ${slowest} ms more than usual (${slowdown.toFixed(1)} times slower than idle) during "${c.name}"`);
    check(c.outcome === 'either' ? result === 'rendered' || result === 'refused' : result === c.outcome, `${c.name}: ${result}`);
    check(view.view === (result === 'rendered' ? 'document' : 'error'), `${c.name}: the view shows ${view.view}`);
    check(browserPeak <= BROWSER_MEMORY_LIMIT, `the browser took ${mb(browserPeak)} to show "${c.name}"`);
    check(pageCpu <= PAGE_CPU_LIMIT, `the page took ${pageCpu} ms of CPU time to show "${c.name}"`);
    if (c.firstScreen) {
      // Counted from when the page had the document: the render and the message before it are
      // the host's, which the hand-off answers hold to their own limit.
      check(firstScreen && firstScreen - hostTime <= FIRST_SCREEN_LIMIT * slowdown,
        `the first screen of "${c.name}" came ${firstScreen ? `${firstScreen - hostTime} ms after the page had the document` : 'only after the view settled'} (${slowdown.toFixed(1)} times slower than idle)`);
    }
    check(longest <= ANSWER_LIMIT * slowdown,
      `the page was busy for ${Math.round(longest)} ms at once (${slowdown.toFixed(1)} times slower than idle) during "${c.name}"`);
    // Closing it gives the page's memory back before the next case.
    await until(() => page.post(`tab-close|${outcome.tabId}`).then(() => true, () => false), SETTLE_LIMIT, 'the tab to close');
  }
  assert.deepEqual(failures, []);
});
