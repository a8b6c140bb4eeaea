// Emphasis nested thousands of levels deep ("*a **a *a **a ..." closed only at the end) makes
// every line of the paragraph a box in each of the levels it sits in, which holds the page for
// minutes. An emphasis inside one of its own kind looks exactly like the outer one (italic stays
// italic, strong has a fixed weight, a struck line is struck once), so past a depth no ordinary
// text reaches, such a repeat is left out, with its closing tag. The text stays where it was.

const KEPT_DEPTH = 8;
// The renderer writes these tags without attributes, and escapes every "<" of text.
const EMPHASIS_TAG = /<(\/?)(em|strong|del)>/g;

export function flattenDeepEmphasis(html) {
  const open = { em: 0, strong: 0, del: 0 };
  // For each open tag: whether it is kept.
  const stack = [];
  let depth = 0;
  let kept = null;
  let copied = 0;
  const drop = (tag) => {
    kept ??= [];
    kept.push(html.slice(copied, tag.index));
    copied = tag.index + tag[0].length;
  };
  EMPHASIS_TAG.lastIndex = 0;
  for (let tag = EMPHASIS_TAG.exec(html); tag; tag = EMPHASIS_TAG.exec(html)) {
    const name = tag[2];
    if (!tag[1]) {
      const repeat = depth >= KEPT_DEPTH && open[name] > 0;
      stack.push(!repeat);
      if (repeat) {
        drop(tag);
      } else {
        open[name] += 1;
        depth += 1;
      }
    } else if (stack.length && !stack.pop()) {
      drop(tag);
    } else {
      open[name] = Math.max(0, open[name] - 1);
      depth = Math.max(0, depth - 1);
    }
  }
  if (!kept) return html;
  kept.push(html.slice(copied));
  return kept.join('');
}
