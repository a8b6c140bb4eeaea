// Back and Forward between the places a reader went by following links: another document in
// the same tab, a document already open in another tab, a section of the same document. Each
// tab keeps the places it was reached from (Back) and the ones the reader came back from
// (Forward); a place is a tab, a document's path and where the reader was in it. A step to
// another document of the same tab asks the host for it the way a link in the shown document
// would name it, by its path relative to that document; a step to another tab activates it.
// Either way the document lands at the remembered place when it arrives. Choosing a tab in the
// strip is no step: Back from there goes where that tab was reached from.

import { post } from './host.js';
import { tabPath } from './tabs.js';

// tab id -> { back: [place], forward: [place] }, the most recent last.
const histories = new Map();
// The step the host was asked for, until its document arrives.
let awaited = null;
// The place a followed link left, until the linked document arrives.
let following = null;
let shown = { tabId: 0, path: '' };
// The place shown now, with where the reader is in it; and a way back to a place in it.
let currentPlace = () => null;
let returnTo = () => {};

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

function historyOf(tabId) {
  if (!histories.has(tabId)) histories.set(tabId, { back: [], forward: [] });
  return histories.get(tabId);
}

// The document a tab holds now: the one on screen for the shown tab, the tab list's for another.
function pathIn(tabId) {
  return tabId === shown.tabId ? shown.path : tabPath(tabId);
}

// A place can be gone back to while its tab is open and the tab's document can name its path.
function reachable(place) {
  const path = pathIn(place.tabId);
  if (typeof path !== 'string' || !path) return false;
  return path === place.path || relativeLink(path, place.path) !== null;
}

function canGo(list) {
  return list.some(reachable);
}

function updateButtons() {
  const history = histories.get(shown.tabId);
  const back = document.getElementById('back-button');
  const forward = document.getElementById('forward-button');
  if (back) back.disabled = !history || !canGo(history.back);
  if (forward) forward.disabled = !history || !canGo(history.forward);
}

function record(place, tabId) {
  const history = historyOf(tabId);
  history.back.push(place);
  history.forward.length = 0;
}

function travel(place) {
  if (place.tabId !== shown.tabId) {
    awaited = { place, relinked: false };
    post(`tab-activate|${place.tabId}`);
  } else if (place.path === shown.path) {
    returnTo(place.place);
  } else {
    awaited = { place, relinked: true };
    post(`open-link|${relativeLink(shown.path, place.path)}`);
  }
}

function go(direction) {
  const here = currentPlace();
  if (!here?.tabId) return;
  const history = historyOf(here.tabId);
  const list = direction < 0 ? history.back : history.forward;
  let place = list.pop();
  while (place && !reachable(place)) place = list.pop();
  if (place) {
    const opposite = historyOf(place.tabId);
    (direction < 0 ? opposite.forward : opposite.back).push(here);
    travel(place);
  }
  updateButtons();
}

export function goBack() {
  go(-1);
}

export function goForward() {
  go(1);
}

// A link into a document is followed from the place shown now; `toSection` when it names one.
export function linkFollowed(toSection) {
  const here = currentPlace();
  following = here?.tabId ? { ...here, toSection } : null;
}

// The link led nowhere (the host said why instead).
export function linkFailed() {
  following = null;
}

// A jump to a section of the shown document is about to happen, from the place shown now.
export function jumpStarts() {
  const here = currentPlace();
  return here?.tabId ? () => { record(here, here.tabId); updateButtons(); } : () => {};
}

function arrives(tabId, path, previous) {
  let place = null;
  if (awaited && awaited.place.path === path) {
    place = awaited.place.place;
    awaited = null;
  } else if (awaited && awaited.place.tabId === tabId && !awaited.relinked) {
    // The tab went on to another document since: ask for the remembered one from this one.
    awaited.relinked = true;
    const link = relativeLink(path, awaited.place.path);
    if (link) post(`open-link|${link}`);
    else awaited = null;
  } else {
    awaited = null;
    const from = following ?? previous;
    if (from?.path && (from.tabId !== tabId || from.path !== path || from.toSection)) {
      record({ tabId: from.tabId ?? tabId, path: from.path, place: from.place ?? null }, tabId);
    }
  }
  following = null;
  shown = { tabId, path };
  updateButtons();
  return place;
}

// A document is about to be shown in tab `tabId`, in place of `previous` (the tab's document shown
// until now, with the place the reader had in it, or null). Returns the place to land at when the
// document is the answer to Back or Forward.
export function documentArrives(tabId, path, previous) {
  return arrives(tabId, path, previous);
}

// An error in place of a document ends a step or a followed link as a document would; the empty
// window leaves every tab's steps as they were.
export function otherViewShown(tabId, path) {
  if (tabId) {
    arrives(tabId, path, null);
    return;
  }
  awaited = null;
  following = null;
  shown = { tabId, path };
  updateButtons();
}

export function forgetClosedTabs(openIds) {
  const open = new Set(openIds);
  for (const id of histories.keys()) if (!open.has(id)) histories.delete(id);
  for (const history of histories.values()) {
    history.back = history.back.filter((place) => open.has(place.tabId));
    history.forward = history.forward.filter((place) => open.has(place.tabId));
  }
  updateButtons();
}

// The mouse's own back and forward buttons. Some systems report the release, some the click: one
// press is one step.
function installMouseButtons() {
  const released = { 3: -Infinity, 4: -Infinity };
  const step = (event) => {
    if (event.button !== 3 && event.button !== 4) return false;
    event.preventDefault();
    return true;
  };
  window.addEventListener('mouseup', (event) => {
    if (!step(event)) return;
    released[event.button] = event.timeStamp;
    go(event.button === 3 ? -1 : 1);
  });
  window.addEventListener('auxclick', (event) => {
    if (!step(event) || event.timeStamp - released[event.button] < 1000) return;
    go(event.button === 3 ? -1 : 1);
  });
}

export function installBack({ place, returnToPlace }) {
  currentPlace = place;
  returnTo = returnToPlace;
  document.getElementById('back-button').addEventListener('click', goBack);
  document.getElementById('forward-button').addEventListener('click', goForward);
  installMouseButtons();
  updateButtons();
}
