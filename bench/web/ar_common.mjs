// What the AR benchmarks (ar_frame_rate.mjs, ar_start.mjs) share: the built site's page of
// the steam engine in headless Chromium (software WebGL, 540 x 960 CSS pixels) on the emulated
// WebXR runtime of the browser tests (tests/web/lib/xr_runtime.mjs), with the page's clock
// noting each tap (pointerdown) and each session's first frame.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const lib = path.join(here, '..', '..', 'tests', 'web', 'lib');
const { launchBrowser } = await import(path.join(lib, 'browser.mjs'));
const { openApp, findSite, tapCanvas } = await import(path.join(lib, 'site.mjs'));
const { startServer } = await import(path.join(lib, 'server.mjs'));
const { runtimeScripts } = await import(path.join(lib, 'xr_runtime.mjs'));

export { tapCanvas };
export const kShowAr = [540, 1490];  // the model page's "View in AR", in canvas units
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const timing = `(() => {
  window.benchTaps = [];
  document.addEventListener('pointerdown', () => window.benchTaps.push(performance.now()), true);
  window.benchFirstFrames = [];
  const request = XRSystem.prototype.requestSession;
  XRSystem.prototype.requestSession = function (...a) {
    return request.apply(this, a).then((session) => {
      const ask = session.requestAnimationFrame.bind(session);
      let first = true;
      session.requestAnimationFrame = (callback) => ask((t, frame) => {
        if (first) { first = false; window.benchFirstFrames.push(t); }
        return callback(t, frame);
      });
      return session;
    });
  };
})();`;

export async function waitUntil(what, check, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await sleep(50);
  }
  throw new Error(`${what} did not happen within ${ms / 1000} s`);
}

// Runs `body(app)` on the model page of the site named in `args` (else build-web/site); exits
// with 2 when there is no site or no emulated runtime.
export async function withArPage(name, args, body) {
  let site = args.length ? path.resolve(args[args.length - 1]) : findSite();
  if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`bench/web/${name}: no built site (tools/web build, or name its folder)`);
    process.exit(2);
  }
  if (!fs.existsSync(path.join(lib, '..', 'node_modules', 'iwer'))) {
    console.error(`bench/web/${name}: the emulated runtime is not installed (tools/web-test-setup)`);
    process.exit(2);
  }
  const server = await startServer(site);
  const chromium = await launchBrowser();
  try {
    const app = await openApp(chromium.browser, `${server.url}index.html?model=SteamEngine`, {
      languages: ['en-US'],
      initScripts: [...runtimeScripts(), timing],
    });
    await app.waitForConsole(/AR: immersive-ar is offered by this browser/, { timeoutMs: 30000 });
    await app.waitForConsole(/link: opening "SteamEngine"/, { timeoutMs: 30000 });
    await sleep(500);
    app.sessionRuns = () => app.page.evaluate(() => !!window.testXr.activeSession);
    app.inspect = (p) => app.page.evaluate((q) => window.vitrine.inspect(q), p);
    await body(app);
  } catch (e) {
    console.error(`bench/web/${name}: ${e.message}`);
    process.exitCode = 1;
  } finally {
    await chromium.close();
    await server.close();
  }
}
