// The reading position as text, not pixels: the block nearest the top of the view,
// told apart by its words, so a refreshed document with lines added above it still
// opens at the same paragraph.

import { buildPiece, buildPieceWithText, isWaitingPiece } from './deferred.js';

const BLOCKS = 'p,li,h1,h2,h3,h4,h5,h6,pre,tr,dt,dd,hr,figure,x-equation[type="display"],.code-block,.table-wrap';
const FINGERPRINT_CHARS = 160;
const FOLLOWERS = 2;

function viewTop() {
  const chrome = document.getElementById('chrome');
  return chrome ? chrome.getBoundingClientRect().bottom : 0;
}

function fingerprint(block) {
  return block.textContent.replace(/\s+/g, ' ').trim().slice(0, FINGERPRINT_CHARS);
}

// The first block whose bottom lies below the top of the view. Block tops grow
// in document order, so a binary search finds it in a few layout reads.
function firstVisible(blocks, top) {
  let low = 0;
  let high = blocks.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (blocks[middle].getBoundingClientRect().top <= top) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  if (found < 0) return 0;
  while (found < blocks.length - 1 && blocks[found].getBoundingClientRect().bottom <= top) found += 1;
  return found;
}

export function capturePosition(article) {
  const scrollY = window.scrollY;
  const scrollable = document.documentElement.scrollHeight - window.innerHeight;
  const place = { scrollY, ratio: scrollable > 0 ? scrollY / scrollable : 0, marks: [] };
  if (scrollY <= 0) return place;
  const blocks = [...article.querySelectorAll(BLOCKS)];
  if (!blocks.length) return place;
  const top = viewTop();
  const first = firstVisible(blocks, top);
  const ordinals = new Map();
  for (let i = first; i < Math.min(blocks.length, first + 1 + FOLLOWERS); i += 1) {
    const block = blocks[i];
    const piece = block.closest('.deferred-piece');
    place.marks.push({
      tag: block.tagName,
      text: fingerprint(block),
      ordinal: ordinalOf(blocks, i, ordinals),
      offset: block.getBoundingClientRect().top - top,
      piece: Number(piece?.dataset.piece ?? -1),
      inPiece: piece ? [...piece.querySelectorAll(block.tagName)].indexOf(block) : -1,
    });
  }
  return place;
}

function ordinalOf(blocks, index, cache) {
  const tag = blocks[index].tagName;
  if (!cache.has(tag)) {
    let count = 0;
    for (let i = 0; i < index; i += 1) if (blocks[i].tagName === tag) count += 1;
    cache.set(tag, { index, count });
  }
  const known = cache.get(tag);
  let count = known.count;
  for (let i = known.index; i < index; i += 1) if (blocks[i].tagName === tag) count += 1;
  return count;
}

// Puts the remembered block back where it was; a block that is gone is replaced
// by one of the blocks that followed it, and only then by the old proportion. A
// block in a piece of a large document that is not built yet is built first.
export function restorePosition(article, place) {
  if (!place || place.scrollY <= 0) {
    window.scrollTo(0, 0);
    return;
  }
  let blocks = [...article.querySelectorAll(BLOCKS)];
  for (const mark of place.marks) {
    let block = blockInPiece(article, mark) ?? findBlock(blocks, mark);
    if (!block && buildPieceWithText(article, mark.text, mark.piece)) {
      blocks = [...article.querySelectorAll(BLOCKS)];
      block = findBlock(blocks, mark);
    }
    if (!block) continue;
    const delta = block.getBoundingClientRect().top - viewTop() - mark.offset;
    window.scrollTo(0, window.scrollY + delta);
    return;
  }
  const scrollable = document.documentElement.scrollHeight - window.innerHeight;
  window.scrollTo(0, Math.round(place.ratio * scrollable));
}

// A block of a piece of a large document, found in the piece of the same number: blocks of the same
// words elsewhere (twin headings) may be built where this one's piece still waits.
function blockInPiece(article, mark) {
  if (!(mark.piece >= 0)) return null;
  const piece = article.querySelector(`.deferred-piece[data-piece="${mark.piece}"]`);
  if (!piece) return null;
  if (isWaitingPiece(piece)) buildPiece(piece);
  return findBlock([...piece.querySelectorAll(mark.tag)], { ...mark, ordinal: mark.inPiece });
}

function findBlock(blocks, mark) {
  let best = null;
  let bestDistance = Infinity;
  let ordinal = 0;
  for (const block of blocks) {
    if (block.tagName !== mark.tag) continue;
    if (fingerprint(block) === mark.text) {
      const distance = Math.abs(ordinal - mark.ordinal);
      if (distance < bestDistance) {
        best = block;
        bestDistance = distance;
      }
    }
    ordinal += 1;
  }
  return best;
}
