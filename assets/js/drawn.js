// What math, diagrams and coloured code looked like once drawn, kept by what they were drawn
// from (the source text, and for diagrams the theme). A view built again, for a saved file or a
// tab shown again, takes them from here and shows them drawn from its first frame, never as
// their source in between. The oldest entries go first once the store is full.

const MAX_ENTRIES = 4000;
const MAX_CHARS = 8 * 1024 * 1024;

const entries = new Map();
let chars = 0;

function sizeOf(key, value) {
  return key.length + (typeof value === 'string' ? value.length : JSON.stringify(value).length);
}

export function drawnFor(key) {
  const value = entries.get(key);
  if (value === undefined) return undefined;
  entries.delete(key);
  entries.set(key, value);
  return value;
}

export function keepDrawn(key, value) {
  const size = sizeOf(key, value);
  if (size > MAX_CHARS / 8) return;
  if (entries.has(key)) chars -= sizeOf(key, entries.get(key));
  entries.delete(key);
  entries.set(key, value);
  chars += size;
  for (const [oldest, old] of entries) {
    if (entries.size <= MAX_ENTRIES && chars <= MAX_CHARS) break;
    entries.delete(oldest);
    chars -= sizeOf(oldest, old);
  }
}
