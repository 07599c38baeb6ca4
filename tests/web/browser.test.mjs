// Headless Chromium on the fixture page (fixture/index.html): WebGL 2 runs, the module loads as
// application/wasm, the canvas's picture matches its reference at any pixel ratio and a changed
// picture does not, and the console is collected and waited on.
//
// Regenerate the reference after an intended change to the fixture, then look at it:
//   VITRINE_UPDATE_REFERENCES=1 node tests/web/run.mjs browser
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromiumArguments, findChromium, launchBrowser, openPage } from './lib/browser.mjs';
import { expectMatchesReference, pictureMismatch, readPng } from './lib/picture.mjs';
import { startServer } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kReference = path.join(here, 'fixture', 'reference.png');
const kSize = { width: 200, height: 150 };
const kReady = { timeoutMs: 20000, failOn: /fixture failed/ };

describe('finding and starting Chromium', () => {
  it('takes VITRINE_CHROMIUM when it is an executable file, and names it when it is not', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-find-'));
    try {
      const browser = path.join(dir, 'chromium');
      fs.writeFileSync(browser, '#!/bin/sh\n', { mode: 0o755 });
      fs.writeFileSync(path.join(dir, 'plain'), '', { mode: 0o644 });
      assert.equal(findChromium({ VITRINE_CHROMIUM: browser, PATH: '' }), browser);
      assert.equal(findChromium({ PATH: `${path.join(dir, 'none')}:${dir}` }), browser);
      for (const bad of [path.join(dir, 'plain'), path.join(dir, 'missing'), dir])
        assert.throws(() => findChromium({ VITRINE_CHROMIUM: bad, PATH: dir }), { message: `VITRINE_CHROMIUM=${bad} is not an executable file` });
      assert.throws(() => findChromium({ PATH: path.join(dir, 'none') }), /no chromium on PATH.*VITRINE_CHROMIUM/);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  it('turns the sandbox off only for root, and keeps the profile it is given', () => {
    assert.ok(chromiumArguments('/p', { root: true }).includes('--no-sandbox'));
    assert.ok(!chromiumArguments('/p', { root: false }).includes('--no-sandbox'));
    assert.ok(chromiumArguments('/p', { root: false }).includes('--user-data-dir=/p'));
  });

  it('fails with the path of a browser that does not start', async () => {
    await assert.rejects(launchBrowser({ executable: '/bin/false', timeoutMs: 5000 }), /could not start \/bin\/false/);
  });
});

describe('the fixture page in headless Chromium', () => {
  let server, chromium;
  before(async () => {
    server = await startServer(path.join(here, 'fixture'));
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
  });

  async function open(query = '', { deviceScaleFactor = 1, wait = kReady } = {}) {
    const page = await openPage(chromium.browser, server.url + query, { ...kSize, deviceScaleFactor });
    await page.waitForConsole('fixture ready', wait);
    return page;
  }

  it('has WebGL 2, and loads a module served as application/wasm by streaming', async (t) => {
    const page = await open();
    const text = page.console.map((l) => l.text);
    assert.ok(text.includes('fixture version: WebGL 2.0 (OpenGL ES 3.0 Chromium)'), page.consoleText());
    const renderer = text.find((l) => l.startsWith('fixture renderer: '));
    assert.match(renderer ?? '', /SwiftShader/, page.consoleText());
    t.diagnostic(`${chromium.executable}: ${renderer}`);
    assert.ok(text.includes('fixture wasm answer: 42'), page.consoleText());
    await page.close();
  });

  it('draws the reference picture, at a pixel ratio of 1 and of 2', async () => {
    const page = await open();
    expectMatchesReference(await page.screenshot('#view'), kReference, { name: 'fixture' });
    await page.close();
    if (process.env.VITRINE_UPDATE_REFERENCES) return;

    const sharp = await open('', { deviceScaleFactor: 2 });
    assert.ok(sharp.console.some((l) => l.text === 'fixture canvas: 400x300'), sharp.consoleText());
    const shot = readPng(await sharp.screenshot('#view'));
    await sharp.close();
    assert.deepEqual([shot.width, shot.height], [400, 300]);
    // every other pixel of every other row, to the reference's size
    const half = { width: 200, height: 150, rgba: Buffer.alloc(200 * 150 * 4) };
    for (let y = 0; y < 150; ++y)
      for (let x = 0; x < 200; ++x) shot.rgba.copy(half.rgba, (y * 200 + x) * 4, (y * 2 * 400 + x * 2) * 4, (y * 2 * 400 + x * 2) * 4 + 4);
    assert.equal(pictureMismatch(half, readPng(kReference)), null);
  });

  for (const [change, expected] of [
    ['move', /of the pixels differ/],
    ['hide', /of the pixels differ/],
    ['blank', /one flat colour/],
  ]) {
    it(`a changed picture (change=${change}) fails the compare`, async () => {
      const page = await open(`?change=${change}`);
      const shot = readPng(await page.screenshot('#view'));
      await page.close();
      assert.match(pictureMismatch(shot, readPng(kReference)) ?? 'it matched', expected);
    });
  }

  it('collects console lines of every kind, in order, with uncaught exceptions', async () => {
    // (an uncaught exception fails a wait with failOn at once: this one waits without)
    const page = await open('?noise=1', { wait: { timeoutMs: kReady.timeoutMs } });
    await page.waitForConsole('fixture throws');
    const kinds = page.console.filter((l) => l.text.startsWith('fixture ') && !/version|renderer|canvas|answer/.test(l.text));
    assert.deepEqual(
      kinds.map((l) => [l.type, l.text]).filter(([type]) => type !== 'pageerror'),
      [['warn', 'fixture warning'], ['error', 'fixture error'], ['log', 'fixture ready']],
    );
    assert.ok(page.console.some((l) => l.type === 'pageerror' && l.text.includes('fixture throws')), page.consoleText());
    await page.close();
  });

  it('fails a wait after its timeout, with the console so far', async () => {
    const page = await open();
    await assert.rejects(page.waitForConsole(/never said/, { timeoutMs: 300 }), (e) =>
      e.message.startsWith('no console line matching /never said/ within 300 ms') && e.message.includes('[log] fixture ready'));
    await page.close();
  });

  it('fails a wait at once on a line that says the page failed', async () => {
    const page = await openPage(chromium.browser, `${server.url}?wasm=missing.wasm`, kSize);
    await assert.rejects(page.waitForConsole('fixture ready', kReady), /the page said \[error\] fixture failed: missing\.wasm/);
    await page.close();
    assert.ok(server.requests.some((r) => r.path === '/missing.wasm' && r.status === 404));
  });
});
