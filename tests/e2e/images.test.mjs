// Pictures next to a document appear in it; nothing outside the document's folder can be reached
// through the document's host, however the path is written.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { sandbox, openReader, cleanUp } from './harness.mjs';

afterEach(cleanUp);

const PICTURE = path.join(path.dirname(fileURLToPath(import.meta.url)), '../page/fixtures/docs/d1/pic.png');
const PICTURE_WIDTH = 120;

// [alt text, image path as the document writes it, served]
const IMAGES = [
  ['beside', 'img/pic.png', true],
  ['with query and fragment', 'img/pic.png?v=2#top', true],
  ['link inside the folder', 'inner-link.png', true],
  ['encoded name', 'img/a%20b%20%C3%BC.png', true],
  ['climbing out', '../outside/pic.png', false],
  ['encoded separators', '..%2Foutside%2Fpic.png', false],
  ['encoded separators after a folder', 'img%2F..%2F..%2Foutside%2Fpic.png', false],
  ['encoded dots', '%2E%2E/outside/pic.png', false],
  ['link out of the folder', 'outer-link.png', false],
  ['bad escape', 'img/%zzpic.png', false],
  ['folder named like a picture', 'folder.png', false],
  ['not a picture type', 'img/pic.txt', false],
];

test('images from the document\'s folder load; hostile paths get nothing; a closed folder serves nothing', async () => {
  const box = sandbox();
  const outside = path.join(box.root, 'outside');
  mkdirSync(outside);
  mkdirSync(path.join(box.docs, 'img'));
  mkdirSync(path.join(box.docs, 'folder.png'));
  copyFileSync(PICTURE, path.join(outside, 'pic.png'));
  copyFileSync(PICTURE, path.join(box.docs, 'img/pic.png'));
  copyFileSync(PICTURE, path.join(box.docs, 'img/pic.txt'));
  copyFileSync(PICTURE, path.join(box.docs, 'img/a b ü.png'));
  symlinkSync(path.join(box.docs, 'img/pic.png'), path.join(box.docs, 'inner-link.png'));
  symlinkSync(path.join(outside, 'pic.png'), path.join(box.docs, 'outer-link.png'));
  writeFileSync(path.join(box.docs, 'pictures.md'),
    `# Pictures\n\n${IMAGES.map(([alt, src]) => `![${alt}](${src})`).join('\n')}\n`);
  mkdirSync(path.join(box.root, 'other'));
  writeFileSync(path.join(box.root, 'other/other.md'), '# Other\n');

  const { page } = await openReader(box, ['../other/other.md', 'pictures.md']);
  await page.settledView((view) => view.active === 'pictures.md', 'the pictures');
  // Wait for every picture's answer, not only those the settled mark waits for.
  const images = await page.evaluate(`Promise.all([...document.querySelectorAll('#document img')].map((img) =>
    img.complete ? img : new Promise((done) => { img.onload = img.onerror = () => done(img); })))
    .then((all) => all.map((img) => [img.alt, img.naturalWidth, img.src]))`);
  assert.deepEqual(images.map(([alt, width]) => [alt, width > 0]), IMAGES.map(([alt, , served]) => [alt, served]));
  for (const [alt, width] of images) if (width > 0) assert.equal(width, PICTURE_WIDTH, alt);

  // The folder's host is gone with its last tab.
  const source = images[0][2];
  // A new query each time: a document reuses a picture it already has by its address.
  const load = (query) => `new Promise((done) => { const img = new Image();
    img.onload = img.onerror = () => done(img.naturalWidth); img.src = ${JSON.stringify(source)} + '?${query}'; })`;
  assert.equal(await page.evaluate(load('before')), PICTURE_WIDTH);
  const { activeId } = await page.view();
  await page.post(`tab-close|${activeId}`);
  await page.settledView((view) => view.active === 'other.md', 'other.md to be shown');
  assert.equal(await page.evaluate(load('after')), 0);
});

// The largest picture served is 64 MiB, which still passes the browser's channel in one answer.
test('a picture of exactly the size limit is served, one byte more is not', async () => {
  const box = sandbox();
  const picture = readFileSync(PICTURE);
  const limit = 64 * 1024 * 1024;
  // Whatever follows the end of a PNG is ignored by its readers.
  writeFileSync(path.join(box.docs, 'at-limit.png'), Buffer.concat([picture, Buffer.alloc(limit - picture.length)]));
  writeFileSync(path.join(box.docs, 'over-limit.png'), Buffer.concat([picture, Buffer.alloc(limit + 1 - picture.length)]));
  writeFileSync(path.join(box.docs, 'large.md'), '# Large pictures\n\n![at the limit](at-limit.png) ![over the limit](over-limit.png)\n');
  const { page } = await openReader(box, ['large.md']);
  await page.settledView((view) => view.active === 'large.md', 'large.md');
  const widths = await page.evaluate(`Promise.all([...document.querySelectorAll('#document img')].map((img) =>
    img.complete ? img : new Promise((done) => { img.onload = img.onerror = () => done(img); })))
    .then((all) => all.map((img) => [img.alt, img.naturalWidth]))`);
  assert.deepEqual(widths, [['at the limit', PICTURE_WIDTH], ['over the limit', 0]]);
});
