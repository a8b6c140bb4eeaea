// The installed program: one folder with the program and its assets, reached through a link in
// bin/, and a desktop entry that opens Markdown files. The folder may be moved as a whole.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readlinkSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { cleanUp, pngSize, sandbox } from './harness.mjs';

const BUILD = path.resolve(process.env.QUILLORY_BUILD_DIR ?? 'build/dev');
const CMAKE = process.env.CMAKE_COMMAND ?? 'cmake';

afterEach(cleanUp);

test('the installed program runs through its bin link from wherever the prefix is moved', () => {
  const box = sandbox();
  const prefix = path.join(box.root, 'prefix');
  const installed = spawnSync(CMAKE, ['--install', BUILD, '--prefix', prefix], { encoding: 'utf8', timeout: 120_000 });
  assert.equal(installed.status, 0, installed.stderr);

  assert.equal(readlinkSync(path.join(prefix, 'bin/quillory')), '../lib/quillory/quillory');
  for (const file of ['lib/quillory/assets/reader.html', 'lib/quillory/assets/vendor/mermaid/mermaid.min.js',
                      'share/icons/hicolor/scalable/apps/quillory.svg']) {
    assert.ok(existsSync(path.join(prefix, file)), file);
  }
  const entryFile = path.join(prefix, 'share/applications/quillory.desktop');
  const entry = readFileSync(entryFile, 'utf8').split('\n');
  for (const line of ['[Desktop Entry]', 'Type=Application', 'Exec=quillory %F', 'MimeType=text/markdown;text/x-markdown;', 'Icon=quillory',
                      'StartupWMClass=Quillory']) {
    assert.ok(entry.includes(line), `the desktop entry has ${line}`);
  }
  const validator = spawnSync('desktop-file-validate', [entryFile], { encoding: 'utf8' });
  if (!validator.error) assert.equal(validator.status, 0, validator.stdout + validator.stderr);
  // What desktops cache of the installation was refreshed, as a package manager does for a package.
  assert.match(readFileSync(path.join(prefix, 'share/applications/mimeinfo.cache'), 'utf8'), /^text\/markdown=quillory\.desktop;$/m);
  assert.match(readFileSync(path.join(prefix, 'share/mime/globs2'), 'utf8'), /:text\/markdown:\*\.mdown$/m);

  const moved = path.join(box.root, 'moved');
  renameSync(prefix, moved);
  writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n\nRead from an installed copy.\n');
  const picture = path.join(box.root, 'shot.png');
  const run = spawnSync('quillory', ['notes.md'], {
    cwd: box.docs, encoding: 'utf8', timeout: 40_000, killSignal: 'SIGKILL',
    env: { ...box.env, PATH: `${path.join(moved, 'bin')}:${process.env.PATH}`, QUILLORY_SCREENSHOT: picture },
  });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(pngSize(picture).width, 1120);
});
