// Heading anchors in the style readers know from code hosts: lower case, letters
// and digits of every script kept, punctuation dropped, spaces become hyphens,
// and a repeated anchor gets "-1", "-2", ... in document order.

function slugify(text) {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{M}\p{N}\p{Pc}\- ]/gu, '')
    .replace(/ /g, '-');
}

// An anchor that may be a repeat's: its words' anchor and the suffix.
const REPEAT = /^(.*)-(0|[1-9]\d*)$/;

export class AnchorIndex {
  constructor() {
    // Anchor -> heading, for the first heading of its words.
    this.byAnchor = new Map();
    // Anchor of the words -> the headings that repeat them, each at its suffix: a document of
    // hundreds of thousands of twins keeps one list rather than a name for each. The next suffix
    // worth trying is the list's length, since anchors are never given back.
    this.repeats = new Map();
  }

  // `text` is the heading's own words, for a heading not built yet.
  add(heading, text = heading.textContent) {
    const base = slugify(text);
    if (this.get(base) === undefined) {
      this.byAnchor.set(base, heading);
      return base;
    }
    let repeats = this.repeats.get(base);
    if (!repeats) {
      repeats = [undefined];
      this.repeats.set(base, repeats);
    }
    // A repeat's anchor can only be taken by the first heading of other words: the repeats of
    // other words end in other suffixes.
    let n = repeats.length;
    let anchor = `${base}-${n}`;
    while (this.byAnchor.has(anchor)) anchor = `${base}-${++n}`;
    repeats[n] = heading;
    return anchor;
  }

  get(anchor) {
    const heading = this.byAnchor.get(anchor);
    if (heading !== undefined) return heading;
    const repeat = REPEAT.exec(anchor);
    return repeat ? this.repeats.get(repeat[1])?.[Number(repeat[2])] : undefined;
  }

  // The anchor of `heading` leads to it: an unchanged heading kept from the view before stands
  // in for the new one made of the same markup.
  replace(heading) {
    const anchor = heading.dataset.anchor;
    const repeat = this.byAnchor.has(anchor) ? null : REPEAT.exec(anchor);
    const repeats = repeat && this.repeats.get(repeat[1]);
    if (repeats?.[Number(repeat[2])] !== undefined) repeats[Number(repeat[2])] = heading;
    else this.byAnchor.set(anchor, heading);
  }

  // A fragment as a link wrote it: percent-encoded or not, in any letter case,
  // or the heading's own words.
  find(fragment) {
    let decoded = fragment;
    try { decoded = decodeURIComponent(fragment); } catch { /* keep it as written */ }
    for (const key of [fragment, decoded, decoded.toLowerCase(), slugify(decoded)]) {
      const heading = this.get(key);
      if (heading) return heading;
    }
    return null;
  }
}
