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

// The entries come in runs, each a short task to build: the first as the outline opens, and each
// other as it comes near the list's view, in its place a stand-in of about its height until then.
// An outline of a few thousand headings builds the rest in slices, each a short task, so that all of
// it is there soon; one of hundreds of thousands would hold millions of elements.
const ENTRIES_PER_RUN = 1000;
const ALL_ENTRIES_UP_TO = 20_000;
const ENTRY_PX = 30;
// Index -> entry, once built.
let entries = [];
let runs = [];
let generation = 0;
let nearList = null;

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

// Puts the entries of run `run` in place of its stand-in, unless they are there already.
function buildRun(run) {
  const standIn = runs[run];
  if (!standIn) return;
  runs[run] = null;
  nearList.unobserve(standIn);
  const start = run * ENTRIES_PER_RUN;
  const end = Math.min(headings.length, start + ENTRIES_PER_RUN);
  const fragment = document.createDocumentFragment();
  for (let index = start; index < end; ++index) {
    entries[index] = makeEntry(headings[index], index);
    fragment.append(entries[index]);
  }
  standIn.replaceWith(fragment);
  if (current >= start && current < end) markCurrent();
}

function build() {
  generation += 1;
  nearList?.disconnect();
  nearList = new IntersectionObserver((seen) => {
    // A stand-in of a list built since is not this list's.
    for (const { isIntersecting, target } of seen) {
      const run = Number(target.dataset.run);
      if (isIntersecting && runs[run] === target) buildRun(run);
    }
  }, { root: list(), rootMargin: '100% 0px' });
  entries = [];
  runs = [];
  const fragment = document.createDocumentFragment();
  for (let start = 0; start < headings.length; start += ENTRIES_PER_RUN) {
    const standIn = document.createElement('li');
    standIn.className = 'outline-waiting';
    standIn.setAttribute('aria-hidden', 'true');
    standIn.dataset.run = String(runs.length);
    standIn.style.height = `${Math.min(ENTRIES_PER_RUN, headings.length - start) * ENTRY_PX}px`;
    runs.push(standIn);
    fragment.append(standIn);
  }
  list().replaceChildren(fragment);
  for (const standIn of runs) nearList.observe(standIn);
  document.getElementById('outline-empty').hidden = headings.length > 0;
  current = -1;
  buildRun(0);
  updateCurrent();
  if (headings.length <= ALL_ENTRIES_UP_TO) buildRest(generation, 1);
}

function buildRest(mine, run) {
  if (run >= runs.length) return;
  setTimeout(() => {
    // A newer list, or a closed outline, which builds again when it opens.
    if (mine !== generation || !isOutlineOpen()) return;
    buildRun(run);
    buildRest(mine, run + 1);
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

// The entry of the current heading, built if it was not.
function markCurrent() {
  list().querySelector('[aria-current]')?.removeAttribute('aria-current');
  if (current < 0) return;
  buildRun(Math.floor(current / ENTRIES_PER_RUN));
  const link = entries[current].firstChild;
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
    const link = event.target.closest('a[data-index]');
    if (!link) return;
    event.preventDefault();
    const index = Math.min(Math.max(Number(link.dataset.index) + (event.key === 'ArrowDown' ? 1 : -1), 0), headings.length - 1);
    buildRun(Math.floor(index / ENTRIES_PER_RUN));
    entries[index].firstChild.focus();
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
