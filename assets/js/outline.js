// The outline: every heading of the document, the one being read highlighted,
// with a button to copy each section's source and one for the whole document.

import { t, onLanguageChange } from './i18n.js';
import { headingLevel, headingTitle, headingTop } from './noted-headings.js';

const STORAGE_KEY = 'quillory.outline';

let headings = [];
let current = -1;
let onJump = () => {};
let onCopy = () => {};

const panel = () => document.getElementById('outline');
const list = () => document.getElementById('outline-list');

function isOutlineOpen() {
  return !panel().hidden;
}

function setOutlineOpen(open, { remember = true } = {}) {
  panel().hidden = !open;
  document.documentElement.classList.toggle('outline-open', open);
  document.getElementById('outline-toggle').setAttribute('aria-expanded', String(open));
  if (remember) {
    try { localStorage.setItem(STORAGE_KEY, open ? 'open' : 'closed'); } catch { /* storage is optional */ }
  }
  if (open) build();
}

export function toggleOutline() {
  const open = !isOutlineOpen();
  setOutlineOpen(open);
  if (open) (list().querySelector('[aria-current]') ?? list().querySelector('a') ?? panel()).focus?.();
}

export function setHeadings(newHeadings) {
  headings = newHeadings;
  current = -1;
  if (isOutlineOpen()) build();
}

// One entry of the list, cloned for each heading: parsing its icon once rather than per heading
// keeps the outline of a document with tens of thousands of headings quick to build.
const entry = document.createElement('template');
entry.innerHTML = '<li class="outline-item"><a role="link" tabindex="0"></a>'
  + '<button type="button" class="copy-section copy-source">'
  + '<svg class="icon" aria-hidden="true"><use href="#i-copy"/></svg></button></li>';

// The first entries are there as the outline opens; the rest follow in slices, each a short task,
// so that an outline of a hundred thousand headings never holds the page.
const FIRST_ENTRIES = 500;
const ENTRIES_PER_SLICE = 1000;
let built = 0;
let generation = 0;

function makeEntry(heading, index) {
  const title = headingTitle(heading);
  const item = entry.content.firstChild.cloneNode(true);
  item.classList.add(`level-${headingLevel(heading)}`);
  // No href: the browser would show it on hover resolved against the page's private host.
  const link = item.firstChild;
  link.dataset.index = String(index);
  link.textContent = title;
  const copy = item.lastChild;
  copy.dataset.section = String(index);
  copy.dataset.title = title;
  const label = t('copySection', { name: title });
  copy.setAttribute('aria-label', label);
  copy.title = label;
  return item;
}

function appendEntries(count) {
  const end = Math.min(headings.length, built + count);
  const fragment = document.createDocumentFragment();
  for (let index = built; index < end; ++index) fragment.append(makeEntry(headings[index], index));
  list().append(fragment);
  const before = built;
  built = end;
  if (current >= before && current < built) markCurrent();
}

function build() {
  generation += 1;
  built = 0;
  list().replaceChildren();
  document.getElementById('outline-empty').hidden = headings.length > 0;
  current = -1;
  appendEntries(FIRST_ENTRIES);
  updateCurrent();
  buildRest(generation);
}

function buildRest(mine) {
  if (built >= headings.length) return;
  setTimeout(() => {
    // A newer list, or a closed outline, which builds again when it opens.
    if (mine !== generation || !isOutlineOpen()) return;
    appendEntries(ENTRIES_PER_SLICE);
    buildRest(mine);
  }, 0);
}

// The heading being read is the last one whose top has passed under the chrome.
export function updateCurrent() {
  if (!isOutlineOpen() || !headings.length) return;
  const top = document.getElementById('chrome').getBoundingClientRect().bottom + 24;
  let low = 0;
  let high = headings.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (headingTop(headings[middle]) <= top) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (found === current) return;
  current = found;
  markCurrent();
}

// The entry of the current heading, once it has been built.
function markCurrent() {
  list().querySelector('[aria-current]')?.removeAttribute('aria-current');
  if (current < 0 || current >= built) return;
  const link = list().children[current].firstChild;
  link.setAttribute('aria-current', 'location');
  link.scrollIntoView({ block: 'nearest' });
}

export function installOutline({ jump, copy }) {
  onJump = jump;
  onCopy = copy;
  document.getElementById('outline-toggle').addEventListener('click', toggleOutline);
  panel().addEventListener('click', (event) => {
    const button = event.target.closest('.copy-source');
    if (button) {
      event.preventDefault();
      onCopy(Number(button.dataset.section), button);
      return;
    }
    const link = event.target.closest('a[data-index]');
    if (!link) return;
    event.preventDefault();
    onJump(headings[Number(link.dataset.index)]);
  });
  panel().addEventListener('keydown', (event) => {
    const entry = event.key === 'Enter' ? event.target.closest('a[data-index]') : null;
    if (entry) {
      event.preventDefault();
      onJump(headings[Number(entry.dataset.index)]);
      return;
    }
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const links = [...list().querySelectorAll('a')];
    const index = links.indexOf(document.activeElement);
    if (index < 0) return;
    event.preventDefault();
    links[Math.min(Math.max(index + (event.key === 'ArrowDown' ? 1 : -1), 0), links.length - 1)].focus();
  });
  let scheduled = false;
  window.addEventListener('scroll', () => {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(() => {
      scheduled = false;
      updateCurrent();
    });
  }, { passive: true });
  onLanguageChange(() => {
    for (const button of list().querySelectorAll('.copy-section')) {
      button.setAttribute('aria-label', t('copySection', { name: button.dataset.title }));
      button.title = button.getAttribute('aria-label');
    }
  });
  let stored = null;
  try { stored = localStorage.getItem(STORAGE_KEY); } catch { /* storage is optional */ }
  setOutlineOpen(stored === 'open', { remember: false });
}
