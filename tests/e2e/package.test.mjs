// The Debian package as its users get it: built from this build, clean under lintian, installed with
// apt-get, run from the applications' folder, and removed without a trace. Installing needs root;
// as any other user only the package itself is checked.

import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, lstatSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { cleanUp, darkPixels, pngSize, sandbox } from './harness.mjs';

const BUILD = path.resolve(process.env.QUILLORY_BUILD_DIR ?? 'build/dev');
const CMAKE = process.env.CMAKE_COMMAND ?? 'cmake';
const VERSION = readFileSync(path.resolve('CMakeLists.txt'), 'utf8').match(/project\(Quillory VERSION (\S+)/)[1];

afterEach(cleanUp);

function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 300_000, killSignal: 'SIGKILL', ...options });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}\n${result.stdout}${result.stderr}`);
  return result.stdout;
}

function buildPackage() {
  run(CMAKE, ['--build', BUILD, '--target', 'quillory_deb']);
  const deb = readdirSync(BUILD).find((name) => name.startsWith(`quillory_${VERSION}_`) && name.endsWith('.deb'));
  assert.ok(deb, 'the build made the package');
  return path.join(BUILD, deb);
}

const installed = () => spawnSync('dpkg-query', ['-W', '-f=${Status}', 'quillory'], { encoding: 'utf8' }).stdout.includes('ok installed');

test('the package is clean under lintian and carries what desktops read', () => {
  const deb = buildPackage();
  const report = run('lintian', ['--tag-display-limit', '0', deb]);
  assert.doesNotMatch(report, /^[EW]: /m, report);

  const box = sandbox();
  run('dpkg-deb', ['-x', deb, box.root]);
  const usr = path.join(box.root, 'usr');
  assert.equal(run('dpkg-deb', ['-f', deb, 'Version']).trim(), VERSION);
  assert.match(run('dpkg-deb', ['-f', deb, 'Depends']), /libmd4c-html0.*chromium/);
  for (const size of [16, 24, 32, 48, 64, 128, 256]) {
    assert.deepEqual(pngSize(path.join(usr, `share/icons/hicolor/${size}x${size}/apps/quillory.png`)), { width: size, height: size });
  }
  for (const file of ['bin/quillory', 'lib/quillory/assets/reader.html', 'share/icons/hicolor/scalable/apps/quillory.svg',
                      'share/man/man1/quillory.1.gz', 'share/doc/quillory/copyright']) {
    assert.ok(existsSync(path.join(usr, file)) || lstatSync(path.join(usr, file)).isSymbolicLink(), file);
  }
  const metainfo = path.join(usr, 'share/metainfo/org.quillory.Reader.metainfo.xml');
  assert.match(readFileSync(metainfo, 'utf8'), new RegExp(`<release version="${VERSION.replaceAll('.', '\\.')}"`));
  run('appstreamcli', ['validate', '--no-net', metainfo]);
  assert.match(readFileSync(path.join(usr, 'share/applications/quillory.desktop'), 'utf8'), /^MimeType=text\/markdown;text\/x-markdown;$/m);
});

const notRoot = process.getuid?.() !== 0 && 'installing a package needs root';
const present = !notRoot && installed() && 'a quillory package is installed already, and this test would remove it';
test('apt-get installs the package, which offers Quillory for Markdown and runs, and removing it leaves nothing',
  { skip: notRoot || present, timeout: 600_000 }, async (t) => {
    const deb = buildPackage();
    const apt = { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } };
    t.after(() => { if (installed()) spawnSync('apt-get', ['purge', '-y', '-q', 'quillory'], apt); });
    run('apt-get', ['install', '-y', '-q', '--no-install-recommends', deb], apt);

    const files = run('dpkg', ['-L', 'quillory']).split('\n').filter((file) => file && !lstatSync(file).isDirectory());
    assert.equal(readFileSync('/usr/share/applications/mimeinfo.cache', 'utf8').match(/^text\/markdown=(.*)$/m)?.[1]
      .split(';').includes('quillory.desktop'), true, 'offered for Markdown');
    assert.match(readFileSync('/usr/share/mime/globs2', 'utf8'), /:text\/markdown:\*\.mdown$/m);
    assert.equal(run('quillory', ['--version']), `Quillory ${VERSION}\n`);

    const box = sandbox();
    writeFileSync(path.join(box.docs, 'notes.md'), '# Notes\n\nRead from the installed package.\n');
    const picture = path.join(box.root, 'shot.png');
    run('/usr/bin/quillory', ['notes.md'], { cwd: box.docs, timeout: 60_000, env: { ...box.env, QUILLORY_SCREENSHOT: picture } });
    assert.equal(pngSize(picture).width, 1120);
    assert.ok(darkPixels(picture) > 500, 'the picture shows the document');

    run('apt-get', ['purge', '-y', '-q', 'quillory'], apt);
    assert.deepEqual(files.filter((file) => existsSync(file)), []);
    assert.doesNotMatch(readFileSync('/usr/share/mime/globs2', 'utf8'), /\*\.mdown$/m);
    assert.doesNotMatch(readFileSync('/usr/share/applications/mimeinfo.cache', 'utf8'), /quillory/);
  });
