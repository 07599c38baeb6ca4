#!/usr/bin/env node
// Frames per second of the built site while a drag moves the picture, in headless Chromium on
// loopback with software WebGL (SwiftShader), at 540 x 960 CSS pixels (the app's portrait
// canvas at half scale):
//   - the start screen while a drag scrolls the list of models up and down;
//   - the model tab (?model=SteamEngine) while a drag turns the steam engine left and right;
//   - the start screen while the pointer, no button held, moves over the title: nothing in the
//     picture changes, but a frame with input draws it anyway.
//
//   node bench/web/frame_rate.mjs [--seconds S] [SITE]     (SITE: build-web/site by default)
//
// The app runs its frame in the page's animation frames, one per frame while something moves;
// a counter of animation frames in the page therefore runs as fast as the app's frames do (a
// frame that takes 50 ms holds the next back). The drag is a held mouse button moved a few
// pixels every 16 ms, as a hand would (the hover the same without the button). Printed: the frames per second over the drag, and the
// longest gap between two frames.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const lib = path.join(here, '..', '..', 'tests', 'web', 'lib');
const { launchBrowser } = await import(path.join(lib, 'browser.mjs'));
const { openApp, findSite } = await import(path.join(lib, 'site.mjs'));
const { startServer } = await import(path.join(lib, 'server.mjs'));

const args = process.argv.slice(2);
let seconds = 4;
let site = null;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--seconds') seconds = Math.max(1, Number(args[++i]) || 1);
  else site = path.resolve(args[i]);
}
site ??= findSite();
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('bench/web/frame_rate.mjs: no built site (tools/web build, or name its folder)');
  process.exit(2);
}

const kStart = { languages: ['en'], storage: { 'vitrine.prefs': '{"CurrentLanguage": "English"}' } };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Drags between `from` and `to` (CSS pixels) and back, for `ms` (with `press` false, only moves
// the pointer); resolves to the page's animation frames per second over the drag and the
// longest gap between two.
async function dragFrames(app, from, to, ms, press = true) {
  const page = app.page;
  await page.evaluate(() => {
    window.benchFrames = [];
    const tick = (t) => {
      window.benchFrames.push(t);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.mouse.move(from[0], from[1]);
  if (press) await page.mouse.down();
  const start = Date.now();
  const step = 6;  // CSS pixels a move
  const length = Math.hypot(to[0] - from[0], to[1] - from[1]);
  let along = 0, direction = 1;
  while (Date.now() - start < ms) {
    along += direction * step;
    if (along >= length || along <= 0) direction = -direction;
    along = Math.max(0, Math.min(length, along));
    const f = along / length;
    await page.mouse.move(from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f);
    await sleep(16);
  }
  if (press) await page.mouse.up();
  const times = await page.evaluate(() => window.benchFrames.slice());
  // The frames from the first after the press to the last before the release.
  const span = times[times.length - 1] - times[0];
  let gap = 0;
  for (let i = 1; i < times.length; ++i) gap = Math.max(gap, times[i] - times[i - 1]);
  return { fps: ((times.length - 1) * 1000) / span, gap };
}

const server = await startServer(site);
const chromium = await launchBrowser();
try {
  const cases = [
    { name: 'start screen, a drag scrolling the list', query: '', ready: /first frame shown/, from: [270, 700], to: [270, 250] },
    { name: 'model tab, a drag turning the steam engine', query: '?model=SteamEngine', ready: /link: opening "SteamEngine"/,
      from: [120, 450], to: [420, 450] },
    { name: 'start screen, the pointer moved over the title', query: '', ready: /first frame shown/, from: [200, 50],
      to: [340, 50], press: false, shot: 'hover' },
  ];
  for (const c of cases) {
    const app = await openApp(chromium.browser, `${server.url}index.html${c.query}`, kStart);
    await app.waitForConsole(c.ready, { timeoutMs: 30000 });
    await sleep(1500);  // the scene settled, the fonts fetched
    const { fps, gap } = await dragFrames(app, c.from, c.to, seconds * 1000, c.press ?? true);
    if (process.env.VITRINE_BENCH_SHOTS) fs.writeFileSync(path.join(process.env.VITRINE_BENCH_SHOTS, `${c.shot ?? (c.query ? 'model' : 'start')}.png`), await app.screenshot());
    console.log(`${c.name}: ${fps.toFixed(1)} frames per second over ${seconds} s, longest gap ${gap.toFixed(0)} ms`);
    await app.close();
  }
} finally {
  await chromium.close();
  await server.close();
}
