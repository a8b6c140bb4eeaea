// Find in the document: every match highlighted, the current one brighter, with
// "3 of 17" and Enter / F3 / Shift+F3 to move. Highlights are painted over the text
// through the highlight registry, so the document tree itself never changes.

import { t, onLanguageChange } from './i18n.js';
import { fillLongParts } from './long-markup.js';

const MAX_MATCHES = 10000;
const TYPING_DELAY_MS = 120;
const SKIP = '.heading-anchor,.katex-mathml,.diagram-svg,.code-copy,script,style';

let ranges = [];
let searched = '';
let index = -1;
let timer = 0;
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

function clearHighlights() {
  if (!globalThis.CSS?.highlights) return;
  CSS.highlights.delete('find-match');
  CSS.highlights.delete('find-current');
}

function textNodes(root) {
  return document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (node.parentElement?.closest(SKIP) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
}

function search({ keepIndex = false } = {}) {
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
    text += node.data;
  }
  const haystack = text.toLocaleLowerCase();
  let node = 0;
  for (let at = haystack.indexOf(query); at >= 0 && ranges.length < MAX_MATCHES; at = haystack.indexOf(query, at + query.length)) {
    while (node + 1 < nodes.length && starts[node + 1] <= at) node += 1;
    let end = node;
    while (end + 1 < nodes.length && starts[end + 1] < at + query.length) end += 1;
    const range = new Range();
    range.setStart(nodes[node], at - starts[node]);
    range.setEnd(nodes[end], at + query.length - starts[end]);
    ranges.push(range);
  }
  if (globalThis.CSS?.highlights && ranges.length) CSS.highlights.set('find-match', new Highlight(...ranges));
  if (ranges.length) {
    index = keepIndex && previous >= 0 ? Math.min(previous, ranges.length - 1) : firstBelowTop();
    showCurrent();
  } else {
    showCount();
  }
}

function firstBelowTop() {
  const top = document.getElementById('chrome').getBoundingClientRect().bottom;
  const found = ranges.findIndex((range) => range.getBoundingClientRect().bottom > top);
  return found < 0 ? 0 : found;
}

function showCurrent() {
  const range = ranges[index];
  if (globalThis.CSS?.highlights) CSS.highlights.set('find-current', new Highlight(range));
  const element = range.startContainer.parentElement;
  const rect = range.getBoundingClientRect();
  const top = document.getElementById('chrome').getBoundingClientRect().bottom;
  const bottom = window.innerHeight - (isFindOpen() ? bar().offsetHeight : 0);
  if (rect.top < top + 8 || rect.bottom > bottom - 8) {
    window.scrollBy(0, rect.top - (top + bottom) / 2);
    if (!rect.height) element?.scrollIntoView({ block: 'center' });
  }
  showCount();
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
}
