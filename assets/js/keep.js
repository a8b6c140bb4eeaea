// A saved document is mostly what it was. On a refresh the top-level blocks that did not change
// stay in the page as they are, laid out and drawn, and only the blocks that changed are put in:
// the browser then lays out what changed instead of the whole document again. A block is known
// by its markup as prepared, before anything was drawn into it.

// Top-level node -> { key, headings, lazy } for every block built from a prepared piece.
const built = new WeakMap();

const keyOf = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.outerHTML : `${node.nodeName}:${node.nodeValue}`);

function topLevelOf(node, root) {
  let top = node;
  while (top && top.parentNode !== root) top = top.parentNode;
  return top;
}

// Notes what each top-level node of a freshly prepared piece was built from, and which of the
// piece's headings and lazy elements it holds. Returns the nodes' records in order.
export function noteBlocks({ fragment, headings, lazy }) {
  const records = new Map();
  for (const node of fragment.childNodes) {
    const record = { node, key: keyOf(node), headings: [], lazy: [] };
    records.set(node, record);
    built.set(node, record);
  }
  for (const heading of headings) records.get(topLevelOf(heading, fragment))?.headings.push(heading);
  for (const element of lazy) records.get(topLevelOf(element, fragment))?.lazy.push(element);
  return [...records.values()];
}

// Pairs each new block with an unchanged block of `root`'s old children, keeping their order:
// first the runs both start and end with, then, between them, each new block with the next old
// one of the same markup. Returns new node -> old node.
export function matchBlocks(root, records) {
  const old = [...root.childNodes].map((node) => ({ node, key: built.get(node)?.key }));
  const pairs = new Map();
  const pair = (record, entry) => pairs.set(record.node, entry.node);
  let start = 0;
  while (start < records.length && start < old.length && records[start].key === old[start].key) {
    pair(records[start], old[start]);
    start += 1;
  }
  let newEnd = records.length;
  let oldEnd = old.length;
  while (newEnd > start && oldEnd > start && records[newEnd - 1].key === old[oldEnd - 1].key) {
    newEnd -= 1;
    oldEnd -= 1;
    pair(records[newEnd], old[oldEnd]);
  }
  const byKey = new Map();
  for (let i = start; i < oldEnd; i += 1) {
    if (old[i].key === undefined) continue;
    if (!byKey.has(old[i].key)) byKey.set(old[i].key, []);
    byKey.get(old[i].key).push(i);
  }
  const cursors = new Map();
  let last = start - 1;
  for (let i = start; i < newEnd; i += 1) {
    const indices = byKey.get(records[i].key);
    if (!indices) continue;
    let at = cursors.get(records[i].key) ?? 0;
    while (at < indices.length && indices[at] <= last) at += 1;
    cursors.set(records[i].key, Math.min(at + 1, indices.length));
    if (at === indices.length) continue;
    last = indices[at];
    pair(records[i], old[last]);
  }
  return pairs;
}

// The headings and lazy elements of an old block in place of those of the new block it stands in
// for: element of the new block -> the same element of the old one.
export function keptElements(pairs) {
  const elements = new Map();
  for (const [fresh, old] of pairs) {
    const from = built.get(fresh);
    const to = built.get(old);
    from.headings.forEach((heading, i) => elements.set(heading, to.headings[i]));
    from.lazy.forEach((element, i) => elements.set(element, to.lazy[i]));
  }
  return elements;
}

// Makes `nodes` the children of `root`, leaving the old children in `staying` where they are: they
// come in `nodes` in the order they stand in `root`.
export function replaceChildrenKeeping(root, nodes, staying) {
  for (const node of [...root.childNodes]) if (!staying.has(node)) node.remove();
  let next = root.firstChild;
  for (const node of nodes) {
    if (node === next) next = next.nextSibling;
    else root.insertBefore(node, next);
  }
}
