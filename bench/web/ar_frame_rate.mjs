#!/usr/bin/env node
// Frames per second of an XR session on the emulated WebXR runtime in headless Chromium with
// software WebGL (bench/web/ar_common.mjs), with the steam engine placed on the floor while
// the head turns slowly left and right: every session frame steps the app and draws the
// picture. The frames are counted by a frame callback of the benchmark's own on the session,
// which runs in the same frames as the app's. Printed: frames per second, the layer's size,
// the longest gap between two frames.
//
//   node bench/web/ar_frame_rate.mjs [--seconds S] [SITE]     (SITE: build-web/site by default)
import { kShowAr, sleep, tapCanvas, withArPage } from './ar_common.mjs';

const args = process.argv.slice(2);
let seconds = 5;
const i = args.indexOf('--seconds');
if (i >= 0) seconds = Math.max(1, Number(args.splice(i, 2)[1]) || 1);

await withArPage('ar_frame_rate.mjs', args, async (app) => {
  const page = app.page;
  await tapCanvas(app, ...kShowAr);
  await app.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, { timeoutMs: 20000 });
  const look = (yaw, pitch) =>
    page.evaluate((yaw, pitch) => {
      const [sy, cy, sp, cp] = [Math.sin(yaw / 2), Math.cos(yaw / 2), Math.sin(pitch / 2), Math.cos(pitch / 2)];
      window.testXr.quaternion.set(cy * sp, sy * cp, -sy * sp, cy * cp);
    }, yaw, pitch);
  // Looking down at the floor, the controller's ray along the head's: its trigger places the
  // engine on the centre hit.
  await sleep(300);
  await look(0, -1.0);
  await sleep(500);
  await page.evaluate(() => {
    const c = window.testXr.controllers.right, eye = window.testXr.position, q = window.testXr.quaternion;
    c.position.set(eye.x, eye.y, eye.z);
    c.quaternion.set(q.x, q.y, q.z, q.w);
    c.updateButtonValue('trigger', 1);
  });
  await sleep(300);
  await page.evaluate(() => window.testXr.controllers.right.updateButtonValue('trigger', 0));
  await app.waitForConsole(/OnContentPlaced\(\) called\./, { timeoutMs: 10000 });
  const content = await app.inspect('ARPanel/AnchorStage/Content');
  const clone = await app.inspect(`ARPanel/AnchorStage/Content/${content.children[0]}`);
  if (!clone || !clone.rendered) throw new Error('the placed engine is not drawn');

  await page.evaluate(() => {
    window.benchXrFrames = [];
    const session = window.testXr.activeSession;
    const tick = (t) => {
      window.benchXrFrames.push(t);
      session.requestAnimationFrame(tick);
    };
    session.requestAnimationFrame(tick);
  });
  const start = Date.now();
  while (Date.now() - start < seconds * 1000) {
    await look(0.3 * Math.sin(((Date.now() - start) / 1000) * 1.5), -1.0);
    await sleep(30);
  }
  const times = await page.evaluate(() => window.benchXrFrames.slice());
  const span = times[times.length - 1] - times[0];
  let gap = 0;
  for (let n = 1; n < times.length; ++n) gap = Math.max(gap, times[n] - times[n - 1]);
  const layer = await page.evaluate(() => {
    const l = window.testXr.activeSession.renderState.baseLayer;
    return `${l.framebufferWidth}x${l.framebufferHeight}`;
  });
  console.log('AR session on the emulated WebXR runtime, software WebGL, 540 x 960 CSS pixels');
  console.log(`  steam engine placed, head turning: ${(((times.length - 1) * 1000) / span).toFixed(1)} frames per second ` +
              `over ${seconds} s (${times.length} frames, layer ${layer}), longest gap ${gap.toFixed(0)} ms`);
});
