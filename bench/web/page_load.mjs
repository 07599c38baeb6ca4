#!/usr/bin/env node
// What a visitor of the built site downloads, and how soon the first picture is shown.
//
//   node bench/web/page_load.mjs [--loads N] [SITE]     (SITE: build-web/site by default)
//
// Weight: the page is opened once on the start screen (English stored, so the language page
// is skipped) and every request the browser makes is noted with the moment it was made. Each
// file is weighed as a server sends it: gzip (level 6, what a server compresses on the fly) and
// brotli (quality 11, files compressed ahead of time), and raw. The files asked for before the
// page logged its first frame are what the visitor waits for; those asked for after it (the
// fonts fetched in the background) are listed apart.
// Time: from navigation to "first frame shown ... N ms after navigation", the page's own
// performance.now() count, over N cold loads (a fresh browser context each, nothing cached)
// on loopback in headless Chromium with software WebGL; the median and the range. Loopback
// sends the bytes almost at once, so this is the page's own start-up: compiling the wasm,
// unpacking the data, the first scene and its frame.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const lib = path.join(here, '..', '..', 'tests', 'web', 'lib');
const { launchBrowser, TestPage } = await import(path.join(lib, 'browser.mjs'));
const { openApp, findSite } = await import(path.join(lib, 'site.mjs'));
const { startServer } = await import(path.join(lib, 'server.mjs'));

const args = process.argv.slice(2);
let loads = 7;
let site = null;
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--loads') loads = Math.max(1, Number(args[++i]) || 1);
  else site = path.resolve(args[i]);
}
site ??= findSite();
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('bench/web/page_load.mjs: no built site (tools/web build, or name its folder)');
  process.exit(2);
}

const kStart = { languages: ['en'], storage: { 'vitrine.prefs': '{"CurrentLanguage": "English"}' } };
const kFirstFrame = /first frame shown, .* (\d+) ms after navigation/;

function weigh(file) {
  const bytes = fs.readFileSync(file);
  return {
    raw: bytes.length,
    gzip: zlib.gzipSync(bytes, { level: 6 }).length,
    brotli: zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }).length,
  };
}

const kb = (n) => `${(n / 1000).toFixed(1)} kB`.padStart(11);
const server = await startServer(site);
const chromium = await launchBrowser();
try {
  // Weight, from one load.
  const page = await openAppNoting(chromium.browser, `${server.url}index.html`);
  const firstFrame = await page.app.waitForConsole(kFirstFrame, { timeoutMs: 30000 });
  const frameAt = page.app.console.indexOf(firstFrame);
  await new Promise((r) => setTimeout(r, 3000));  // the background fetches
  const before = new Map(), after = new Map();
  for (const r of page.requests) {
    const name = new URL(r.url).pathname.slice(1);
    const file = path.join(site, name);
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) continue;
    (r.consoleAt <= frameAt ? before : after).set(name, weigh(file));
  }
  await page.app.close();
  const table = (title, files) => {
    console.log(title);
    console.log(`  ${'file'.padEnd(28)}${'raw'.padStart(11)}${'gzip'.padStart(11)}${'brotli'.padStart(11)}`);
    const total = { raw: 0, gzip: 0, brotli: 0 };
    for (const [name, w] of files) {
      console.log(`  ${name.padEnd(28)}${kb(w.raw)}${kb(w.gzip)}${kb(w.brotli)}`);
      for (const k of Object.keys(total)) total[k] += w[k];
    }
    console.log(`  ${'total'.padEnd(28)}${kb(total.raw)}${kb(total.gzip)}${kb(total.brotli)}`);
  };
  table('downloaded before the first frame:', before);
  table('fetched after the first frame:', after);

  // Time, over cold loads.
  const times = [];
  for (let i = 0; i < loads; ++i) {
    const cold = await openApp(chromium.browser, `${server.url}index.html`, kStart);
    const line = await cold.waitForConsole(kFirstFrame, { timeoutMs: 30000 });
    times.push(Number(kFirstFrame.exec(line.text)[1]));
    await cold.close();
  }
  times.sort((a, b) => a - b);
  console.log(`navigation to the first frame, ${loads} cold loads: median ${times[Math.floor(times.length / 2)]} ms ` +
              `(${times[0]} to ${times[times.length - 1]} ms)`);
} finally {
  await chromium.close();
  await server.close();
}

// The start screen as openApp opens it, with every request the page makes noted beside the
// number of console lines the page had said by then.
async function openAppNoting(browser, url) {
  const context = await browser.createBrowserContext();
  const p = await context.newPage();
  p.once('close', () => context.close().catch(() => {}));
  const app = new TestPage(p);
  const requests = [];
  p.on('request', (r) => requests.push({ url: r.url(), consoleAt: app.console.length }));
  await p.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
  await p.evaluateOnNewDocument((values) => {
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, kStart.storage);
  await p.goto(url, { waitUntil: 'load', timeout: 30000 });
  return { app, requests };
}
