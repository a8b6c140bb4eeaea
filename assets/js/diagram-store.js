// The drawn diagrams a view holds. Each drawing is a tree of hundreds or thousands of SVG
// elements with a style sheet of its own, and every style sheet in the page is matched again when
// any drawing comes in: reading through two thousand small ones with 120 kept made tasks of
// 1.4 s, against 0.5 s with 40. Past these caps the drawings farthest from the view go back to an
// empty box of their height, and are drawn again (from the stored drawing, at once) when they
// come near the view.

import { invalidate, onReset } from './lazy.js';

const MAX_KEPT = 48;
const MAX_KEPT_CHARS = 12 * 1024 * 1024;
// Dropping stops a little below the caps, so that the next few drawings do not each drop one.
const KEEP_AFTER_DROP = 0.75;
// Drawings this close to the view (beyond its own height) always stay.
const NEAR_VIEW_PX = 1000;

const kept = new Map();
let chars = 0;

export function hasRoom(size) {
  return kept.size < MAX_KEPT && chars + size <= MAX_KEPT_CHARS;
}

// A figure that shows a drawing of `size` characters.
export function keepInPage(figure, size) {
  forget(figure);
  kept.set(figure, size);
  chars += size;
  if (kept.size > MAX_KEPT || chars > MAX_KEPT_CHARS) dropFarthest();
}

// A figure that no longer shows a drawing.
export function forget(figure) {
  if (!kept.has(figure)) return;
  chars -= kept.get(figure);
  kept.delete(figure);
}

function forgetDetached() {
  for (const figure of [...kept.keys()]) if (!figure.isConnected) forget(figure);
}

// A replaced view's figures would otherwise hold its whole tree. The new view is in place by the
// next task.
onReset(() => setTimeout(forgetDetached, 0));

function dropFarthest() {
  forgetDetached();
  const overCaps = (factor) => kept.size > MAX_KEPT * factor || chars > MAX_KEPT_CHARS * factor;
  if (!overCaps(1)) return;
  const top = -NEAR_VIEW_PX;
  const bottom = window.innerHeight + NEAR_VIEW_PX;
  const distances = [...kept.keys()].map((figure) => {
    const rect = figure.getBoundingClientRect();
    return { figure, height: rect.height, distance: Math.max(top - rect.bottom, rect.top - bottom) };
  });
  distances.sort((a, b) => b.distance - a.distance);
  for (const { figure, height, distance } of distances) {
    if (distance <= 0 || !overCaps(KEEP_AFTER_DROP)) break;
    drop(figure, height);
  }
}

function drop(figure, height) {
  forget(figure);
  figure.style.height = `${height}px`;
  figure.querySelector('.diagram-svg')?.remove();
  figure.dataset.state = 'dropped';
  invalidate([figure]);
}
