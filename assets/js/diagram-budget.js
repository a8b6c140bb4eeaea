// What a Mermaid diagram would cost to draw, guessed from its source before the library sees it.
// A drawing runs in the page's one thread and cannot be stopped once begun: a flowchart of 9,000
// nodes held the page for over a minute and grew the browser past 1.4 GB. So a diagram whose
// guessed cost is over the budget is never handed to the library.
//
// The cost is counted in items: every statement line, and every link on it (a link joins two
// nodes; `a & b --> c` joins more). Per kind, an item costs what was measured on a slow machine:
// 100 chained flowchart nodes took 0.85-1.5 s, 100 mindmap nodes 1.2-1.7 s in one task, 100
// classes with a field and a link 1.9-2.7 s, 100 sequence messages 0.2-0.3 s, 200 gantt tasks
// 0.15 s. The budget keeps one drawing near half a second there.

export const MAX_SOURCE_CHARS = 20_000;
export const MAX_LINES = 1_500;
// Passed to the library too, for a source whose links this count misses.
export const MAX_EDGES = 300;
export const BUDGET_MS = 600;
const FIXED_MS = 80;

// Milliseconds per item, by the diagram's first word.
const COST_PER_ITEM = new Map([
  ['flowchart', 5], ['graph', 5], ['flowchart-elk', 8],
  ['sequenceDiagram', 2],
  ['classDiagram', 5], ['classDiagram-v2', 5],
  ['stateDiagram', 7], ['stateDiagram-v2', 7],
  ['erDiagram', 6],
  ['mindmap', 14],
  ['gitGraph', 5],
  ['timeline', 4],
  ['journey', 2],
  ['gantt', 1],
  ['pie', 1],
]);
// Kinds not measured are taken to cost as much as the dearest measured layouts.
const UNKNOWN_COST = 8;

const LINK = /[-=.~]{2,}|->|<-/g;

// The first word of the first statement, past front matter, directives and comments.
export function diagramKind(lines) {
  let index = 0;
  if (lines[0]?.trim() === '---') {
    const close = lines.findIndex((line, i) => i > 0 && line.trim() === '---');
    index = close < 0 ? lines.length : close + 1;
  }
  for (; index < lines.length; index += 1) {
    const line = lines[index].trim();
    if (line && !line.startsWith('%%')) return line.split(/[\s;:{]/, 1)[0];
  }
  return '';
}

function countItems(lines) {
  let items = 0;
  for (const raw of lines) {
    const line = raw.trim();
    if (!line || line.startsWith('%%')) continue;
    const links = line.match(LINK)?.length ?? 0;
    const fanOut = links ? 1 + (line.match(/&/g)?.length ?? 0) : 1;
    items += 1 + links * fanOut;
  }
  return items;
}

// Per kind, the cost of an item as measured here, once a drawing took longer than guessed: a
// slower machine or a dearer shape of diagram tightens the guess for the diagrams that follow. The
// first drawing of a kind also loads its code, and small ones are mostly the fixed part, so
// neither teaches anything; and a busy machine stretches a drawing only so far.
const LEARN_FROM_ITEMS = 40;
const MAX_LEARNED_FACTOR = 2;
const learned = new Map();
const warm = new Set();

// { ok, items, kind, estimateMs } for a source.
export function estimate(source) {
  if (source.length > MAX_SOURCE_CHARS) return { ok: false, kind: '', items: Infinity, estimateMs: Infinity };
  const lines = source.split('\n');
  const kind = diagramKind(lines);
  if (lines.length > MAX_LINES) return { ok: false, kind, items: Infinity, estimateMs: Infinity };
  const items = countItems(lines);
  const estimateMs = FIXED_MS + items * (learned.get(kind) ?? costPerItem(kind));
  return { ok: estimateMs <= BUDGET_MS, kind, items, estimateMs };
}

function costPerItem(kind) {
  return COST_PER_ITEM.get(kind) ?? UNKNOWN_COST;
}

// What a drawing of `items` of `kind` really took.
export function noteCost(kind, items, milliseconds) {
  if (!warm.has(kind)) {
    warm.add(kind);
    return;
  }
  if (items < LEARN_FROM_ITEMS) return;
  const perItem = Math.min((milliseconds - FIXED_MS) / items, costPerItem(kind) * MAX_LEARNED_FACTOR);
  if (perItem > (learned.get(kind) ?? costPerItem(kind))) learned.set(kind, perItem);
}
