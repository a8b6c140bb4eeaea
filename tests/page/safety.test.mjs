// A document must not be able to run anything or reach the network by itself.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser, openReader, fixture, ASSETS } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test('a hostile document runs no script: escaped tags, javascript: links and images, SVG, diagram labels, math', async () => {
  const { page, host, requests, close } = await openReader(browser);
  await host.start({ document: { html: await fixture('hostile.html') } });
  await page.locator('#js-link').click();
  await page.locator('#data-link').click();
  await page.locator('figure.diagram').click();
  await page.locator('x-equation a, x-equation').first().click();
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(page.url(), 'https://app.quillory.invalid/reader.html?lang=en');
  assert.deepEqual((await host.commands()).filter((c) => c.startsWith('open-link')), [
    "open-link|javascript:window.__pwned='javascript link'",
    'open-link|data:text/html,<script>parent.__pwned=1</script>',
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('figure.diagram').dataset.state), 'done');
  assert.deepEqual(requests.refused, []);

  // The policy itself refuses a script the page did not load from its own host.
  const inline = await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = "window.__pwned = 'inline'";
    document.body.append(script);
    return window.__pwned;
  });
  assert.equal(inline, undefined);
  await close();
});

test('remote images stay unloaded until the reader allows them for that document', async () => {
  const { page, host, requests, close } = await openReader(browser);
  const html = '<p><img src="https://tracker.example/pixel.png" alt="pixel"> <img src="http://plain.example/a.png" alt="plain"> <img src="pic.png" alt="local"></p>\n';
  await host.start({ document: { html, path: '/docs/a.md' } });
  assert.deepEqual(requests.refused, []);
  assert.deepEqual(requests.document, ['https://d1.docs.quillory.invalid/pic.png']);
  assert.match(await page.locator('#remote-images').textContent(), /\(2\)/);

  await page.getByRole('button', { name: 'Load remote images' }).click();
  await page.waitForFunction(() => document.querySelectorAll('img[src^="http"]:not([src*="docs.quillory"])').length === 2);
  await page.waitForTimeout(200);
  // Chromium upgrades plain http images of a secure page to https.
  assert.deepEqual(requests.refused.map((url) => new URL(url).host).sort(), ['plain.example', 'tracker.example']);
  assert.equal(await page.locator('#remote-images').isVisible(), false);

  await host.showDocument({ html, path: '/docs/a.md' });
  await host.settled();
  assert.equal(await page.locator('#remote-images').isVisible(), false, 'a refresh keeps the permission');
  await host.showDocument({ tabId: 2, html, path: '/docs/b.md' });
  await host.settled();
  assert.equal(await page.locator('#remote-images').isVisible(), true, 'another document asks again');
  await close();
});

test('reader.html carries the full content security policy and no inline script or handler', async () => {
  const html = await readFile(path.join(ASSETS, 'reader.html'), 'utf8');
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(html)?.[1];
  assert.equal(policy, "default-src 'none'; script-src https://app.quillory.invalid; "
    + "style-src https://app.quillory.invalid 'unsafe-inline'; font-src https://app.quillory.invalid; "
    + 'connect-src https://app.quillory.invalid; '
    + "img-src https://app.quillory.invalid https://*.docs.quillory.invalid data: https: http:; "
    + "base-uri 'none'; form-action 'none'; frame-src 'none'");
  assert.deepEqual(html.match(/<script(?![^>]*\bsrc=)[^>]*>/g), null);
  assert.deepEqual(html.match(/\son[a-z]+=/g), null);
});
