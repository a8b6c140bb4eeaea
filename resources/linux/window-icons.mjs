// Writes the reader's window icons as the X11 window property _NET_WM_ICON holds them: for each
// picture, its width, its height and its pixels as 0xAARRGGBB, every number 32 bits little-endian.
//   node window-icons.mjs <output> <picture.png>...

import { readFileSync, writeFileSync } from 'node:fs';
import { decodePng } from './png.mjs';

const [output, ...pictures] = process.argv.slice(2);
const numbers = [];
for (const file of pictures) {
  const { width, height, channels, pixels } = decodePng(readFileSync(file));
  numbers.push(width, height);
  for (let at = 0; at < pixels.length; at += channels) {
    const alpha = channels === 4 ? pixels[at + 3] : 0xff;
    numbers.push(((alpha << 24) | (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2]) >>> 0);
  }
}
const bytes = Buffer.alloc(numbers.length * 4);
numbers.forEach((number, i) => bytes.writeUInt32LE(number, i * 4));
writeFileSync(output, bytes);
