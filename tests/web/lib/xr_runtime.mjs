// The emulated WebXR runtime the AR tests and benchmarks put into a page (the iwer packages of
// tests/web/node_modules, injected before the app's scripts, never part of the site): a headset
// preset offering immersive-ar over the browser's own WebXR, a captured living room answering
// hit tests, and the switches the tests turn (see runtimeScripts).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// The runtime's sources, and a setup that installs it over the browser's own WebXR before the
// app's scripts run and loads the room once the document is there.
export function runtimeScripts() {
  const modules = path.join(here, '..', 'node_modules');
  const read = (p) => fs.readFileSync(path.join(modules, p), 'utf8');
  const room = read('@iwer/sem/captures/living_room.json');
  const setup = `(() => {
    const device = new IWER.XRDevice(IWER.metaQuest3);
    device.installRuntime({ forceInstall: true });
    window.testXr = device;
    // The runtime always has a full pose; window.testPose makes it 'none' (tracking lost) or
    // 'emulated' (orientation only) as a phone's can be.
    window.testPose = 'full';
    const own = XRFrame.prototype.getViewerPose;
    XRFrame.prototype.getViewerPose = function (space) {
      const pose = own.call(this, space);
      if (window.testPose === 'none') return null;
      if (window.testPose === 'emulated' && pose) return Object.create(pose, { emulatedPosition: { value: true } });
      return pose;
    };
    // window.testAnchorsLost: the runtime tracks no anchor (as a phone that lost its map).
    const ownAnchors = Object.getOwnPropertyDescriptor(XRFrame.prototype, 'trackedAnchors');
    Object.defineProperty(XRFrame.prototype, 'trackedAnchors', {
      get() { return window.testAnchorsLost ? new Set() : ownAnchors.get.call(this); },
    });
    // Screen touches: the controller's input says it is a screen's while window.testScreenTouch
    // is set; the hit test for touches answers window.testTouchHit (a point in the 'local'
    // space) for every touch, or nothing.
    window.testScreenTouch = false;
    window.testTouchHit = null;
    window.testTouchProfiles = [];
    XRSession.prototype.requestHitTestSourceForTransientInput = function (options) {
      window.testTouchProfiles.push(options && options.profile);
      return Promise.resolve({ cancel() {} });
    };
    XRFrame.prototype.getHitTestResultsForTransientInput = function () {
      const hit = window.testTouchHit;
      if (!hit) return [];
      return Array.from(this.session.inputSources, (inputSource) => ({
        inputSource,
        results: [{ getPose: () => ({ transform: { position: hit, orientation: { x: 0, y: 0, z: 0, w: 1 } } }) }],
      }));
    };
    const source = device.controllers.right.inputSource;
    const ownMode = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(source), 'targetRayMode');
    Object.defineProperty(source, 'targetRayMode', {
      get() { return window.testScreenTouch ? 'screen' : ownMode.get.call(this); },
    });
    // What the app asks of the layer and of the context while a session runs: the layer's
    // options, and every clear colour.
    window.testLayerOptions = [];
    const OwnLayer = XRWebGLLayer;
    window.XRWebGLLayer = class extends OwnLayer {
      constructor(session, gl, options) {
        window.testLayerOptions.push(options || {});
        super(session, gl, options);
      }
    };
    window.testClears = [];
    const ownClear = WebGL2RenderingContext.prototype.clearColor;
    WebGL2RenderingContext.prototype.clearColor = function (r, g, b, a) {
      if (device.activeSession && window.testClears.length < 1000) window.testClears.push([r, g, b, a]);
      return ownClear.call(this, r, g, b, a);
    };
    document.addEventListener('DOMContentLoaded', () => {
      device.installSEM(IWER_SEM.SyntheticEnvironmentModule);
      device.sem.loadEnvironment(${room});
    });
  })();`;
  return [read('iwer/build/iwer.min.js'), read('@iwer/sem/build/iwer-sem.min.js'), setup];
}

