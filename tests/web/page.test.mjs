// The app's site in headless Chromium: the large fallback fonts come after the first frame
// (and text drawn before them is drawn again in them), and a model's video tab plays its clip
// from the bundled bucket through the app. Skipped without a built site (see lib/site.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { comparePictures, readPng } from './lib/picture.mjs';
import { findSite, openApp, tapCanvas } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const site = findSite();
const skip = site ? false : 'no built site (VITRINE_WEB_SITE, or build-web/site)';
const kEnglish = { languages: ['en'], storage: { 'vitrine.prefs': '{"CurrentLanguage": "English"}' } };
const kFirstFrame = /page: first frame shown/;
const kSearchField = [540, 240];    // the start screen's search field, in canvas units
const kVideoTab = [675, 1820];      // the detail menu's third tab (the short clip)
const kLaterFonts = site ? fs.readdirSync(path.join(site, 'fonts')).sort() : [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The pixel at CSS (x, y) of a canvas screenshot (540 x 960 at ratio 1), as [r, g, b].
function pixel(picture, x, y) {
  const i = (y * picture.width + x) * 4;
  return [picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]];
}

// The part of a picture from row `top` to `bottom`, for comparing one region of the screen.
function rows(picture, top, bottom) {
  const start = top * picture.width * 4, end = bottom * picture.width * 4;
  return { width: picture.width, height: bottom - top, rgba: picture.rgba.subarray(start, end) };
}

describe('the app page', { skip }, () => {
  let chromium;
  before(async () => {
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
  });

  describe('fonts the first screens do not use', () => {
    it('are asked for only after the first frame, each once, and arrive', async () => {
      assert.ok(kLaterFonts.length > 0, `the site serves no fonts/ folder in ${site}`);
      const server = await startServer(site);
      const page = await openApp(chromium.browser, `${server.url}index.html`, kEnglish);
      try {
        const frameLine = await page.waitForConsole(kFirstFrame, { timeoutMs: 30000 });
        const frameAt = page.console.indexOf(frameLine);
        for (const name of kLaterFonts) await page.waitForConsole(`font: "/fonts/${name}" arrived`, { timeoutMs: 20000 });
        const fetched = server.requests.filter((r) => r.path.startsWith('/fonts/'));
        assert.deepEqual(fetched.map((r) => r.path).sort(), kLaterFonts.map((n) => `/fonts/${n}`));
        assert.ok(fetched.every((r) => r.status === 200), JSON.stringify(fetched));
        assert.ok(page.console.slice(0, frameAt).every((l) => !/font: .* arrived/.test(l.text)), page.consoleText());
      } finally {
        await page.close();
        await server.close();
      }
    });

    it('redraw text drawn before they arrived with the glyphs they bring', async () => {
      // The CJK font is held back until the search field shows ideographs drawn as boxes.
      let release;
      const held = new Promise((r) => (release = r));
      const cjk = kLaterFonts.find((n) => n.startsWith('wqy'));
      const server = await startServer(site, { answer: (method, url) => (url === `/fonts/${cjk}` ? held : undefined) });
      const page = await openApp(chromium.browser, `${server.url}index.html`, kEnglish);
      try {
        await page.waitForConsole(kFirstFrame, { timeoutMs: 30000 });
        await tapCanvas(page, ...kSearchField);
        await sleep(200);
        await page.page.keyboard.type('\u6a21\u578b');
        await sleep(500);
        const boxes = readPng(await page.screenshot());
        release(undefined);
        await page.waitForConsole(`font: "/fonts/${cjk}" arrived`, { timeoutMs: 20000 });
        await sleep(500);
        const drawn = readPng(await page.screenshot());
        if (process.env.VITRINE_WEB_SHOTS) fs.writeFileSync(path.join(process.env.VITRINE_WEB_SHOTS, 'later-font.png'), await page.screenshot());
        const field = comparePictures(rows(boxes, 90, 150), rows(drawn, 90, 150));
        // (more than the caret's blink could change)
        assert.ok(field.share > 0.01, `the search field barely changed when the font arrived (${field.share})`);
        const rest = comparePictures(rows(boxes, 160, 960), rows(drawn, 160, 960));
        assert.equal(rest.share, 0, 'only the text with the new glyphs changed');
      } finally {
        release(undefined);
        await page.close();
        await server.close();
      }
    });

    it('that cannot be fetched are an error naming the font and the answer, and the page keeps drawing', async () => {
      const refused = kLaterFonts[0];
      const server = await startServer(site, { answer: (method, url) => (url === `/fonts/${refused}` ? 404 : undefined) });
      const page = await openApp(chromium.browser, `${server.url}index.html`, kEnglish);
      try {
        await page.waitForConsole(kFirstFrame, { timeoutMs: 30000 });
        const line = await page.waitForConsole(`could not be fetched`, { timeoutMs: 20000 });
        assert.equal(line.type, 'error');
        assert.match(line.text, new RegExp(`"${refused.replace('.', '\\.')}" .*"fonts/${refused.replace('.', '\\.')}" \\(HTTP 404\\)`));
        for (const name of kLaterFonts.slice(1)) await page.waitForConsole(`font: "/fonts/${name}" arrived`, { timeoutMs: 20000 });
        await tapCanvas(page, ...kSearchField);
        await sleep(200);
        await page.page.keyboard.type('ab');
        await sleep(300);
        assert.ok(!page.console.some((l) => l.type === 'pageerror'), page.consoleText());
      } finally {
        await page.close();
        await server.close();
      }
    });
  });

  describe('the video tab', () => {
    it("plays the model's clip from the bundled bucket: the player starts, its picture shows and the bar runs", async (t) => {
      const server = await startServer(site);
      const page = await openApp(chromium.browser, `${server.url}index.html?model=SteamEngine`, { languages: ['en'] });
      try {
        await page.waitForConsole(/link: opening "SteamEngine"/, { timeoutMs: 30000, failOn: /exception in/ });
        await tapCanvas(page, ...kVideoTab);
        await page.waitForConsole(/storage: looking up .*English-Short\/steam_engine_short\.mp4/);
        // The page's video element is the app's player: it was given the clip and plays it.
        await page.page.waitForFunction(
          () => [...document.querySelectorAll('video')].some((v) => v.src.endsWith('/bucket/English-Short/steam_engine_short.mp4') && v.currentTime > 0.2 && !v.ended),
          { timeout: 15000 },
        );
        // The clip's picture fills the screen (its olive ground, not the loading panel's dark), and
        // the progress bar fills as the clip plays: less while it plays, full once it ended.
        const showsClip = (picture) => {
          const [r, g, b] = pixel(picture, 40, 130);
          return g > 110 && r > 90 && b < 110;
        };
        const filled = (picture) => {
          let n = 0;
          for (let x = 92; x < 524; ++x) {
            const [r, g, b] = pixel(picture, x, 444);
            if (r > 200 && g > 150 && b < 120) ++n;
          }
          return n / (524 - 92);
        };
        // A loaded machine may draw the first picture late or take a screenshot after the short
        // clip ended: look until a picture shows the clip with its bar part-way.
        let playing = null;
        for (let tries = 0; tries < 20 && !playing; ++tries) {
          const picture = readPng(await page.screenshot());
          const ended = await page.page.evaluate(() => [...document.querySelectorAll('video')].some((v) => v.ended));
          if (ended) break;
          if (showsClip(picture) && filled(picture) < 0.9) playing = picture;
          else await sleep(100);
        }
        await page.page.waitForFunction(() => [...document.querySelectorAll('video')].some((v) => v.ended), { timeout: 15000 });
        await sleep(300);
        const ended = readPng(await page.screenshot());
        if (process.env.VITRINE_WEB_SHOTS) fs.writeFileSync(path.join(process.env.VITRINE_WEB_SHOTS, 'video-tab.png'), await page.screenshot());
        assert.ok(showsClip(ended), `the video screen shows ${pixel(ended, 40, 130)} at the end, not the clip`);
        assert.ok(filled(ended) > 0.9, `the bar is ${filled(ended)} full at the end`);
        if (playing) assert.ok(filled(playing) < filled(ended), `the bar did not run (${filled(playing)} while playing)`);
        else t.diagnostic('the clip ended before a picture of it playing was taken');
        assert.ok(!page.console.some((l) => /VideoPage: /.test(l.text)), page.consoleText());
      } finally {
        await page.close();
        await server.close();
      }
    });
  });
});
