// The app's site in headless Chromium: storage look-ups over fetch (the bundled bucket, a
// bucket that refuses or never answers, an s3:// setting), and links that open a model.
// Skipped without a built site (see lib/site.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { findSite, framesIn, openApp, tapCanvas } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const site = findSite();
const skip = site ? false : 'no built site (VITRINE_WEB_SITE, or build-web/site)';
const kShortVideoTab = [675, 1820];    // the detail menu's third tab, in canvas units
const kGermanButton = [540, 818];      // the language page's second button
const kStarted = /page: the canvas is/;
const kNoThrow = { failOn: /exception in/ };

describe('the app site', { skip }, () => {
  let server, chromium;
  before(async () => {
    server = await startServer(site);
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
  });

  async function open(query, options = {}) {
    const page = await openApp(chromium.browser, `${server.url}index.html${query}`, options);
    await page.waitForConsole(kStarted, { timeoutMs: 30000 });
    return page;
  }

  describe('storage look-ups', () => {
    it('look up a video of the bundled bucket by a HEAD that succeeds', async () => {
      const page = await open('?model=SteamEngine', { languages: ['en-US'] });
      try {
        await page.waitForConsole(/link: opening "SteamEngine"/, kNoThrow);
        const from = server.requests.length;
        await tapCanvas(page, ...kShortVideoTab);
        await page.waitForConsole(/storage: looking up .*English-Short\/steam_engine_short\.mp4/);
        const deadline = Date.now() + 10000;
        let head;
        while (!(head = server.requests.slice(from).find((r) => r.method === 'HEAD' && r.status)) && Date.now() < deadline)
          await new Promise((r) => setTimeout(r, 50));
        assert.ok(head, `no HEAD reached the server; requests: ${JSON.stringify(server.requests.slice(from))}`);
        assert.equal(head.path, '/bucket/English-Short/steam_engine_short.mp4');
        assert.equal(head.status, 200);
        await new Promise((r) => setTimeout(r, 500));
        assert.ok(!page.console.some((l) => /VideoPage: .*(HTTP|could not|no answer|cancelled)/.test(l.text)), page.consoleText());
      } finally {
        await page.close();
      }
    });

    describe('a bucket that refuses or never answers faults the look-up, and frames keep coming', () => {
      const cases = [
        { name: '404', answer: 404, says: /no such object \(HTTP 404\)/ },
        { name: '403', answer: 403, says: /access refused \(HTTP 403\)/ },
        { name: 'no answer', answer: 'hang', says: /no answer within 8000 ms/ },
      ];
      for (const c of cases) {
        it(c.name, async () => {
          const bucketDir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-bucket-'));
          const bucket = await startServer(bucketDir, { cors: true, answer: () => c.answer });
          const page = await open(`?model=SteamEngine&bucket=${encodeURIComponent(`${bucket.url}b`)}`, { languages: ['en'] });
          try {
            await page.waitForConsole(/link: opening "SteamEngine"/, kNoThrow);
            await tapCanvas(page, ...kShortVideoTab);
            await page.waitForConsole(/storage: looking up/);
            // A look-up that held the page would stop its frames altogether; a loaded machine only
            // slows them, so a few in a second and a half is the test.
            const frames = await framesIn(page, 1500);
            assert.ok(frames > 3, `the page ran ${frames} frames in 1.5 s while the look-up was pending`);
            const line = await page.waitForConsole(/VideoPage: /, { timeoutMs: 15000 });
            assert.match(line.text, c.says);
            assert.match(line.text, /English-Short\/steam_engine_short\.mp4/);
            assert.ok(bucket.requests.some((r) => r.method === 'HEAD' && r.path === '/b/English-Short/steam_engine_short.mp4'),
                      JSON.stringify(bucket.requests));
            assert.ok((await framesIn(page, 1500)) > 3, "frames go on after the fault");
          } finally {
            await page.close();
            await bucket.close();
            fs.rmSync(bucketDir, { recursive: true, force: true });
          }
        });
      }
    });

    it('refuses an s3:// bucket, and its look-ups fault saying why', async () => {
      const page = await open(`?model=SteamEngine&bucket=${encodeURIComponent('s3://exhibits/videos')}`, { languages: ['en'] });
      try {
        await page.waitForConsole(/bucket setting "s3:\/\/exhibits\/videos" \(\?bucket=\) is refused: .*no secret/);
        await page.waitForConsole(/link: opening "SteamEngine"/, kNoThrow);
        await tapCanvas(page, ...kShortVideoTab);
        const line = await page.waitForConsole(/VideoPage: |cannot serve videos/, { timeoutMs: 15000 });
        assert.match(line.text, /s3:\/\/ buckets are refused in the browser/);
      } finally {
        await page.close();
      }
    });
  });

  describe('links to a model', () => {
    it('open its detail menu in the stored language', async (t) => {
      const page = await open('?model=Globe', { languages: ['en'], storage: { 'vitrine.prefs': '{"CurrentLanguage": "German"}' } });
      try {
        if (page.console.some((l) => /storing preferences is not available/.test(l.text)))
          return t.skip('this build keeps no preferences between visits yet');
        await page.waitForConsole(/link: opening "Globe" \(.*\) in "German"/, kNoThrow);
      } finally {
        await page.close();
      }
    });

    it("open its detail menu in the browser's language when none is stored", async () => {
      const page = await open('?model=Globe', { languages: ['de-AT', 'en'] });
      try {
        await page.waitForConsole(/using "German" from the preferred languages/);
        await page.waitForConsole(/link: opening "Globe" \(.*\) in "German"/, kNoThrow);
        if (process.env.VITRINE_WEB_SHOTS) fs.writeFileSync(path.join(process.env.VITRINE_WEB_SHOTS, 'link-german.png'), await page.screenshot());
      } finally {
        await page.close();
      }
    });

    it('ask for the language first when no preferred one has a record, then open the model', async () => {
      const page = await open('?model=Globe', { languages: ['fr-FR'] });
      try {
        await page.waitForConsole(/none of the preferred languages \("fr-FR"\) has a record/);
        await new Promise((r) => setTimeout(r, 300));
        await tapCanvas(page, ...kGermanButton);
        await page.waitForConsole(/link: opening "Globe" \(.*\) in "German"/, kNoThrow);
      } finally {
        await page.close();
      }
    });

    it('leave an unknown name on the start screen, saying so', async () => {
      const page = await open('?model=NoSuchModel', { languages: ['en'] });
      try {
        await page.waitForConsole(/link: no model named "NoSuchModel" in the catalogue of "English"; showing the start screen/);
        assert.ok(!page.console.some((l) => /link: opening/.test(l.text)));
      } finally {
        await page.close();
      }
    });
  });
});
