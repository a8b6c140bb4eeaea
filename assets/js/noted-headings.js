// The headings of a waiting piece, noted from its markup without building them: the outline, the
// anchors and links to sections see every heading of a document at once, while a piece of
// thousands of headings is built only when it comes near the view or one of them is asked for.
// Building hundreds of thousands of headings with their "#" links costs the page tens of seconds.

import { buildPiece, isWaitingPiece } from './deferred.js';

// The renderer escapes every "<" of text and code, so each match is a real heading; none nests in
// another.
const HEADING = /<h([1-6])(?:\s[^>]*)?>([\s\S]*?)<\/h\1>/g;
const HEADINGS = 'h1,h2,h3,h4,h5,h6';

// A heading noted in the markup of the waiting piece `placeholder`, the `position`th of its headings.
export class NotedHeading {
  constructor(placeholder, position, level, title) {
    this.placeholder = placeholder;
    this.position = position;
    this.level = level;
    this.title = title;
    this.anchor = '';
    // How many headings the piece holds.
    this.count = 0;
    this.built = null;
  }
}

const textOf = document.createElement('template');

// The text a heading's markup shows, as its built element gives it.
function headingText(markup) {
  if (!/[<&]/.test(markup)) return markup;
  textOf.innerHTML = markup;
  const text = textOf.content.textContent;
  textOf.innerHTML = '';
  return text;
}

// The headings in `markup`, which waits as `placeholder`, each given its anchor by `anchors`.
export function noteHeadings(markup, placeholder, anchors) {
  const noted = [];
  HEADING.lastIndex = 0;
  for (let match = HEADING.exec(markup); match; match = HEADING.exec(markup)) {
    const text = headingText(match[2]);
    const heading = new NotedHeading(placeholder, noted.length, Number(match[1]), text.trim());
    heading.anchor = anchors.add(heading, text);
    noted.push(heading);
  }
  for (const heading of noted) heading.count = noted.length;
  return noted;
}

// What gives the headings of the piece, once it is built, the anchors noted for them.
export function notedAnchors(noted, anchors) {
  let next = 0;
  return { add: (heading) => noted[next++]?.anchor ?? anchors.add(heading) };
}

export function isNoted(heading) {
  return heading instanceof NotedHeading;
}

// The element of a heading: a noted one's piece is built first, if it still waits.
export function headingElement(heading) {
  if (!isNoted(heading)) return heading;
  if (!heading.built) {
    if (isWaitingPiece(heading.placeholder)) buildPiece(heading.placeholder);
    heading.built = heading.placeholder.querySelectorAll(HEADINGS)[heading.position] ?? null;
  }
  return heading.built;
}

export function headingTitle(heading) {
  if (isNoted(heading)) return heading.title;
  return heading.dataset.title ?? heading.textContent;
}

export function headingLevel(heading) {
  return isNoted(heading) ? heading.level : Number(heading.tagName[1]);
}

// Where a heading's top is in the view; a heading of a piece that waits is taken to be as far down
// its piece as it is down the piece's list of headings.
export function headingTop(heading) {
  if (!isNoted(heading)) return heading.getBoundingClientRect().top;
  if (heading.built || !isWaitingPiece(heading.placeholder)) return headingElement(heading)?.getBoundingClientRect().top ?? 0;
  const box = heading.placeholder.getBoundingClientRect();
  return box.top + (box.height * heading.position) / heading.count;
}
