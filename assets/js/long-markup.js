// A block hundreds of thousands of characters long that is full of inline elements (a paragraph of
// a million code spans, emphasis that never closes) costs the browser seconds to parse alone, and
// as much memory as the rest of the page. Such a block's markup is cut into parts before the
// parse, and each part is parsed only when it comes near the view; until then it is an empty
// part of about its height. Ordinary blocks come nowhere near the size and are parsed as they are.

import { registerRenderer } from './lazy.js';
import { typesetAll } from './math.js';
import { prepareLinks } from './links.js';
import { LONG_BLOCK_CHARS } from './long-blocks.js';

const PART_CHARS = 32 * 1024;
const PART_TAGS = 2048;
// A part is laid out again whole each time a formula in it is typeset, so a part of formulas ends
// after this many: the layout that follows each slice of typesetting stays short.
const PART_FORMULAS = 128;
// Where no text lets a part end between words, it ends anyway at this size.
const FORCED_CHARS = 4 * PART_CHARS;
const PROSE_PX_PER_MARKUP_CHAR = 0.3;

const BLOCK_TAG = /<(\/?)(p|li|dt|dd|td|th|h[1-6]|pre|ul|ol|dl|blockquote|table|tr|div|hr)[\s>]/g;
// Inline content that needs more than a parse before it enters the page stays with the block.
// Math is typeset near the view in any case: a part marks its formulas for that once parsed.
const NEEDS_PREPARATION = /<img[\s>]/;
const MATH_TAG = '<x-equation';
const HEADING = /^h[1-6]$/;
const VOID_TAG = /<(?:br|wbr|img|input)[\s/>]/y;
const SLASH = 0x2f;
const SPACE = 0x20;
const LINE_FEED = 0x0a;
const LETTER_B = 0x62;
const LETTER_I = 0x69;
const LETTER_W = 0x77;
const PLACEHOLDER = '<span class="long-block-part" data-lazy="markup"></span>';
// A block is laid out again, child by child, whenever anything in it changes (a formula typeset, a
// part parsed): its parts go in groups of this many, so that it has a few hundred children, not
// tens of thousands.
const PARTS_PER_GROUP = 64;
const GROUP = '<span class="long-block-group">';
const GROUP_END = '</span>';

function placeholders(count) {
  const groups = [];
  for (let left = count; left > 0; left -= PARTS_PER_GROUP) {
    groups.push(GROUP + PLACEHOLDER.repeat(Math.min(left, PARTS_PER_GROUP)) + GROUP_END);
  }
  return groups.join('');
}

const pending = new WeakMap();

// The markup of `html` with the long blocks' contents replaced by empty parts, and the parts'
// markup in document order, for `takeLongMarkup` once parsed.
export function setAsideLongMarkup(html) {
  const parts = [];
  if (html.length < LONG_BLOCK_CHARS) return { markup: html, parts };
  const kept = [];
  let copied = 0;
  let runStart = 0;
  // Code keeps its text whole for its colouring, and a heading's text names its anchor.
  let wholeText = false;
  BLOCK_TAG.lastIndex = 0;
  for (let tag = BLOCK_TAG.exec(html); tag; tag = BLOCK_TAG.exec(html)) {
    if (!wholeText && tag.index - runStart >= LONG_BLOCK_CHARS) {
      const run = html.slice(runStart, tag.index);
      if (run.includes('<') && !NEEDS_PREPARATION.test(run)) {
        const split = splitRun(run);
        kept.push(html.slice(copied, runStart), placeholders(split.length));
        for (const part of split) parts.push(part);
        copied = tag.index;
      }
    }
    wholeText = !tag[1] && (tag[2] === 'pre' || HEADING.test(tag[2]));
    runStart = html.indexOf('>', tag.index) + 1;
  }
  if (!parts.length) return { markup: html, parts };
  kept.push(html.slice(copied));
  return { markup: kept.join(''), parts };
}

// Gives each empty part under `root` its markup and a height until it is parsed.
export function takeLongMarkup(root, parts) {
  if (!parts.length) return;
  for (const [index, part] of [...root.querySelectorAll('[data-lazy="markup"]')].entries()) {
    pending.set(part, parts[index]);
    part.style.containIntrinsicSize = `auto ${Math.ceil(parts[index].length * PROSE_PX_PER_MARKUP_CHAR)}px`;
    part.parentElement?.parentElement?.classList.add('long-block');
  }
}

// A part's formulas are typeset together as soon as it is parsed (within the same task once the
// typesetter is loaded), so that the part is laid out once for all of them.
function fill(part) {
  const markup = pending.get(part);
  if (markup === undefined) return undefined;
  pending.delete(part);
  const template = document.createElement('template');
  template.innerHTML = markup;
  prepareLinks(template.content);
  const formulas = [...template.content.querySelectorAll('x-equation')];
  part.replaceChildren(template.content);
  return typesetAll(formulas).catch(() => {});
}

// Everything is parsed before the whole text is needed: a search, a print.
export function fillLongParts(root) {
  for (const part of root.querySelectorAll('[data-lazy="markup"]')) fill(part);
}

registerRenderer('markup', fill);
window.addEventListener('beforeprint', () => fillLongParts(document));

// Cuts a block's inline markup into parts that each end after a space (a part is a line of its
// own), closing the elements open at the cut and opening them again at the next part's start.
// Every "<" of the renderer's output starts a tag, and no tag holds a ">" but its last.
function splitRun(run) {
  const parts = [];
  const open = [];
  // A formula is typeset whole: no part ends inside one, unless it is longer than a part may grow.
  let inFormula = 0;
  let formulas = 0;
  let prefix = '';
  let partStart = 0;
  let tags = 0;
  const cutAt = (cut) => {
    const opening = open.map((start) => run.slice(start, run.indexOf('>', start) + 1));
    const closing = opening.map((tag) => `</${/^<([a-z0-9-]+)/.exec(tag)[1]}>`).reverse().join('');
    parts.push(prefix + run.slice(partStart, cut) + closing);
    prefix = opening.join('');
    partStart = cut;
    tags = 0;
    formulas = 0;
  };
  for (let at = 0; at < run.length;) {
    const lt = run.indexOf('<', at);
    const textEnd = lt < 0 ? run.length : lt;
    for (let from = at; from < textEnd;) {
      const full = tags >= PART_TAGS || formulas >= PART_FORMULAS;
      if (inFormula && textEnd - partStart < FORCED_CHARS) break;
      if (!full && partStart + PART_CHARS >= textEnd) break;
      const space = whitespaceAfter(run, full ? from : Math.max(from, partStart + PART_CHARS), textEnd);
      if (space >= 0) {
        cutAt(space + 1);
        from = space + 1;
      } else if (textEnd - partStart >= FORCED_CHARS) {
        const cut = forcedCut(run, Math.max(from + 1, partStart + FORCED_CHARS));
        cutAt(cut);
        from = cut;
      } else {
        break;
      }
    }
    const tagEnd = lt < 0 ? 0 : run.indexOf('>', lt) + 1;
    if (tagEnd === 0) break;
    const first = run.charCodeAt(lt + 1);
    if (first === SLASH) {
      const opened = open.pop();
      if (opened !== undefined && run.startsWith(MATH_TAG, opened)) inFormula -= 1;
    } else if (!isVoidTag(run, lt, first)) {
      open.push(lt);
      if (run.startsWith(MATH_TAG, lt)) {
        inFormula += 1;
        formulas += 1;
      }
    }
    tags += 1;
    at = tagEnd;
    if (at - partStart >= FORCED_CHARS || (!inFormula && tags >= 4 * PART_TAGS)) cutAt(at);
  }
  if (partStart < run.length || !parts.length) cutAt(run.length);
  return parts;
}

// Whether the tag at `lt`, whose name begins with the letter `first`, is one that is never closed.
// Only a few names can be: the others are told by their first letter, which is most of a paragraph
// of code spans or emphasis.
function isVoidTag(run, lt, first) {
  if (first !== LETTER_B && first !== LETTER_W && first !== LETTER_I) return false;
  VOID_TAG.lastIndex = lt;
  return VOID_TAG.test(run);
}

// The first space or line end in [from, end), looked for no further than `end`.
function whitespaceAfter(text, from, end) {
  for (let at = from; at < end; ++at) {
    const code = text.charCodeAt(at);
    if (code === SPACE || code === LINE_FEED) return at;
  }
  return -1;
}

// A cut where it must be: never inside a character reference or a surrogate pair.
function forcedCut(text, cut) {
  const reference = text.lastIndexOf('&', cut - 1);
  if (reference >= 0 && cut - reference < 12 && text.indexOf(';', reference) >= cut) cut = reference;
  const code = text.charCodeAt(cut - 1);
  return code >= 0xd800 && code <= 0xdbff ? cut - 1 : cut;
}
