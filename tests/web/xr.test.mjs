// AR in the page on an emulated WebXR runtime (the iwer packages, loaded into the page by the
// test only, never part of the site): a headset preset offering immersive-ar, with a captured
// living room that answers hit tests (lib/xr_runtime.mjs). The runtime has no phone: a phone's
// screen touch is its controller's input made to say it is a screen's (window.testScreenTouch),
// with the hit test for touches the runtime lacks given by the test (window.testTouchHit).
// Skipped without a built site (see lib/site.mjs).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { findSite, openApp, tapCanvas } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';
import { runtimeScripts } from './lib/xr_runtime.mjs';

const site = findSite();
const skip = site ? false : 'no built site (VITRINE_WEB_SITE, or build-web/site)';
const kShowAr = [540, 1490];  // the model page's "View in AR", in canvas units
const kStarted = /page: the canvas is/;
const kNoThrow = { failOn: /exception in/ };
const kPlaced = /OnContentPlaced\(\) called\./;

describe('AR on an emulated WebXR runtime', { skip }, () => {
  let server, chromium, scripts;
  before(async () => {
    server = await startServer(site);
    chromium = await launchBrowser();
    scripts = runtimeScripts();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
  });

  // The model page, on WebXR by itself: the page sees the runtime offer immersive-ar.
  async function openModelPage() {
    const page = await openApp(chromium.browser, `${server.url}index.html?model=SteamEngine`, {
      languages: ['en-US'],
      initScripts: scripts,
    });
    await page.waitForConsole(kStarted, { timeoutMs: 30000 });
    await page.waitForConsole(/AR: immersive-ar is offered by this browser/);
    await page.waitForConsole(/link: opening "SteamEngine"/, kNoThrow);
    return page;
  }

  it('enters AR from the model page in an immersive-ar session with hit tests, tracked', async () => {
    const page = await openModelPage();
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/AR: the device \(WebXR immersive-ar\) started/, kNoThrow);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
    const session = await page.page.evaluate(() => {
      const s = window.testXr.activeSession;
      return s ? { features: s.enabledFeatures } : null;
    });
    assert.ok(session, 'the runtime has an active session');
    assert.ok(session.features.includes('hit-test'), JSON.stringify(session.features));
    assert.ok(!page.console.some((l) => /AR cannot start/.test(l.text)), page.consoleText());
  });

  // The head's rotation (x y z w) turned by `pitch` about x (negative: down) after `yaw` about
  // y, radians; and the headset turned so.
  function headTurn(yaw, pitch) {
    const [sy, cy, sp, cp] = [Math.sin(yaw / 2), Math.cos(yaw / 2), Math.sin(pitch / 2), Math.cos(pitch / 2)];
    return [cy * sp, sy * cp, -sy * sp, cy * cp];  // yaw * pitch
  }
  async function turnHead(page, yaw, pitch) {
    await page.page.evaluate((q) => window.testXr.quaternion.set(...q), headTurn(yaw, pitch));
  }

  // What the runtime itself reports, from a hit test source of the test's own on the viewer's
  // ray: the first hit in the `local` space (the app's), the viewer's pose there, the picture's
  // size and its vertical field of view. The runtime casts a frame's hit tests from the head pose
  // of the frame before: the first frame after a turn has the new pose and the old hit, so only a
  // frame whose hit lies on its own pose's ray counts. `turn` (a headTurn) turns the head in the
  // same task as the first frame is asked for, as a slow machine can leave no frame between.
  async function runtimeView(page, turn = null) {
    return page.page.evaluate(async (turn) => {
      const s = window.testXr.activeSession;
      if (turn) window.testXr.quaternion.set(...turn);
      // The runtime's `local` space starts where the head is when asked for: the app's own
      // (the page's side of its device holds it), so that both see the same world.
      const local = Module.vitrineXr.space;
      const viewer = await s.requestReferenceSpace('viewer');
      const source = await s.requestHitTestSource({ space: viewer });
      const xyz = (p) => ({ x: p.x, y: p.y, z: p.z });
      try {
        for (let i = 0; i < 120; ++i) {
          const seen = await new Promise((resolve) => s.requestAnimationFrame((t, frame) => {
            const hits = frame.getHitTestResults(source);
            const pose = frame.getViewerPose(local);
            if (!hits.length || !pose) return resolve(null);
            const hit = hits[0].getPose(local).transform.position;
            // How far (metres) the hit lies off the ray straight ahead of this pose.
            const e = pose.transform.position, q = pose.transform.orientation;
            const ahead = [-2 * (q.x * q.z + q.w * q.y), 2 * (q.w * q.x - q.y * q.z), 2 * (q.x * q.x + q.y * q.y) - 1];
            const d = [hit.x - e.x, hit.y - e.y, hit.z - e.z];
            const along = d[0] * ahead[0] + d[1] * ahead[1] + d[2] * ahead[2];
            if (along <= 0 || Math.hypot(...d.map((v, k) => v - along * ahead[k])) > 0.001) return resolve(null);
            const layer = s.renderState.baseLayer;
            resolve({
              hit: xyz(hit),
              eye: xyz(pose.transform.position),
              orientation: xyz(pose.transform.orientation),
              w: pose.transform.orientation.w,
              fov: 2 * Math.atan(1 / pose.views[0].projectionMatrix[5]),
              width: layer.framebufferWidth,
              height: layer.framebufferHeight,
            });
          }));
          if (seen) return seen;
        }
        return null;
      } finally {
        source.cancel();
      }
    }, turn);
  }

  // The engine's world is WebXR's mirrored in z.
  const distance = (engine, xr) => Math.hypot(engine[0] - xr.x, engine[1] - xr.y, engine[2] + xr.z);
  const inspect = (page, path) => page.page.evaluate((p) => window.vitrine.inspect(p), path);

  // Waits (a few seconds at most) until the object at `path` stands within 1 cm of `hit`.
  async function waitNear(page, path, hit) {
    let last = null;
    for (let i = 0; i < 100; ++i) {
      last = await inspect(page, path);
      if (last && last.active && distance(last.position, hit) < 0.01) return last;
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.fail(`${path} is at ${JSON.stringify(last)}, not within 1 cm of the runtime's hit ${JSON.stringify(hit)}`);
  }

  // A select of the right controller, its ray from the eye through the picture's pixel
  // (x, y up) by the app's camera model (the vertical field of view, the picture's aspect).
  async function selectAt(page, view, x, y) {
    await page.page.evaluate((view, x, y) => {
      const t = Math.tan(view.fov / 2), aspect = view.width / view.height;
      const nx = (x / view.width) * 2 - 1, ny = (y / view.height) * 2 - 1;
      let d = [nx * t * aspect, ny * t, -1];
      const n = Math.hypot(...d);
      d = d.map((v) => v / n);
      // From (0, 0, -1) to d, then the head's turn on top.
      let r = [d[1], -d[0], 0, 1 - d[2]];
      const m = Math.hypot(...r);
      r = r.map((v) => v / m);
      const a = [view.orientation.x, view.orientation.y, view.orientation.z, view.w];
      const q = [
        a[3] * r[0] + a[0] * r[3] + a[1] * r[2] - a[2] * r[1],
        a[3] * r[1] - a[0] * r[2] + a[1] * r[3] + a[2] * r[0],
        a[3] * r[2] + a[0] * r[1] - a[1] * r[0] + a[2] * r[3],
        a[3] * r[3] - a[0] * r[0] - a[1] * r[1] - a[2] * r[2],
      ];
      const controller = window.testXr.controllers.right;
      const eye = window.testXr.position;
      controller.position.set(eye.x, eye.y, eye.z);
      controller.quaternion.set(...q);
      controller.updateButtonValue('trigger', 1);
    }, view, x, y);
    await new Promise((r) => setTimeout(r, 300));
    await page.page.evaluate(() => window.testXr.controllers.right.updateButtonValue('trigger', 0));
  }

  // Enters AR, looks down at the floor until the indicator stands on the centre hit, and
  // places the copy there; gives the runtime's view and the copy's path.
  async function enterAndPlace(page) {
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
    return placeAtCentre(page);
  }
  async function placeAtCentre(page) {
    await runtimeView(page);
    await turnHead(page, 0, -1.0);
    const view = await runtimeView(page);
    assert.ok(view, 'the runtime reports a hit on the viewer ray');
    await waitNear(page, 'ARPanel/SurfaceFinder/Indicator', view.hit);
    const placed = count(page, kPlaced);
    await selectAt(page, view, view.width / 2, view.height / 2);
    await waitForLines(page, kPlaced, placed + 1);
    const content = await inspect(page, 'ARPanel/AnchorStage/Content');
    assert.equal(content.children.length, 1, JSON.stringify(content));
    const clone = `ARPanel/AnchorStage/Content/${content.children[0]}`;
    await waitNear(page, clone, view.hit);
    return { view, clone };
  }
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const count = (page, re) => page.console.filter((l) => re.test(l.text)).length;
  // Waits (ten seconds at most) until `n` console lines match `re`.
  async function waitForLines(page, re, n) {
    for (let i = 0; i < 200 && count(page, re) < n; ++i) await sleep(50);
    assert.ok(count(page, re) >= n, `fewer than ${n} lines match ${re}:\n${page.consoleText()}`);
  }

  // Closes the AR screen through its close control; waits for the menus and the session's end.
  async function closeAr(page, view) {
    const scale = view.height / 1920;
    await selectAt(page, view, 150 * scale, view.height - 95 * scale);
    for (let i = 0; i < 100 && (await inspect(page, 'ARPanel')).active; ++i) await sleep(50);
    assert.equal((await inspect(page, 'ARPanel')).active, false, page.consoleText());
    for (let i = 0; i < 100 && (await page.page.evaluate(() => !!window.testXr.activeSession)); ++i) await sleep(50);
    assert.equal(await page.page.evaluate(() => !!window.testXr.activeSession), false, 'the session ended');
  }

  it('places the copy where the runtime found the floor, and closes through the AR screen', async () => {
    const page = await openModelPage();
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
    // Turned after the start: the `local` space is where the head stood then, 1.6 m up.
    await runtimeView(page);
    await turnHead(page, 0, -1.0);

    // The indicator follows the centre hit on the floor, and follows it again after a turn.
    const indicator = 'ARPanel/SurfaceFinder/Indicator';
    let view = await runtimeView(page);
    assert.ok(view, 'the runtime reports a hit on the viewer ray');
    assert.ok(Math.abs(view.eye.y - view.hit.y - 1.6) < 0.1, `the hit lies on the floor: ${JSON.stringify(view)}`);
    await waitNear(page, indicator, view.hit);
    const first = view.hit;
    await turnHead(page, 0.4, -1.0);
    view = await runtimeView(page);
    assert.ok(Math.hypot(view.hit.x - first.x, view.hit.z - first.z) > 0.2, 'the turn moved the hit');
    await waitNear(page, indicator, view.hit);

    // A select at the picture's centre places the copy on the centre hit.
    await selectAt(page, view, view.width / 2, view.height / 2);
    await page.waitForConsole(/OnContentPlaced\(\) called\./, kNoThrow);
    const content = await inspect(page, 'ARPanel/AnchorStage/Content');
    assert.equal(content.children.length, 1, JSON.stringify(content));
    const clone = `ARPanel/AnchorStage/Content/${content.children[0]}`;
    await waitNear(page, clone, view.hit);

    // The close control (the AR screen's top left, laid out on 1080 x 1920 by height).
    const scale = view.height / 1920;
    await selectAt(page, view, 150 * scale, view.height - 95 * scale);
    for (let i = 0; i < 100 && (await inspect(page, 'ARPanel')).active; ++i) await new Promise((r) => setTimeout(r, 50));
    assert.equal((await inspect(page, 'ARPanel')).active, false, page.consoleText());
    assert.equal((await inspect(page, 'Canvas')).active, true);
    assert.equal(await inspect(page, clone), null, 'the copy went with the AR screen');
    for (let i = 0; i < 100 && (await page.page.evaluate(() => !!window.testXr.activeSession)); ++i)
      await new Promise((r) => setTimeout(r, 50));
    assert.equal(await page.page.evaluate(() => !!window.testXr.activeSession), false, 'the session ended');
  });

  // Each turn's view asked for with no frame between: the first frame has the turned pose and
  // the hit of the head before it; the indicator and the view agree on the turned head's floor.
  it('follows a turn with the indicator on the floor hit of the turned head', async () => {
    const page = await openModelPage();
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
    await runtimeView(page);
    const turns = [
      [0, -1.0],
      [0.5, -0.8],
      [0, 0],
      [-0.7, -1.2],
    ];
    for (const [yaw, pitch] of turns) {
      const turn = headTurn(yaw, pitch);
      const view = await runtimeView(page, turn);
      assert.ok(view, `a hit after the turn to ${[yaw, pitch]}`);
      const seen = [view.orientation.x, view.orientation.y, view.orientation.z, view.w];
      assert.ok(seen.every((v, k) => Math.abs(v - turn[k]) < 1e-4), `the turned pose: ${JSON.stringify(view)}`);
      if (pitch < 0) {
        assert.ok(Math.abs(view.eye.y - view.hit.y - 1.6) < 0.1, `turn ${[yaw, pitch]}: the hit lies on the floor: ${JSON.stringify(view)}`);
        await waitNear(page, 'ARPanel/SurfaceFinder/Indicator', view.hit);
      }
    }
  });

  it('keeps the placed copy where it was put while the device moves and turns', async () => {
    const page = await openModelPage();
    const { view, clone } = await enterAndPlace(page);
    let eye = view.eye;
    // Steps away and around, then back the other way: the copy stays on the floor where it went.
    const moves = [
      [0.6, -0.2, 0.4, 0.9, -0.5],
      [-1.4, 0.1, -0.9, -0.7, -0.8],
    ];
    for (const [dx, dy, dz, yaw, pitch] of moves) {
      await page.page.evaluate((dx, dy, dz) => {
        const p = window.testXr.position;
        p.set(p.x + dx, p.y + dy, p.z + dz);
      }, dx, dy, dz);
      await turnHead(page, yaw, pitch);
      const moved = await runtimeView(page);
      assert.ok(moved, 'the runtime reports a hit after the move');
      assert.ok(Math.hypot(moved.eye.x - eye.x, moved.eye.z - eye.z) > 0.3, `the device moved: ${JSON.stringify([eye, moved])}`);
      eye = moved.eye;
      for (let i = 0; i < 10; ++i) {
        const copy = await inspect(page, clone);
        assert.ok(copy.active && copy.rendered, JSON.stringify(copy));
        assert.ok(distance(copy.position, view.hit) < 0.01,
          `after a move by ${[dx, dy, dz]} the copy is at ${copy.position}, not within 1 cm of ${JSON.stringify(view.hit)}`);
        await sleep(50);
      }
    }
  });

  it('shows the copy at one tenth only once placed, and places a fresh one after a reopen', async () => {
    const page = await openModelPage();
    for (let round = 0; round < 2; ++round) {
      await tapCanvas(page, ...kShowAr);
      await waitForLines(page, /TargetStatus: TRACKED -- NORMAL/, round + 1);
      // Before placing: one copy, at a tenth of the model's scale, not drawn even while the
      // indicator stands on the floor.
      const content = await inspect(page, 'ARPanel/AnchorStage/Content');
      assert.equal(content.children.length, 1, `round ${round}: ${JSON.stringify(content)}`);
      const path = `ARPanel/AnchorStage/Content/${content.children[0]}`;
      const before = await inspect(page, path);
      for (const v of before.localScale) assert.ok(Math.abs(v - 0.1) < 1e-4, `round ${round}: ${JSON.stringify(before)}`);
      await runtimeView(page);
      await turnHead(page, 0, -1.0);
      const view = await runtimeView(page);
      await waitNear(page, 'ARPanel/SurfaceFinder/Indicator', view.hit);
      assert.equal((await inspect(page, path)).rendered, false, `round ${round}: drawn before it was placed`);
      // Placed: drawn where the floor was hit.
      const { clone } = await placeAtCentre(page);
      assert.equal(clone, path, 'the copy placed is the one shown');
      const placed = await inspect(page, clone);
      assert.equal(placed.rendered, true, JSON.stringify(placed));
      for (const v of placed.localScale) assert.ok(Math.abs(v - 0.1) < 1e-4, JSON.stringify(placed));
      // Level again while the session runs: the runtime takes the next session's `local`
      // space from the head pose its last frame saw.
      await turnHead(page, 0, 0);
      await closeAr(page, await runtimeView(page));
      assert.equal(await inspect(page, clone), null, 'the copy went with the AR screen');
    }
  });

  it('shows the status messages of the runtime\'s poses: none yet, emulated, full, lost, regained', async () => {
    const page = await openModelPage();
    const kScan = 'Move to scan';
    const kRelocalize = 'Point back to previously seen area and rescan to relocalize.';
    // Each step: the pose the runtime gives, the tracking state the app reads, the message.
    const steps = [
      ['none', 'LIMITED -- INITIALIZING', kScan],
      ['emulated', 'LIMITED -- INITIALIZING', kScan],
      ['full', 'TRACKED -- NORMAL', ''],
      ['none', 'LIMITED -- RELOCALIZING', kRelocalize],
      ['full', 'TRACKED -- NORMAL', ''],
      ['emulated', 'LIMITED -- RELOCALIZING', kRelocalize],
      ['full', 'TRACKED -- NORMAL', ''],
    ];
    const message = 'StatusMessage/Box/Text';
    for (const [i, [pose, state, text]] of steps.entries()) {
      const seen = count(page, new RegExp(`TargetStatus: ${state}`));
      await page.page.evaluate((pose) => (window.testPose = pose), pose);
      if (i === 0) await tapCanvas(page, ...kShowAr);
      if (i > 0 && steps[i - 1][1] === state) {
        await sleep(300);  // a few frames of the new pose: the state holds
      } else {
        await waitForLines(page, new RegExp(`TargetStatus: ${state}`), seen + 1);
      }
      const last = page.console.filter((l) => /TargetStatus: /.test(l.text)).pop();
      assert.match(last.text, new RegExp(`TargetStatus: ${state}$`), `step ${i} (${pose} pose)`);
      let shown = null;
      for (let n = 0; n < 100; ++n) {
        shown = await inspect(page, message);
        if (shown && shown.text === text) break;
        await sleep(50);
      }
      assert.equal(shown?.text, text, `step ${i} (${pose} pose, ${state}): ${JSON.stringify(shown)}`);
      assert.equal(shown.active, true);
    }
    assert.ok(!page.console.some((l) => l.type === 'pageerror'), page.consoleText());
  });

  // Waits (`ms` at most) until `check` of the object at `path` holds; gives it.
  async function waitFor(page, path, check, what, ms = 5000) {
    let last = null;
    for (let i = 0; i < ms / 50; ++i) {
      last = await inspect(page, path);
      if (check(last)) return last;
      await sleep(50);
    }
    assert.fail(`${what}: ${path} is ${JSON.stringify(last)}\n${page.consoleText()}`);
  }
  const sessionRuns = (page) => page.page.evaluate(() => !!window.testXr.activeSession);
  async function waitForSessionEnd(page) {
    for (let i = 0; i < 100 && (await sessionRuns(page)); ++i) await sleep(50);
    assert.equal(await sessionRuns(page), false, 'the session ended');
  }

  // A start that fails: the menus come back and the user reads why over them, though no AR
  // session runs; the log has the browser's words.
  const failures = [
    ['the runtime gone before the tap', () => window.testXr.uninstallRuntime(), 'DEVICE_NOT_SUPPORTED',
      'AR is not available on this device'],
    ['the user refusing', () => {
      XRSystem.prototype.requestSession = () => Promise.reject(new DOMException('The user denied it', 'NotAllowedError'));
    }, 'PERMISSION_DENIED', 'AR was not allowed. Allow it for this site and try again'],
    ['a required feature missing', () => {
      XRSystem.prototype.requestSession = () =>
        Promise.reject(new DOMException('The required feature hit-test is not supported', 'NotSupportedError'));
    }, 'FEATURE_MISSING', 'This device cannot find surfaces for AR'],
  ];
  for (const [name, breakIt, code, text] of failures) {
    it(`closes the AR screen and says why when the start fails: ${name}`, async () => {
      const page = await openModelPage();
      await page.page.evaluate(breakIt);
      await tapCanvas(page, ...kShowAr);
      const line = await page.waitForConsole(/AR cannot start \(/, kNoThrow);
      assert.match(line.text, new RegExp(`\\(${code}: .+\\); back to the menus`));
      await waitFor(page, 'ARPanel', (o) => o && !o.active, 'the AR screen closes');
      assert.equal((await inspect(page, 'Canvas')).active, true, 'the menus are back');
      const shown = await waitFor(page, 'StatusMessage/Box/Text', (o) => o && o.text === text, 'the message');
      assert.equal(shown.shown, true, `the message is drawn over the menus: ${JSON.stringify(shown)}`);
      // It goes after a few seconds (4 to stay, 2 to fade); the menus work on (a second tap
      // tries again).
      await sleep(2000);
      assert.equal((await inspect(page, 'StatusMessage/Box/Text')).shown, true, 'the message stays a while');
      await waitFor(page, 'StatusMessage/Box/Text', (o) => o && !o.shown, 'the message fades out', 10000);
      await tapCanvas(page, ...kShowAr);
      await waitForLines(page, /AR cannot start \(/, 2);
      assert.ok(!page.console.some((l) => l.type === 'pageerror'), page.consoleText());
    });
  }

  it('keeps the simulated device where the page asks for it (?ar=simulated), runtime or not', async () => {
    const page = await openApp(chromium.browser, `${server.url}index.html?model=SteamEngine&ar=simulated`, {
      languages: ['en-US'],
      initScripts: scripts,
    });
    await page.waitForConsole(/AR: the simulated device, as the page asks/, { timeoutMs: 30000 });
    await page.waitForConsole(/link: opening "SteamEngine"/, kNoThrow);
    await tapCanvas(page, ...kShowAr);
    await waitFor(page, 'ARPanel', (o) => o && o.active, 'the AR screen opens');
    await sleep(500);
    assert.equal(await sessionRuns(page), false, 'no WebXR session');
    assert.ok(!page.console.some((l) => /AR: starting the device/.test(l.text)), page.consoleText());
  });

  it('places a screen touch on the surface the hit test for touches found', async () => {
    const page = await openModelPage();
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
    assert.deepEqual(await page.page.evaluate(() => window.testTouchProfiles), ['generic-touchscreen']);
    await runtimeView(page);
    await turnHead(page, 0, -1.0);
    const view = await runtimeView(page);
    await waitNear(page, 'ARPanel/SurfaceFinder/Indicator', view.hit);
    // A touch a little right of the centre, whose own hit lies 40 cm off the centre ray's.
    const touched = { x: view.hit.x + 0.4, y: view.hit.y, z: view.hit.z };
    await page.page.evaluate((hit) => {
      window.testScreenTouch = true;
      window.testTouchHit = hit;
    }, touched);
    await selectAt(page, view, view.width * 0.6, view.height / 2);
    await page.waitForConsole(kPlaced, kNoThrow);
    const content = await inspect(page, 'ARPanel/AnchorStage/Content');
    await waitNear(page, `ARPanel/AnchorStage/Content/${content.children[0]}`, touched);
    // A screen touch on the close control closes, as a tap does.
    await page.page.evaluate(() => (window.testTouchHit = null));
    await closeAr(page, await runtimeView(page));
    assert.equal((await inspect(page, 'Canvas')).active, true);
  });

  // The back key while the session runs leaves AR as the close control does.
  const backs = [
    ['Escape', (page) => page.page.keyboard.press('Escape')],
    ['the browser\'s back', (page) => page.page.evaluate(() => history.back())],
  ];
  for (const [name, back] of backs) {
    it(`ends the session and brings the menus back on the back key (${name})`, async () => {
      const page = await openModelPage();
      const { clone } = await enterAndPlace(page);
      await back(page);
      await waitFor(page, 'ARPanel', (o) => o && !o.active, 'the AR screen closes');
      await waitForSessionEnd(page);
      assert.equal((await inspect(page, 'Canvas')).active, true, 'the menus are back');
      assert.equal(await inspect(page, clone), null, 'the copy went with the AR screen');
      assert.match(page.page.url(), /model=SteamEngine/, 'the page stays');
      // The page's own frames have the engine again: the menus answer a tap.
      await tapCanvas(page, ...kShowAr);
      await waitForLines(page, /TargetStatus: TRACKED -- NORMAL/, 2);
    });
  }

  // A start left while it waits (the back key as the browser grants the session) and a new one
  // at once: the first's late answers touch nothing of the second's, which follows the head.
  it('runs a reopened session on its own spaces when the start before it was left while waiting', async () => {
    const page = await openModelPage();
    // The first session's `local` space comes 1.5 s late; it is made at once, of that session.
    await page.page.evaluate(() => {
      const own = XRSession.prototype.requestReferenceSpace;
      let first = true;
      XRSession.prototype.requestReferenceSpace = function (type) {
        const asked = own.call(this, type);
        if (type !== 'local' || !first) return asked;
        first = false;
        return new Promise((resolve) => setTimeout(() => resolve(asked), 1500));
      };
    });
    await tapCanvas(page, ...kShowAr);
    for (let i = 0; i < 100 && !(await sessionRuns(page)); ++i) await sleep(20);
    assert.ok(await sessionRuns(page), 'the runtime granted the first session');
    await page.page.keyboard.press('Escape');
    await waitFor(page, 'ARPanel', (o) => o && !o.active, 'the AR screen closes');
    await waitForSessionEnd(page);
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
    await runtimeView(page);
    await sleep(2000);  // past the first start's late answer
    for (const [yaw, pitch] of [[0, -1.0], [0.5, -0.8]]) {
      const view = await runtimeView(page, headTurn(yaw, pitch));
      assert.ok(view, `a hit after the turn to ${[yaw, pitch]}`);
      await waitNear(page, 'ARPanel/SurfaceFinder/Indicator', view.hit);
    }
    assert.ok(!page.console.some((l) => /gave no immersive-ar session|AR cannot start/.test(l.text)), page.consoleText());
  });

  it('takes the error path when the browser ends the session while its start still waits', async () => {
    const page = await openModelPage();
    // The first session's hit test source, the start's last wait, comes 1.5 s late, and the
    // browser ends that session meanwhile: every request of the start was granted, yet the
    // session is gone.
    await page.page.evaluate(() => {
      const own = XRSession.prototype.requestHitTestSource;
      let first = true;
      XRSession.prototype.requestHitTestSource = function (options) {
        const asked = own.call(this, options);
        if (!first) return asked;
        first = false;
        setTimeout(() => this.end(), 300);
        return new Promise((resolve) => setTimeout(() => resolve(asked), 1500));
      };
    });
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/AR cannot start/, kNoThrow);
    await waitFor(page, 'ARPanel', (o) => o && !o.active, 'the AR screen closes');
    await waitForSessionEnd(page);
    // The next opening starts a session that runs.
    await tapCanvas(page, ...kShowAr);
    await page.waitForConsole(/TargetStatus: TRACKED -- NORMAL/, kNoThrow);
  });

  it('keeps the placed copy put while tracking is lost and regained; says so once the anchor was lost first', async () => {
    const page = await openModelPage();
    const { view, clone } = await enterAndPlace(page);
    const kRelocalize = 'Point back to previously seen area and rescan to relocalize.';
    const message = 'StatusMessage/Box/Text';
    // Each step: the runtime's pose, whether it tracks the anchors, the state then, the
    // message. Tracking lost while the anchor was in view says nothing: the copy stands where
    // it was; lost after the anchor went, it asks the user to point back.
    const steps = [
      ['none', false, 'LIMITED -- RELOCALIZING', ''],
      ['full', false, 'TRACKED -- NORMAL', ''],
      ['full', true, 'TRACKED -- NORMAL', ''],
      ['none', true, 'LIMITED -- RELOCALIZING', kRelocalize],
      ['full', false, 'TRACKED -- NORMAL', ''],
    ];
    for (const [i, [pose, anchorsLost, state, text]] of steps.entries()) {
      const seen = count(page, new RegExp(`TargetStatus: ${state}`));
      await page.page.evaluate((pose, lost) => {
        window.testAnchorsLost = lost;
        window.testPose = pose;
      }, pose, anchorsLost);
      if (i > 0 && steps[i - 1][2] === state) await sleep(300);  // the state holds
      else await waitForLines(page, new RegExp(`TargetStatus: ${state}`), seen + 1);
      const shown = await waitFor(page, message, (o) => o && o.text === text, `step ${i} (${state})`);
      assert.equal(shown.shown, text !== '', `step ${i}: ${JSON.stringify(shown)}`);
      for (let n = 0; n < 5; ++n) {
        const copy = await inspect(page, clone);
        assert.ok(distance(copy.position, view.hit) < 0.01, `step ${i} (${state}): the copy moved to ${copy.position}`);
        await sleep(50);
      }
    }
  });

  it('draws into the session\'s layer over the camera: an alpha layer, cleared to transparent black', async () => {
    const page = await openModelPage();
    await enterAndPlace(page);
    const { options, clears } = await page.page.evaluate(() => ({ options: window.testLayerOptions, clears: window.testClears }));
    assert.equal(options.length, 1, JSON.stringify(options));
    assert.notEqual(options[0].alpha, false, 'the layer keeps its alpha channel');
    assert.ok(clears.some((c) => c.every((v) => v === 0)), `a clear to (0, 0, 0, 0): ${JSON.stringify(clears.slice(0, 20))}`);
    // The layer is composited premultiplied: a colour at alpha 0 would tint the camera's picture.
    const tinted = clears.filter(([r, g, b, a]) => a === 0 && (r || g || b));
    assert.deepEqual(tinted, [], 'no clear adds a colour over the camera');
  });
});
