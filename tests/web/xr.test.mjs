// AR in the page on an emulated WebXR runtime (the iwer packages, loaded into the page by the
// test only, never part of the site): a headset preset offering immersive-ar, with a captured
// living room that answers hit tests. Skipped without a built site (see lib/site.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { findSite, openApp, tapCanvas } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = findSite();
const skip = site ? false : 'no built site (VITRINE_WEB_SITE, or build-web/site)';
const kShowAr = [540, 1490];  // the model page's "View in AR", in canvas units
const kStarted = /page: the canvas is/;
const kNoThrow = { failOn: /exception in/ };

// The runtime's sources, and a setup that installs it over the browser's own WebXR before the
// app's scripts run and loads the room once the document is there.
function runtimeScripts() {
  const modules = path.join(here, 'node_modules');
  const read = (p) => fs.readFileSync(path.join(modules, p), 'utf8');
  const room = read('@iwer/sem/captures/living_room.json');
  const setup = `(() => {
    const device = new IWER.XRDevice(IWER.metaQuest3);
    device.installRuntime({ forceInstall: true });
    window.testXr = device;
    document.addEventListener('DOMContentLoaded', () => {
      device.installSEM(IWER_SEM.SyntheticEnvironmentModule);
      device.sem.loadEnvironment(${room});
    });
  })();`;
  return [read('iwer/build/iwer.min.js'), read('@iwer/sem/build/iwer-sem.min.js'), setup];
}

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

  async function openModelPage() {
    const page = await openApp(chromium.browser, `${server.url}index.html?model=SteamEngine&ar=webxr`, {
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

  it('takes the error path when the runtime is gone before the tap', async () => {
    const page = await openModelPage();
    await page.page.evaluate(() => window.testXr.uninstallRuntime());
    await tapCanvas(page, ...kShowAr);
    const line = await page.waitForConsole(/AR cannot start \(/, kNoThrow);
    assert.match(line.text, /DEVICE_NOT_SUPPORTED|PERMISSION_DENIED|FEATURE_MISSING/);
    assert.match(line.text, /back to the menus/);
  });
});
