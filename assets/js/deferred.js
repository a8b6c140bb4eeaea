// The pieces of a very large document that wait, as markup, until they come near the view: each
// is an empty box of about its height until then. Parsing and laying out tens of megabytes of
// markup costs the browser a minute and gigabytes; a reader looks at a few screens of it. Find
// searches the waiting pieces' text, a place remembered in one builds it, and a print builds all.

import { registerRenderer, replaceItem } from './lazy.js';
import { fillLongParts } from './long-markup.js';
import { addAllTableRows } from './long-tables.js';
import { markupText } from './markup-text.js';

// A guess at the height of a piece from the length of its markup, so that the scroll bar is about
// right; a piece takes its real height once it is built.
const PX_PER_MARKUP_CHAR = 0.2;

// Placeholder -> { markup, build, text }, while it waits.
const waiting = new WeakMap();
const filledListeners = [];

// A placeholder for `markup`; `build(markup)` turns it into { fragment, lazy } when it is needed.
// `height` is a better guess than the one from the markup's length, when the caller has one.
export function deferPiece(markup, index, build, height = markup.length * PX_PER_MARKUP_CHAR) {
  const placeholder = document.createElement('div');
  placeholder.className = 'deferred-piece';
  placeholder.dataset.lazy = 'piece';
  placeholder.dataset.piece = String(index);
  placeholder.style.height = `${Math.ceil(height)}px`;
  waiting.set(placeholder, { markup, build, text: null });
  return placeholder;
}

export function isWaitingPiece(node) {
  return waiting.has(node);
}

export function onPieceBuilt(listener) {
  filledListeners.push(listener);
}

export function buildPiece(placeholder) {
  const piece = waiting.get(placeholder);
  if (!piece) return;
  waiting.delete(placeholder);
  const { fragment, lazy } = piece.build(piece.markup);
  placeholder.style.removeProperty('height');
  delete placeholder.dataset.lazy;
  placeholder.replaceChildren(fragment);
  replaceItem(placeholder, lazy);
  for (const listener of filledListeners) listener(placeholder);
}

// A piece loses its data-lazy mark once it is built.
function waitingPieces(root) {
  return [...root.querySelectorAll('.deferred-piece[data-lazy="piece"]')];
}

// Everything is built before the whole page is needed at once: a print.
export function buildAllPieces(root) {
  for (const placeholder of waitingPieces(root)) buildPiece(placeholder);
}

// The text a waiting piece will show, as the browser would give it for the built piece.
export function pieceText(placeholder) {
  const piece = waiting.get(placeholder);
  if (!piece) return '';
  piece.text ??= markupText(piece.markup);
  return piece.text;
}

// Builds the waiting piece under `root` whose text holds `text` (with its white space as single
// spaces), the one nearest the piece numbered `near` if several do; says whether there was one.
export function buildPieceWithText(root, text, near) {
  if (!text) return false;
  const pieces = waitingPieces(root);
  const distance = (placeholder) => Math.abs(Number(placeholder.dataset.piece) - near);
  pieces.sort((a, b) => distance(a) - distance(b));
  const found = pieces.find((placeholder) => pieceText(placeholder).replace(/\s+/g, ' ').includes(text));
  if (!found) return false;
  buildPiece(found);
  return true;
}

registerRenderer('piece', buildPiece);
// Pieces first: they may hold long tables, and rows may hold long markup.
window.addEventListener('beforeprint', () => {
  buildAllPieces(document);
  addAllTableRows(document);
  fillLongParts(document);
});
