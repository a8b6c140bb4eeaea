// A saved file and a tab switch replace the view in one step: math, diagrams and coloured code in
// sight are never shown as their source in between, and the reading place holds to the pixel.
// Every frame the browser paints meanwhile must be the view before or the view after.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { sandbox, openReader, cleanUp, until } from './harness.mjs';
import { decodePng, recordFrames, sameBelow } from './frames.mjs';

afterEach(cleanUp);

function drawnDocument(word) {
  let text = '# Steady view\n\n';
  for (let i = 1; i <= 30; ++i) text += `Filler paragraph ${i} before the formulas.\n\n`;
  text += `## Formulas\n\nThe paragraph above the sum says ${word}.\n\n`;
  text += '$$\n\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n$$\n\nAnd inline, $e^{i\\pi} + 1 = 0$ as well.\n\n';
  text += '```mermaid\ngraph LR\n  A[Start] --> B[Middle] --> C[Finish]\n```\n\n';
  text += '```js\nconst answer = 42; // coloured\n```\n\n';
  for (let i = 1; i <= 30; ++i) text += `Filler paragraph ${i} after the formulas.\n\n`;
  return text;
}

// Everything drawn: math typeset, the diagram drawn, the code coloured.
const DRAWN = `(() => {
  const article = document.getElementById('document');
  const math = [...article.querySelectorAll('x-equation')];
  return math.length === 2 && math.every((element) => element.querySelector('.katex'))
    && article.querySelector('figure.diagram')?.dataset.state === 'done'
    && article.querySelector('code.hljs') !== null;
})()`;

async function screenshot(page) {
  const { data } = await page.client.send('Page.captureScreenshot', { format: 'png' });
  return decodePng(Buffer.from(data, 'base64'));
}

// Frames that are neither of the expected views, below the toolbar (the tab strip may change first).
function strayFrames(frames, views, top) {
  return frames.map((frame, index) => ({ frame, index }))
    .filter(({ frame }) => !views.some((view) => sameBelow(frame, view, top)))
    .map(({ index }) => index);
}

test('a save and a tab switch show no frame of math or diagram source, and keep the place to the pixel', async () => {
  const box = sandbox();
  const file = path.join(box.docs, 'drawn.md');
  writeFileSync(file, drawnDocument('first'));
  writeFileSync(path.join(box.docs, 'plain.md'), '# Plain\n\nNothing to draw here.\n');
  const { page } = await openReader(box, ['plain.md', 'drawn.md']);
  const start = await page.settledView((view) => view.active === 'drawn.md', 'drawn.md');
  const [plainId, drawnId] = start.tabIds;

  await page.evaluate(`(() => {
    const heading = [...document.querySelectorAll('#document h2')].find((h) => h.dataset.title === 'Formulas');
    window.scrollTo(0, heading.getBoundingClientRect().top + window.scrollY - document.getElementById('chrome').getBoundingClientRect().bottom - 40);
  })()`);
  await until(() => page.evaluate(DRAWN), 60_000, 'the math, diagram and code in sight to be drawn');
  await page.settledView(() => true, 'the scrolled view');
  const top = await page.evaluate('Math.ceil(document.getElementById("chrome").getBoundingClientRect().bottom)');
  const before = await screenshot(page);

  let recording = await recordFrames(page.client);
  writeFileSync(file, drawnDocument('second'));
  await page.settledView((view) => view.text.includes('says second'), 'the saved version', 60_000);
  assert.ok(await page.evaluate(DRAWN));
  const saved = await screenshot(page);
  await until(() => recording.count() > 1, 5_000, 'frames of the reload');
  let frames = await recording.stop();
  assert.ok(!sameBelow(before, saved, top), 'the edited paragraph is in sight');
  assert.deepEqual(strayFrames(frames, [before, saved], top), [], `of ${frames.length} frames across the reload`);

  recording = await recordFrames(page.client);
  await page.post(`tab-activate|${plainId}`);
  await page.settledView((view) => view.active === 'plain.md', 'plain.md');
  const plain = await screenshot(page);
  await page.post(`tab-activate|${drawnId}`);
  await page.settledView((view) => view.active === 'drawn.md', 'drawn.md again', 60_000);
  assert.ok(await page.evaluate(DRAWN));
  const back = await screenshot(page);
  frames = await recording.stop();
  assert.ok(sameBelow(back, saved, top), 'the place and the drawing are as they were');
  assert.deepEqual(strayFrames(frames, [saved, plain], top), [], `of ${frames.length} frames across the tab switch`);
});
