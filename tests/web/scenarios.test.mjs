// The same scenario scripts in the page and on the desktop, at the same size: every screenshot
// the page hands over must match the desktop's picture of the same name by the picture compare
// (lib/picture.mjs; its tolerance covers the two platforms' rasterisers). The scripts are the
// pictures_*.vtscript of tests/scenario, unchanged on both. The desktop binary is
// VITRINE_DESKTOP_BINARY, else build/src/app/vitrine of this tree; without it or the site the
// tests are skipped.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './lib/browser.mjs';
import { comparePictures, pictureMismatch, readPng } from './lib/picture.mjs';
import { findSite, openApp } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const scenarios = path.join(root, 'tests', 'scenario');
const kWidth = 270;
const kHeight = 480;

function findDesktop(env = process.env) {
  const file = env.VITRINE_DESKTOP_BINARY ? path.resolve(env.VITRINE_DESKTOP_BINARY) : path.join(root, 'build', 'src', 'app', 'vitrine');
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return file;
  } catch {
    return null;
  }
}

const site = findSite();
const desktop = findDesktop();
const skip = !site ? 'no built site (VITRINE_WEB_SITE, or build-web/site)'
  : !desktop ? 'no desktop binary (VITRINE_DESKTOP_BINARY, or build/src/app/vitrine)' : false;

// Runs scripts one after another on the desktop on one preferences file, in a folder of its
// own (the screenshots land there); resolves to [{ status, stdout, stderr, shots: Map name -> PNG }].
async function runDesktop(scripts) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-desktop-'));
  const prefs = path.join(dir, 'prefs.json');
  const runs = [];
  try {
    for (const script of scripts) {
      const before = new Set(fs.readdirSync(dir));
      const run = await new Promise((resolve) => {
        execFile(desktop, ['--headless', '--prefs', prefs, '--size', `${kWidth}x${kHeight}`, '--script',
                           path.join(scenarios, script), '--resources', path.join(root, 'resources')],
                 { cwd: dir, timeout: 60000, env: { ...process.env, SDL_VIDEODRIVER: 'offscreen' } },
                 (error, stdout, stderr) => resolve({ status: error ? (error.code ?? 1) : 0, stdout, stderr }));
      });
      run.shots = new Map();
      for (const name of fs.readdirSync(dir))
        if (name.endsWith('.png') && !before.has(name)) run.shots.set(name, fs.readFileSync(path.join(dir, name)));
      runs.push(run);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return runs;
}

describe('scenario scripts in the page and on the desktop', { skip }, () => {
  let server, scripts, chromium;
  before(async () => {
    server = await startServer(site);
    scripts = await startServer(scenarios, { cors: true });
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await scripts?.close();
    await server?.close();
  });

  // Runs scripts one after another in one page (each a load of the page with ?script=, so the
  // second is a reload that keeps the first one's local storage); same result shape as runDesktop.
  async function runPage(list) {
    const address = (script) => `${server.url}index.html?size=${kWidth}x${kHeight}&script=${encodeURIComponent(`${scripts.url}${script}`)}`;
    const page = await openApp(chromium.browser, address(list[0]));
    const runs = [];
    try {
      for (let i = 0; i < list.length; ++i) {
        if (i > 0) {
          page.console.length = 0;
          await page.page.goto(address(list[i]), { waitUntil: 'load' });
        }
        await page.waitForConsole(/^script .*: exit status \d+$/, { timeoutMs: 60000, failOn: /exception in/ });
        const result = await page.page.evaluate(async () => {
          const r = await window.vitrine.pageScript;
          return { ...r, shots: [...window.vitrine.screenshots.entries()] };
        });
        runs.push({
          status: result.status, stdout: result.output, stderr: `${result.errors}\n${page.consoleText()}`,
          shots: new Map(result.shots.map(([name, base64]) => [name, Buffer.from(base64, 'base64')])),
        });
      }
    } finally {
      await page.page.close();
    }
    return runs;
  }

  function comparePairs(list, pageRuns, desktopRuns) {
    const problems = [];
    list.forEach((script, i) => {
      const p = pageRuns[i], d = desktopRuns[i];
      if (p.status !== 0) problems.push(`${script} in the page: status ${p.status}\n${p.stderr}`);
      if (d.status !== 0) problems.push(`${script} on the desktop: status ${d.status}\n${d.stderr}`);
      assert.equal(p.stdout, d.stdout, `${script}: the dumps differ`);
      assert.deepEqual([...p.shots.keys()].sort(), [...d.shots.keys()].sort(), `${script}: the screenshots' names differ`);
      for (const [name, png] of p.shots) {
        const why = pictureMismatch(readPng(png), readPng(d.shots.get(name)));
        if (why) {
          const kept = path.join(os.tmpdir(), `vitrine-pair-${name.replace(/\.png$/, '')}`);
          fs.writeFileSync(`${kept}-page.png`, png);
          fs.writeFileSync(`${kept}-desktop.png`, d.shots.get(name));
          problems.push(`${script}: ${name}: ${why} (kept as ${kept}-page.png and -desktop.png)`);
        }
      }
    });
    assert.deepEqual(problems, []);
  }

  const cases = [
    { name: 'the first-start language page', scripts: ['pictures_first_start.vtscript'] },
    { name: 'a language pick survives a reload', scripts: ['pictures_pick_german.vtscript', 'pictures_german_again.vtscript'] },
    { name: 'the start screen and a search in each language', scripts: ['pictures_search.vtscript'] },
    { name: 'the detail menu with each tab, a video playing from the bundled bucket', scripts: ['pictures_detail_tabs.vtscript'] },
    { name: 'the error panel of a model whose object is missing', scripts: ['pictures_missing_object.vtscript'] },
    { name: 'the about page', scripts: ['pictures_about.vtscript'] },
    { name: 'AR on the simulated device with a placement', scripts: ['pictures_ar.vtscript'] },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      // The desktop runs while the page does.
      const [pageRuns, desktopRuns] = await Promise.all([runPage(c.scripts), runDesktop(c.scripts)]);
      comparePairs(c.scripts, pageRuns, desktopRuns);
    });
  }

  it('a pair with a label missing from one picture fails the compare', async () => {
    const [[pageRun], [desktopRun]] = await Promise.all([runPage(['pictures_pick_german.vtscript']),
                                                         runDesktop(['pictures_pick_german.vtscript'])]);
    const good = readPng(pageRun.shots.get('picked-german.png'));
    const reference = readPng(desktopRun.shots.get('picked-german.png'));
    assert.equal(pictureMismatch(good, reference), null, 'the pair matches before it is broken');
    // The last entry's title ("Uhrturm") painted over with the entry's own background.
    const broken = { ...good, rgba: Buffer.from(good.rgba) };
    const at = (x, y) => (y * broken.width + x) * 4;
    const fill = broken.rgba.subarray(at(200, 362), at(200, 362) + 4);
    for (let y = 352; y < 372; ++y) for (let x = 52; x < 112; ++x) broken.rgba.set(fill, at(x, y));
    assert.ok(comparePictures(broken, good).share > 0, 'the label was painted over');
    assert.notEqual(pictureMismatch(broken, reference), null);
  });

  it('a packaged file is read as the script, and its first bad line ends the run', async () => {
    const page = await openApp(chromium.browser, `${server.url}index.html?script=/resources/Languages/English.language.json`);
    try {
      await page.waitForConsole(/^script \/resources\/Languages\/English\.language\.json: exit status 2$/, { timeoutMs: 30000 });
      assert.match(page.consoleText(), /script \/resources\/Languages\/English\.language\.json:1: /);
    } finally {
      await page.page.close();
    }
  });

  it('a script that cannot be fetched or has a bad line ends with status 2 and says why', async () => {
    const page = await openApp(chromium.browser, `${server.url}index.html?script=${encodeURIComponent(`${scripts.url}nothing.vtscript`)}`);
    try {
      await page.waitForConsole(/exit status 2/, { timeoutMs: 30000 });
      assert.match(page.consoleText(), /script .*nothing\.vtscript: cannot be fetched: HTTP 404/);
      // The frames are the page's again, and an injected script runs through the same path.
      const run = await page.page.evaluate(() => window.vitrine.runScript('frames 1\njump Canvas/StartScreen\n', 'bad.vtscript'));
      assert.equal(run.status, 2);
      assert.match(run.errors, /^script bad\.vtscript:2: /);
      const good = await page.page.evaluate(() => window.vitrine.runScript('expect Canvas/LanguagePage alpha 1\ndump Canvas/LanguagePage/Back\n'));
      assert.equal(good.status, 0, good.errors);
      assert.match(good.output, /^Canvas\/LanguagePage\/Back active=false/);
      await page.waitForConsole(/^Canvas\/LanguagePage\/Back active=false/);
    } finally {
      await page.page.close();
    }
  });
});
