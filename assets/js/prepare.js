// Turns the rendered fragment into the reading view before it enters the page.
// Everything happens inside an inert template, so no image is requested and no
// layout is done until the finished tree is put in place in one step.

import { cutLongBlocks, putBackLongTexts, setAsideLongTexts } from './long-blocks.js';
import { flattenDeepEmphasis } from './inline-depth.js';
import { setAsideLongMarkup, takeLongMarkup } from './long-markup.js';
import { setAsideTableRows, takeTableRows, followsTable } from './long-tables.js';

const ALERTS = {
  note: 'alertNote',
  tip: 'alertTip',
  important: 'alertImportant',
  warning: 'alertWarning',
  caution: 'alertCaution',
};
const ALERT_ICONS = { note: 'i-info', tip: 'i-light', important: 'i-info', warning: 'i-warning', caution: 'i-warning' };
const ALERT_MARK = /^\[!(note|tip|important|warning|caution)\][ \t]*(?:\n|$)/i;

const CJK = '\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}\\u3000-\\u303f\\uff00-\\uffef';
const HAS_CJK = new RegExp(`[${CJK}]`, 'u');
const CJK_BREAK = new RegExp(`([${CJK}])\\n(?=[${CJK}])`, 'gu');
const CJK_AT_END = new RegExp(`[${CJK}]\\n$`, 'u');
const CJK_AT_START = new RegExp(`^[${CJK}]`, 'u');
const KANA = /[\p{Script=Hiragana}\p{Script=Katakana}]/u;
const HAN = /\p{Script=Han}/u;
const HANGUL = /\p{Script=Hangul}/u;

const HEADINGS = 'h1,h2,h3,h4,h5,h6';

// Above this size the blocks of the document are laid out only near the view.
const LARGE_DOCUMENT = 256 * 1024;

export function isLargeDocument(html) {
  return html.length > LARGE_DOCUMENT;
}

export function hasCjk(html) {
  return HAS_CJK.test(html);
}

// Prepares one piece of the fragment. A document is prepared in pieces that each
// hold whole top-level blocks; `anchors` carries the heading anchors across them.
// `later(markup)` prepares what waits until it comes near the view (the rows of a long table) the
// same way, when it does; that is prepared with `wholeTables`, since those rows are all wanted.
export function prepareChunk(piece, { baseUrl, anchors, joinCjk, group, later, wholeTables = false }) {
  const template = document.createElement('template');
  const { markup: shortTables, rests } = wholeTables ? { markup: piece, rests: [] } : setAsideTableRows(piece);
  const { markup: html, parts } = setAsideLongMarkup(flattenDeepEmphasis(shortTables));
  const { markup, texts } = setAsideLongTexts(html);
  template.innerHTML = markup;
  const root = template.content;
  const factory = template.content.ownerDocument;
  putBackLongTexts(root, texts);
  takeLongMarkup(root, parts);
  takeTableRows(root, rests, later);

  const headings = [...root.querySelectorAll(HEADINGS)];
  if (headings.length) {
    const link = anchorLink(factory);
    for (const heading of headings) addAnchor(heading, anchors.add(heading), link);
  }

  // In document order: the view finds the ones near it by their positions.
  const lazy = [];
  for (const element of root.querySelectorAll('pre > code, x-equation, [data-lazy="markup"], [data-lazy="rows"]')) {
    if (element.tagName === 'CODE') {
      lazy.push(prepareCodeBlock(factory, element));
    } else if (element.dataset.lazy === 'markup' || element.dataset.lazy === 'rows') {
      lazy.push(element);
    } else {
      element.dataset.lazy = 'math';
      lazy.push(element);
    }
  }
  for (const quote of root.querySelectorAll('blockquote')) prepareAlert(factory, quote);
  for (const table of root.querySelectorAll('table')) wrapTable(factory, table);
  const remoteImages = prepareImages(root, baseUrl);
  if (joinCjk) joinCjkLineBreaks(root);
  cutLongBlocks(root, html);
  if (group) groupBlocks(factory, root, deepestNesting(html) >= DEEP_NESTING);

  return { fragment: root, headings, lazy, remoteImages };
}

// A large document's top-level blocks go into groups that are laid out and painted
// only near the view. Groups, not blocks, because the browser checks every such
// element on every frame, and a corpus has hundreds of thousands of blocks.
const BLOCKS_PER_GROUP = 48;
// Blocks nested many levels deep cost the browser far more per element, and a group
// is laid out as a whole: where a piece nests that deep, a group also ends once it
// holds this many elements. Counting costs time, so ordinary pieces are not counted.
const DEEP_NESTING = 8;
const ELEMENTS_PER_GROUP = 2048;
const CONTAINER_TAG = /<(\/?)(?:blockquote|ul|ol)[\s>]/g;

function deepestNesting(html) {
  let depth = 0;
  let deepest = 0;
  CONTAINER_TAG.lastIndex = 0;
  for (let tag = CONTAINER_TAG.exec(html); tag; tag = CONTAINER_TAG.exec(html)) {
    depth += tag[1] ? -1 : 1;
    deepest = Math.max(deepest, depth);
  }
  return deepest;
}

function groupBlocks(factory, root, countElements) {
  let group = null;
  let blocks = 0;
  let elements = 0;
  for (const block of [...root.children]) {
    const size = countElements ? 1 + block.getElementsByTagName('*').length : 0;
    if (!group || blocks === BLOCKS_PER_GROUP || (blocks > 0 && elements + size > ELEMENTS_PER_GROUP)) {
      group = factory.createElement('div');
      group.className = 'block-group';
      root.insertBefore(group, block);
      blocks = 0;
      elements = 0;
    }
    group.append(block);
    blocks += 1;
    elements += size;
  }
}

// The renderer escapes every "<" of text and code, so each one starts a real tag:
// a piece may end before any top-level block that opens outside all containers.
const BLOCK_START = '\\n<(?:p|h[1-6]|pre|ul|ol|blockquote|table|hr)[\\s>]';
const HEADING_START = '\\n<h[1-6][\\s>]';
const HEADING_TAG = /<h[1-6][\s>]/;
// Blocks between two headings closer than this are built with them.
const NEAR_HEADING = 1024;
// A run of at least this many headings waits until it comes near the view.
const NOTED_RUN = 16;
const CONTAINER = '<(\\/?)(?:blockquote|ul|ol|table)[\\s>]';

// How deeply containers nest at any place of the markup. The markup is scanned once, as far as
// it is asked for: the first container tag past the furthest place asked for is kept, so that a
// long stretch without containers is not scanned again for every place in it.
class ContainerDepth {
  constructor(html) {
    this.html = html;
    this.pattern = new RegExp(CONTAINER, 'g');
    this.next = this.pattern.exec(html);
    this.depth = 0;
    this.tags = [];
    this.depths = [];
  }

  at(index) {
    while (this.next && this.next.index < index) {
      this.depth += this.next[1] ? -1 : 1;
      this.tags.push(this.next.index);
      this.depths.push(this.depth);
      this.next = this.pattern.exec(this.html);
    }
    let low = 0;
    let high = this.tags.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (this.tags[middle] < index) low = middle + 1;
      else high = middle;
    }
    return low ? this.depths[low - 1] : 0;
  }

  // Where the first match of `pattern` (a line end and a tag) at or after `from` that stands
  // outside all containers starts its tag, or -1; one in `depth` containers when given, and none
  // that starts past `limit`.
  topLevelStart(pattern, from, { depth = 0, limit = Infinity } = {}) {
    pattern.lastIndex = from;
    for (let match = pattern.exec(this.html); match && match.index <= limit; match = pattern.exec(this.html)) {
      if (this.at(match.index) === depth) return match.index + 1;
    }
    return -1;
  }
}

// A quotation that holds megabytes (a whole document quoted, or millions of quotations in one) is
// one top-level block: it is built in parts, each a quotation of some of its blocks, marked so that
// the parts look like the one quotation they are.
const LONG_QUOTE = 256 * 1024;
const QUOTE = '<blockquote>\n';
const QUOTE_CONTINUES = '<blockquote class="quote-continues">\n';
const QUOTE_CONTINUED = '<blockquote class="quote-continued">\n';
const QUOTE_CONTINUED_AND_CONTINUES = '<blockquote class="quote-continued quote-continues">\n';
const QUOTE_END = '</blockquote>\n';
const QUOTE_START = '\\n<blockquote>\\n';

export function* fragmentChunks(html, firstSize, nextSize) {
  const depth = new ContainerDepth(html);
  const blockStart = new RegExp(BLOCK_START, 'g');
  let start = 0;
  let size = firstSize;
  while (html.length - start > size) {
    const cut = depth.topLevelStart(blockStart, start + size);
    if (cut < 0) break;
    yield html.slice(start, cut);
    start = cut;
    size = nextSize;
  }
  yield html.slice(start);
}

// A very large document in pieces of whole blocks, as { markup, eager, heading, headings }: the
// first screen and every heading are built at once (`eager`), or noted from the markup of a waiting
// piece (a long run of `headings` headings), so that the outline, the anchors and links to sections
// see the whole document from the start; the runs between headings, in pieces of about `size`, may
// wait until they come near the view. A top-level heading is a piece of its own (`heading`); a run
// with a heading nested in it is built at once.
export function* deferredPieces(html, firstSize, size) {
  const depth = new ContainerDepth(html);
  const blockStart = new RegExp(BLOCK_START, 'g');
  const headingStart = new RegExp(HEADING_START, 'g');
  let start = depth.topLevelStart(blockStart, firstSize, { limit: firstSize + LONG_QUOTE });
  // A long quotation within the first screen is built in parts as well.
  if (start < 0) start = html.startsWith(QUOTE) ? 0 : depth.topLevelStart(new RegExp(QUOTE_START, 'g'), 0, { limit: firstSize });
  if (start < 0) start = depth.topLevelStart(blockStart, firstSize);
  if (start < 0) {
    yield { markup: html, eager: true, heading: false };
    return;
  }
  yield { markup: html.slice(0, start), eager: true, heading: false };
  let heading = depth.topLevelStart(headingStart, start - 1);
  const quote = { inside: false };
  while (start < html.length) {
    if (heading === start) {
      // Headings with little between them are one piece: nothing there is worth a wait, and a
      // document of hundreds of thousands of headings would otherwise cost a piece each.
      let end = headingEnd(html, start);
      let count = 1;
      for (;;) {
        heading = depth.topLevelStart(headingStart, end - 1);
        if (heading < 0 || heading - end > NEAR_HEADING || heading - start > size) break;
        end = headingEnd(html, heading);
        count += 1;
      }
      // A long run of headings waits like any other piece, its headings noted without building
      // them; a short one is built at once.
      if (count >= NOTED_RUN) yield { markup: html.slice(start, end), eager: false, heading: false, headings: count };
      else yield { markup: html.slice(start, end), eager: true, heading: count === 1 };
      start = end;
      heading = depth.topLevelStart(headingStart, start - 1);
      continue;
    }
    if (quote.inside || (html.startsWith(QUOTE, start) && (heading < 0 || heading - start > LONG_QUOTE))) {
      const part = quotePart(html, depth, blockStart, start, size, quote);
      if (part) {
        yield { markup: part.markup, eager: HEADING_TAG.test(part.markup), heading: false };
        start = part.end;
        continue;
      }
    }
    let end = depth.topLevelStart(blockStart, start + size);
    if (heading >= 0 && (end < 0 || heading < end)) end = heading;
    if (end < 0) end = html.length;
    const markup = html.slice(start, end);
    yield { markup, eager: HEADING_TAG.test(markup), heading: false };
    start = end;
  }
}

// The next part of a long quotation that starts at `start` (or, `quote.inside`, goes on there): its
// blocks up to the first one that starts past `size`, as a quotation of their own. Null when the
// quotation that starts there is not long, or has no place to cut within reach: it is built whole.
function quotePart(html, depth, blockStart, start, size, quote) {
  let bodyStart = start;
  if (!quote.inside) {
    if (depth.topLevelStart(blockStart, start + 1, { limit: start + LONG_QUOTE }) >= 0) return null;
    bodyStart = start + QUOTE.length;
  }
  const cut = depth.topLevelStart(blockStart, bodyStart + size, { depth: 1, limit: bodyStart + LONG_QUOTE });
  if (cut >= 0) {
    const opening = quote.inside ? QUOTE_CONTINUED_AND_CONTINUES : QUOTE_CONTINUES;
    quote.inside = true;
    return { markup: opening + html.slice(bodyStart, cut) + QUOTE_END, end: cut };
  }
  if (!quote.inside) return null;
  // The last part, with the quotation's own end.
  quote.inside = false;
  const end = depth.topLevelStart(blockStart, start);
  const stop = end < 0 ? html.length : end;
  return { markup: QUOTE_CONTINUED + html.slice(start, stop), end: stop };
}

// Where a heading that starts at `start` ends, with its line end.
function headingEnd(html, start) {
  const close = html.indexOf('</h', start);
  let end = close < 0 ? html.length : html.indexOf('>', close) + 1;
  if (html[end] === '\n') end += 1;
  return end;
}

// The "#" link of a heading, cloned for each: a document may have hundreds of thousands.
function anchorLink(factory) {
  const link = factory.createElement('a');
  link.className = 'heading-anchor';
  link.dataset.i18nLabel = 'headingLink';
  link.setAttribute('aria-hidden', 'true');
  link.tabIndex = -1;
  link.textContent = '#';
  return link;
}

function addAnchor(heading, anchor, prototype) {
  heading.dataset.anchor = anchor;
  heading.dataset.title = heading.textContent.trim();
  const link = prototype.cloneNode(true);
  link.href = `#${anchor}`;
  heading.prepend(link);
}

const copyButton = document.createElement('template');
copyButton.innerHTML = '<button type="button" class="code-copy" data-i18n-label="copyCode">'
  + '<svg class="icon"><use href="#i-copy"/></svg></button>';

function prepareCodeBlock(factory, code) {
  const pre = code.parentElement;
  const language = /(?:^|\s)language-(\S+)/.exec(code.className)?.[1] ?? '';
  if (language === 'mermaid') {
    const figure = factory.createElement('figure');
    figure.className = 'diagram';
    figure.dataset.lazy = 'mermaid';
    figure.dataset.source = code.textContent;
    pre.classList.add('diagram-source');
    pre.replaceWith(figure);
    figure.append(pre);
    return figure;
  }
  const block = factory.createElement('div');
  block.className = 'code-block';
  if (language) block.dataset.language = language;
  pre.replaceWith(block);
  block.append(pre, factory.importNode(copyButton.content, true));
  code.dataset.lazy = 'code';
  return code;
}

// "> [!NOTE]" on the first line of a quotation makes it a styled alert.
function prepareAlert(factory, quote) {
  if (quote.classList.contains('quote-continued')) return;
  const first = quote.firstElementChild;
  if (first?.tagName !== 'P' || first.firstChild?.nodeType !== Node.TEXT_NODE) return;
  const match = ALERT_MARK.exec(first.firstChild.data);
  if (!match) return;
  const kind = match[1].toLowerCase();
  first.firstChild.data = first.firstChild.data.slice(match[0].length);
  if (!first.textContent.trim() && !first.querySelector('img,x-equation')) first.remove();
  const title = factory.createElement('p');
  title.className = 'alert-title';
  title.innerHTML = `<svg class="icon" aria-hidden="true"><use href="#${ALERT_ICONS[kind]}"/></svg><span data-i18n="${ALERTS[kind]}"></span>`;
  quote.prepend(title);
  quote.classList.add('alert', `alert-${kind}`);
}

function wrapTable(factory, table) {
  const wrap = factory.createElement('div');
  wrap.className = 'table-wrap';
  wrap.tabIndex = 0;
  const rest = followsTable(table);
  table.replaceWith(wrap);
  wrap.append(table);
  if (rest) wrap.append(rest);
}

// Relative images come from the document's own host; remote ones wait until the
// reader allows them for this document; any other scheme is dropped.
function prepareImages(root, baseUrl) {
  let base = null;
  try { base = new URL(baseUrl); } catch { /* no document host: relative images cannot load */ }
  let remote = 0;
  for (const img of root.querySelectorAll('img')) {
    const raw = img.getAttribute('src') ?? '';
    img.removeAttribute('src');
    img.loading = 'lazy';
    img.decoding = 'async';
    const url = resolveImage(raw, base);
    if (url?.kind === 'local') {
      img.src = url.href;
    } else if (url?.kind === 'remote') {
      img.dataset.remoteSrc = url.href;
      img.classList.add('remote-image');
      remote += 1;
    } else {
      img.classList.add('blocked-image');
    }
  }
  return remote;
}

function resolveImage(raw, base) {
  if (/^data:image\//i.test(raw)) return { kind: 'local', href: raw };
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(raw)?.[1]?.toLowerCase();
  if (scheme === 'http' || scheme === 'https') return { kind: 'remote', href: raw };
  if (scheme || !base) return null;
  let url;
  try { url = new URL(raw, base); } catch { return null; }
  if (url.origin === base.origin) return { kind: 'local', href: url.href };
  return url.protocol === 'https:' || url.protocol === 'http:' ? { kind: 'remote', href: url.href } : null;
}

// A line break between two CJK characters is no word gap: drop it, outside code.
function joinCjkLineBreaks(root) {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.parentElement?.closest('pre,code,x-equation')
      ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  let previous = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.data;
    if (text.includes('\n')) node.data = text.replace(CJK_BREAK, '$1');
    if (previous && CJK_AT_END.test(previous.data) && CJK_AT_START.test(node.data)) {
      previous.data = previous.data.slice(0, -1);
    }
    previous = node;
  }
}

export function documentLanguage(html, interfaceLanguage) {
  const sample = html.slice(0, 65536);
  if (KANA.test(sample)) return 'ja';
  if (HAN.test(sample)) return interfaceLanguage === 'ja' ? 'ja' : 'zh-CN';
  if (HANGUL.test(sample)) return 'ko';
  return '';
}
