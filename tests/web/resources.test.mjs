// Damaged resources in the page: a copy of the sample resources with a record, a language
// record, a locale table and a 3D object damaged, packaged as a tar archive the page reads by
// ?resources=. The page must say what the desktop says for the same folder (the same lines,
// at the same levels) and go on as the desktop does: the same start screen without the broken
// model, the same panel for the object that did not load. Then the package's own rules: one
// that cannot be read, is damaged, leaves its folder or comes from elsewhere is refused with a
// line naming it, and the bundled resources are used.
// Skipped without a built site; the comparisons with the desktop also without its build
// (VITRINE_DESKTOP, else build/src/app/vitrine of this tree).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchBrowser } from './lib/browser.mjs';
import { pictureMismatch, readPng } from './lib/picture.mjs';
import { findSite, framesIn, openApp, tapCanvas } from './lib/site.mjs';
import { startServer } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const tree = path.join(here, '..', '..');
const site = findSite();
const skip = site ? false : 'no built site (VITRINE_WEB_SITE, or build-web/site)';
const desktop = [process.env.VITRINE_DESKTOP, path.join(tree, 'build', 'src', 'app', 'vitrine')].find(
  (file) => file && fs.existsSync(file),
);
const kEnglishButton = [540, 650];  // the language page's buttons, in canvas units
const kGermanButton = [540, 818];
const kStarted = /page: the canvas is/;
const kPageResources = '/page/resources/';

// How the copy is damaged: each file as an author might break it.
const kDamage = [
  { file: 'ModelData/English/02_globe.model.json', how: 'cut short', make: (bytes) => bytes.subarray(0, 200) },
  { file: 'Languages/Turkish.language.json', how: 'a doubled comma', make: () => '{ "languageCode": "tr",, }' },
  { file: 'German_Locales.xml', how: 'cut short', make: (bytes) => bytes.subarray(0, 300) },
  { file: 'Objects/windmill.glb', how: 'its header and no chunk', make: (bytes) => bytes.subarray(0, 12) },
];

// The lines both platforms log about the resources; the rest (the window, the fonts, the
// preferred languages) differ by platform.
const kShared = /^(error|warning): (assets|ModelPage|language page|LocalizationManager): /;
const kLevelOfType = { error: 'error', warn: 'warning', log: 'info' };

// The page's console lines of kShared, each checked to be logged at the level it names.
function sharedLines(page) {
  const lines = page.console.filter((l) => kShared.test(l.text));
  for (const l of lines) assert.equal(kLevelOfType[l.type], l.text.split(':', 1)[0], `logged as console.${l.type}: ${l.text}`);
  return lines.map((l) => l.text);
}

// Runs the desktop headless on `resources` with `args`; its stderr lines of kShared, the
// folder written as the page's, and its screenshot.
function runDesktop(resources, dir, name, args) {
  const shot = path.join(dir, `${name}.png`);
  const run = spawnSync(desktop, ['--headless', '--resources', resources, '--prefs', path.join(dir, `${name}.prefs.json`),
                                  '--size', '540x960', '--screenshot', shot, ...args],
                        { encoding: 'utf8', env: { ...process.env, LANGUAGE: '', LANG: 'C.UTF-8', LC_ALL: '' } });
  assert.equal(run.status, 0, `the desktop failed (${run.status}):\n${run.stderr}`);
  const lines = run.stderr.split('\n').filter((l) => kShared.test(l)).map((l) => l.split(`${resources}/`).join(kPageResources));
  return { lines, picture: readPng(shot) };
}

// Null once the page's canvas matches `expected` (the desktop's picture), else, after
// `timeoutMs`, how the last screenshot differed: the page may still be loading what it shows.
async function mismatchAfterSettling(page, expected, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const why = pictureMismatch(readPng(await page.screenshot()), expected);
    if (why === null || Date.now() > deadline) return why;
    await new Promise((r) => setTimeout(r, 200));
  }
}

describe('damaged resources in the page', { skip }, () => {
  let dir, resources, tar, server, chromium;
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-resources-'));
    resources = path.join(dir, 'resources');
    fs.cpSync(path.join(tree, 'resources'), resources, { recursive: true });
    for (const d of kDamage) fs.writeFileSync(path.join(resources, d.file), d.make(fs.readFileSync(path.join(resources, d.file))));
    execFileSync('tar', ['--format=ustar', '-cf', path.join(dir, 'damaged.tar'), '-C', resources, '.']);
    tar = fs.readFileSync(path.join(dir, 'damaged.tar'));
    const packages = new Map([
      ['/fixtures/damaged.tar', tar],
      ['/fixtures/truncated.tar', tar.subarray(0, 512 * 3 + 100)],
      ['/fixtures/garbage.tar', Buffer.alloc(2048, 'not a tar archive ')],
      ['/fixtures/escape.tar', tarOf([['Languages/English.language.json', '{}'], ['../outside.txt', 'out']])],
      ['/fixtures/file-and-folder.tar', tarOf([['Objects', 'a file'], ['Objects/globe.glb', 'glTF']])],
    ]);
    server = await startServer(site, {
      answer: (method, target) => {
        const at = target.split('?', 1)[0];
        if (packages.has(at)) return { body: packages.get(at) };
        if (at === '/fixtures/refused.tar') return 403;
      },
    });
    chromium = await launchBrowser();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  async function open(query, options = {}) {
    const page = await openApp(chromium.browser, `${server.url}index.html${query}`, { languages: ['en'], ...options });
    await page.waitForConsole(kStarted, { timeoutMs: 30000 });
    return page;
  }

  it('the broken object: the desktop\'s lines and its panel, and the page goes on', async (t) => {
    const page = await open('?resources=fixtures/damaged.tar&model=Windmill');
    try {
      await page.waitForConsole(/ModelPage: .*"Windmill"/, { failOn: /exception in/ });
      assert.ok((await framesIn(page, 1500)) > 3, 'the page ran its frames after the object failed');
      const lines = sharedLines(page);
      for (const d of kDamage.filter((d) => d.file !== 'German_Locales.xml'))
        assert.ok(lines.some((l) => l.includes(kPageResources + d.file)), `no line names ${d.file} (${d.how}):\n${page.consoleText()}`);
      assert.ok(page.console.some((l) => /resources: the package .*damaged\.tar.*: \d+ files, read in place/.test(l.text)), page.consoleText());
      if (!desktop) return t.skip('no desktop build to compare with');
      const expected = runDesktop(resources, dir, 'windmill', ['--model', 'Windmill', '--frames', '5']);
      assert.deepEqual(lines, expected.lines);
      assert.equal(await mismatchAfterSettling(page, expected.picture), null, 'the page shows what the desktop shows');
    } finally {
      await page.close();
    }
  });

  it('the broken locale table: the desktop\'s line, and the start screen with the other models', async (t) => {
    const page = await open('?resources=fixtures/damaged.tar');
    try {
      await page.waitForConsole(/LocalizationManager: /);
      await tapCanvas(page, ...kGermanButton);
      await page.waitForConsole(/language page: "German" was not applied: German_Locales: line \d+/, { failOn: /exception in/ });
      // English applies, and the start screen lists the models that loaded.
      await tapCanvas(page, ...kEnglishButton);
      if (!desktop) return t.skip('no desktop build to compare with');
      const script = path.join(dir, 'german.vtscript');
      fs.writeFileSync(script, 'click Canvas/LanguagePage/Buttons/German\nframes 3\nclick Canvas/LanguagePage/Buttons/English\nframes 30\n');
      const expected = runDesktop(resources, dir, 'german', ['--script', script]);
      assert.equal(await mismatchAfterSettling(page, expected.picture), null, 'the page shows what the desktop shows');
      assert.deepEqual(sharedLines(page), expected.lines);
    } finally {
      await page.close();
    }
  });

  describe('a package that cannot be used is refused with its reason, and the bundled resources are used', () => {
    const cases = [
      { name: 'not found', query: 'fixtures/none.tar', says: /none\.tar" \(\?resources=\) could not be read \(HTTP 404\)/ },
      { name: 'refused', query: 'fixtures/refused.tar', says: /refused\.tar" \(\?resources=\) could not be read \(HTTP 403\)/ },
      { name: 'cut short', query: 'fixtures/truncated.tar', says: /truncated\.tar" \(\?resources=\) is damaged: it ends inside/ },
      { name: 'not a tar archive', query: 'fixtures/garbage.tar', says: /garbage\.tar" \(\?resources=\) is damaged: entry 1 \(byte 0\) is not a tar header/ },
      { name: 'a name that leaves the package', query: 'fixtures/escape.tar', says: /is damaged: entry 2 "\.\.\/outside\.txt" names a place outside the package/ },
      { name: 'a file that is also a folder', query: 'fixtures/file-and-folder.tar', says: /is damaged: entry 2 "Objects\/globe\.glb" lies in "Objects", which is a file/ },
      { name: 'another origin', query: 'http://localhost:1/damaged.tar', says: /"http:\/\/localhost:1\/damaged\.tar" \(\?resources=\) is refused: it is not on the origin of this page/ },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        const page = await open(`?resources=${encodeURIComponent(c.query)}&model=Windmill`);
        try {
          const line = await page.waitForConsole(/resources: the package /);
          assert.equal(line.type, 'error');
          assert.match(line.text, c.says);
          assert.match(line.text, /; the bundled resources are used$/);
          // The bundled windmill loads: nothing of the package was used.
          await page.waitForConsole(/link: opening "Windmill"/, { failOn: /exception in/ });
          await framesIn(page, 300);
          assert.ok(!page.console.some((l) => /assets: |ModelPage: /.test(l.text)), page.consoleText());
          assert.ok(!server.requests.some((r) => /outside/.test(r.path)));
        } finally {
          await page.close();
        }
      });
    }
  });
});

// A ustar archive of the [name, text] files, in that order.
function tarOf(files) {
  const entry = (name, body) => {
    const header = Buffer.alloc(512);
    header.write(name, 0);
    header.write('0000644\0', 100);
    header.write('0000000\0', 108);
    header.write('0000000\0', 116);
    header.write(`${body.length.toString(8).padStart(11, '0')}\0`, 124);
    header.write('00000000000\0', 136);
    header.write('        ', 148);
    header.write('0', 156);
    header.write('ustar\0' + '00', 257);
    let sum = 0;
    for (const b of header) sum += b;
    header.write(`${sum.toString(8).padStart(6, '0')}\0 `, 148);
    const padded = Buffer.alloc(Math.ceil(body.length / 512) * 512);
    Buffer.from(body).copy(padded);
    return Buffer.concat([header, padded]);
  };
  return Buffer.concat([...files.map(([name, body]) => entry(name, body)), Buffer.alloc(1024)]);
}
