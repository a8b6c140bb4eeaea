// Page benchmark, run on demand: time from a "document" message reaching the page
// to the first paint of its content, for a 1 MiB and a ~32 MiB fragment, and the
// longest stall of the main thread while a document full of diagrams renders.
//
//   node bench/page/render-bench.mjs          (QUILLORY_ASSETS as for the page tests)

import { launchBrowser, openReader } from '../../tests/page/harness.mjs';

const RUNS = 3;

// A fragment in the renderer's shape: headings, prose, lists, code, tables, math.
function fragment(targetBytes) {
  const section = (n) => `<h2>Section ${n}</h2>\n`
    + `<p>Paragraph ${n} of the corpus, with <strong>strong</strong>, <em>emphasis</em>, <code>code</code> and a <a href="other-${n}.md#part">link</a> to keep the tree realistic. It wraps over several lines in the reading column.</p>\n`
    + '<ul>\n<li>first item</li>\n<li>second item with <del>struck</del> text</li>\n</ul>\n'
    + `<pre><code class="language-js">function section${n}(value) {\n  return value * ${n};\n}\n</code></pre>\n`
    + `<table>\n<thead>\n<tr>\n<th>Key</th>\n<th>Value</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>n</td>\n<td>${n}</td>\n</tr>\n</tbody>\n</table>\n`
    + `<p>Inline math <x-equation>a_${n} + b^2</x-equation> in a sentence.</p>\n`;
  const parts = [];
  let size = 0;
  for (let n = 0; size < targetBytes; n += 1) {
    const part = section(n);
    parts.push(part);
    size += part.length;
  }
  return parts.join('');
}

async function timeToFirstPaint(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const message = { type: 'document', tabId: window.__benchTab, theme: 'light', fileName: 'big.md', path: `/bench/big-${window.__benchTab}.md`, documentBaseUrl: 'https://d1.docs.quillory.invalid/', sourceBytes: 0, hasMermaid: false, html: window.__benchHtml };
    window.__benchTab += 1;
    // Registered first, so it runs before any frame callback of the page: the timer
    // it sets fires right after that frame is painted.
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    const start = performance.now();
    window.__deliver(message);
  }));
}

async function measureDocument(browser, label, bytes) {
  const html = fragment(bytes);
  const { page, host, close } = await openReader(browser);
  await host.start();
  await page.evaluate((text) => { window.__benchHtml = text; window.__benchTab = 1; }, html);
  const times = [];
  const complete = [];
  for (let run = 0; run < RUNS; run += 1) {
    const started = Date.now();
    times.push(await timeToFirstPaint(page));
    await host.settled(600000);
    complete.push(Date.now() - started);
  }
  await close();
  times.sort((a, b) => a - b);
  console.log(`${label.padEnd(8)} ${(html.length / 1048576).toFixed(1).padStart(5)} MiB  first paint: median ${times[RUNS >> 1].toFixed(0)} ms, best ${times[0].toFixed(0)} ms, worst ${times.at(-1).toFixed(0)} ms; whole document in place and settled: median ${complete.sort((a, b) => a - b)[RUNS >> 1]} ms`);
}

async function measureDiagrams(browser) {
  const diagram = (n) => `<pre><code class="language-mermaid">flowchart LR\n  A${n}[Start ${n}] --&gt; B${n}{Check}\n  B${n} -- yes --&gt; C${n}[Done]\n  B${n} -- no --&gt; D${n}[Retry] --&gt; A${n}\n</code></pre>\n<p>Between diagrams ${n}.</p>\n`;
  const html = Array.from({ length: 40 }, (_, n) => diagram(n)).join('');
  const { page, host, close } = await openReader(browser, { viewport: { width: 1100, height: 3000 } });
  await host.start();
  const result = await page.evaluate((text) => new Promise((resolve) => {
    // A timer every 16 ms stands in for input: its worst lateness is the worst wait a key press would see.
    let worst = 0;
    let last = performance.now();
    const ticker = setInterval(() => {
      const now = performance.now();
      worst = Math.max(worst, now - last - 16);
      last = now;
    }, 16);
    const start = performance.now();
    window.__deliver({ type: 'document', tabId: 1, theme: 'light', fileName: 'd.md', path: '/bench/d.md', documentBaseUrl: 'https://d1.docs.quillory.invalid/', sourceBytes: 0, hasMermaid: true, html: text });
    const poll = setInterval(() => {
      if (document.documentElement.dataset.settled !== 'true') return;
      clearInterval(poll);
      clearInterval(ticker);
      resolve({ drawn: document.querySelectorAll('figure.diagram[data-state="done"]').length, total: performance.now() - start, worst });
    }, 20);
  }), html);
  await close();
  console.log(`diagrams ${result.drawn} drawn in ${result.total.toFixed(0)} ms; longest main-thread stall ${result.worst.toFixed(0)} ms`);
}

const browser = await launchBrowser();
try {
  await measureDocument(browser, '1 MiB', 1 << 20);
  await measureDocument(browser, '32 MiB', 31 << 20);
  await measureDiagrams(browser);
} finally {
  await browser.close();
}
