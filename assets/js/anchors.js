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

export class AnchorIndex {
  constructor() {
    this.byAnchor = new Map();
    // The next suffix worth trying for each repeated anchor: the ones below it are all taken,
    // since anchors are never given back, so a document of many twins costs no more per heading.
    this.nextSuffix = new Map();
  }

  // `text` is the heading's own words, for a heading not built yet.
  add(heading, text = heading.textContent) {
    const base = slugify(text);
    let anchor = base;
    if (this.byAnchor.has(anchor)) {
      let n = this.nextSuffix.get(base) ?? 1;
      while (this.byAnchor.has(`${base}-${n}`)) n += 1;
      anchor = `${base}-${n}`;
      this.nextSuffix.set(base, n + 1);
    }
    this.byAnchor.set(anchor, heading);
    return anchor;
  }

  // The anchor of `heading` leads to it: an unchanged heading kept from the view before stands
  // in for the new one made of the same markup.
  replace(heading) {
    this.byAnchor.set(heading.dataset.anchor, heading);
  }

  // A fragment as a link wrote it: percent-encoded or not, in any letter case,
  // or the heading's own words.
  find(fragment) {
    let decoded = fragment;
    try { decoded = decodeURIComponent(fragment); } catch { /* keep it as written */ }
    for (const key of [fragment, decoded, decoded.toLowerCase(), slugify(decoded)]) {
      const heading = this.byAnchor.get(key);
      if (heading) return heading;
    }
    return null;
  }
}
