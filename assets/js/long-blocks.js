// A block whose text runs to hundreds of thousands of characters (one paragraph of a whole log, a
// generated line of code, markup gone wrong) is one paragraph for the browser: laying it out means
// breaking all of it into lines at once, which holds the page for many seconds. Such a block is
// cut into parts of a few thousand lines, each laid out only when it comes near the view. Ordinary
// blocks come nowhere near the size and stay exactly as they are.

// Above the longest text the code colouring takes on, so that a cut block is never re-coloured.
export const LONG_BLOCK_CHARS = 256 * 1024;
const PART_CHARS = 32 * 1024;
// Inline elements cost layout far more than characters: a part also ends at this many nodes.
const PART_NODES = 2048;

const CANDIDATES = 'p,li,dt,dd,td,th,h1,h2,h3,h4,h5,h6,pre > code';
// Children that stay where they are between parts rather than inside one.
const BLOCK_CHILDREN = new Set(['P', 'UL', 'OL', 'DL', 'BLOCKQUOTE', 'PRE', 'TABLE', 'DIV', 'FIGURE', 'HR',
  'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

// Height guesses for the parts not yet laid out, so that the scroll bar is about right; a part
// keeps its real height once it has been shown.
const PROSE_PX_PER_CHAR = 0.35;
const CODE_LINE_PX = 22;

// Cuts the long blocks under `root`, parsed from `html`. A block's own text lies between two block
// tags of the HTML, so where no two lie that far apart there is none, and an ordinary document
// costs one scan of its tags.
export function cutLongBlocks(root, html) {
  if (!hasLongRun(html)) return;
  const factory = root.ownerDocument;
  for (const block of root.querySelectorAll(CANDIDATES)) {
    if (inlineLength(block) >= LONG_BLOCK_CHARS) cutBlock(factory, block);
  }
}

const BLOCK_TAG = /<\/?(?:p|li|dt|dd|td|th|h[1-6]|pre|ul|ol|dl|blockquote|table|tr|div|hr)[\s>]/g;

function hasLongRun(html) {
  if (html.length < LONG_BLOCK_CHARS) return false;
  let last = 0;
  BLOCK_TAG.lastIndex = 0;
  for (let tag = BLOCK_TAG.exec(html); tag; tag = BLOCK_TAG.exec(html)) {
    if (tag.index - last >= LONG_BLOCK_CHARS) return true;
    last = tag.index;
  }
  return html.length - last >= LONG_BLOCK_CHARS;
}

// The browser's HTML parser reads text a character at a time, a few megabytes a second on a busy
// machine, so a long run of plain text is kept out of the parse and put back as one text node.
// The renderer escapes only these four characters in text; a run with any other reference is
// left to the parser, which knows them all.
const PLACEHOLDER = '<x-long-text></x-long-text>';
const ESCAPES = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"' };
const ESCAPE = /&(?:amp|lt|gt|quot);/g;
const OTHER_REFERENCE = /&(?!(?:amp|lt|gt|quot);)/;

export function setAsideLongTexts(html) {
  const texts = [];
  if (html.length < LONG_BLOCK_CHARS) return { markup: html, texts };
  const kept = [];
  let copied = 0;
  // Every "<" of the renderer's output starts a tag, and no tag holds a ">" but its last.
  for (let tagEnd = html.indexOf('>'); tagEnd >= 0;) {
    const next = html.indexOf('<', tagEnd + 1);
    const end = next < 0 ? html.length : next;
    if (end - tagEnd - 1 >= LONG_BLOCK_CHARS) {
      const text = html.slice(tagEnd + 1, end);
      if (!OTHER_REFERENCE.test(text)) {
        kept.push(html.slice(copied, tagEnd + 1), PLACEHOLDER);
        texts.push(text.replace(ESCAPE, (escape) => ESCAPES[escape]).replace(/\r\n?/g, '\n'));
        copied = end;
      }
    }
    if (next < 0) break;
    tagEnd = html.indexOf('>', next);
  }
  if (!texts.length) return { markup: html, texts };
  kept.push(html.slice(copied));
  return { markup: kept.join(''), texts };
}

export function putBackLongTexts(root, texts) {
  if (!texts.length) return;
  const factory = root.ownerDocument;
  for (const [index, placeholder] of [...root.querySelectorAll('x-long-text')].entries()) {
    placeholder.replaceWith(factory.createTextNode(texts[index]));
  }
}

// The text of the block's own lines: what sits in nested blocks is measured with those.
function inlineLength(block) {
  let length = 0;
  for (const node of block.childNodes) {
    if (node.nodeType === Node.ELEMENT_NODE && BLOCK_CHILDREN.has(node.tagName)) continue;
    length += node.textContent.length;
  }
  return length;
}

function cutBlock(factory, block) {
  const preformatted = block.tagName === 'CODE';
  const children = [];
  let part = null;
  let size = 0;
  let nodes = 0;
  const finishPart = () => {
    if (part) part.style.containIntrinsicSize = `auto ${estimateHeight(part, preformatted)}px`;
    part = null;
    size = 0;
    nodes = 0;
  };
  const place = (node, length) => {
    if (!part) {
      part = factory.createElement('span');
      part.className = 'long-block-part';
      children.push(part);
    }
    part.append(node);
    size += length;
    nodes += 1;
    const full = size >= PART_CHARS || nodes >= PART_NODES;
    if ((full && endsLine(node, preformatted)) || size >= 4 * PART_CHARS || nodes >= 4 * PART_NODES) finishPart();
  };

  for (const node of [...block.childNodes]) {
    if (node.nodeType === Node.ELEMENT_NODE && BLOCK_CHILDREN.has(node.tagName)) {
      finishPart();
      children.push(node);
    } else if (node.nodeType === Node.TEXT_NODE && node.data.length > PART_CHARS - size) {
      // Slices of the text, never splitText: each split would copy all the rest of a text that
      // may be megabytes long.
      const text = node.data;
      for (let start = 0; start < text.length;) {
        let end = naturalCut(text, start, start + PART_CHARS - size, preformatted);
        if (end < 0 && size > 0) {
          finishPart();
          continue;
        }
        if (end < 0) end = forcedCut(text, start, start + PART_CHARS);
        place(factory.createTextNode(text.slice(start, end)), end - start);
        if (end < text.length) finishPart();
        start = end;
      }
    } else {
      for (const piece of splitInline(factory, node)) place(piece, piece.textContent.length);
    }
  }
  finishPart();
  block.replaceChildren(...children);
  block.classList.add('long-block');
}

// An inline element too long for one part (emphasis around a whole paragraph) becomes copies of
// itself, each around a part's worth of its content, so that the block can still be cut in parts
// between them; the copies look as the one element did.
function splitInline(factory, node) {
  if (node.nodeType !== Node.ELEMENT_NODE || node.textContent.length <= PART_CHARS) return [node];
  const copies = [];
  let copy = null;
  let size = 0;
  let nodes = 0;
  const add = (piece) => {
    const length = piece.textContent.length;
    if (copy && (size + length > PART_CHARS || nodes >= PART_NODES)) copy = null;
    if (!copy) {
      copy = node.cloneNode(false);
      copies.push(copy);
      size = 0;
      nodes = 0;
    }
    copy.append(piece);
    size += length;
    nodes += 1;
  };
  for (const child of [...node.childNodes]) {
    if (child.nodeType === Node.TEXT_NODE && child.data.length > PART_CHARS) {
      const text = child.data;
      for (let start = 0; start < text.length;) {
        let end = naturalCut(text, start, start + PART_CHARS, false);
        if (end < 0) end = forcedCut(text, start, start + PART_CHARS);
        add(factory.createTextNode(text.slice(start, end)));
        start = end;
      }
    } else {
      for (const piece of splitInline(factory, child)) add(piece);
    }
  }
  return copies;
}

// A part ends after text that ends where a line may end, so that no word is cut in two; only a
// run four times a part's size with no such place is cut anyway.
function endsLine(node, preformatted) {
  if (node.nodeType !== Node.TEXT_NODE && node.nodeType !== Node.ELEMENT_NODE) return false;
  const text = node.nodeType === Node.TEXT_NODE ? node.data : node.textContent;
  return preformatted ? text.endsWith('\n') : /\s$/.test(text);
}

// Where a part may end: after a line end in code, after a space or line end in prose, so that no
// line breaks where it would not have broken. -1 when there is no such place before `limit`.
function naturalCut(text, start, limit, preformatted) {
  if (limit >= text.length) return text.length;
  const span = text.slice(start, limit);
  const at = preformatted ? span.lastIndexOf('\n') : Math.max(span.lastIndexOf(' '), span.lastIndexOf('\n'));
  return at < 0 ? -1 : start + at + 1;
}

// A single line longer than a part is cut where it must be, never inside a surrogate pair.
function forcedCut(text, start, limit) {
  if (limit >= text.length) return text.length;
  const code = text.charCodeAt(limit - 1);
  return code >= 0xd800 && code <= 0xdbff && limit - 1 > start ? limit - 1 : limit;
}

function estimateHeight(part, preformatted) {
  const text = part.textContent;
  if (!preformatted) return Math.ceil(text.length * PROSE_PX_PER_CHAR);
  let lines = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) lines += 1;
  return lines * CODE_LINE_PX;
}
