#!/usr/bin/env node
// The time from the tap on "View in AR" to the XR session's first frame, on the emulated WebXR
// runtime in headless Chromium with software WebGL (bench/web/ar_common.mjs), over several
// opens, each closed with the back key before the next. The tap's time is the page's clock at
// its pointerdown; the frame's is the first session frame's own time.
//
//   node bench/web/ar_start.mjs [--opens N] [SITE]     (SITE: build-web/site by default)
import { kShowAr, median, sleep, tapCanvas, waitUntil, withArPage } from './ar_common.mjs';

const args = process.argv.slice(2);
let opens = 5;
const i = args.indexOf('--opens');
if (i >= 0) opens = Math.max(1, Math.floor(Number(args.splice(i, 2)[1]) || 1));

await withArPage('ar_start.mjs', args, async (app) => {
  const starts = [];
  for (let n = 0; n < opens; ++n) {
    await tapCanvas(app, ...kShowAr);
    await waitUntil('the session', app.sessionRuns);
    await waitUntil('its first frame', () => app.page.evaluate((k) => window.benchFirstFrames.length > k, n));
    const [tap, frame] = await app.page.evaluate(() => [window.benchTaps.at(-1), window.benchFirstFrames.at(-1)]);
    starts.push(frame - tap);
    await sleep(300);
    await app.page.keyboard.press('Escape');
    await waitUntil('the session end', async () => !(await app.sessionRuns()));
    await waitUntil('the menus', async () => (await app.inspect('Canvas')).active);
    await sleep(300);
  }
  console.log('AR start on the emulated WebXR runtime, software WebGL, 540 x 960 CSS pixels');
  console.log(`  tap on "View in AR" to the first XR frame: median ${median(starts).toFixed(0)} ms, ` +
              `min ${Math.min(...starts).toFixed(0)}, max ${Math.max(...starts).toFixed(0)} over ${opens} opens`);
});
