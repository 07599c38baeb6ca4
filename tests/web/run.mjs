#!/usr/bin/env node
// Runs every *.test.mjs beside this file with node's test runner, one process per file, prints
// each result and a closing "browser: N passed, N failed" line, and exits with 1 when any test
// failed (2 when nothing could run).
//
//   node tests/web/run.mjs [--site DIR] [NAME_PART...]
//
// --site DIR: the web build's output folder (index.html and what it loads); the tests of the
// app's page read it from VITRINE_WEB_SITE and are skipped without it. NAME_PART: only the test
// files whose name holds one of them. VITRINE_CHROMIUM names the browser (see lib/browser.mjs).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { run } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function stop(message) {
  console.error(`tests/web/run.mjs: ${message}`);
  process.exit(2);
}

const args = process.argv.slice(2);
const only = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--site') {
    const site = args[++i];
    if (!site || !fs.statSync(site, { throwIfNoEntry: false })?.isDirectory())
      stop(`--site needs the web build's output folder; ${site ?? 'nothing'} is not a folder`);
    process.env.VITRINE_WEB_SITE = path.resolve(site);
  } else if (args[i].startsWith('-')) {
    stop(`unknown option ${args[i]}`);
  } else {
    only.push(args[i]);
  }
}

if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core', 'package.json')))
  stop(`the test packages are not installed in ${path.join(here, 'node_modules')}: run tools/web-test-setup`);

const files = fs
  .readdirSync(here)
  .filter((name) => name.endsWith('.test.mjs') && (only.length === 0 || only.some((part) => name.includes(part))))
  .sort()
  .map((name) => path.join(here, name));
if (files.length === 0) stop(`no test file${only.length ? ` matching ${only.join(', ')}` : ''} in ${here}`);

const counts = { passed: 0, failed: 0, skipped: 0 };
const failures = [];
const where = (event) => `${event.file ? path.relative(here, event.file) : '?'}: ${event.name}`;
// The timeout is a guard against a file that hangs, per file: the emulated-runtime AR file runs a
// dozen sessions one after another, over two minutes on a loaded two-core machine.
const stream = run({ files, concurrency: Math.max(1, Math.min(2, os.availableParallelism?.() ?? 2)), timeout: 600000 });
stream.on('test:pass', (event) => {
  if (event.details?.type === 'suite') return;
  const skipped = event.skip !== undefined || event.todo !== undefined;
  if (skipped) ++counts.skipped;
  else ++counts.passed;
  console.log(`${skipped ? 'skip' : 'ok  '} ${where(event)} (${Math.round(event.details?.duration_ms ?? 0)} ms)`);
});
// A suite counts only when it failed on its own (a hook), not for the tests inside it.
stream.on('test:fail', (event) => {
  const error = event.details?.error;
  if (event.details?.type === 'suite' && error?.failureType === 'subtestsFailed') return;
  ++counts.failed;
  const cause = error?.cause ?? error;
  const text = `${where(event)}\n${String(cause?.stack ?? cause?.message ?? cause).replace(/^/gm, '    ')}`;
  failures.push(text);
  console.log(`FAIL ${text}`);
});
stream.on('test:diagnostic', (event) => {
  if (event.nesting > 0) console.log(`     # ${event.message}`);
});
stream.on('test:stdout', (event) => process.stdout.write(event.message));
stream.on('test:stderr', (event) => process.stderr.write(event.message));
stream.on('end', () => {
  if (failures.length) console.log(`\nfailed:\n${failures.map((f) => `  ${f.split('\n', 1)[0]}`).join('\n')}`);
  const skipped = counts.skipped ? `, ${counts.skipped} skipped` : '';
  console.log(`browser: ${counts.passed} passed, ${counts.failed} failed${skipped}`);
  process.exitCode = counts.failed > 0 || counts.passed === 0 ? 1 : 0;
});
// the stream must be read for its events to flow
stream.resume();
