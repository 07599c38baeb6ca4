// Pictures in the page: an 8192 x 8192 JPEG and PNG read by the browser build's decoders on the
// image probe page (probe/image_probe.cpp) a row at a time into the reduction to 2048 on a side,
// against the general library's whole picture then the reduction (how the page read them
// before); the time each takes and the page's memory after it are printed, not judged. And the
// app keeps its texture side limit to what the page's WebGL takes. The probe is built beside the
// site (build-web/probe); VITRINE_WEB_SITE names the site, and without both they are skipped.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, openPage } from './lib/browser.mjs';
import { findSite, openApp } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const site = findSite();
const probe = site && path.join(site, '..', 'probe');
const skip = !site ? 'no built site (VITRINE_WEB_SITE, or build-web/site)'
  : !fs.existsSync(path.join(probe, 'image_probe.js')) ? `no image probe in ${probe} (the web build makes it)` : false;
const kProbeFiles = ['image_probe.html', 'image_probe.js', 'image_probe.wasm'];

// Decodes a side x side picture of gradients and small patches (made by the page's canvas, as
// `type`) in a fresh probe page; resolves to the probe's line and the page's memory in MiB.
async function decodeInProbe(browser, url, type, side, whole) {
  const page = await openPage(browser, url, { timeoutMs: 120000 });
  try {
    await page.waitForConsole('image probe: ready', { timeoutMs: 30000 });
    const from = page.console.length;
    const memory = await page.page.evaluate(
      async (type, side, whole) => {
        const canvas = new OffscreenCanvas(side, side);
        const g = canvas.getContext('2d');
        const fill = g.createLinearGradient(0, 0, side, side);
        fill.addColorStop(0, '#203040');
        fill.addColorStop(1, '#e0c080');
        g.fillStyle = fill;
        g.fillRect(0, 0, side, side);
        let state = 1;
        const next = () => (state = (state * 1103515245 + 12345) >>> 0) / 4294967296;
        for (let i = 0; i < 40000; ++i) {
          g.fillStyle = `rgb(${(next() * 256) | 0},${(next() * 256) | 0},${(next() * 256) | 0})`;
          g.fillRect(next() * side, next() * side, 3 + next() * 40, 3 + next() * 40);
        }
        const bytes = new Uint8Array(await (await canvas.convertToBlob({ type, quality: 0.9 })).arrayBuffer());
        const at = Module._malloc(bytes.length);
        Module.HEAPU8.set(bytes, at);
        const before = Module.HEAPU8.length;
        Module._probe_decode(at, bytes.length, 2048, whole ? 1 : 0);
        Module._free(at);
        return { file: bytes.length, before: before / 1048576, after: Module.HEAPU8.length / 1048576 };
      },
      type,
      side,
      whole,
    );
    const line = await page.waitForConsole(/image probe: (rows|whole|failed)/, { timeoutMs: 1000 });
    assert.ok(page.console.length > from);
    return { line: line.text, ...memory };
  } finally {
    await page.close();
  }
}

describe('pictures in the page', { skip }, () => {
  let server, siteServer, chromium, folder;
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-images-'));
    for (const name of kProbeFiles) fs.copyFileSync(path.join(probe, name), path.join(folder, name));
    server = await startServer(folder);
    siteServer = await startServer(site);
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
    await siteServer?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  for (const [name, type] of [['JPEG', 'image/jpeg'], ['PNG', 'image/png']]) {
    it(`reads an 8192 x 8192 ${name} a row at a time into the reduction (its time and memory printed beside the whole picture's)`, async () => {
      const rows = await decodeInProbe(chromium.browser, `${server.url}image_probe.html`, type, 8192, false);
      const whole = await decodeInProbe(chromium.browser, `${server.url}image_probe.html`, type, 8192, true);
      for (const r of [rows, whole]) assert.match(r.line, /: 8192 x 8192 to 2048 x 2048 in \d+ ms/);
      console.log(`${name} of ${(rows.file / 1048576).toFixed(1)} MiB: ${rows.line.replace('image probe: ', '')}, ` +
                  `page memory ${rows.before.toFixed(0)} -> ${rows.after.toFixed(0)} MiB; ` +
                  `${whole.line.replace('image probe: ', '')}, page memory ${whole.before.toFixed(0)} -> ${whole.after.toFixed(0)} MiB`);
    });
  }

  it('keeps the texture side limit to what the page\'s WebGL takes, a preference of none included', async () => {
    const page = await openApp(chromium.browser, `${siteServer.url}index.html`, {
      languages: ['en'],
      storage: { 'vitrine.prefs': '{"TextureSideLimit": "0"}' },
    });
    try {
      const line = await page.waitForConsole(/textures: kept to \d+ pixels on a side/, { timeoutMs: 30000, failOn: /exception in/ });
      const glSide = await page.page.evaluate(() =>
        document.createElement('canvas').getContext('webgl2').getParameter(WebGL2RenderingContext.MAX_TEXTURE_SIZE));
      assert.match(line.text, new RegExp(`kept to ${glSide} pixels on a side, the most this GL takes \\(the limit was none\\)`));
    } finally {
      await page.close();
    }
  });
});
