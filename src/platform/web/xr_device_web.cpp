#include "platform/web/xr_device_web.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/log/log.h"
#include "platform/web/web_window.h"
#include "platform/web/xr_space.h"

namespace vitrine::web {

namespace {

// What the page's side writes for each XR frame (floats, in WebXR's space).
enum Slot {
  kHasPose = 0,
  kEmulated = 1,
  kPosition = 2,   // x y z
  kRotation = 5,   // x y z w
  kFieldOfView = 9,
  kHasHit = 10,
  kHitPosition = 11,
  kHitRotation = 14,
  kWidth = 18,
  kHeight = 19,
  kSlots = 20,
};
float gFrame[kSlots];

// What the page's side writes for each select event: the input's ray in the viewer's space
// (WebXR's; its origin not finite when the ray has no pose), and the surface a transient-input
// hit test found under a screen touch.
enum SelectSlot {
  kRayOrigin = 0,       // x y z
  kRayRotation = 3,     // x y z w
  kHasSelectHit = 7,
  kSelectHitPosition = 8,
  kSelectHitRotation = 11,
  kSelectSlots = 15,
};
float gSelect[kSelectSlots];

// The page's side of the session: the support probe, the start with its features, and each
// frame's pose, hit and anchors into gFrame; the frame then goes to _vitrine_xr_frame.
EM_JS(void, vitrine_xr_install, (float* frame, float* select), {
  const xr = (Module.vitrineXr = Module.vitrineXr || { supported: null });
  xr.frame = frame >> 2;
  xr.select = select >> 2;
  xr.anchors = new Map();
  xr.pendingAnchors = [];
  xr.probe = () => {
    if (!navigator.xr || !navigator.xr.isSessionSupported) { xr.supported = false; return; }
    navigator.xr.isSessionSupported('immersive-ar').then(
      (ok) => { xr.supported = !!ok; console.log('AR: immersive-ar ' + (ok ? 'is' : 'is not') + ' offered by this browser'); },
      (e) => { xr.supported = false; console.log('AR: asking for immersive-ar failed: ' + e.message); });
  };
  xr.done = (code, why) => {
    const size = lengthBytesUTF8(why) + 1, at = _malloc(size);
    stringToUTF8(why, at, size);
    try { _vitrine_xr_started(code, at); } finally { _free(at); }
  };
  xr.code = (e) => {
    const text = String((e && e.message) || e);
    if (e && (e.name === 'NotAllowedError' || e.name === 'SecurityError')) return 2;
    if (/feature/i.test(text)) return 3;
    return 1;
  };
  xr.start = () => {
    const token = (xr.token = (xr.token || 0) + 1);
    if (!navigator.xr) return xr.done(1, 'the browser has no WebXR');
    navigator.xr.requestSession('immersive-ar', { requiredFeatures: ['hit-test'], optionalFeatures: ['anchors'] })
      .then(async (session) => {
        // A start given up (a stop, or a newer start) while it waited touches nothing of the
        // newer session's: its session ends, and its spaces never become the page's.
        const current = () => token === xr.token;
        const giveUp = () => {
          if (xr.session === session) xr.session = null;
          session.end().catch(() => {});
        };
        if (!current()) return giveUp();
        xr.session = session;
        // The browser may end the session while its start still waits: that start failed.
        let endedEarly = false;
        const onEarlyEnd = () => { endedEarly = true; };
        session.addEventListener('end', onEarlyEnd);
        let space, viewer, hitSource, transientSource = null;
        try {
          const gl = GLctx;
          if (gl.makeXRCompatible) await gl.makeXRCompatible();
          if (!current()) return giveUp();
          session.updateRenderState({ baseLayer: new XRWebGLLayer(session, gl, { alpha: true, antialias: false }) });
          space = await session.requestReferenceSpace('local');
          viewer = await session.requestReferenceSpace('viewer');
          hitSource = await session.requestHitTestSource({ space: viewer });
          if (session.requestHitTestSourceForTransientInput) {
            try {
              transientSource = await session.requestHitTestSourceForTransientInput({ profile: 'generic-touchscreen' });
            } catch (e) {
              console.log('AR: no hit tests for screen touches (' + e.message + '); a touch places on the centre hit');
            }
          }
        } catch (e) {
          giveUp();
          return current() ? xr.done(xr.code(e), String(e.message || e)) : undefined;
        }
        if (!current()) return giveUp();
        session.removeEventListener('end', onEarlyEnd);
        if (endedEarly) {
          if (xr.session === session) xr.session = null;
          return xr.done(1, 'the browser ended the session while it started');
        }
        xr.space = space;
        xr.viewer = viewer;
        xr.hitSource = hitSource;
        xr.transientSource = transientSource;
        xr.anchorsEnabled = !session.enabledFeatures || session.enabledFeatures.includes('anchors');
        xr.inputs = new Map();
        ['selectstart', 'select', 'selectend'].forEach((type, kind) =>
          session.addEventListener(type, (e) => { if (xr.session === session) xr.onSelect(e, kind); }));
        session.addEventListener('end', () => {
          if (xr.session !== session) return;
          xr.forget();
          _vitrine_xr_ended();
        });
        session.requestAnimationFrame(xr.onFrame);
        xr.done(0, "");
      }, (e) => { if (token === xr.token) xr.done(xr.code(e), String(e.message || e)); });
  };
  // The session's spaces and hit test sources go with it: nothing reads an ended session's.
  xr.forget = () => {
    xr.session = null;
    xr.space = xr.viewer = xr.hitSource = xr.transientSource = null;
  };
  xr.stop = () => {
    xr.token = (xr.token || 0) + 1;
    const session = xr.session;
    xr.forget();
    xr.anchors.clear();
    xr.pendingAnchors = [];
    if (session) session.end().catch(() => {});
  };
  // A select's input as a number of its own, its ray in the viewer's space and, for a screen
  // touch, the surface under it; then to _vitrine_xr_select (0 start, 1 select, 2 end).
  xr.onSelect = (e, kind) => {
    const source = e.inputSource;
    // The lowest number no held input has; a phone makes a new input for every touch.
    if (!xr.inputs.has(source)) {
      const used = new Set(xr.inputs.values());
      let n = 0;
      while (used.has(n)) ++n;
      xr.inputs.set(source, n);
    }
    const number = xr.inputs.get(source);
    if (kind === 2) xr.inputs.delete(source);
    const f = HEAPF32, at = xr.select;
    f.fill(0, at, at + 15);
    let ray = null;
    try {
      ray = e.frame.getPose(source.targetRaySpace, xr.viewer);
    } catch (error) {
      console.warn('AR: no pose for the ray of a select: ' + error.message);
    }
    if (!ray) {
      if (kind !== 2) return;
      f[at] = NaN;
    } else {
      // A screen touch's ray starts at the eye; a controller's starts in the hand.
      const p = ray.transform.position, q = ray.transform.orientation;
      f[at] = p.x; f[at + 1] = p.y; f[at + 2] = p.z;
      f[at + 3] = q.x; f[at + 4] = q.y; f[at + 5] = q.z; f[at + 6] = q.w;
    }
    if (kind === 1 && source.targetRayMode === 'screen' && xr.transientSource) {
      let hitPose = null;
      try {
        for (const r of e.frame.getHitTestResultsForTransientInput(xr.transientSource))
          if (r.inputSource === source && r.results.length) hitPose = r.results[0].getPose(xr.space);
      } catch (error) {
        console.warn('AR: the hit test of a touch failed: ' + error.message);
      }
      if (hitPose) {
        const p = hitPose.transform.position, q = hitPose.transform.orientation;
        f[at + 7] = 1;
        f[at + 8] = p.x; f[at + 9] = p.y; f[at + 10] = p.z;
        f[at + 11] = q.x; f[at + 12] = q.y; f[at + 13] = q.z; f[at + 14] = q.w;
      }
    }
    _vitrine_xr_select(kind, number);
  };
  xr.onFrame = (time, frame) => {
    const session = frame.session;
    if (session !== xr.session) return;
    session.requestAnimationFrame(xr.onFrame);
    const f = HEAPF32, at = xr.frame;
    f.fill(0, at, at + 20);
    const pose = frame.getViewerPose(xr.space);
    if (pose) {
      const p = pose.transform.position, q = pose.transform.orientation;
      f[at] = 1; f[at + 1] = pose.emulatedPosition ? 1 : 0;
      f[at + 2] = p.x; f[at + 3] = p.y; f[at + 4] = p.z;
      f[at + 5] = q.x; f[at + 6] = q.y; f[at + 7] = q.z; f[at + 8] = q.w;
      const m = pose.views[0] ? pose.views[0].projectionMatrix : null;
      f[at + 9] = m ? 2 * Math.atan(1 / m[5]) * 180 / Math.PI : 60;
    }
    const hits = xr.hitSource ? frame.getHitTestResults(xr.hitSource) : [];
    const hitPose = hits.length ? hits[0].getPose(xr.space) : null;
    if (hitPose) {
      const p = hitPose.transform.position, q = hitPose.transform.orientation;
      f[at + 10] = 1;
      f[at + 11] = p.x; f[at + 12] = p.y; f[at + 13] = p.z;
      f[at + 14] = q.x; f[at + 15] = q.y; f[at + 16] = q.z; f[at + 17] = q.w;
    }
    for (const want of xr.pendingAnchors.splice(0)) {
      if (!frame.createAnchor) continue;
      const pose = new XRRigidTransform(want.position, want.orientation);
      xr.anchors.set(want.id, { anchor: null, tracked: false, pose: null });
      frame.createAnchor(pose, xr.space).then((anchor) => {
        const held = xr.anchors.get(want.id);
        if (held) held.anchor = anchor; else anchor.delete();
      }, (e) => console.warn('AR: the device made no anchor: ' + e.message));
    }
    for (const held of xr.anchors.values()) {
      if (!held.anchor) continue;
      const p = frame.trackedAnchors && frame.trackedAnchors.has(held.anchor) ? frame.getPose(held.anchor.anchorSpace, xr.space) : null;
      held.tracked = !!p;
      if (p) held.pose = p.transform;
    }
    const layer = session.renderState.baseLayer;
    let id = 0;
    if (layer.framebuffer) {
      if (!layer.framebuffer.name) {
        layer.framebuffer.name = GL.getNewId(GL.framebuffers);
        GL.framebuffers[layer.framebuffer.name] = layer.framebuffer;
      }
      id = layer.framebuffer.name;
    }
    f[at + 18] = layer.framebufferWidth; f[at + 19] = layer.framebufferHeight;
    _vitrine_xr_frame(time, id);
  };
  xr.createAnchor = (id, px, py, pz, qx, qy, qz, qw) => {
    if (!xr.session || !xr.anchorsEnabled) return 0;
    xr.pendingAnchors.push({ id: id, position: { x: px, y: py, z: pz }, orientation: { x: qx, y: qy, z: qz, w: qw } });
    return 1;
  };
  xr.deleteAnchor = (id) => {
    const held = xr.anchors.get(id);
    xr.anchors.delete(id);
    xr.pendingAnchors = xr.pendingAnchors.filter((a) => a.id !== id);
    if (held && held.anchor) held.anchor.delete();
  };
});

EM_JS(void, vitrine_xr_probe, (), { Module.vitrineXr.probe(); });
EM_JS(int, vitrine_xr_supported, (), { return Module.vitrineXr && Module.vitrineXr.supported === true ? 1 : 0; });
EM_JS(void, vitrine_xr_start, (), { Module.vitrineXr.start(); });
EM_JS(void, vitrine_xr_stop, (), { Module.vitrineXr.stop(); });
EM_JS(int, vitrine_xr_anchors_enabled, (), { return Module.vitrineXr.anchorsEnabled ? 1 : 0; });
EM_JS(int, vitrine_xr_create_anchor, (int id, float px, float py, float pz, float qx, float qy, float qz, float qw), {
  return Module.vitrineXr.createAnchor(id, px, py, pz, qx, qy, qz, qw);
});
EM_JS(void, vitrine_xr_delete_anchor, (int id), { Module.vitrineXr.deleteAnchor(id); });
// 0: not made (yet); 1: tracked, its pose in `out` (7 floats); 2: made, not tracked now.
EM_JS(int, vitrine_xr_anchor_state, (int id, float* out), {
  const held = Module.vitrineXr.anchors.get(id);
  if (!held || !held.anchor) return 0;
  if (!held.tracked || !held.pose) return 2;
  const p = held.pose.position, q = held.pose.orientation, at = out >> 2;
  HEAPF32.set([p.x, p.y, p.z, q.x, q.y, q.z, q.w], at);
  return 1;
});

// A position and a rotation the page's side wrote, in WebXR's space.
Vector3 XrPoint(const float* p) { return {p[0], p[1], p[2]}; }
Quaternion XrRotation(const float* q) { return {q[0], q[1], q[2], q[3]}; }
// Both in the engine's space.
ar::HitResult FromXr(const float* p, const float* q) { return {xr::ToEngine(XrPoint(p)), xr::ToEngine(XrRotation(q))}; }

class XrDevice;
XrDevice* gRunning = nullptr;  // the device whose session runs

class XrDevice : public ar::ArDevice {
 public:
  ~XrDevice() override { Stop(); }
  std::string Name() const override { return "WebXR immersive-ar"; }

  void Start(std::function<void(ar::InitError, const std::string&)> done, std::function<void()> ended) override {
    // One session at a time: a device started again ends the session of its first start.
    if (gRunning) gRunning->Stop();
    gRunning = this;
    done_ = std::move(done);
    ended_ = std::move(ended);
    vitrine_xr_start();
  }

  void Stop() override {
    if (gRunning != this) return;
    gRunning = nullptr;
    done_ = nullptr;
    ended_ = nullptr;
    vitrine_xr_stop();
    LetGo();
    if (WebWindow* window = WebWindow::Current()) window->TakeFramesFromOutside(false);
  }

  std::optional<ar::DevicePose> Pose() const override { return pose_; }
  ar::TrackingState State() const override { return state_; }
  // A screen touch's own hit where the tap is the latest select's, else the centre ray's.
  std::optional<ar::HitResult> HitTest(Vector2 screenPoint, Vector2 screen) const override {
    if (selectHit_ && Vector2::Distance(screenPoint, selectPoint_) <= kSameTap * screen.y) return selectHit_;
    return hit_;
  }
  bool AnchorsSupported() const override { return vitrine_xr_anchors_enabled() != 0; }

  AnchorId CreateAnchor(const ar::HitResult& pose) override {
    const AnchorId id = nextAnchor_++;
    const Vector3 p = xr::ToXr(pose.position);
    const Quaternion q = xr::ToXr(pose.rotation);
    if (!vitrine_xr_create_anchor(id, p.x, p.y, p.z, q.x, q.y, q.z, q.w)) return 0;
    return id;
  }
  void DeleteAnchor(AnchorId id) override { vitrine_xr_delete_anchor(id); }
  std::optional<ar::DeviceAnchorState> AnchorState(AnchorId id) const override {
    float out[7];
    int state = vitrine_xr_anchor_state(id, out);
    if (state == 0) return std::nullopt;
    ar::DeviceAnchorState s;
    s.tracked = state == 1;
    if (s.tracked) s.pose = FromXr(out, out + 3);
    return s;
  }

  // The page's side said how the start went.
  void Started(int code, const std::string& why) {
    auto done = std::move(done_);
    done_ = nullptr;
    if (code == 0) {
      if (WebWindow* window = WebWindow::Current()) window->TakeFramesFromOutside(true);
    } else {
      log::Warning("AR: the browser gave no immersive-ar session: " + why);
      gRunning = nullptr;
    }
    if (done)
      done(code == 0   ? ar::InitError::NONE
           : code == 2 ? ar::InitError::PERMISSION_DENIED
           : code == 3 ? ar::InitError::FEATURE_MISSING
                       : ar::InitError::DEVICE_NOT_SUPPORTED,
           why);
  }

  void Ended() {
    auto ended = std::move(ended_);
    gRunning = nullptr;
    done_ = nullptr;
    ended_ = nullptr;
    LetGo();
    if (WebWindow* window = WebWindow::Current()) window->TakeFramesFromOutside(false);
    if (ended) ended();
  }

  // A select event of the session's input `source` (0 start, 1 select, 2 end): a press or a
  // release where its ray meets the picture, fed with the page's own input.
  void Select(int kind, int source) {
    WebWindow* window = WebWindow::Current();
    if (!window || screen_.x <= 0 || screen_.y <= 0) return;
    // Where the ray meets the picture: its point 10 m out, seen from the eye.
    std::optional<Vector2> point;
    if (std::isfinite(gSelect[kRayOrigin]))
      point = xr::PixelOf(xr::AlongRay(XrPoint(gSelect + kRayOrigin), XrRotation(gSelect + kRayRotation), kRayLength),
                          pose_ ? pose_->verticalFieldOfView : kDefaultFieldOfView, screen_);
    if (kind == 0) {
      if (point) {
        window->Input().RayPress(source, *point);
        held_.insert(source);
      } else log::Info("AR: a select that points outside the picture taps nothing");
    } else if (kind == 2) {
      window->Input().RayRelease(source, point.value_or(Vector2{NAN, NAN}), false);
      held_.erase(source);
    } else if (!point) {
      selectHit_.reset();
    } else {
      selectPoint_ = *point;
      if (gSelect[kHasSelectHit] != 0)
        selectHit_ = FromXr(gSelect + kSelectHitPosition, gSelect + kSelectHitRotation);
      else
        selectHit_.reset();
    }
  }

  void Frame(double timeMs, unsigned framebuffer) {
    using S = ar::TrackingStatus;
    using I = ar::TrackingStatusInfo;
    const bool hasPose = gFrame[kHasPose] != 0;
    const bool emulated = gFrame[kEmulated] != 0;
    if (hasPose) {
      const ar::HitResult pose = FromXr(gFrame + kPosition, gFrame + kRotation);
      pose_ = ar::DevicePose{pose.position, pose.rotation, gFrame[kFieldOfView]};
    } else {
      pose_.reset();
    }
    if (!hasPose) state_ = {S::LIMITED, everTracked_ ? I::RELOCALIZING : I::INITIALIZING};
    else if (emulated) state_ = {S::LIMITED, everTracked_ ? I::RELOCALIZING : I::INITIALIZING};
    else state_ = {S::TRACKED, I::NORMAL};
    if (hasPose && !emulated) everTracked_ = true;
    if (gFrame[kHasHit] != 0) hit_ = FromXr(gFrame + kHitPosition, gFrame + kHitRotation);
    else hit_.reset();
    screen_ = {gFrame[kWidth], gFrame[kHeight]};
    if (WebWindow* window = WebWindow::Current()) window->OutsideFrame(timeMs, framebuffer, screen_);
  }

 private:
  // How far (a share of the picture's height) a tap may lie from the latest select and still
  // be its tap.
  static constexpr float kSameTap = 0.02f;
  // A select's ray is followed this far (metres) to the point seen at its pixel; a controller's
  // ray starts a hand away from the eye, which shifts the pixel little at this length.
  static constexpr float kRayLength = 10;
  static constexpr float kDefaultFieldOfView = 60;  // degrees, before the first pose

  // Selects still held when the session goes are cancelled: no tap comes of them.
  void LetGo() {
    if (WebWindow* window = WebWindow::Current())
      for (int source : held_) window->Input().RayRelease(source, {NAN, NAN}, true);
    held_.clear();
    selectHit_.reset();
  }


  std::function<void(ar::InitError, const std::string&)> done_;
  std::function<void()> ended_;
  std::optional<ar::DevicePose> pose_;
  ar::TrackingState state_{ar::TrackingStatus::LIMITED, ar::TrackingStatusInfo::INITIALIZING};
  std::optional<ar::HitResult> hit_;
  Vector2 screen_{0, 0};                     // the latest frame's picture, pixels
  std::optional<ar::HitResult> selectHit_;   // the latest select's own hit (a screen touch's)
  Vector2 selectPoint_{0, 0};                // and where it tapped
  std::set<int> held_;                       // the inputs whose select is down
  bool everTracked_ = false;
  AnchorId nextAnchor_ = 1;
};

bool gInstalled = false;

void Install() {
  if (gInstalled) return;
  gInstalled = true;
  vitrine_xr_install(gFrame, gSelect);
}

}  // namespace

void ProbeXr() {
  Install();
  vitrine_xr_probe();
}

bool XrAvailable() { return gInstalled && vitrine_xr_supported() != 0; }

std::unique_ptr<ar::ArDevice> MakeXrDevice() {
  Install();
  return std::make_unique<XrDevice>();
}

}  // namespace vitrine::web

extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_xr_started(int code, const char* why) {
  if (vitrine::web::gRunning) vitrine::web::gRunning->Started(code, why);
}

extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_xr_ended() {
  if (vitrine::web::gRunning) vitrine::web::gRunning->Ended();
}

extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_xr_frame(double timeMs, unsigned framebuffer) {
  if (vitrine::web::gRunning) vitrine::web::gRunning->Frame(timeMs, framebuffer);
}

extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_xr_select(int kind, int source) {
  if (vitrine::web::gRunning) vitrine::web::gRunning->Select(kind, source);
}
