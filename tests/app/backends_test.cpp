// The app on backends a platform hands it: the window run goes to the platform's own window,
// the preferences file and the bucket are the ones chosen, and a platform without a window
// says how to render offscreen instead.
#include "app/backends.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "support/testing.h"

namespace vitrine::app {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = VITRINE_SOURCE_DIR;

int RunMain(std::vector<std::string> args, const BackendChooser& choose) {
  args.insert(args.begin(), "vitrine");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return Main(int(argv.size()), argv.data(), choose);
}

// A window of another platform: it steps the engine a few frames and reports what it saw.
struct SeenByWindow {
  std::string title;
  Vector2 points;
  std::string scene;
  Vector2 screen;
  std::string marker;  // the preferences store's "Marker" as the running app reads it
  int runs = 0;
};

class StandInWindow : public AppWindow {
 public:
  explicit StandInWindow(SeenByWindow& seen) : seen_(seen) {}
  Vector2 DrawableSize() const override { return {270, 480}; }
  void Run(Engine& engine, std::shared_ptr<font::FontSet>, std::function<void(int)> ended) override {
    ++seen_.runs;
    for (int i = 0; i < 3; ++i) engine.Step(1 / 30.f);
    seen_.scene = engine.ActiveScene() ? engine.ActiveScene()->Name() : "";
    seen_.screen = engine.ScreenSize();
    if (Prefs* prefs = engine.Service<Prefs>()) seen_.marker = prefs->GetString("Marker");
    ended(0);
  }

 private:
  SeenByWindow& seen_;
};

TEST(Backends, TheWindowRunTakesThePlatformsWindowPreferencesAndBucket) {
  testing::TempDir dir;
  const fs::path prefs = dir / "chosen" / "prefs.json";
  fs::create_directories(prefs.parent_path());
  {
    log::Capture quiet;
    Prefs store(PrefsInFile(prefs));
    store.SetString("CurrentLanguage", "English");
    store.SetString("Marker", "the chosen store");
  }
  SeenByWindow seen;
  std::optional<std::string> bucketGiven;
  BackendChooser choose = [&](const CommandLine& line, const fs::path& executable) {
    bucketGiven = line.bucket;
    Backends b = HeadlessBackends(line, executable);
    b.prefsStorage = [prefs] { return PrefsInFile(prefs); };  // not the --prefs default: the platform's own store
    b.bucket = "file:///chosen/bucket";
    b.openWindow = [&](const std::string& title, Vector2 size) -> std::unique_ptr<AppWindow> {
      seen.title = title;
      seen.points = size;
      return std::make_unique<StandInWindow>(seen);
    };
    return b;
  };
  log::Capture capture;
  EXPECT_EQ(RunMain({"--resources", (kSource / "resources").string(), "--size", "300x500"}, choose), 0);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.title, "Vitrine");
  EXPECT_EQ(seen.points, (Vector2{300, 500}));
  EXPECT_EQ(seen.screen, (Vector2{270, 480})) << "the engine draws at the window's drawable size";
  EXPECT_FALSE(seen.scene.empty());
  EXPECT_FALSE(bucketGiven);
  EXPECT_EQ(cloud::StorageClient::DefaultInstance().BucketRoot(), "file:///chosen/bucket");
  EXPECT_EQ(seen.marker, "the chosen store");
  EXPECT_EQ(capture.Count(log::Level::Error), 0u);
}

// A window of a platform whose loop is its own (a browser's animation frames): Run returns at
// once and keeps `ended`, and the frames come later.
class LaterWindow : public AppWindow {
 public:
  Vector2 DrawableSize() const override { return {200, 400}; }
  void Run(Engine& e, std::shared_ptr<font::FontSet>, std::function<void(int)> done) override {
    engine = &e;
    ended = std::move(done);
  }
  Engine* engine = nullptr;
  std::function<void(int)> ended;
};

TEST(Backends, AWindowThatDrawsAfterMainReturnsKeepsTheAppAliveUntilItEnds) {
  testing::TempDir dir;
  LaterWindow* window = nullptr;
  BackendChooser choose = [&](const CommandLine& line, const fs::path& executable) {
    Backends b = HeadlessBackends(line, executable);
    b.prefsStorage = [file = dir / "prefs.json"] { return PrefsInFile(file); };
    b.fonts = nullptr;
    b.openWindow = [&](const std::string&, Vector2) -> std::unique_ptr<AppWindow> {
      auto w = std::make_unique<LaterWindow>();
      window = w.get();
      return w;
    };
    return b;
  };
  log::Capture capture;
  ASSERT_EQ(RunMain({"--resources", (kSource / "resources").string()}, choose), 0);
  ASSERT_TRUE(window && window->engine && window->ended);
  auto lookUp = [] {
    cloud::StorageClient& client = cloud::StorageClient::DefaultInstance();
    return client.GetReferenceFromUrl("file:///nowhere").Child("a.mp4").GetDownloadUrlAsync();
  };
  // Main has returned, and the engine, its scene and the storage client still work.
  for (int i = 0; i < 3; ++i) window->engine->Step(1 / 30.f);
  ASSERT_NE(window->engine->ActiveScene(), nullptr);
  EXPECT_EQ(window->engine->ScreenSize(), (Vector2{200, 400}));
  EXPECT_FALSE(lookUp().IsCancelled()) << "the client is shut down only when the window ends";
  // The window ends: the client's work ends with it, and letting go of `ended` frees the app.
  window->ended(0);
  EXPECT_TRUE(lookUp().IsCancelled());
  // (Moved out first: the window is among what it frees.)
  std::function<void(int)> last = std::move(window->ended);
  last = nullptr;
  EXPECT_EQ(capture.Count(log::Level::Error), 0u);
}

TEST(Backends, APlatformsResourcesFolderIsUsedWhenTheCommandLineNamesNone) {
  testing::TempDir dir;
  const fs::path chosen = dir / "the platform's resources";
  BackendChooser choose = [&](const CommandLine& line, const fs::path& executable) {
    Backends b = HeadlessBackends(line, executable);
    b.prefsStorage = [file = dir / "prefs.json"] { return PrefsInFile(file); };
    b.fonts = nullptr;
    b.resources = chosen;
    return b;
  };
  {
    log::Capture capture;
    EXPECT_EQ(RunMain({"--headless", "--frames", "1"}, choose), 1);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "the resources folder \"" + chosen.string() + "\" does not exist"));
  }
  log::Capture capture;
  EXPECT_EQ(RunMain({"--headless", "--frames", "1", "--resources", (kSource / "resources").string()}, choose), 0)
      << "--resources comes first";
  EXPECT_EQ(capture.Count(log::Level::Error), 0u);
}

TEST(Backends, WithoutAWindowTheRunSaysSoAndHowToRenderOffscreen) {
  struct Case {
    std::vector<std::string> args;
  };
  const std::string globe = (kSource / "resources/Objects/globe.glb").string();
  for (const Case& c : {Case{{"--resources", (kSource / "resources").string()}}, Case{{"view", globe}}}) {
    log::Capture capture;
    EXPECT_EQ(RunMain(c.args, HeadlessBackends), 1) << c.args[0];
    EXPECT_TRUE(capture.Contains(log::Level::Error, "no window can be opened")) << c.args[0];
    EXPECT_TRUE(capture.Contains(log::Level::Error, "--headless --screenshot")) << c.args[0];
  }
}

}  // namespace
}  // namespace vitrine::app
