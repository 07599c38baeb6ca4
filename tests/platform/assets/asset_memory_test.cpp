// The process's asset memory limit (what is let go, what stays, what loads again) and 3D
// objects read on the loading thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gltf_test_doc.h"
#include "image_writer.h"
#include "platform/assets/assets.h"
#include "platform/base/threads.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace vitrine {
namespace {

using gltf_testing::Doc;
using gltf_testing::Json;
using testing::TempDir;

// A triangle at x, padded with `padding` unused bytes of buffer (a file of any size).
std::string Triangle(float x, std::size_t padding = 0) {
  Doc doc;
  int p = doc.Positions({x, 0, 0, x + 1, 0, 0, x, 1, 0});
  doc.Node({{"mesh", doc.Mesh({{{"attributes", {{"POSITION", p}}}}})}, {"name", "tri"}});
  // The zeros go in after the positions have been written, so the accessor never reaches them: the
  // file grows by `padding` bytes while the mesh stays the same single triangle.
  doc.bin.append(padding, '\0');
  return doc.Text();
}

// glTF x is mirrored into ours: the first corner's x tells the files apart.
float FirstX(const SceneObject& root) { return gltf_testing::MeshOf(root, "tri").positions[0].x; }

// The limit for one test; the default again after it.
struct Limit {
  explicit Limit(std::uint64_t bytes) { SetAssetMemoryLimit(bytes); }
  // The limit belongs to the whole process, so it has to be put back even when a failed ASSERT
  // returns from the test early; a destructor runs on that path too.
  ~Limit() { SetAssetMemoryLimit(kDefaultAssetMemoryLimit); }
};

struct Holder {
  AssetRef<SceneObject> object;
};

class AssetMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files differ only in where the triangle stands (x from 0 to 3), so what is measured for
    // o0 can serve as the cost of each of them.
    for (int i = 0; i < 4; ++i) root.Write("o" + std::to_string(i) + ".gltf", Triangle(float(i)));
    // What one of them counts.
    Assets probe(root.Path());
    // Taken after the store is built, so the difference holds what loading o0 adds and nothing the
    // store itself might count. The tests build their limits from it as multiples of `one`.
    const std::uint64_t before = AssetMemoryUsed();
    ASSERT_NE(probe.LoadTemplate("o0.gltf"), nullptr);
    one = AssetMemoryUsed() - before;
    ASSERT_GT(one, 0u);
  }
  std::uint64_t one = 0;
  TempDir root;
};

TEST_F(AssetMemory, UnusedObjectsGoLeastRecentlyUsedFirstAndLoadAgainWhenAskedFor) {
  Assets assets(root.Path());
  // Two and a half objects fit. The third load brings the sum to three, and dropping one object
  // brings it back to two, under the limit. The spare half keeps the outcome from hanging on a few
  // bytes.
  Limit limit(AssetMemoryUsed() + one * 2 + one / 2);  // room for two
  // A weak pointer lets the test watch the object without holding it: the returned shared pointer
  // ends with the statement, so from then on only the cache keeps o0 alive.
  std::weak_ptr<const SceneObject> o0 = assets.LoadTemplate("o0.gltf");
  std::weak_ptr<const SceneObject> o1 = assets.LoadTemplate("o1.gltf");
  std::weak_ptr<const SceneObject> o2 = assets.LoadTemplate("o2.gltf");
  EXPECT_TRUE(o0.expired()) << "the oldest, held by nobody, is let go";
  EXPECT_FALSE(o1.expired());
  EXPECT_FALSE(o2.expired());
  EXPECT_LE(AssetMemoryUsed(), AssetMemoryLimit());

  // Asked for again, o1 is the newest: o2 goes when o0 comes back.
  EXPECT_EQ(assets.LoadTemplate("o1.gltf"), o1.lock()) << "a hit is the same object";
  // Started here, after the first evictions, so the check for silence covers just the reload of o0
  // and the eviction of o2 that it causes.
  log::Capture capture;
  std::shared_ptr<const SceneObject> again = assets.LoadTemplate("o0.gltf");
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(FirstX(*again), -0.0f) << "read again from its file, correctly";
  EXPECT_TRUE(o2.expired());
  EXPECT_FALSE(o1.expired());
  EXPECT_TRUE(capture.Lines().empty()) << "loading again is no problem to report";
}

TEST_F(AssetMemory, WhatIsHeldStaysPastTheLimitAndGoesOnceLetGo) {
  Assets assets(root.Path());
  Limit limit(AssetMemoryUsed() + one + one / 2);  // room for one
  // Held by a shared pointer from here on, as a page would hold it. With room for one and a half
  // objects, o0 and o2 held together count two and pass the limit, while o1, held by nobody, has
  // to go.
  std::shared_ptr<const SceneObject> shown = assets.LoadTemplate("o0.gltf");
  std::weak_ptr<const SceneObject> o1 = assets.LoadTemplate("o1.gltf");
  std::shared_ptr<const SceneObject> o2 = assets.LoadTemplate("o2.gltf");
  // Asking for o0 while the sum is already past the limit must still give the object in memory. A
  // second copy beside the held one would show as a different pointer in the next check.
  EXPECT_NE(assets.LoadTemplate("o0.gltf"), nullptr);
  EXPECT_EQ(shown, assets.LoadTemplate("o0.gltf")) << "held by a page: never let go";
  EXPECT_TRUE(o1.expired());
  EXPECT_GT(AssetMemoryUsed(), AssetMemoryLimit()) << "two held: the sum may pass the limit";

  std::weak_ptr<const SceneObject> was = shown;
  shown.reset();  // the page is gone
  o2.reset();
  // The loads are what the test relies on to bring the sum down: after both holders are reset, o3
  // makes three objects against room for one and a half, so o0 and o2 both have to go.
  assets.LoadTemplate("o3.gltf");
  EXPECT_TRUE(was.expired());
  EXPECT_LE(AssetMemoryUsed(), AssetMemoryLimit());
}

TEST_F(AssetMemory, AReferenceLoadsItsObjectAgainAfterTheCacheLetItGo) {
  Assets assets(root.Path());
  // The record keeps what the reader gives for "object" as a reference and not as a loaded
  // template, which is why the cache may drop the object while the record lives on.
  assets.RegisterRecordType<Holder>("holder", [](RecordReader& r) { return Holder{r.Template("object")}; });
  root.Write("h.holder.json", R"({"object": "o1.gltf"})");
  auto holder = assets.LoadRecord<Holder>("h.holder.json");
  ASSERT_NE(holder, nullptr);
  // For o2 to push o1 out, o1 must not be counted yet at this point: the record is in memory, but
  // its object is first read by the Get() below. Taking the limit after that Get() would leave
  // room for both.
  Limit limit(AssetMemoryUsed() + one + one / 2);
  std::weak_ptr<const SceneObject> first = holder->object.Get();
  ASSERT_FALSE(first.expired());
  assets.LoadTemplate("o2.gltf");
  EXPECT_TRUE(first.expired()) << "a reference does not keep what it loaded";
  // Peek() has to come before the next Get(): it tells what is in memory without loading, whereas
  // Get() reads the file again and would hide that the object had gone.
  EXPECT_EQ(holder->object.Peek(), nullptr);
  std::shared_ptr<const SceneObject> again = holder->object.Get();
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(FirstX(*again), -1.0f);
}

TEST_F(AssetMemory, ASpriteKeepsItsTextureAndAStoreThatEndsCountsNothing) {
  for (const char* name : {"a.png", "b.png", "c.png"}) root.Write(name, testing::EncodePng(64, 64));
  const std::uint64_t before = AssetMemoryUsed();
  {
    Assets assets(root.Path());
    // A picture of 64 x 64 pixels at 4 bytes is 16,384 bytes, and 7/3 of that is 38,229. A second
    // picture at the same cost would need 76,458, so two never fit beside each other.
    Limit limit(before + 64 * 64 * 4 * 7 / 3 + 100);  // room for one picture and its GPU copy
    std::shared_ptr<const Sprite> sprite = assets.LoadSprite("a.png");
    ASSERT_NE(sprite, nullptr);
    std::weak_ptr<const Texture> b = assets.LoadTexture("b.png");
    EXPECT_FALSE(b.expired()) << "the newest stays, whatever it costs";
    // c becomes the newest, which takes away the only thing that kept b past the limit. The
    // texture of a.png is older than both but stays, because the sprite held here refers to it.
    assets.LoadTexture("c.png");
    EXPECT_TRUE(b.expired());
    EXPECT_EQ(assets.LoadTexture("a.png"), sprite->texture) << "the sprite holds its texture";

    std::weak_ptr<const Texture> a = sprite->texture;
    // The cache's own sprite still refers to the texture after this. Loading b must therefore drop
    // the sprite first and see, in the same pass, that its texture is now free to go.
    sprite.reset();
    assets.LoadTexture("b.png");
    EXPECT_TRUE(a.expired()) << "the sprite let go, then its texture";
    EXPECT_LE(AssetMemoryUsed(), AssetMemoryLimit());
  }
  // Checked outside the block, once the store has been destroyed: whatever it still had in memory
  // must be subtracted, or the process-wide sum would creep up with each store.
  EXPECT_EQ(AssetMemoryUsed(), before);
}

// ---------------------------------------------------------------------------------------
// Reading on the loading thread

// Steps frames until `done` (a guard against a hang, not a measure of speed).
template <class F>
void StepUntil(Engine& engine, F done) {
  // 20,000 rounds of at least a millisecond bound the wait at 20 seconds or more. Running out of
  // rounds is not reported here, so the caller has to check its condition afterwards.
  for (int i = 0; i < 20000 && !done(); ++i) {
    // Answers from the loading thread wait in the engine's main queue and are delivered by a step,
    // so sleeping alone would never make `done` true.
    engine.Step(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Answer {
  // Kept apart from `value` because a failed load also answers, with null: only this flag tells
  // "answered with nothing" from "not answered yet".
  bool called = false;
  std::shared_ptr<const SceneObject> value;
  auto Catch() {
    // The callback writes through `this`, so the Answer must stay where it is, and alive, until
    // the load has answered.
    return [this](std::shared_ptr<const SceneObject> v) { called = true, value = std::move(v); };
  }
};

constexpr std::size_t kBig = 5 << 20;  // past what is read at once

TEST(AssetsLater, ABigObjectArrivesInALaterFrameAndRequestsMeanwhileShareTheRead) {
  TempDir root;
  root.Write("big.gltf", Triangle(2, kBig));
  root.Write("small.gltf", Triangle(3));
  Assets assets(root.Path());
  Engine engine;
  Answer a, b, small;
  assets.LoadTemplateLater("big.gltf", engine.MainQueue(), a.Catch());
  // Another spelling of the same path, asked for while the first read is under way. It must join
  // that read, which the equal pointers below show; a read of its own would give a second object.
  assets.LoadTemplateLater("./big.gltf", engine.MainQueue(), b.Catch());
  EXPECT_FALSE(a.called) << "a big file is not read on this thread";
  assets.LoadTemplateLater("small.gltf", engine.MainQueue(), small.Catch());
  ASSERT_TRUE(small.called) << "a small one is read at once";
  EXPECT_FLOAT_EQ(FirstX(*small.value), -3.0f);

  StepUntil(engine, [&] { return a.called && b.called; });
  ASSERT_NE(a.value, nullptr);
  EXPECT_EQ(a.value, b.value);
  EXPECT_FLOAT_EQ(FirstX(*a.value), -2.0f);
  EXPECT_EQ(assets.LoadTemplate("big.gltf"), a.value) << "kept as a load on this thread would";

  Answer c;
  // The file is as big as before, but its size no longer matters: a load found in memory answers
  // inside the call, with no step of the engine in between.
  assets.LoadTemplateLater("big.gltf", engine.MainQueue(), c.Catch());
  EXPECT_TRUE(c.called) << "in memory: at once";
  EXPECT_EQ(c.value, a.value);
}

TEST(AssetsLater, AFailureArrivesAsNothingAndIsLoggedOnce) {
  TempDir root;
  // The size sends it down the loading thread's path, and the leading bracket, never closed, makes
  // the whole text invalid JSON.
  root.Write("broken.gltf", "[" + Triangle(0, kBig));  // no JSON object
  Assets assets(root.Path());
  Engine engine;
  log::Capture capture;
  Answer a;
  assets.LoadTemplateLater("broken.gltf", engine.MainQueue(), a.Catch());
  StepUntil(engine, [&] { return a.called; });
  EXPECT_TRUE(a.called);
  EXPECT_EQ(a.value, nullptr);
  Answer b;
  // The failure is remembered, so the second request answers inside the call although the file is
  // big. It must not add another error either, which the count below shows.
  assets.LoadTemplateLater("broken.gltf", engine.MainQueue(), b.Catch());
  EXPECT_TRUE(b.called && !b.value) << "failed before: at once";
  std::size_t errors = 0;
  for (const auto& line : capture.Lines()) errors += line.text.find("broken.gltf") != std::string::npos;
  EXPECT_EQ(errors, 1u);
}

TEST(AssetsLater, WithoutThreadsTheReadRunsInALaterTurnOfTheMainLoop) {
  std::vector<std::function<void()>> turns;
  // With this hook set, a job meant for the loading thread is handed to the test, which runs it
  // when it likes. `turns` is captured by reference, so the hook must be cleared before the vector
  // ends.
  base::SetThreadFree([&](std::function<void()> job) { turns.push_back(std::move(job)); });
  TempDir root;
  root.Write("big.gltf", Triangle(4, kBig));
  Answer a;
  {
    Assets assets(root.Path());
    Engine engine;
    assets.LoadTemplateLater("big.gltf", engine.MainQueue(), a.Catch());
    EXPECT_FALSE(a.called);
    ASSERT_EQ(turns.size(), 1u);
    // Moved out and the list emptied before the job runs, so a job that queues another one cannot
    // disturb the function being executed.
    auto turn = std::move(turns.front());
    turns.clear();
    // The read happens here, but its answer only goes into the main queue. The step below delivers
    // it, so callbacks run at the same point of a frame as they do with a real thread.
    turn();
    EXPECT_FALSE(a.called) << "handed over at the next frame's start";
    engine.Step(1.0f / 60);
    ASSERT_TRUE(a.called);
    ASSERT_NE(a.value, nullptr);
    EXPECT_FLOAT_EQ(FirstX(*a.value), -4.0f);
  }
  base::SetThreadFree(nullptr);
}

// ---------------------------------------------------------------------------------------
// The limit the app derives from its screen

// A sheet of n x n quads (2 n^2 triangles), positions and indices only.
std::string Sheet(int n) {
  Doc doc;
  std::vector<float> xyz;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) xyz.insert(xyz.end(), {float(i) / float(n), float(j) / float(n), 0});
  std::vector<std::uint32_t> idx;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // a is the quad's first corner and c the one a row further on. With n = 330 the first quad
      // has a = 0 and c = 331, giving the triangles (0, 1, 332) and (0, 332, 331), which share
      // their diagonal.
      const auto a = std::uint32_t(j * (n + 1) + i), c = a + std::uint32_t(n + 1);
      idx.insert(idx.end(), {a, a + 1, c + 1, a, c + 1, c});
    }
  int p = doc.Positions(xyz);
  // 5125 is glTF's unsigned 32-bit index type. Sixteen bits would not do: a sheet of 330 has 331 x
  // 331 = 109,561 vertices.
  int k = doc.Accessor(idx, 5125, int(idx.size()), "SCALAR");
  doc.Node({{"mesh", doc.Mesh({{{"attributes", {{"POSITION", p}}}, {"indices", k}}})}, {"name", "sheet"}});
  return doc.Text();
}

TEST(DenseObjects, OnlyAMeshOverTheThresholdGetsCoarserCopiesAndTheyCountUnderTheLimit) {
  TempDir dir;
  dir.Write("sparse.gltf", Sheet(300));  // 180,000 triangles
  dir.Write("dense.gltf", Sheet(330));   // 217,800
  Assets assets(dir.Path());
  std::uint64_t before = AssetMemoryUsed();
  auto sparse = assets.LoadTemplate("sparse.gltf");
  ASSERT_NE(sparse, nullptr);
  const std::uint64_t sparseBytes = AssetMemoryUsed() - before;
  EXPECT_TRUE(gltf_testing::MeshOf(*sparse, "sheet").levels.empty());
  // Measured anew, as the sparse object is still held and counted; otherwise its bytes would be
  // taken for part of the dense one's.
  before = AssetMemoryUsed();
  auto dense = assets.LoadTemplate("dense.gltf");
  ASSERT_NE(dense, nullptr);
  const std::uint64_t denseBytes = AssetMemoryUsed() - before;
  const Mesh& mesh = gltf_testing::MeshOf(*dense, "sheet");
  ASSERT_FALSE(mesh.levels.empty());
  // The full mesh counts in proportion to its triangles (each with vertices of its own, as
  // there are no normals); its copies come on top, at least their indices here and on the GPU.
  const double ratio = (330.0 * 330.0) / (300.0 * 300.0);
  std::uint64_t copies = 0;
  // Eight bytes for each index: four in memory and four on the GPU. The copies' vertices are left
  // out, which is why the check below is a lower bound.
  for (const MeshLevel& level : mesh.levels) copies += level.mesh->indices.size() * 8;
  EXPECT_GE(double(denseBytes), double(sparseBytes) * ratio + double(copies)) << sparseBytes << " " << copies;
}

TEST(TextureSide, FollowsTheScreenWithinTheGlLimit) {
  struct Case {
    // A `gl` of 0 stands for a limit not known and caps nothing, while 2048 brings the 4096 of a
    // 1080 x 1920 screen down to 2048. Small screens, and one without a size yet, still get 1024.
    int w, h, gl, side;
  } cases[] = {{540, 960, 0, 2048}, {1080, 1920, 0, 4096}, {1080, 1920, 2048, 2048}, {200, 100, 0, 1024},
               {0, 0, 16384, 1024}};
  for (const Case& c : cases)
    EXPECT_EQ(TextureSideFor(c.w, c.h, c.gl), c.side) << c.w << "x" << c.h << " gl " << c.gl;
}

// What the GL takes caps the limit the preferences gave, none included; an unknown GL limit
// changes nothing.
TEST(TextureSide, IsCappedByWhatTheGlTakes) {
  struct Case {
    int limit, gl, want;
  } cases[] = {{4096, 2048, 2048}, {1024, 8192, 1024}, {0, 8192, 8192}, {4096, 0, 4096}, {0, 0, 0}, {2048, 2048, 2048}};
  for (const Case& c : cases) {
    // The cap works on process-wide state: it reads the limit set here, returns the new one and
    // also stores it, so both are compared. The default is restored after the loop for the tests
    // that follow.
    SetTextureSideLimit(c.limit);
    EXPECT_EQ(CapTextureSideLimit(c.gl), c.want) << c.limit << " gl " << c.gl;
    EXPECT_EQ(TextureSideLimit(), c.want);
  }
  SetTextureSideLimit(kDefaultTextureSideLimit);
}

}  // namespace
}  // namespace vitrine
