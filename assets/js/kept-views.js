// Built views of the documents of tabs left a moment ago. Going back to such a tab shows its view
// at once, laid out and drawn, where the reader left it; the document the host sends then
// refreshes it as a save would. Building and laying out a document again took 0.4-0.8 s for a
// 200 KB one, with the old tab's view dimmed all that time. A view is kept for a few minutes, and
// only a few of moderate size are: each holds its whole DOM.

import { viewDropped } from './memory.js';

const KEEP_MS = 5 * 60 * 1000;
const MAX_VIEWS = 4;
const MAX_VIEW_MARKUP = 1024 * 1024;
const MAX_MARKUP = 4 * 1024 * 1024;

// { tabId, path, size, time, ... } in the order they were left, the most recent last.
let views = [];
let pruneTimer = 0;
// The tabs open as the host last listed them; a view of a tab closed since is not worth keeping.
let openTabs = null;

// Views no longer kept are garbage.
function letGo(keep) {
  const kept = [];
  for (const view of views) {
    if (keep(view)) kept.push(view);
    else viewDropped(view.size);
  }
  views = kept;
}

function prune() {
  const now = performance.now();
  letGo((view) => now - view.time < KEEP_MS);
  let total = views.reduce((sum, view) => sum + view.size, 0);
  while (views.length > MAX_VIEWS || total > MAX_MARKUP) {
    const oldest = views.shift();
    total -= oldest.size;
    viewDropped(oldest.size);
  }
  clearTimeout(pruneTimer);
  if (views.length) pruneTimer = setTimeout(prune, KEEP_MS);
}

// Keeps the view a tab shows as it is left. `size` is the length of its markup.
export function keepView(view) {
  dropView(view.tabId);
  if (view.size > MAX_VIEW_MARKUP || (openTabs && !openTabs.has(view.tabId))) {
    viewDropped(view.size);
    return;
  }
  views.push({ ...view, time: performance.now() });
  prune();
}

// The kept view of this tab, when it shows this document still; it is no longer kept either way.
export function takeView(tabId, path) {
  prune();
  const view = views.find((entry) => entry.tabId === tabId);
  if (view?.path !== path) {
    dropView(tabId);
    return null;
  }
  views = views.filter((entry) => entry !== view);
  return view;
}

export function dropView(tabId) {
  letGo((view) => view.tabId !== tabId);
}

export function forgetClosedViews(openIds) {
  openTabs = new Set(openIds);
  letGo((view) => openTabs.has(view.tabId));
}
