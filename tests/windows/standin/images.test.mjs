// Pictures served from the document's folder through the real Win32 file system, and nothing
// outside it.

import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';

import { cleanUp, launch, sandbox, windowsPath } from './harness.mjs';

afterEach(cleanUp);

const COMMON = 'X-Content-Type-Options: nosniff\r\nCache-Control: no-store';
const PICTURE = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

async function documentWithPictures() {
  const box = await sandbox();
  const folder = path.join(box.docs, 'doc');
  const outside = path.join(box.docs, 'outside');
  mkdirSync(path.join(folder, 'img'), { recursive: true });
  mkdirSync(outside);
  writeFileSync(path.join(folder, 'img', 'a.PNG'), PICTURE);
  writeFileSync(path.join(folder, 'notes.txt'), 'not a picture');
  writeFileSync(path.join(outside, 'secret.png'), PICTURE);
  const file = path.join(folder, 'pictures.md');
  writeFileSync(file, '![a](img/a.PNG)\n');
  launch(box, [windowsPath(file)]);
  const runtime = await box.channel.connection(0);
  const from = await runtime.pageReady(1);
  const document = await runtime.nextPost('document', from);
  return { box, folder, outside, runtime, base: document.documentBaseUrl };
}

test('a picture of the document folder is served as a file stream with its type', async () => {
  const { runtime, base } = await documentWithPictures();
  const answer = await runtime.request(`${base}img/a.PNG?v=2`);
  assert.deepEqual([answer.status, answer.reason, answer.headers], [200, 'OK', `Content-Type: image/png\r\n${COMMON}`]);
  assert.deepEqual(answer.body, PICTURE);
});

test('anything outside the folder, or not a picture, or not a GET, is an empty 404', async () => {
  const { runtime, base } = await documentWithPictures();
  const refused = [
    ['GET', `${base}../outside/secret.png`],
    ['GET', `${base}..%2Foutside%2Fsecret.png`],
    ['GET', `${base}img%2F..%2F..%2Foutside%2Fsecret.png`],
    ['GET', `${base}%2E%2E/outside/secret.png`],
    ['GET', `${base}img%5C..%5C..%5Coutside%5Csecret.png`],
    ['GET', `${base}img/a.PNG:stream.png`],
    ['GET', `${base}Z:/tmp/secret.png`],
    ['GET', `${base}notes.txt`],
    ['GET', `${base}pictures.md`],
    ['GET', `${base}img`],
    ['POST', `${base}img/a.PNG`],
    ['GET', base.replace('https://d1.', 'https://d2.') + 'img/a.PNG'],
  ];
  for (const [method, uri] of refused) {
    const answer = await runtime.request(uri, method);
    assert.deepEqual([answer.status, answer.reason, answer.headers, answer.body], [404, 'Not Found', COMMON, null],
      `${method} ${uri}`);
  }
});

test('a folder link that leads out of the document folder is refused; one that stays inside is followed', async () => {
  const { folder, outside, runtime, base } = await documentWithPictures();
  // Wine makes no Windows links (CreateSymbolicLinkW makes nothing) but shows a Unix symbolic
  // link as the folder it points to; the program finds the way out through the path's final form.
  symlinkSync(outside, path.join(folder, 'linked'));
  symlinkSync(path.join(folder, 'img'), path.join(folder, 'inner'));
  const out = await runtime.request(`${base}linked/secret.png`);
  assert.deepEqual([out.status, out.body], [404, null]);
  const inside = await runtime.request(`${base}inner/a.PNG`);
  assert.deepEqual([inside.status, inside.body], [200, PICTURE]);
});
