// Frames as the browser paints them: the DevTools screencast of the page, decoded to pixels, to
// compare what the reader saw from one frame to the next.

import { decodePng as decodePngPixels } from './harness.mjs';

// A PNG's pixels as RGB, whatever its alpha.
export function decodePng(bytes) {
  const { width, height, channels, pixels } = decodePngPixels(bytes);
  if (channels === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let at = 0, to = 0; at < pixels.length; at += channels, to += 3) pixels.copy(rgb, to, at, at + 3);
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
