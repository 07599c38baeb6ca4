// The picture compare: the tolerance per channel, the share of the whole and of the worst tile,
// flat pictures, and reading the desktop's own reference PNGs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { comparePictures, expectMatchesReference, isUniform, pictureMismatch, readPng, writePng } from './lib/picture.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// A picture of a ground colour with a few rectangles [x, y, w, h, [r, g, b]] painted on it.
function picture(width, height, ground, rects = []) {
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const hit = rects.findLast(([rx, ry, rw, rh]) => x >= rx && x < rx + rw && y >= ry && y < ry + rh);
      const [r, g, b] = hit ? hit[4] : ground;
      rgba.set([r, g, b, 255], (y * width + x) * 4);
    }
  return { width, height, rgba };
}

const kGround = [30, 40, 60];
const kRed = [230, 40, 25];
const kBase = picture(64, 64, kGround, [[8, 8, 24, 24, kRed]]);

describe('picture compare', () => {
  const cases = [
    ['the same picture', kBase, null],
    ['every channel off by the tolerance', picture(64, 64, [70, 80, 100], [[8, 8, 24, 24, [190, 80, 65]]]), null],
    ['one pixel past the tolerance', picture(64, 64, kGround, [[8, 8, 24, 24, kRed], [50, 50, 1, 1, [71, 40, 60]]]), null],
    ['the square moved by 8 pixels', picture(64, 64, kGround, [[16, 8, 24, 24, kRed]]), /of the pixels differ/],
    // (one red pixel left, so that the picture is not flat)
    ['the square missing', picture(64, 64, kGround, [[0, 0, 1, 1, kRed]]), /of the pixels differ/],
    // 36 pixels: under 1% of the whole, but 14% of the tile they fill
    ['a 6x6 mark (under 1% of the whole)', picture(64, 64, kGround, [[8, 8, 24, 24, kRed], [40, 40, 6, 6, kRed]]), /of one 16x16 tile differs/],
    ['another size', picture(64, 32, kGround, [[8, 8, 24, 24, kRed]]), /is 64x32, the reference 64x64/],
    ['a flat picture', picture(64, 64, kGround), /one flat colour \(nothing was drawn\)/],
  ];
  for (const [name, actual, expected] of cases) {
    it(`${name}: ${expected ? 'differs' : 'matches'}`, () => {
      const why = pictureMismatch(actual, kBase);
      if (expected) assert.match(why ?? 'it matched', expected);
      else assert.equal(why, null);
    });
  }

  it('counts a pixel as different past the tolerance in any one channel', () => {
    const off = (delta) => picture(64, 64, kGround, [[8, 8, 24, 24, kRed], [0, 0, 1, 1, [30, 40, 60 + delta]]]);
    assert.equal(comparePictures(off(40), kBase).share, 0);
    assert.equal(comparePictures(off(41), kBase).share, 1 / (64 * 64));
    assert.equal(comparePictures(off(41), kBase).worstTile, 1 / 256);
  });

  it('never matches against a flat reference', () => {
    assert.match(pictureMismatch(kBase, picture(64, 64, kGround)), /the reference is one flat colour/);
    assert.ok(isUniform(picture(8, 8, kGround)));
    assert.ok(!isUniform(kBase));
  });

  it('reads a PNG that the desktop wrote, and writes one that reads back the same', () => {
    const desktop = readPng(path.join(here, '..', 'render', 'reference', 'globe.png'));
    assert.deepEqual([desktop.width, desktop.height, desktop.rgba.length], [180, 320, 180 * 320 * 4]);
    assert.ok(!isUniform(desktop));
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-picture-'));
    try {
      writePng(path.join(dir, 'base.png'), kBase);
      assert.deepEqual(readPng(path.join(dir, 'base.png')), kBase);
      assert.deepEqual(fs.readdirSync(dir), ['base.png']);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  it('names the file that is not a PNG', () => {
    assert.throws(() => readPng(path.join(here, 'fixture', 'answer.wasm')), /fixture\/answer\.wasm is not a readable PNG/);
  });

  it('keeps a picture that does not match and names it and the reference', (t) => {
    if (process.env.VITRINE_UPDATE_REFERENCES) return t.skip('updating references');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vitrine-web-picture-'));
    try {
      const reference = path.join(dir, 'square.png');
      writePng(reference, kBase);
      const moved = picture(64, 64, kGround, [[20, 8, 24, 24, kRed]]);
      writePng(path.join(dir, 'moved.png'), moved);
      const png = fs.readFileSync(path.join(dir, 'moved.png'));
      assert.doesNotThrow(() => expectMatchesReference(fs.readFileSync(reference), reference));
      const kept = path.join(os.tmpdir(), 'vitrine-web-moved-square.png');
      assert.throws(() => expectMatchesReference(png, reference, { name: 'moved-square' }),
        (e) => e.message.includes(reference) && e.message.includes(kept) && /pixels differ/.test(e.message));
      assert.deepEqual(readPng(kept), moved);
      fs.rmSync(kept);
      assert.throws(() => expectMatchesReference(png, path.join(dir, 'none.png')), /no reference .*none\.png/);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
