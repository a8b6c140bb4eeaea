// Frames as the browser paints them: the DevTools screencast of the page, decoded to pixels, to
// compare what the reader saw from one frame to the next.

import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';

// Pixels of an 8-bit, non-interlaced RGB or RGBA PNG as RGB rows.
export function decodePng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG');
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  const channels = { 2: 3, 6: 4 }[bytes[25]];
  assert.ok(channels && bytes[24] === 8 && bytes[28] === 0, 'an 8-bit RGB or RGBA picture, not interlaced');
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    if (bytes.toString('latin1', at + 4, at + 8) === 'IDAT') data.push(bytes.subarray(at + 8, at + 8 + length));
    at += length + 12;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? row[x - channels] : 0;
      const up = previous[x];
      const upLeft = x >= channels ? previous[x - channels] : 0;
      const estimate = left + up - upLeft;
      const paeth = [left, up, upLeft].map((value) => Math.abs(estimate - value));
      const predictor = [0, left, up, (left + up) >> 1,
        paeth[0] <= paeth[1] && paeth[0] <= paeth[2] ? left : paeth[1] <= paeth[2] ? up : upLeft][filter];
      row[x] = (row[x] + predictor) & 0xff;
    }
    for (let x = 0; x < width; ++x) row.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = row;
  }
  return { width, height, rgb };
}

// Records every frame the page paints until `stop()`, which returns them decoded, in order. The
// first frame is the page as it was when recording began.
export async function recordFrames(client) {
  const frames = [];
  const onFrame = ({ data, sessionId }) => {
    frames.push(Buffer.from(data, 'base64'));
    client.send('Page.screencastFrameAck', { sessionId }).catch(() => {});
  };
  client.on('Page.screencastFrame', onFrame);
  await client.send('Page.startScreencast', { format: 'png', everyNthFrame: 1 });
  return {
    count: () => frames.length,
    async stop() {
      await client.send('Page.stopScreencast');
      client.listeners.set('Page.screencastFrame', (client.listeners.get('Page.screencastFrame') ?? []).filter((l) => l !== onFrame));
      return frames.map(decodePng);
    },
  };
}

// Whether two frames hold the same pixels from row `top` down.
export function sameBelow(a, b, top) {
  if (a.width !== b.width || a.height !== b.height) return false;
  const start = top * a.width * 3;
  return a.rgb.compare(b.rgb, start, a.rgb.length, start, b.rgb.length) === 0;
}
