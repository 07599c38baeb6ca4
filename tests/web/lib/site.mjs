// The app's built site for the browser tests: found by VITRINE_WEB_SITE (run.mjs --site sets
// it), else build-web/site of this tree when it holds a build; and a page of it opened with a
// chosen address, browser languages and stored values.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { TestPage } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// The site folder, or null when there is none (the tests that need it are then skipped).
export function findSite(env = process.env) {
  const candidates = env.VITRINE_WEB_SITE ? [env.VITRINE_WEB_SITE] : [path.join(here, '..', '..', '..', 'build-web', 'site')];
  for (const dir of candidates)
    if (fs.existsSync(path.join(dir, 'index.html')) && fs.existsSync(path.join(dir, 'vitrine.wasm'))) return path.resolve(dir);
  return null;
}

// Opens `url` in a portrait page of 540 x 960 CSS pixels (the app's 1080 x 1920 canvas at half
// scale, so a point of the canvas is half its units). `languages` replaces navigator.languages;
// `storage` is put into localStorage before the page's scripts run; `initScripts` (sources)
// run in the page before any of its own, in order.
// Each page has a browser context of its own, so what one test stores (the language its
// pick keeps in localStorage) is never seen by the next; the context goes with its page.
export async function openApp(browser, url, { languages = null, storage = {}, initScripts = [], timeoutMs = 30000 } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.once('close', () => context.close().catch(() => {}));
  const testPage = new TestPage(page);
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
  page.setDefaultTimeout(timeoutMs);
  for (const source of initScripts) await page.evaluateOnNewDocument(source);
  await page.evaluateOnNewDocument(
    (langs, values) => {
      if (langs) {
        Object.defineProperty(navigator, 'languages', { get: () => langs });
        Object.defineProperty(navigator, 'language', { get: () => langs[0] ?? '' });
      }
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    languages,
    storage,
  );
  await page.goto(url, { waitUntil: 'load', timeout: timeoutMs });
  return testPage;
}

// A tap at canvas units (x, y) from the top-left of the 1080 x 1920 canvas.
export async function tapCanvas(testPage, x, y) {
  await testPage.page.mouse.click(x / 2, y / 2);
}

// How many animation frames the page ran in `ms`: a page whose main thread is blocked runs none.
export function framesIn(testPage, ms = 600) {
  return testPage.page.evaluate(
    (wait) =>
      new Promise((resolve) => {
        let frames = 0;
        const start = performance.now();
        const tick = () => {
          ++frames;
          if (performance.now() - start < wait) requestAnimationFrame(tick);
          else resolve(frames);
        };
        requestAnimationFrame(tick);
      }),
    ms,
  );
}
