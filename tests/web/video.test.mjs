// The browser build's video backend (the page's own <video> element, its pictures drawn by
// WebGL into the player's texture) on the probe page (probe/video_probe.cpp), which plays the
// address of its ?video= through a video player and shows the pictures across the canvas.
//
// The app's video tabs reach the player through the storage look-up, which the browser build
// does not have yet (its HTTP requests fail): until it has, these tests give the player the
// bucket's address directly through the probe. The probe is built beside the site
// (build-web/probe); VITRINE_WEB_SITE names the site, and without both they are skipped.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openPage } from './lib/browser.mjs';
import { comparePictures, readPng } from './lib/picture.mjs';
import { startServer } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.VITRINE_WEB_SITE;
const probe = site && path.join(site, '..', 'probe');
const skip = !site ? 'VITRINE_WEB_SITE names no web build'
  : !fs.existsSync(path.join(probe, 'probe.js')) ? `no probe page in ${probe} (the web build makes it)` : false;
const kClip = path.join(here, '..', '..', 'bucket', 'English', 'steam_engine.mp4');
const kQuick = { timeoutMs: 20000, failOn: /probe: (error|ended)/ };

describe('video in the page', { skip }, () => {
  let server, chromium, folder;
  before(async () => {
    // The probe, a clip of the bucket (a still picture), a clip whose picture moves
    // (fixture/moving.mp4: a test pattern with a running counter) and an object named .mp4
    // that is no video.
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-video-'));
    for (const name of ['probe.html', 'probe.js', 'probe.wasm']) fs.copyFileSync(path.join(probe, name), path.join(folder, name));
    fs.mkdirSync(path.join(folder, 'bucket', 'English'), { recursive: true });
    fs.copyFileSync(kClip, path.join(folder, 'bucket', 'English', 'steam_engine.mp4'));
    fs.copyFileSync(path.join(here, 'fixture', 'moving.mp4'), path.join(folder, 'bucket', 'English', 'moving.mp4'));
    fs.writeFileSync(path.join(folder, 'bucket', 'English', 'broken.mp4'), Buffer.alloc(4096, 0x5a));
    server = await startServer(folder);
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  it('plays the bucket\'s clip muted without a gesture, its picture on the canvas, to its end', async () => {
    const page = await openPage(chromium.browser, `${server.url}probe.html?video=bucket/English/steam_engine.mp4`);
    try {
      const started = await page.waitForConsole('probe: started', kQuick);
      assert.match(started.text, /started, 4(\.\d+)? s long/);
      await page.waitForConsole('videos play muted in the browser');
      // A picture, not the black it starts with.
      await new Promise((resolve) => setTimeout(resolve, 300));
      const shown = readPng(await page.screenshot());
      let lit = 0;
      for (let i = 0; i < shown.rgba.length; i += 4) if (shown.rgba[i] + shown.rgba[i + 1] + shown.rgba[i + 2] > 120) ++lit;
      assert.ok(lit > shown.width * shown.height * 0.1, `no picture on the canvas\n${page.consoleText()}`);
      await page.waitForConsole('probe: ended', { timeoutMs: 20000, failOn: 'probe: error' });
      assert.equal(await page.page.evaluate(() => document.querySelector('video').muted), true);
    } finally {
      await page.close();
    }
  });

  it('draws each new picture of a moving clip: two screenshots a second apart differ', async () => {
    const page = await openPage(chromium.browser, `${server.url}probe.html?video=bucket/English/moving.mp4`);
    try {
      await page.waitForConsole('probe: started', kQuick);
      const first = readPng(await page.screenshot());
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const later = readPng(await page.screenshot());
      const { share } = comparePictures(first, later);
      assert.ok(share > 0.001, `the picture did not change (${share} of it differs)\n${page.consoleText()}`);
    } finally {
      await page.close();
    }
  });

  it('reports an address that answers 404 and a file that is no video as the player\'s error, each naming why', async () => {
    const cases = [
      { name: 'missing.mp4', says: /could not be played: the address answers 404 \(Not Found\)/ },
      { name: 'broken.mp4', says: /could not be played: the file is not a video the browser can decode/ },
    ];
    for (const c of cases) {
      const page = await openPage(chromium.browser, `${server.url}probe.html?video=bucket/English/${c.name}`);
      try {
        const error = await page.waitForConsole('probe: error', { timeoutMs: 20000, failOn: 'probe: started' });
        assert.match(error.text, c.says, page.consoleText());
        // The player's log line names the address it gave up on.
        await page.waitForConsole(`English/${c.name} could not be played`);
        // Frames go on after the failure: the page still answers and draws.
        assert.equal(await page.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(1)))), 1);
      } finally {
        await page.close();
      }
    }
  });

  it('refuses an address that is no http(s) .mp4 before the page loads anything', async () => {
    const page = await openPage(chromium.browser, `${server.url}probe.html?video=bucket/English/steam_engine.mkv`);
    try {
      const error = await page.waitForConsole('probe: error');
      assert.match(error.text, /only \.mp4 objects are played/);
      assert.ok(!server.requests.some((r) => r.path.startsWith('/bucket/') && r.path.includes('.mkv')), 'the address was requested');
    } finally {
      await page.close();
    }
  });
});
