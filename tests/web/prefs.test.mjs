// The app's page keeps its preferences in the browser's local storage under "vitrine.prefs":
// a language picked on the first-start page survives a reload; damaged or foreign stored text
// follows the store's rules (set aside with a warning naming the key, valid entries kept);
// storage the page may not use, or one that is full, is a clear line and the app goes on with
// its preferences in memory. VITRINE_WEB_SITE names the web build's site; without it, skipped.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { TestPage, launchBrowser } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';

const site = process.env.VITRINE_WEB_SITE;
const kShown = { timeoutMs: 30000, failOn: /vitrine: the page cannot draw/ };
const kDeutsch = { x: 270, y: 409 };  // the second button of the first-start page, in CSS pixels

// Opens the app with `prepare` run in the page before any of its scripts (each load).
async function openApp(browser, url, prepare = null, arg = null) {
  const page = await browser.newPage();
  const app = new TestPage(page);
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
  if (prepare) await page.evaluateOnNewDocument(prepare, arg);
  await page.goto(url, { waitUntil: 'load' });
  await app.waitForConsole('page: first frame shown', kShown);
  return app;
}

const stored = (app) => app.page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
const firstStart = 'scene loaded with no current language';

describe('preferences in the browser\'s storage', { skip: site ? false : 'VITRINE_WEB_SITE names no web build' }, () => {
  let server, chromium;
  before(async () => {
    server = await startServer(site);
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
  });

  it('keeps a language picked on the first-start page across a reload', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    const app = new TestPage(page);
    try {
      await page.setViewport({ width: 540, height: 960 });
      await page.goto(`${server.url}index.html`, { waitUntil: 'load' });
      await app.waitForConsole(firstStart, kShown);
      await page.mouse.click(kDeutsch.x, kDeutsch.y);
      await page.waitForFunction(() => (localStorage.getItem('vitrine.prefs') || '').includes('German'), { timeout: 10000 });
      assert.deepEqual(JSON.parse((await stored(app))['vitrine.prefs']), { CurrentLanguage: 'German' });
      app.console.length = 0;
      await page.reload({ waitUntil: 'load' });
      await app.waitForConsole('page: first frame shown', kShown);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.ok(!app.console.some((l) => l.text.includes(firstStart)), `the first-start page came back\n${app.consoleText()}`);
      assert.ok(!app.console.some((l) => l.type === 'warn' && l.text.includes('prefs')), app.consoleText());
    } finally {
      await context.close();
    }
  });

  it('sets damaged or foreign stored text aside with a warning naming the key, keeping what is valid', async () => {
    const cases = [
      { name: 'not JSON', text: '{"CurrentLanguage": "German"', warns: /"vitrine.prefs" in the browser's storage is damaged/,
        firstStart: true, left: undefined },
      { name: 'a value that is no string', text: '{"CurrentLanguage": "German", "Volume": 7}',
        warns: /"vitrine.prefs" in the browser's storage: dropped the entry "Volume"/, firstStart: false,
        left: { CurrentLanguage: 'German' } },
      { name: 'lone UTF-16 surrogates', text: '{"CurrentLanguage": "\ud800"}', warns: /is damaged/, firstStart: true, left: undefined },
    ];
    for (const c of cases) {
      const context = await chromium.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        const app = new TestPage(page);
        await page.setViewport({ width: 540, height: 960 });
        // Stored before the app's first load only: the origin's storage is empty until then.
        await page.goto(`${server.url}bucket/English/globe.mp4`);
        await page.evaluate((text) => localStorage.setItem('vitrine.prefs', text), c.text);
        await page.goto(`${server.url}index.html`, { waitUntil: 'load' });
        await app.waitForConsole('page: first frame shown', kShown);
        await app.waitForConsole(c.warns, { timeoutMs: 5000 });
        assert.equal(app.console.some((l) => l.text.includes(firstStart)), c.firstStart, `${c.name}\n${app.consoleText()}`);
        const now = await stored(app);
        assert.deepEqual(now['vitrine.prefs'] === undefined ? undefined : JSON.parse(now['vitrine.prefs']), c.left, c.name);
        const aside = Object.keys(now).filter((k) => k.startsWith('vitrine.prefs.damaged-'));
        assert.equal(aside.length, 1, `${c.name}: ${JSON.stringify(now)}`);
        assert.equal(now[aside[0]], c.text, `${c.name}: the text as it was is kept`);
      } finally {
        await context.close();
      }
    }
  });

  it('goes on with preferences in memory when the storage throws or is full, saying so', async () => {
    const cases = [
      { name: 'storage refused', prepare: () => {
          Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('access denied', 'SecurityError'); } });
        }, says: /prefs: cannot read "vitrine.prefs" in the browser's storage: the browser does not let this page use its storage \(SecurityError: access denied\)/,
        onSave: /prefs: not saving "vitrine.prefs"/ },
      { name: 'quota used up', prepare: () => {
          Storage.prototype.setItem = function() { throw new DOMException('the quota is used up', 'QuotaExceededError'); };
        }, says: null,
        onSave: /prefs: cannot save "vitrine.prefs" in the browser's storage: the browser's storage for this site is full \(QuotaExceededError/ },
    ];
    for (const c of cases) {
      const context = await chromium.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        const app = new TestPage(page);
        await page.setViewport({ width: 540, height: 960 });
        await page.evaluateOnNewDocument(c.prepare);
        await page.goto(`${server.url}index.html`, { waitUntil: 'load' });
        await app.waitForConsole('page: first frame shown', kShown);
        if (c.says) await app.waitForConsole(c.says, { timeoutMs: 5000 });
        await app.waitForConsole(firstStart, { timeoutMs: 5000 });
        await page.mouse.click(kDeutsch.x, kDeutsch.y);
        await app.waitForConsole(c.onSave, { timeoutMs: 5000 });
        // The pick holds for the visit: the app left the first-start page and goes on drawing.
        assert.ok(!app.console.some((l) => l.type === 'pageerror'), `${c.name}\n${app.consoleText()}`);
      } finally {
        await context.close();
      }
    }
  });
});
