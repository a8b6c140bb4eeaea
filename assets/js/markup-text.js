// The text that markup from the renderer shows once built, as the browser would give it: its tags
// dropped and its character references decoded. For searching what is not built yet.

const TAG = /<[^>]*>/g;
const REFERENCE = /&(?:#(\d+)|#x([0-9a-f]+)|(amp|lt|gt|quot|apos|nbsp));/gi;
const NAMED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

export function markupText(markup) {
  return markup.replace(TAG, '').replace(REFERENCE, (reference, decimal, hex, name) => {
    if (name) return NAMED[name.toLowerCase()];
    const code = decimal ? Number(decimal) : Number.parseInt(hex, 16);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '\ufffd';
  });
}
