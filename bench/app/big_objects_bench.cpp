// Big 3D objects and big textures, each case in its own child process so that its peak memory
// (VmHWM) is its own. The files are written first, by big_glb.h, into a temporary folder.
//
//   build/bench/app/app_big_objects_bench [object] [upload] [texture] [png] [eight] [near] [TRIANGLES]
//       [--side N] [--memory MB] [--repeat N] [--write DIR] [--pictures DIR]
//
// --write DIR only writes the files (big.glb, textured0.glb ...) into DIR, to look at them;
// --pictures DIR keeps the near case's pictures there (PNG).
//
// The texture side limit is the app's for the 540x960 screen unless --side gives one (0: none);
// the memory limit the app's default unless --memory gives one.
//
// - object:  a 4M-triangle object (8 meshes) loaded and drawn once offscreen (540x960): the
//            load on the calling thread, then the same load off the main thread through the
//            asset store while frames run (the longest frame is what the main thread waited)
//            and the first frame's drawing.
// - upload:  the same object's meshes made into GPU buffers, and nothing drawn.
// - texture: an object with one 8192x8192 JPEG base colour, the same way.
// - png:     the same with an 8192x8192 PNG (RGB, 8 bits a channel, not interlaced).
// - near:    the 4M-triangle object framed as the viewer frames it and from a quarter of that
//            distance, each with its meshes' coarser copies and without them: the frame time
//            while the camera turns around it (best of 8 frames, 3 degrees a step) and how much
//            the pictures with and without the copies differ (shares of pixels off by more
//            than the picture tests' tolerance).
// - eight:   eight such objects (each its own texture) opened in turn as the model page
//            does (the template held while shown, let go when the next one opens), under the
//            asset memory limit; the resident memory after each and the peak.
// Times are wall-clock milliseconds of one run (with --repeat N, the calling thread's load and
// the frames after the first are the best of N: on a busy machine); memory in MiB.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <cstring>
#include <string>

#include "app/view.h"
#include "big_glb.h"
#include "platform/assets/assets.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/render/gl.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/offscreen.h"
#include "platform/render/offscreen_context.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/render/png_encode.h"
#include "tests/support/pictures.h"

namespace {
namespace fs = std::filesystem;
using namespace vitrine;
using Clock = std::chrono::steady_clock;

int gRepeat = 1;  // --repeat N
fs::path gPictures;  // --pictures DIR

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
  return 0;
}

struct Frame {
  std::unique_ptr<render::OffscreenRenderer> offscreen;
  Engine engine;
  bool Start() {
    auto made = render::OffscreenRenderer::Create(nullptr);
    if (!made) {
      std::printf("  no offscreen GL: %s\n", made.Error().c_str());
      return false;
    }
    offscreen = std::move(*made);
    engine.SetScreenSize({540, 960});
    return true;
  }
  double Draw() {
    auto start = Clock::now();
    render::Picture p = offscreen->Capture(*engine.ActiveScene(), 540, 960);
    if (p.rgba.empty()) std::printf("  (no picture)\n");
    return Ms(start);
  }
};

// One object: loaded here, then through the store off the main thread, and drawn.
void OneObject(const fs::path& file) {
  Frame frame;
  if (!frame.Start()) return;
  {
    // The best of a few loads and frames: other work on the machine only ever adds time.
    double load = 1e30;
    Result<LoadedGltf> loaded = Fail("not loaded");
    for (int i = 0; i < gRepeat; ++i) {
      loaded = Fail("not loaded");
      auto start = Clock::now();
      loaded = LoadGltf(file, file.parent_path());
      load = std::min(load, Ms(start));
      if (!loaded) {
        std::printf("  %s\n", loaded.Error().c_str());
        return;
      }
    }
    const double loadPeak = StatusMiB("VmHWM");
    frame.engine.LoadScene([&](Scene& s) { app::BuildViewScene(s, *loaded->root, {540, 960}); });
    const double draw = frame.Draw();
    double again = 1e30;
    for (int i = 0; i < gRepeat; ++i) again = std::min(again, frame.Draw());
    std::printf("  calling thread: load %.0f ms, first frame %.0f ms, next frame %.0f ms (best of %d), peak %.0f MiB"
                " (%.0f MiB after the load)\n",
                load, draw, again, gRepeat, StatusMiB("VmHWM"), loadPeak);
  }
  frame.engine.LoadScene([](Scene&) {});
  frame.Draw();  // frees the GPU copies
  Assets assets(file.parent_path());
  std::shared_ptr<const SceneObject> got;
  bool done = false;
  auto start = Clock::now();
  assets.LoadTemplateLater(file.filename().string(), frame.engine.MainQueue(),
                           [&](std::shared_ptr<const SceneObject> t) { got = std::move(t), done = true; });
  double longest = 0;
  int frames = 0;
  while (!done) {
    auto step = Clock::now();
    frame.engine.Step(1.0f / 60);
    longest = std::max(longest, Ms(step));
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double load = Ms(start);
  if (!got) {
    std::printf("  the store did not load it\n");
    return;
  }
  frame.engine.LoadScene([&](Scene& s) { app::BuildViewScene(s, *got, {540, 960}); });
  const double draw = frame.Draw();
  std::printf("  off the main thread: loaded in %.0f ms over %d frames (longest frame %.1f ms), first frame %.0f ms,"
              " request to picture %.0f ms\n",
              load, frames, longest, draw, Ms(start));
}

// The object's meshes made into GPU buffers alone (what the first frame does before it draws).
void UploadOnly(const fs::path& file) {
  auto context = render::OffscreenContext::Create();
  if (!context) {
    std::printf("  no offscreen GL: %s\n", context.Error().c_str());
    return;
  }
  (*context)->MakeCurrent();
  Result<LoadedGltf> loaded = LoadGltf(file, file.parent_path());
  if (!loaded) {
    std::printf("  %s\n", loaded.Error().c_str());
    return;
  }
  std::vector<std::shared_ptr<const Mesh>> meshes;
  for (const MeshRenderer* r : loaded->root->GetComponentsInChildren<MeshRenderer>(true))
    if (r->mesh) meshes.push_back(r->mesh);
  const double before = StatusMiB("VmRSS");
  double best = 1e30;
  for (int i = 0; i < gRepeat; ++i) {
    render::GpuCache cache;
    glFinish();
    auto start = Clock::now();
    for (const auto& mesh : meshes) cache.MeshFor(mesh);
    glFinish();
    best = std::min(best, Ms(start));
  }
  std::printf("  %zu meshes uploaded in %.0f ms (best of %d), peak %.0f MiB, %.0f MiB resident before\n",
              meshes.size(), best, gRepeat, StatusMiB("VmHWM"), before);
}

// The object near and far, with and without its meshes' coarser copies.
void NearAndFar(const fs::path& file) {
  Frame frame;
  if (!frame.Start()) return;
  Result<LoadedGltf> loaded = LoadGltf(file, file.parent_path());
  if (!loaded) {
    std::printf("  %s\n", loaded.Error().c_str());
    return;
  }
  // The same meshes without their copies, made once.
  std::map<const Mesh*, std::shared_ptr<const Mesh>> plain;
  for (const MeshRenderer* r : loaded->root->GetComponentsInChildren<MeshRenderer>(true))
    if (r->mesh) {
      auto copy = std::make_shared<Mesh>(*r->mesh);
      copy->levels.clear();
      plain[r->mesh.get()] = std::move(copy);
    }
  render::Picture pictures[2][2];  // [near][without]
  for (int near = 0; near < 2; ++near)
    for (int without = 0; without < 2; ++without) {
      frame.engine.LoadScene([&](Scene& s) { app::BuildViewScene(s, *loaded->root, {540, 960}); });
      Scene& scene = *frame.engine.ActiveScene();
      Bounds box;
      bool first = true;
      for (MeshRenderer* r : scene.FindAll<MeshRenderer>()) {
        if (without) r->mesh = plain[r->mesh.get()];
        if (first) box = r->WorldBounds(), first = false;
        else box.Encapsulate(r->WorldBounds());
      }
      Camera* camera = scene.FindAll<Camera>().front();
      Transform& eye = camera->GetTransform();
      if (near) {
        eye.SetPosition(box.center + (eye.Position() - box.center) * 0.25f);
        camera->nearClip = std::min(camera->nearClip, 0.05f * Vector3::Distance(eye.Position(), box.center));
      }
      const double draw = frame.Draw();  // uploads what it draws
      pictures[near][without] = frame.offscreen->Capture(scene, 540, 960);
      double best = 1e30;
      for (int i = 0; i < 8; ++i) {
        eye.RotateAround(box.center, Vector3::Up(), 3);
        best = std::min(best, frame.Draw());
      }
      std::printf("  %s, %s: first frame %.0f ms, turning %.0f ms a frame, peak %.0f MiB\n", near ? "near" : "far",
                  without ? "full meshes" : "with coarser copies", draw, best, StatusMiB("VmHWM"));
      if (!gPictures.empty()) {
        std::string png;
        const render::Picture& p = pictures[near][without];
        if (render::EncodePngFast(p.width, p.height, p.rgba.data(), &png)) {
          std::ofstream out(gPictures / (std::string(near ? "near" : "far") + (without ? "-full" : "-coarse") + ".png"),
                            std::ios::binary);
          out << png;
        }
      }
    }
  for (int near = 0; near < 2; ++near) {
    const testing::PictureDifference d = testing::ComparePictures(pictures[near][0], pictures[near][1]);
    std::printf("  %s: %.4f%% of pixels differ, %.1f%% of the worst tile\n", near ? "near" : "far", d.share * 100,
                d.worstTile * 100);
  }
}

void EightObjects(const fs::path& folder, int count) {
  Frame frame;
  if (!frame.Start()) return;
  Assets assets(folder);
  std::shared_ptr<const SceneObject> shown;
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    auto next = assets.LoadTemplate("textured" + std::to_string(i) + ".glb");
    shown = std::move(next);  // the page lets go of the one before
    if (!shown) {
      std::printf("  textured%d.glb did not load\n", i);
      return;
    }
    frame.engine.LoadScene([&](Scene& s) { app::BuildViewScene(s, *shown, {540, 960}); });
    frame.Draw();
    std::printf("  model %d: %.0f ms, resident %.0f MiB\n", i, Ms(start), StatusMiB("VmRSS"));
  }
  std::printf("  eight models: peak %.0f MiB, %.0f MiB counted under the %.0f MiB limit\n", StatusMiB("VmHWM"),
              double(AssetMemoryUsed()) / 1048576.0, double(AssetMemoryLimit()) / 1048576.0);
}

template <class F>
void InChild(const char* title, F&& run) {
  std::printf("%s\n", title);
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    log::Capture quiet;
    run();
    std::printf("  process peak %.0f MiB\n", StatusMiB("VmHWM"));
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> cases;
  fs::path writeOnly;
  std::uint64_t triangles = 4'000'000;
  SetTextureSideLimit(TextureSideFor(540, 960, 0));
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--write" && i + 1 < argc) writeOnly = argv[++i];
    else if (a == "--pictures" && i + 1 < argc) gPictures = argv[++i];
    else if (a == "--repeat" && i + 1 < argc) gRepeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--side" && i + 1 < argc) SetTextureSideLimit(std::atoi(argv[++i]));
    else if (a == "--memory" && i + 1 < argc) SetAssetMemoryLimit(std::strtoull(argv[++i], nullptr, 10) << 20);
    else if (std::isdigit(static_cast<unsigned char>(a[0]))) triangles = std::strtoull(a.c_str(), nullptr, 10);
    else cases.insert(a);
  }
  std::printf("texture side limit %d, asset memory limit %.0f MiB\n", TextureSideLimit(),
              double(AssetMemoryLimit()) / 1048576.0);
  if (cases.empty()) cases = {"object", "texture", "png", "eight"};
  std::random_device rd;
  const fs::path dir =
      writeOnly.empty() ? fs::temp_directory_path() / ("vitrine-big-objects-" + std::to_string(rd())) : writeOnly;
  fs::create_directories(dir);
  auto start = Clock::now();
  if (cases.count("object") || cases.count("upload") || cases.count("near")) {
    bench::BigGlb big;
    big.triangles = triangles;
    big.parts = 8;
    bench::WriteBigGlb(dir / "big.glb", big);
  }
  if (cases.count("texture") || cases.count("eight")) {
    for (int i = 0; i < (cases.count("eight") ? 8 : 1); ++i) {
      std::string jpeg = bench::EncodeNoiseJpeg(8192, std::uint32_t(i + 1));
      bench::BigGlb textured;
      textured.triangles = 20000;
      textured.texture = &jpeg;
      bench::WriteBigGlb(dir / ("textured" + std::to_string(i) + ".glb"), textured);
    }
  }
  if (cases.count("png")) {
    std::string png = bench::EncodeNoisePng(8192, 1);
    bench::BigGlb textured;
    textured.triangles = 20000;
    textured.texture = &png;
    textured.textureMime = "image/png";
    bench::WriteBigGlb(dir / "textured_png.glb", textured);
  }
  std::printf("fixtures written in %.0f ms to %s\n", Ms(start), dir.c_str());
  if (!writeOnly.empty()) return 0;
  if (cases.count("object")) InChild("object: 4M triangles", [&] { OneObject(dir / "big.glb"); });
  if (cases.count("upload")) InChild("upload: the 4M-triangle object's buffers", [&] { UploadOnly(dir / "big.glb"); });
  if (cases.count("near")) InChild("near: the 4M-triangle object near and far", [&] { NearAndFar(dir / "big.glb"); });
  if (cases.count("texture")) InChild("texture: 8192x8192 JPEG", [&] { OneObject(dir / "textured0.glb"); });
  if (cases.count("png")) InChild("png: 8192x8192 PNG", [&] { OneObject(dir / "textured_png.glb"); });
  if (cases.count("eight")) InChild("eight: 8192x8192 textures opened in turn", [&] { EightObjects(dir, 8); });
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
