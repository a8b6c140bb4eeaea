// Find in the document: every match highlighted, the current one brighter, with
// "3 of 17" and Enter / F3 / Shift+F3 to move. Highlights are painted over the text
// through the highlight registry, so the document tree itself never changes.
// In the pieces of a large document that are not built yet the text is searched
// as it will be shown; moving to a match there builds its piece.

import { t, onLanguageChange } from './i18n.js';
import { fillLongParts } from './long-markup.js';
import { buildPiece, isWaitingPiece, onPieceBuilt, pieceText } from './deferred.js';
import { addAllRows, isWaitingRows, waitingRowsText } from './long-tables.js';

const MAX_MATCHES = 10000;
const TYPING_DELAY_MS = 120;
// Pieces built while the bar is open (the reader scrolls) get their highlights this long after.
const BUILT_DELAY_MS = 250;
const SKIP = '.heading-anchor,.katex-mathml,.diagram-svg,.code-copy,script,style';

// Ranges, or { piece } for a match in a piece not built yet.
let ranges = [];
let searched = '';
let index = -1;
let timer = 0;
let builtTimer = 0;
let article = null;

const bar = () => document.getElementById('findbar');
const input = () => document.getElementById('find-input');

export function isFindOpen() {
  return !bar().hidden;
}

export function openFind() {
  bar().hidden = false;
  input().focus();
  input().select();
  if (input().value) search();
}

export function closeFind() {
  if (!isFindOpen()) return;
  bar().hidden = true;
  clearTimeout(timer);
  clearHighlights();
  ranges = [];
  index = -1;
  document.getElementById('document-panel').focus({ preventScroll: true });
}

// A new document: the old matches are gone; search again if the bar is open.
export function refreshFind() {
  ranges = [];
  index = -1;
  clearHighlights();
  if (isFindOpen() && input().value) search({ keepIndex: true });
  else showCount();
}

export function findStep(step) {
  if (!isFindOpen()) {
    openFind();
    return;
  }
  // A step within the typing delay searches for what is typed now; it never moves through the
  // matches of the shorter text typed before.
  if (input().value.toLocaleLowerCase() !== searched) {
    clearTimeout(timer);
    search();
    return;
  }
  if (!ranges.length) return;
  index = (index + step + ranges.length) % ranges.length;
  showCurrent();
}

const highlighted = () => ranges.filter((range) => range instanceof Range);

function clearHighlights() {
  if (!globalThis.CSS?.highlights) return;
  CSS.highlights.delete('find-match');
  CSS.highlights.delete('find-current');
}

// The text nodes, and the pieces not built yet, in document order.
function textNodes(root) {
  return document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, {
    acceptNode: (node) => {
      if (node.nodeType === Node.ELEMENT_NODE) {
        return isWaitingPiece(node) || isWaitingRows(node) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
      }
      return node.parentElement?.closest(SKIP) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    },
  });
}

function search({ keepIndex = false } = {}) {
  clearTimeout(builtTimer);
  const query = input().value.toLocaleLowerCase();
  const previous = index;
  searched = query;
  ranges = [];
  index = -1;
  clearHighlights();
  if (!query || !article || article.hidden) {
    showCount();
    return;
  }
  fillLongParts(article);
  // Matches may cross element boundaries (a word half in bold), so the text is
  // searched as one string with a map back to its nodes.
  const nodes = [];
  const starts = [];
  let text = '';
  const walker = textNodes(article);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    nodes.push(node);
    starts.push(text.length);
    if (node.nodeType === Node.TEXT_NODE) text += node.data;
    else text += isWaitingRows(node) ? waitingRowsText(node) : pieceText(node);
  }
  const haystack = text.toLocaleLowerCase();
  let node = 0;
  for (let at = haystack.indexOf(query); at >= 0 && ranges.length < MAX_MATCHES; at = haystack.indexOf(query, at + query.length)) {
    while (node + 1 < nodes.length && starts[node + 1] <= at) node += 1;
    let end = node;
    while (end + 1 < nodes.length && starts[end + 1] < at + query.length) end += 1;
    const waiting = [nodes[node], nodes[end]].find((found) => found.nodeType !== Node.TEXT_NODE);
    if (waiting) {
      ranges.push({ piece: waiting });
      continue;
    }
    const range = new Range();
    range.setStart(nodes[node], at - starts[node]);
    range.setEnd(nodes[end], at + query.length - starts[end]);
    ranges.push(range);
  }
  if (globalThis.CSS?.highlights && ranges.length) CSS.highlights.set('find-match', new Highlight(...highlighted()));
  if (ranges.length) {
    index = keepIndex && previous >= 0 ? Math.min(previous, ranges.length - 1) : firstBelowTop();
    showCurrent();
  } else {
    showCount();
  }
}

function firstBelowTop() {
  const top = document.getElementById('chrome').getBoundingClientRect().bottom;
  const found = ranges.findIndex((range) => (range.piece ?? range).getBoundingClientRect().bottom > top);
  return found < 0 ? 0 : found;
}

function showCurrent() {
  const range = ranges[index];
  if (range.piece) {
    // The search over the built piece finds the same match at the same place in the list.
    if (isWaitingRows(range.piece)) addAllRows(range.piece);
    else buildPiece(range.piece);
    search({ keepIndex: true });
    return;
  }
  if (globalThis.CSS?.highlights) CSS.highlights.set('find-current', new Highlight(range));
  bringIntoView(range, SETTLING_FRAMES);
  showCount();
}

// Blocks of a large document that come into view take their real heights only then, which can
// move the match again: it is looked at once more in the next frames.
const SETTLING_FRAMES = 3;

function bringIntoView(range, frames) {
  const rect = range.getBoundingClientRect();
  const top = document.getElementById('chrome').getBoundingClientRect().bottom;
  const bottom = window.innerHeight - (isFindOpen() ? bar().offsetHeight : 0);
  if (rect.top < top + 8 || rect.bottom > bottom - 8) {
    window.scrollBy(0, rect.top - (top + bottom) / 2);
    if (!rect.height) range.startContainer.parentElement?.scrollIntoView({ block: 'center' });
  }
  if (frames > 0) {
    requestAnimationFrame(() => {
      if (ranges[index] === range && isFindOpen()) bringIntoView(range, frames - 1);
    });
  }
}

function showCount() {
  const count = document.getElementById('find-count');
  const capped = ranges.length >= MAX_MATCHES ? `${MAX_MATCHES}+` : ranges.length;
  if (!input().value) count.textContent = '';
  else if (!ranges.length) count.textContent = t('findNone');
  else count.textContent = t('findCount', { index: index + 1, total: capped });
  bar().classList.toggle('no-match', Boolean(input().value) && !ranges.length);
}

export function installFind(documentElement) {
  article = documentElement;
  input().addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => search(), TYPING_DELAY_MS);
  });
  input().addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      clearTimeout(timer);
      if (!ranges.length) search();
      else findStep(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeFind();
    }
  });
  document.getElementById('find-button').addEventListener('click', () => (isFindOpen() ? closeFind() : openFind()));
  document.getElementById('find-next').addEventListener('click', () => findStep(1));
  document.getElementById('find-prev').addEventListener('click', () => findStep(-1));
  document.getElementById('find-close').addEventListener('click', closeFind);
  onLanguageChange(showCount);
  onPieceBuilt(() => {
    if (!isFindOpen() || !ranges.length) return;
    clearTimeout(builtTimer);
    builtTimer = setTimeout(() => {
      if (isFindOpen() && input().value.toLocaleLowerCase() === searched) search({ keepIndex: true });
    }, BUILT_DELAY_MS);
  });
}
