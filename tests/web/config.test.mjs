// The site's config.json beside index.html: the bucket it names is the one the page looks
// videos up in (a ?bucket= of the page's address still comes first), and a config.json that is
// damaged or cannot be read is one error line naming it, with the site's own bucket/ used.
// Skipped without a built site (see lib/site.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { findSite, openApp, tapCanvas } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const site = findSite();
const skip = site ? false : 'no built site (VITRINE_WEB_SITE, or build-web/site)';
const kShortVideoTab = [675, 1820];  // the detail menu's third tab, in canvas units
const kVideo = 'English-Short/steam_engine_short.mp4';

describe('the site\'s config.json', { skip }, () => {
  let server, elsewhere, chromium, dir;
  let config = null;  // what /config.json answers: a status, { body }, or null for the site's file
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-config-'));
    elsewhere = await startServer(dir, { cors: true, answer: () => 404 });
    server = await startServer(site, { answer: (method, target) => (target.split('?', 1)[0] === '/config.json' ? config ?? undefined : undefined) });
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
    await elsewhere?.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  // Opens the steam engine's short video tab; the address the video is looked up at.
  async function lookUp(query = '') {
    const page = await openApp(chromium.browser, `${server.url}index.html?model=SteamEngine${query}`, { languages: ['en'] });
    try {
      await page.waitForConsole(/link: opening "SteamEngine"/, { failOn: /exception in/ });
      await tapCanvas(page, ...kShortVideoTab);
      const line = await page.waitForConsole(/storage: looking up /);
      return { page, looked: line.text };
    } catch (e) {
      await page.close();
      throw e;
    }
  }

  const ownBucket = () => `${server.url}bucket/${kVideo}`;

  it('the site ships one that names its own bucket/ folder', async () => {
    config = null;
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(site, 'config.json'), 'utf8')), { bucket: 'bucket' });
    const { page, looked } = await lookUp();
    try {
      assert.ok(looked.includes(ownBucket()), looked);
      assert.ok(!page.console.some((l) => /config\.json/.test(l.text) && l.type !== 'log'), page.consoleText());
    } finally {
      await page.close();
    }
  });

  it('a ?bucket= that is not an address: the site\'s bucket/ folder, not config.json\'s', async () => {
    config = { body: JSON.stringify({ bucket: `${elsewhere.url}media` }) };
    const { page, looked } = await lookUp(`&bucket=${encodeURIComponent('http://[')}`);
    try {
      assert.ok(page.console.some((l) => /the bucket setting "http:\/\/\[" \(\?bucket=\) is not an address/.test(l.text)), page.consoleText());
      assert.ok(looked.includes(ownBucket()), looked);
    } finally {
      await page.close();
    }
  });

  it('a bucket elsewhere, and ?bucket= before it', async () => {
    config = { body: JSON.stringify({ bucket: `${elsewhere.url}media` }) };
    let { page, looked } = await lookUp();
    try {
      assert.ok(page.console.some((l) => l.text === `info: storage: the bucket is "${elsewhere.url}media" (config.json)`), page.consoleText());
      assert.ok(looked.includes(`${elsewhere.url}media/${kVideo}`), looked);
    } finally {
      await page.close();
    }
    ({ page, looked } = await lookUp(`&bucket=${encodeURIComponent(`${server.url}bucket`)}`));
    try {
      assert.ok(looked.includes(ownBucket()), looked);
      assert.ok(page.console.some((l) => /the bucket is .* \(\?bucket=\)/.test(l.text)), page.consoleText());
    } finally {
      await page.close();
    }
  });

  describe('one that cannot be used: a line naming it, and the site\'s bucket/ folder', () => {
    const cases = [
      { name: 'not JSON', answer: { body: '{ "bucket": "https://media.test", }' }, says: /config\.json \(".*\/config\.json"\) is not JSON: line 1, column 35: a comma before '}'; the defaults are used/ },
      { name: 'not an object', answer: { body: '"https://media.test"' }, says: /config\.json .* is not a JSON object/ },
      { name: 'a bucket that is not a text', answer: { body: '{ "bucket": ["https://media.test"] }' }, says: /config\.json .*: "bucket" is not a text/ },
      { name: 'a bucket that is not an address', answer: { body: '{ "bucket": "http://[" }' }, line: /storage: the bucket setting "http:\/\/\[" \(config\.json\) is not an address; using the site's bucket\/ folder/ },
      { name: 'HTTP 500', answer: 500, says: /config\.json \(".*\/config\.json"\) could not be read \(HTTP 500\); the defaults are used/ },
      { name: 'none (HTTP 404): no line', answer: 404, says: null },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        config = c.answer;
        const { page, looked } = await lookUp();
        try {
          const lines = page.console.filter((l) => /page: config\.json/.test(l.text));
          if (c.line) {
            assert.ok(page.console.some((l) => l.type === 'error' && c.line.test(l.text)), page.consoleText());
          } else if (c.says) {
            assert.equal(lines.length, 1, page.consoleText());
            assert.equal(lines[0].type, 'error');
            assert.match(lines[0].text, c.says);
          } else {
            assert.deepEqual(lines, []);
          }
          assert.ok(looked.includes(ownBucket()), looked);
        } finally {
          await page.close();
        }
      });
    }
  });
});
