// The static server: what it serves, with which type, and the paths it refuses. Requests are
// sent raw (a URL parser would resolve "..", hiding what the server does with it).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { resolveRequestPath, startServer } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kSecret = 'the secret beside the served folder';

function request(port, target, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: target, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('static server', () => {
  let dir, root, server, wasm;
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-server-'));
    root = path.join(dir, 'site');
    fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'secret.txt'), kSecret);
    fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>site</title>');
    fs.writeFileSync(path.join(root, 'app.js'), 'console.log(1);');
    fs.writeFileSync(path.join(root, 'a b.txt'), 'spaced');
    fs.writeFileSync(path.join(root, 'sub', 'data.bin'), 'bytes');
    wasm = fs.readFileSync(path.join(here, 'fixture', 'answer.wasm'));
    fs.writeFileSync(path.join(root, 'answer.wasm'), wasm);
    fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(root, 'link-out'));
    fs.symlinkSync(path.join(root, 'app.js'), path.join(root, 'link-in.js'));
    server = await startServer(root);
  });
  after(async () => {
    await server?.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  it('listens on loopback on a port of its own', () => {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    assert.notEqual(server.port, 0);
  });

  const served = [
    ['/', 'text/html; charset=utf-8', '<!doctype html><title>site</title>'],
    ['/index.html?v=2#top', 'text/html; charset=utf-8', '<!doctype html><title>site</title>'],
    ['/app.js', 'text/javascript; charset=utf-8', 'console.log(1);'],
    ['/answer.wasm', 'application/wasm', null],
    ['/a%20b.txt', 'text/plain; charset=utf-8', 'spaced'],
    ['/sub/data.bin', 'application/octet-stream', 'bytes'],
    ['/link-in.js', 'text/javascript; charset=utf-8', 'console.log(1);'],
  ];
  for (const [target, type, body] of served) {
    it(`serves ${target} as ${type}`, async () => {
      const r = await request(server.port, target);
      assert.equal(r.status, 200);
      assert.equal(r.headers['content-type'], type);
      assert.deepEqual(r.body, body === null ? wasm : Buffer.from(body));
    });
  }

  // status 403 for a way out, 400 for what cannot be decoded; never the secret
  const refused = [
    ['/../secret.txt', 403],
    ['/sub/../../secret.txt', 403],
    ['/./index.html', 403],
    ['/%2e%2e/secret.txt', 403],
    ['/%2E%2e%2Fsecret.txt', 403],
    ['/sub/..%2F..%2Fsecret.txt', 403],
    ['/..%5csecret.txt', 403],
    ['/..\\secret.txt', 403],
    ['/index.html%00.txt', 403],
    ['/%E0%A4%A', 400],
    ['/link-out', 403],
  ];
  for (const [target, status] of refused) {
    it(`refuses ${target} with ${status}`, async () => {
      const r = await request(server.port, target);
      assert.equal(r.status, status);
      assert.ok(!r.body.toString().includes(kSecret));
    });
  }

  it('decodes a path once: a doubly encoded dot segment is a plain name that does not exist', async () => {
    assert.equal(resolveRequestPath('/%252e%252e/secret.txt'), '%2e%2e/secret.txt');
    assert.equal((await request(server.port, '/%252e%252e/secret.txt')).status, 404);
  });

  it('answers 404 for what is missing and for a folder with no index.html, with no listing', async () => {
    for (const target of ['/missing.js', '/sub/', '/sub']) {
      const r = await request(server.port, target);
      assert.equal(r.status, 404, target);
      assert.ok(!r.body.toString().includes('data.bin'), target);
    }
  });

  it('answers HEAD with the length and no body, and refuses other methods', async () => {
    const head = await request(server.port, '/answer.wasm', { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(head.headers['content-length'], String(wasm.length));
    assert.equal(head.body.length, 0);
    const post = await request(server.port, '/index.html', { method: 'POST' });
    assert.equal(post.status, 405);
    assert.equal(post.headers.allow, 'GET, HEAD');
  });

  it('serves one byte range', async () => {
    const size = wasm.length;
    const cases = [
      ['bytes=0-7', 206, `bytes 0-7/${size}`, wasm.subarray(0, 8)],
      ['bytes=-4', 206, `bytes ${size - 4}-${size - 1}/${size}`, wasm.subarray(size - 4)],
      ['bytes=30-1000', 206, `bytes 30-${size - 1}/${size}`, wasm.subarray(30)],
      [`bytes=${size}-`, 416, `bytes */${size}`, null],
      ['bytes=0-1,4-5', 200, undefined, wasm],
    ];
    for (const [range, status, contentRange, body] of cases) {
      const r = await request(server.port, '/answer.wasm', { headers: { Range: range } });
      assert.equal(r.status, status, range);
      assert.equal(r.headers['content-range'], contentRange, range);
      if (body) assert.deepEqual(r.body, body, range);
    }
  });

  it('records each request with its answer', async () => {
    server.requests.length = 0;
    await request(server.port, '/app.js');
    await request(server.port, '/../secret.txt');
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(server.requests, [
      { method: 'GET', path: '/app.js', status: 200 },
      { method: 'GET', path: '/../secret.txt', status: 403 },
    ]);
  });

  it('answers with a chosen status or a chosen body in place of the file', async () => {
    const chosen = await startServer(root, {
      answer: (method, target) =>
        target === '/app.js' ? 503 : target.startsWith('/made.tar') ? { body: Buffer.from([1, 2, 3]) } :
        target === '/config.json' ? { status: 201, body: '{}', type: 'text/plain' } : undefined,
    });
    try {
      assert.equal((await request(chosen.port, '/app.js')).status, 503);
      const made = await request(chosen.port, '/made.tar?x=1');
      assert.deepEqual([made.status, made.headers['content-type'], [...made.body]], [200, 'application/octet-stream', [1, 2, 3]]);
      const config = await request(chosen.port, '/config.json');
      assert.deepEqual([config.status, config.headers['content-type'], config.body.toString()], [201, 'text/plain', '{}']);
      assert.equal((await request(chosen.port, '/config.json', { method: 'HEAD' })).body.length, 0);
      assert.equal((await request(chosen.port, '/sub/data.bin')).body.toString(), 'bytes');
    } finally {
      await chosen.close();
    }
  });

  it('refuses to serve what is not a folder', async () => {
    await assert.rejects(startServer(path.join(dir, 'secret.txt')), /is not a folder/);
    await assert.rejects(startServer(path.join(dir, 'missing')), /ENOENT/);
  });
});
