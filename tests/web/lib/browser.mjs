// Headless Chromium for the browser tests, driven over the DevTools protocol. The browser is the
// system's own (found on PATH, or named by VITRINE_CHROMIUM), never one downloaded for the tests.
// WebGL 2 runs on the software rasteriser (SwiftShader behind ANGLE), so pictures do not depend
// on a GPU. The browser reaches nothing but loopback: every other name and address fails to
// resolve before any connection is tried.
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// The Chromium to run: VITRINE_CHROMIUM when set (it must be an executable file), else the first
// `chromium` or `chromium-browser` on PATH.
export function findChromium(env = process.env) {
  const isExecutable = (file) => {
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return fs.statSync(file).isFile();
    } catch {
      return false;
    }
  };
  if (env.VITRINE_CHROMIUM) {
    if (isExecutable(env.VITRINE_CHROMIUM)) return env.VITRINE_CHROMIUM;
    throw new Error(`VITRINE_CHROMIUM=${env.VITRINE_CHROMIUM} is not an executable file`);
  }
  for (const dir of (env.PATH ?? '').split(path.delimiter).filter(Boolean)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (isExecutable(file)) return file;
    }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium (tools/setup does) or set VITRINE_CHROMIUM to its path');
}

// The command line, all of it ours (none of the driver's defaults are added).
export function chromiumArguments(userDataDir, { root = process.getuid?.() === 0 } = {}) {
  const args = [
    '--headless=new',
    `--user-data-dir=${userDataDir}`,
    // WebGL 2 on the CPU
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    // nothing but loopback: no other name or address resolves (the rule covers IP literals too)
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-domain-reliability',
    '--disable-client-side-phishing-detection',
    '--disable-default-apps',
    '--disable-extensions',
    '--disable-quic',
    '--no-pings',
    '--metrics-recording-only',
    '--disable-breakpad',
    '--no-first-run',
    '--no-default-browser-check',
    '--password-store=basic',
    // the same pictures each run
    '--force-color-profile=srgb',
    '--hide-scrollbars',
    '--mute-audio',
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    '--disable-dev-shm-usage',
  ];
  // Chromium's sandbox cannot start as root; every other user keeps it.
  if (root) args.push('--no-sandbox');
  return args;
}

// Starts Chromium with a fresh profile. Resolves to { browser, executable, close() }; close()
// ends the browser and deletes the profile.
export async function launchBrowser({ executable = findChromium(), timeoutMs = 30000 } = {}) {
  const userDataDir = await fsp.mkdtemp(path.join(os.tmpdir(), 'vitrine-chromium-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: executable,
      ignoreDefaultArgs: true,
      args: chromiumArguments(userDataDir),
      pipe: true,
      timeout: timeoutMs,
      protocolTimeout: timeoutMs * 2,
    });
  } catch (error) {
    await fsp.rm(userDataDir, { recursive: true, force: true });
    throw new Error(`could not start ${executable}: ${error.message}`);
  }
  return {
    browser,
    executable,
    close: async () => {
      await browser.close().catch(() => {});
      // (retried: a helper process of the browser may still be writing to the profile)
      await fsp.rm(userDataDir, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
}

// A page of the browser and what it said. `console` lists { type, text } in order: the page's
// console messages (type 'log', 'warn', 'error', ...), uncaught exceptions ('pageerror') and
// requests that failed ('requestfailed', with the address).
export class TestPage {
  constructor(page) {
    this.page = page;
    this.console = [];
    this.waiters = new Set();
    page.on('console', (m) => this.#add(m.type(), m.text()));
    page.on('pageerror', (e) => this.#add('pageerror', e.message));
    page.on('requestfailed', (r) => this.#add('requestfailed', `${r.url()}: ${r.failure()?.errorText ?? 'failed'}`));
  }

  #add(type, text) {
    this.console.push({ type, text });
    for (const w of this.waiters) w();
  }

  // The console so far, one line per entry, for a failure message.
  consoleText() {
    return this.console.length ? this.console.map((l) => `  [${l.type}] ${l.text}`).join('\n') : '  (nothing)';
  }

  // Waits for a console line whose text matches `pattern` (a RegExp or a substring) and resolves
  // to that entry; lines that came before the call count. Fails after `timeoutMs` with the
  // pattern and the whole console so far. With `failOn` (a RegExp or a substring), fails as soon
  // as a line matches it or the page throws an uncaught exception, with that line and the console.
  waitForConsole(pattern, { timeoutMs = 20000, failOn = null } = {}) {
    const matches = (text, p) => (p instanceof RegExp ? p.test(text) : text.includes(p));
    return new Promise((resolve, reject) => {
      let seen = 0;
      let timer;
      const check = () => {
        for (; seen < this.console.length; ++seen) {
          const line = this.console[seen];
          if (matches(line.text, pattern)) return done(null, line);
          if (failOn && (matches(line.text, failOn) || line.type === 'pageerror'))
            return done(new Error(`waiting for ${pattern}: the page said [${line.type}] ${line.text}\n${this.consoleText()}`));
        }
      };
      const done = (error, line) => {
        clearTimeout(timer);
        this.waiters.delete(check);
        if (error) reject(error);
        else resolve(line);
      };
      timer = setTimeout(
        () => done(new Error(`no console line matching ${pattern} within ${timeoutMs} ms; the console so far:\n${this.consoleText()}`)),
        timeoutMs,
      );
      this.waiters.add(check);
      check();
    });
  }

  // A PNG (a Buffer) of the element `selector` (the app's canvas) in device pixels: its CSS size
  // times the device pixel ratio.
  async screenshot(selector = 'canvas') {
    const element = await this.page.$(selector);
    if (!element) throw new Error(`no element ${selector} on the page; the console so far:\n${this.consoleText()}`);
    return Buffer.from(await element.screenshot({ type: 'png' }));
  }

  close() {
    return this.page.close();
  }
}

// Opens `url` in a new page of `width` x `height` CSS pixels at `deviceScaleFactor`. The
// console is collected from before the first byte loads.
export async function openPage(browser, url, { width = 540, height = 960, deviceScaleFactor = 1, timeoutMs = 30000 } = {}) {
  const page = await browser.newPage();
  const testPage = new TestPage(page);
  await page.setViewport({ width, height, deviceScaleFactor });
  page.setDefaultTimeout(timeoutMs);
  await page.goto(url, { waitUntil: 'load', timeout: timeoutMs });
  return testPage;
}
