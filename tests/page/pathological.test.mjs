// Documents shaped to hold the browser's layout: gigantic single blocks and blocks nested hundreds
// of levels deep. The page keeps them out of layout until they come near the view.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openReader, tabsMessage } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const repeatTo = (unit, chars) => unit.repeat(Math.ceil(chars / unit.length));

test('a block of hundreds of thousands of characters is cut into parts laid out near the view, with the same text and lines', async () => {
  const { page, host, close } = await openReader(browser);
  const cases = [
    { name: 'prose with inline markup', html: `<p>${repeatTo('lorem <em>ipsum</em> dolor sit amet\n', 600_000)}</p>`, breaks: /[ \n]$/ },
    { name: 'one word with no space', html: `<p>${repeatTo('abcdefgh', 300_000)}</p>`, breaks: null },
    { name: 'code lines with escapes', html: `<pre><code>${repeatTo('if (a &lt; b &amp;&amp; c &gt; d) say(&quot;x&quot;);\n', 600_000)}</code></pre>`, breaks: /\n$/ },
    { name: 'prose with a named reference', html: `<p>${repeatTo('caf&eacute; &amp; cr&egrave;me &#x1D11E; ', 800_000)}</p>`, breaks: /[ \n]$/ },
    { name: 'emphasis around a paragraph with images', breaks: /[ \n]$/,
      html: `<p><em>${repeatTo('lorem <img alt="" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="> ipsum dolor\n', 1_500_000)}</em></p>` },
    { name: 'CJK and astral characters', html: `<p>${repeatTo('漢字かな𝄞', 300_000)}</p>`, breaks: null },
  ];
  const ordinary = '<p>An ordinary paragraph stays whole.</p>\n';
  await host.start({ document: { html: ordinary + cases.map((c) => c.html).join('\n') } });

  // The block of inline elements is parsed part by part as it comes near the view; a print (or a
  // search) parses all of it first.
  const parsed = await page.evaluate(() => {
    const parts = [...document.querySelectorAll('#document p')[1].querySelectorAll('.long-block-part')];
    return { first: parts[0].childNodes.length > 0, last: parts.at(-1).childNodes.length > 0 };
  });
  assert.deepEqual(parsed, { first: true, last: false }, 'prose with inline markup: parsed near the view only');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));

  // A part left out of layout has exactly the height guessed for it.
  await page.evaluate(() => {
    window.laidOut = (part) => part.getBoundingClientRect().height !== parseFloat(part.style.containIntrinsicSize.split(' ')[1]);
  });
  const seen = await page.evaluate((htmls) => {
    const blocks = [...document.querySelectorAll('#document p, #document pre > code')].slice(1);
    const first = document.querySelector('#document p');
    return {
      ordinaryParts: first.querySelectorAll('.long-block-part').length,
      blocks: blocks.map((block, index) => {
        const template = document.createElement('template');
        template.innerHTML = htmls[index];
        const parts = [...block.querySelectorAll(':scope > .long-block-part, :scope > .long-block-group > .long-block-part')];
        return {
          parts: parts.length,
          sameText: block.textContent === template.content.textContent,
          partEnds: parts.slice(0, -1).map((part) => part.textContent.slice(-1)),
          partSizes: parts.map((part) => part.textContent.length),
          lastLaidOut: parts.length > 0 && window.laidOut(parts.at(-1)),
          loneSurrogateEnd: parts.some((part) => /[\ud800-\udbff]$/.test(part.textContent)),
        };
      }),
    };
  }, cases.map((c) => c.html));

  assert.equal(seen.ordinaryParts, 0);
  for (const [index, block] of seen.blocks.entries()) {
    const { name, breaks } = cases[index];
    assert.ok(block.parts > 4, `${name}: cut into parts`);
    assert.ok(block.sameText, `${name}: the text is unchanged`);
    assert.ok(Math.max(...block.partSizes) <= 40 * 1024, `${name}: parts are small enough to lay out at once`);
    assert.equal(block.lastLaidOut, false, `${name}: the parts far below the view are not laid out`);
    assert.equal(block.loneSurrogateEnd, false, `${name}: no part ends inside a character`);
    if (breaks) for (const end of block.partEnds) assert.match(end, breaks, `${name}: parts end where a line may end`);
  }

  // Scrolled into view, a part is laid out and painted like any paragraph.
  await page.evaluate(() => {
    window.lastPart = [...document.querySelectorAll('#document p')[1].querySelectorAll('.long-block-part')].at(-1);
    window.lastPart.scrollIntoView();
  });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  assert.equal(await page.evaluate(() => window.laidOut(window.lastPart)), true);
  await close();
});

test('emphasis nested thousands of levels deep keeps its text and look, with a bounded depth', async () => {
  const { page, host, close } = await openReader(browser);
  const ordinary = '<p>Some <em>quoted <em>inner</em> words</em> and <del>struck <del>twice</del></del>.</p>\n';
  const deep = `<p>${'<em>a <strong>b '.repeat(5000)}c${'</strong></em>'.repeat(5000)}</p>\n`;
  const long = `<p>${'<strong>x <em>y '.repeat(30_000)}z${' w</em> v</strong>'.repeat(30_000)}</p>\n`;
  await host.start({ document: { html: ordinary + deep + long } });
  const seen = await page.evaluate(() => {
    window.dispatchEvent(new Event('beforeprint'));
    const depth = (root) => Math.max(0, ...[...root.querySelectorAll('em,strong')].map((element) => {
      let levels = 0;
      for (let at = element; at !== root; at = at.parentElement) if (at.matches('em,strong')) levels += 1;
      return levels;
    }));
    return [...document.querySelectorAll('#document p')].map((block, index) => {
      const style = getComputedStyle(block.querySelector('em em, strong strong, strong em') ?? block);
      return { text: block.textContent, depth: depth(block),
        html: index === 0 ? block.innerHTML : '', italic: style.fontStyle, weight: style.fontWeight };
    });
  });
  // The browser's own parse of the deep markup takes minutes: the text is the markup without tags.
  const texts = [ordinary, deep, long].map((html) => html.trimEnd().replace(/<[^>]*>/g, ''));
  assert.equal(seen[0].html, ordinary.slice(3, -5), 'ordinary nesting is kept as written');
  for (const [index, block] of seen.entries()) {
    assert.ok(block.text === texts[index], `block ${index}: the text is unchanged`);
    assert.ok(block.depth <= 10, `block ${index}: nested ${block.depth} levels`);
  }
  assert.deepEqual([seen[1].italic, seen[1].weight], ['italic', '650']);
  await close();
});

test('blocks nested hundreds of levels deep are laid out in small groups; ordinary blocks keep theirs', async () => {
  const { page, host, close } = await openReader(browser);
  const deepList = `${'<ul>\n<li>\n'.repeat(120)}x${'</li>\n</ul>\n'.repeat(120)}`;
  const paragraph = (n) => `<p>Paragraph ${n} of ordinary text, long enough to be a real one.</p>\n`;
  // About 400 KiB: a large document, so its blocks are grouped.
  const html = Array.from({ length: 60 }, () => deepList).join('')
    + Array.from({ length: 4800 }, (_, n) => paragraph(n)).join('');
  await host.start({ document: { html } });
  const groups = await page.evaluate(() => [...document.querySelectorAll('#document > .block-group')].map((group) => ({
    blocks: group.children.length,
    elements: group.getElementsByTagName('*').length,
    lists: group.querySelectorAll(':scope > ul').length,
  })));
  const listGroups = groups.filter((group) => group.lists > 0);
  assert.ok(listGroups.length >= 6, 'the deep lists spread over several groups');
  for (const group of listGroups) assert.ok(group.elements <= 2048 || group.blocks === 1);
  const ordinaryGroups = groups.filter((group) => group.lists === 0);
  assert.equal(Math.max(...ordinaryGroups.map((group) => group.blocks)), 48);
  await close();
});

test('thousands of headings with the same words: numbered anchors in order, and an outline built in slices that lists them all', async () => {
  const { page, host, close } = await openReader(browser);
  const count = 6000;
  // "Twin 2" takes the anchor the second twin would otherwise get.
  const html = '<h2>Twin 2</h2>\n' + Array.from({ length: count - 1 }, () => '<h2>Twin</h2>\n<p>text</p>\n').join('');
  await host.start({ document: { html } });
  const anchors = await page.evaluate(() => [...document.querySelectorAll('#document h2')].map((h) => h.dataset.anchor));
  assert.deepEqual(anchors.slice(0, 5), ['twin-2', 'twin', 'twin-1', 'twin-3', 'twin-4']);
  assert.equal(new Set(anchors).size, count, 'every anchor is its own');
  assert.equal(anchors.at(-1), `twin-${count - 1}`);

  const opened = await page.evaluate(() => {
    document.getElementById('outline-toggle').click();
    return document.querySelectorAll('#outline-list li').length;
  });
  assert.ok(opened > 0 && opened < count, `the outline opens with its first entries (${opened})`);
  await page.waitForFunction((n) => document.querySelectorAll('#outline-list li').length === n, count, { timeout: 60_000 });
  const indexes = await page.evaluate(() => [...document.querySelectorAll('#outline-list a')].map((a) => Number(a.dataset.index)));
  assert.deepEqual(indexes, Array.from({ length: count }, (_, n) => n));

  // Read on far down: the entry that follows is one of the slices built later.
  await page.evaluate(() => document.querySelectorAll('#document h2')[5000].scrollIntoView());
  await page.waitForFunction(() => Number(document.querySelector('#outline-list [aria-current]')?.dataset.index) >= 5000);
  await close();
});

test('repeated anchors: repeats of repeats, and words that read like a repeat, each get an anchor of their own that leads back', async () => {
  const { page, close } = await openReader(browser);
  const words = ['Twin', 'Twin', 'Twin 1', 'Twin', 'Twin 1', 'Twin 1 1', 'Twin 3', 'Twin', 'Twin', 'A-1', 'A', 'A', 'A 1', 'Twin 01'];
  const seen = await page.evaluate(async (all) => {
    const { AnchorIndex } = await import('./js/anchors.js');
    const index = new AnchorIndex();
    const headings = all.map((text) => ({ textContent: text }));
    const anchors = headings.map((heading) => index.add(heading));
    return { anchors, leadBack: anchors.every((anchor, n) => index.find(anchor) === headings[n]), upper: index.find('TWIN-2') === headings[3] };
  }, words);
  assert.deepEqual(seen, {
    anchors: ['twin', 'twin-1', 'twin-1-1', 'twin-2', 'twin-1-2', 'twin-1-1-1', 'twin-3', 'twin-4', 'twin-5', 'a-1', 'a', 'a-2', 'a-1-1', 'twin-01'],
    leadBack: true,
    upper: true,
  });
  await close();
});

test('a very large document of twin headings builds only those near the view; outline, anchors and links see every one', async () => {
  const { page, host, close } = await openReader(browser);
  const count = 160_000;
  const odd = 100_000;
  // 2.2 MB of markup: past the size from which pieces wait, all of it runs of headings.
  const html = Array.from({ length: count }, (_, n) => (n === odd ? '<h2>Odd &amp; <em>one</em></h2>\n' : '<h2>Twin</h2>\n')).join('');
  await host.start({ document: { html } });
  const built = () => page.evaluate(() => document.querySelectorAll('#document h2').length);
  const first = await built();
  assert.ok(first > 0 && first < count / 10, `only the first screen's headings are built (${first})`);

  // Links to sections far down build their piece and land on the heading the anchor names; the
  // headings built around it carry the anchors noted for them.
  const landed = (fragment) => page.evaluate(async (name) => {
    const { jumpToFragment } = await import('./js/view.js');
    const jumped = jumpToFragment(name);
    const heading = document.activeElement;
    const around = [heading.previousElementSibling, heading, heading.nextElementSibling];
    const top = heading.getBoundingClientRect().top;
    return { jumped, anchors: around.map((h) => h?.dataset.anchor), title: heading.dataset.title, atTop: top >= 0 && top < 100 };
  }, fragment);
  assert.deepEqual(await landed('twin-150000'), { jumped: true, anchors: ['twin-149999', 'twin-150000', 'twin-150001'], title: 'Twin', atTop: true });
  assert.deepEqual(await landed('odd--one'), { jumped: true, anchors: ['twin-99999', 'odd--one', 'twin-100000'], title: 'Odd & one', atTop: true });
  assert.ok(await built() < count / 5, 'only the pieces asked for are built');

  // The outline holds a place for every heading and builds the entries near its own view; they
  // lead to headings not built yet.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.locator('#outline-toggle').click();
  const entries = () => page.evaluate(() => document.querySelectorAll('#outline-list .outline-item').length);
  assert.ok(await entries() < count / 10, 'the outline opens with its first entries');
  await page.evaluate(() => {
    const list = document.getElementById('outline-list');
    list.scrollTop = list.scrollHeight;
  });
  const far = count - 1000;
  const entry = page.locator(`#outline-list a[data-index="${far}"]`);
  await entry.waitFor();
  assert.ok(await entries() < count / 10, 'only the entries near the outline\'s view are built');
  assert.equal(await entry.textContent(), 'Twin');
  await entry.click();
  const atTop = () => page.evaluate(() => [...document.querySelectorAll('#document h2')].find((h) => {
    const top = h.getBoundingClientRect().top;
    return top >= 0 && top < 100;
  })?.dataset.anchor);
  assert.equal(await atTop(), `twin-${far - 1}`);
  await page.waitForFunction((n) => Number(document.querySelector('#outline-list [aria-current]')?.dataset.index) === n, far);

  // A refresh keeps that twin in view, though the first screen holds others of the same words.
  await host.showDocument({ html });
  await host.settled();
  assert.equal(await atTop(), `twin-${far - 1}`);
  await close();
});

// Counts what reaches the diagram library, from here on.
function watchDiagramLibrary(page) {
  return page.evaluate(async () => {
    const { loadMermaid } = await import('./js/vendor.js');
    const mermaid = await loadMermaid();
    const render = mermaid.render.bind(mermaid);
    window.drawnSources = [];
    mermaid.render = (id, source) => {
      window.drawnSources.push(source);
      return render(id, source);
    };
  });
}

// Waits until what the last scroll brought near the view is drawn.
function drawnNearView(page) {
  return page.evaluate(async () => {
    const lazy = await import('./js/lazy.js');
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    do {
      await frame();
      await lazy.whenIdle();
      await frame();
    } while (!lazy.isIdle());
  });
}

const mermaidBlock = (source) => `<pre><code class="language-mermaid">${source.replaceAll('>', '&gt;')}</code></pre>\n`;
const chain = (nodes) => `flowchart TD\n${Array.from({ length: nodes }, (_, i) => `  n${i}[Step ${i}] --> n${i + 1}\n`).join('')}`;

test('a diagram too large to draw shows its source and one sentence in the reader\'s language, and never reaches the library', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start();
  await watchDiagramLibrary(page);
  const small = 'graph LR\n  A --> B\n';
  const tooLarge = [
    chain(9_000),
    chain(150),
    `mindmap\n  root\n${Array.from({ length: 120 }, (_, i) => `    idea ${i}\n`).join('')}`,
    `someFutureDiagram\n${Array.from({ length: 200 }, (_, i) => `  item ${i}\n`).join('')}`,
  ];
  await host.showDocument({ html: [small, ...tooLarge].map(mermaidBlock).join('<p>Between.</p>\n') });
  await host.settled();

  const figures = () => page.locator('figure.diagram').evaluateAll((all) => all.map((figure) => ({
    state: figure.dataset.state,
    notes: [...figure.querySelectorAll('.diagram-error')].map((note) => note.textContent),
    source: figure.querySelector('.diagram-source').checkVisibility() ? figure.querySelector('.diagram-source').textContent : null,
    drawn: figure.querySelector('svg') !== null,
  })));
  const shown = await figures();
  assert.deepEqual(shown[0], { state: 'done', notes: [], source: null, drawn: true });
  const sentence = 'This diagram is too large to draw here, so its source is shown instead.';
  assert.deepEqual(shown.slice(1), tooLarge.map((source) => ({ state: 'refused', notes: [sentence], source, drawn: false })));
  assert.deepEqual(await page.evaluate(() => window.drawnSources), [small]);

  // The sentence follows the language; a theme change draws again and refuses again, once each.
  await host.send({ type: 'host', copySource: true, tabs: true, zoom: 100, width: 'narrow', language: 'ja', systemLanguage: 'en-US' });
  await page.locator('#settings-button').click();
  await page.getByRole('radio', { name: 'ダスク' }).check();
  await host.settled();
  const again = await figures();
  for (const figure of again.slice(1)) {
    assert.deepEqual(figure.notes, ['この図は大きすぎてここでは描画できないため、ソースを表示しています。']);
  }
  assert.deepEqual(await page.evaluate(() => window.drawnSources), [small, small]);
  await close();
});

test('hundreds of small diagrams: only those near the view are drawn, and the page keeps a bounded number of drawings', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start();
  await watchDiagramLibrary(page);
  const count = 600;
  await host.showDocument({ html: Array.from({ length: count }, (_, i) => mermaidBlock(`graph LR\n  A${i} --> B${i}\n`)).join('') });
  await host.settled();
  const first = await page.evaluate(() => window.drawnSources.length);
  assert.ok(first > 0 && first < 60, `${first} drawn at first`);

  // Read on through the document: drawings far behind go back to boxes of their own height.
  const heights = await page.evaluate((n) => [...document.querySelectorAll('figure.diagram')].slice(0, n).map((f) => f.getBoundingClientRect().height), first);
  for (let step = 1; step <= 8; step += 1) {
    await page.evaluate((fraction) => window.scrollTo(0, document.documentElement.scrollHeight * fraction), step / 16);
    await drawnNearView(page);
  }
  const kept = await page.evaluate((n) => ({
    drawn: window.drawnSources.length,
    inPage: document.querySelectorAll('#document .diagram-svg').length,
    dropped: [...document.querySelectorAll('figure.diagram')].slice(0, n).map((f) => [f.dataset.state, f.getBoundingClientRect().height]),
  }), first);
  assert.ok(kept.drawn > 100 && kept.drawn < count, `${kept.drawn} drawn`);
  assert.ok(kept.inPage <= 48, `${kept.inPage} drawings kept in the page`);
  assert.deepEqual(kept.dropped, heights.map((height) => ['dropped', height]));

  // Back at the top they are shown again, from what was drawn, without the library.
  const before = kept.drawn;
  await page.evaluate(() => window.scrollTo(0, 0));
  await drawnNearView(page);
  assert.equal(await page.evaluate(() => document.querySelector('figure.diagram').dataset.state), 'done');
  assert.equal(await page.evaluate(() => window.drawnSources.length), before);
  await close();
});

test('a view replaced by another leaves nothing that holds its drawn diagrams', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ tabs: tabsMessage(1, ['a.md', 'b.md']) });
  await host.showDocument({ tabId: 1, fileName: 'a.md', html: mermaidBlock('graph LR\n  A --> B\n').repeat(3) });
  await host.settled();
  await page.evaluate(() => { window.oldFigure = new WeakRef(document.querySelector('figure.diagram')); });
  assert.equal(await page.evaluate(() => window.oldFigure.deref().dataset.state), 'done');
  // The same tab follows a link: a tab left for another keeps its view on purpose, for a quick return.
  await host.showDocument({ tabId: 1, fileName: 'b.md', html: '<p>No diagrams here.</p>\n' });
  await host.settled();
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  const session = await page.context().newCDPSession(page);
  await session.send('HeapProfiler.collectGarbage');
  assert.equal(await page.evaluate(() => window.oldFigure.deref() === undefined), true);
  await close();
});

// The renderer's markup for a table: a header row, then rows of `cell(row, column)`.
function tableMarkup(columns, rows, cell) {
  const row = (tag, text) => `<tr>\n${Array.from({ length: columns }, (_, column) => `<${tag}>${text(column)}</${tag}>\n`).join('')}</tr>\n`;
  return `<table>\n<thead>\n${row('th', (column) => `head ${column}`)}</thead>\n<tbody>\n`
    + `${Array.from({ length: rows }, (_, index) => row('td', (column) => cell(index, column))).join('')}</tbody>\n</table>\n`;
}

test('a table of thousands of rows shows its first rows at once and the rest as they come near, as one table with fixed columns', async () => {
  const { page, host, close } = await openReader(browser);
  const rows = 3000;
  await host.start({ document: { html: `<p>Before</p>\n${tableMarkup(40, rows, (row, column) => `r${row}c${column} cell`)}<p>After</p>\n` } });
  const first = await page.evaluate(() => {
    const table = document.querySelector('#document table');
    return { tables: document.querySelectorAll('#document table').length, rows: table.tBodies[0].rows.length,
      widths: [...table.rows[0].cells].map((cell) => cell.getBoundingClientRect().width) };
  });
  assert.equal(first.tables, 1);
  assert.ok(first.rows > 10 && first.rows < 200, `${first.rows} rows shown at first`);

  // Near the end of what is shown, more rows come into the same body; the columns stay as they were.
  for (let step = 0; step < 20; ++step) {
    await page.evaluate(() => document.querySelector('#document tbody').lastElementChild.scrollIntoView());
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50))));
  }
  const later = await page.evaluate(() => {
    const table = document.querySelector('#document table');
    return { tables: document.querySelectorAll('#document table').length, rows: table.tBodies[0].rows.length,
      widths: [...table.rows[0].cells].map((cell) => cell.getBoundingClientRect().width),
      order: [...table.tBodies[0].rows].every((row, index) => row.cells[0].textContent === `r${index}c0 cell`) };
  });
  assert.equal(later.tables, 1);
  assert.ok(later.rows > first.rows && later.rows < rows, `${later.rows} rows after scrolling`);
  assert.ok(later.order, 'the rows come in order');
  assert.deepEqual(later.widths, first.widths, 'the columns keep their widths');

  // A search finds text in the rows not yet shown and shows it; a print shows every row.
  await page.keyboard.press('Control+f');
  await page.fill('#find-input', 'r2990c39 cell');
  await page.waitForFunction(() => document.getElementById('find-count').textContent === '1 of 1');
  const found = await page.evaluate(() => {
    const cell = [...document.querySelectorAll('#document tbody tr')][2990]?.cells[39];
    const rect = cell?.getBoundingClientRect();
    return Boolean(rect && rect.bottom > 0 && rect.top < window.innerHeight);
  });
  assert.ok(found, 'the match is in view');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  const printed = await page.evaluate(() => ({ rows: document.querySelector('#document tbody').rows.length,
    last: document.querySelector('#document tbody').lastElementChild.cells[39].textContent,
    waiting: document.querySelectorAll('#document .table-rest').length }));
  assert.deepEqual(printed, { rows, last: `r${rows - 1}c39 cell`, waiting: 0 });
  await close();
});

test('a table of thousands of columns shows its first columns with a sentence saying how many it has', async () => {
  const { page, host, close } = await openReader(browser);
  await host.start({ document: { html: tableMarkup(3000, 40, () => '') } });
  const seen = await page.evaluate(() => ({
    note: document.querySelector('#document .table-note')?.textContent,
    header: document.querySelector('#document thead tr').cells.length,
    row: document.querySelector('#document tbody tr').cells.length,
  }));
  assert.deepEqual(seen, { note: 'This table has 3000 columns; the first 256 are shown.', header: 256, row: 256 });
  await close();
});

test('a quotation of megabytes is built in parts near the view that keep all its blocks in order', async () => {
  const { page, host, close } = await openReader(browser);
  const count = 100_000;
  const inner = Array.from({ length: count }, (_, n) => `<blockquote>\n<p>a${n}</p>\n</blockquote>\n`).join('');
  await host.start({ document: { html: `<blockquote>\n${inner}</blockquote>\n<p>end</p>\n` } });
  const first = await page.evaluate(() => ({
    built: document.querySelectorAll('#document blockquote blockquote').length,
    waiting: document.querySelectorAll('#document .deferred-piece[data-lazy]').length,
  }));
  assert.ok(first.built > 0 && first.built < count / 10, `${first.built} quotations built at first`);
  assert.ok(first.waiting > 10);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  const all = await page.evaluate(() => {
    const texts = [...document.querySelectorAll('#document blockquote blockquote p')].map((p) => p.textContent);
    const parts = [...document.querySelectorAll('#document blockquote:not(blockquote blockquote)')];
    const gaps = parts.slice(0, -1).map((part, index) => parts[index + 1].getBoundingClientRect().top - part.getBoundingClientRect().bottom);
    return { texts, parts: parts.length, widestGap: Math.max(...gaps), last: document.querySelector('#document > :last-child, #document .block-group:last-child > :last-child')?.textContent };
  });
  assert.equal(all.texts.length, count);
  assert.ok(all.texts.every((text, n) => text === `a${n}`), 'every quotation, in order');
  assert.ok(all.parts > 10, 'built in parts');
  assert.ok(all.widestGap <= 1, `the parts meet (${all.widestGap} px apart)`);
  await close();
});

test('a formula too long to typeset is shown as written, and the others are typeset', async () => {
  const { page, host, close } = await openReader(browser);
  const long = 'x+'.repeat(6000);
  await host.start({ document: { html: `<p><x-equation>a^2</x-equation> and <x-equation>${long}</x-equation></p>\n` } });
  const seen = await page.evaluate(() => [...document.querySelectorAll('#document x-equation')].map((element) => ({
    asWritten: element.classList.contains('math-as-written'), done: element.classList.contains('math-done'),
    text: element.classList.contains('math-done') ? '' : element.textContent,
  })));
  assert.deepEqual(seen, [{ asWritten: false, done: true, text: '' }, { asWritten: true, done: false, text: long }]);
  await close();
});
