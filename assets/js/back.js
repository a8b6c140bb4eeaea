// A Back step within a tab. Following a link replaces the tab's document, so each tab
// remembers the documents it showed before and where the reader was in them. Back asks
// the host for the last one the way a link in the shown document would name it, by its
// path relative to that document, and lands at the remembered place when it arrives.

import { post } from './host.js';

// tab id -> [{ path, place }], the most recent last.
const stacks = new Map();
// The step the host was asked for, until its document arrives.
let awaited = null;
let shown = { tabId: 0, path: '' };

function parts(path) {
  const windows = /^[a-z]:[\\/]/i.test(path) || path.startsWith('\\\\');
  return { windows, segments: path.split(windows ? /[\\/]+/ : /\/+/) };
}

// The link from the file `from` to the file `to`, or null when none can name it (another drive
// or share). Windows paths compare without regard to case, as the system does.
export function relativeLink(from, to) {
  const source = parts(from);
  const target = parts(to);
  if (source.windows !== target.windows) return null;
  const same = (a, b) => (source.windows ? a.toLowerCase() === b.toLowerCase() : a === b);
  const folder = source.segments.slice(0, -1);
  // The root: a drive ("C:") or, for a share, "", server and share name; on POSIX the leading "".
  const rootLength = source.windows && folder[0] === '' ? 3 : 1;
  if (folder.length < rootLength || target.segments.length <= rootLength) return null;
  for (let i = 0; i < rootLength; i += 1) if (!same(folder[i], target.segments[i])) return null;
  let common = rootLength;
  while (common < folder.length && common < target.segments.length - 1 && same(folder[common], target.segments[common])) common += 1;
  const up = new Array(folder.length - common).fill('..');
  return [...up, ...target.segments.slice(common).map(encodeURIComponent)].join('/');
}

function stepFor(tabId, path) {
  const stack = stacks.get(tabId);
  const entry = stack?.at(-1);
  if (!entry) return null;
  const link = relativeLink(path, entry.path);
  return link ? { entry, link } : null;
}

function updateButton() {
  const button = document.getElementById('back-button');
  if (button) button.disabled = !stepFor(shown.tabId, shown.path);
}

// A document is about to be shown in tab `tabId`, in place of `previous` (the tab's document shown
// until now, with the place the reader had in it, or null). Returns the place to land at when the
// document is the answer to Back.
export function documentArrives(tabId, path, previous) {
  let place = null;
  if (awaited && awaited.tabId === tabId && awaited.entry.path === path) {
    stacks.get(tabId)?.pop();
    place = awaited.entry.place;
  } else if (previous && previous.path && previous.path !== path) {
    if (!stacks.has(tabId)) stacks.set(tabId, []);
    stacks.get(tabId).push(previous);
  }
  awaited = null;
  shown = { tabId, path };
  updateButton();
  return place;
}

// Any other view (an error, the empty window) leaves the steps of each tab as they were.
export function otherViewShown(tabId, path) {
  awaited = null;
  shown = { tabId, path };
  updateButton();
}

export function forgetClosedTabs(openIds) {
  const open = new Set(openIds);
  for (const id of stacks.keys()) if (!open.has(id)) stacks.delete(id);
}

export function goBack() {
  const step = stepFor(shown.tabId, shown.path);
  if (!step) return;
  awaited = { tabId: shown.tabId, entry: step.entry };
  post(`open-link|${step.link}`);
}

export function installBack() {
  document.getElementById('back-button').addEventListener('click', goBack);
  // The mouse's own back button.
  window.addEventListener('mouseup', (event) => {
    if (event.button !== 3) return;
    event.preventDefault();
    goBack();
  });
  updateButton();
}
