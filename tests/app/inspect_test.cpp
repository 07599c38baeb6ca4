/*
 * Checks two ways of looking into a scene: a text dump of its object tree, and a check of one
 * field of one object against an expected value written as text. A fixture builds a small user
 * interface for every test, so tests may change it without affecting one another. The field checks
 * run from tables of path, field and expected value; those meant to fail add a fragment of the
 * message that must explain the failure. The later tests extend or alter the scene for 3D objects
 * and for very long texts.
 */
#include "app/inspect.h"

#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "viewer/free_look_camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"

namespace vitrine::app {
namespace {

// Canvas
//   Page     group alpha 0.5, not blocking; image with a sprite
//     Title  label "Hello \"you\"" in red
//     Ok     button (not interactable), image without sprite
//   Hidden   inactive, rich label
class InspectTest : public ::testing::Test {
 protected:
  // Children are created in the order the dump must list them. Each object carries a trait that a
  // table below relies on, so a change here usually means changing the expected texts too.
  void SetUp() override {
    scene = &engine.LoadScene([this](Scene& s) {
      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>();
      SceneObject& page = s.CreateObject("Page", &canvas.GetTransform());
      auto& group = page.AddComponent<ui::Group>();
      // Title and Ok have no group of their own, which lets the tests tell an inherited value from
      // an object's own one.
      group.alpha = 0.5f;
      group.blocksPointer = false;
      // Only the name is filled in, since that is what the dump prints and what the sprite field
      // is compared with; no picture is needed.
      auto sprite = std::make_shared<Sprite>();
      sprite->name = "Icons/globe.png";
      page.AddComponent<ui::Image>().sprite = sprite;
      SceneObject& title = s.CreateObject("Title", &page.GetTransform());
      auto& label = title.AddComponent<ui::Label>();
      // The quotes force the dump to escape them, or the end of the text could not be told from a
      // quote inside it.
      label.SetText("Hello \"you\"");
      label.color = {1, 0, 0, 1};
      SceneObject& ok = s.CreateObject("Ok", &page.GetTransform());
      ok.AddComponent<ui::Image>();
      ok.AddComponent<ui::Button>().SetInteractable(false);
      SceneObject& hidden = s.CreateObject("Hidden", &canvas.GetTransform());
      // The line break must come out as \n in the dump to keep one line per object, and the tags
      // must appear as written.
      hidden.AddComponent<ui::RichLabel>().SetText("<b>bold</b>\nnext");
      hidden.SetActive(false);
    });
  }

  Engine engine;
  Scene* scene = nullptr;
};

TEST_F(InspectTest, DumpPrintsOneStableLinePerObjectInTreeOrder) {
  // Parts follow a fixed order rather than the order of adding: Ok received its image before its
  // button, yet the button is printed first. Colours print as eight hex digits, so {1, 0, 0, 1}
  // becomes #FF0000FF.
  EXPECT_EQ(DumpScene(*scene),
            "Canvas active=true\n"
            "Canvas/Page active=true group(alpha=0.5 blocksPointer=false interactable=true) "
            "image(sprite=Icons/globe.png)\n"
            "Canvas/Page/Title active=true label(text=\"Hello \\\"you\\\"\" color=#FF0000FF)\n"
            "Canvas/Page/Ok active=true button(interactable=false) image(sprite=none)\n"
            "Canvas/Hidden active=false richLabel(text=\"<b>bold</b>\\nnext\" color=#FFFFFFFF)\n");
  // A dump that starts at an inner object still prints the full path from the root.
  EXPECT_EQ(DumpTree(*scene->Find("Canvas/Page/Ok")),
            "Canvas/Page/Ok active=true button(interactable=false) image(sprite=none)\n");
}

TEST_F(InspectTest, ExpectedFieldsThatHold) {
  // Title has no group, so its alpha comes from Page: 0.5 against 0.5004 differs by 0.0004, inside
  // the tolerance. Canvas has no group above it either and counts as 1. Colours match in either
  // letter case, and a missing alpha pair means FF. "exists" with "false" is the one check here
  // that holds for an absent object.
  const char* cases[][3] = {
      {"Canvas/Page", "exists", "true"},
      {"Canvas/Nope", "exists", "false"},
      {"Canvas/Page", "active", "true"},
      {"Canvas/Hidden", "active", "false"},
      {"Canvas/Page", "alpha", "0.5"},
      {"Canvas/Page/Title", "alpha", "0.5004"},  // effective, within 0.001
      {"Canvas", "alpha", "1"},
      {"Canvas/Page/Title", "blocksPointer", "false"},
      {"Canvas/Page", "interactable", "true"},
      {"Canvas/Page/Ok", "interactable", "false"},
      {"Canvas/Page/Title", "text", "Hello \"you\""},
      {"Canvas/Hidden", "text", "<b>bold</b>\nnext"},
      {"Canvas/Page/Title", "color", "#ff0000"},
      {"Canvas/Page/Title", "color", "#FF0000FF"},
      {"Canvas/Page", "sprite", "Icons/globe.png"},
      {"Canvas/Page/Ok", "sprite", "none"},
      {"Canvas/Page", "childCount", "2"},
      {"Canvas", "childCount", "2"},  // inactive children count
  };
  for (auto& c : cases) {
    FieldCheck r = CheckField(*scene, c[0], c[1], c[2]);
    EXPECT_TRUE(r.ok) << c[0] << " " << c[1] << " " << c[2] << ": " << r.message;
  }
}

TEST_F(InspectTest, ExpectedFieldsThatFailSayWhy) {
  // Alpha on Canvas falls back to 1, but interactable there is an error because nothing on it
  // could carry the setting. Messages print values in the dump's own form: quotes are escaped and
  // #00FF00 is completed to #00FF00FF.
  const char* cases[][4] = {
      {"Canvas/Page", "exists", "false", "exists is true, expected false"},
      {"Canvas/Nope", "active", "true", "no object at Canvas/Nope"},
      {"Canvas/Page", "alpha", "1", "alpha is 0.5, expected 1"},
      {"Canvas/Page", "alpha", "half", "alpha: \"half\" is not a number"},
      {"Canvas/Page", "alpha", "nan", "\"nan\" is not a number"},
      {"Canvas/Page", "active", "yes", "active: \"yes\" is not true or false"},
      // A bad value is reported as such even where the object is missing.
      {"Canvas/Nope", "exists", "no", "exists: \"no\" is not true or false"},
      {"Canvas/Nope", "childCount", "x", "childCount: \"x\" is not a count"},
      {"Canvas", "interactable", "true", "has no button, text field or group"},
      {"Canvas/Page/Title", "text", "Hello", "text is \"Hello \\\"you\\\"\", expected \"Hello\""},
      {"Canvas/Page", "text", "x", "has no label or text field"},
      {"Canvas/Page/Title", "color", "#00FF00", "color is #FF0000FF, expected #00FF00FF"},
      {"Canvas/Page/Title", "color", "red", "is not #RRGGBB or #RRGGBBAA"},
      {"Canvas/Page/Title", "sprite", "none", "has no image"},
      {"Canvas/Page", "childCount", "3", "childCount is 2, expected 3"},
      {"Canvas/Page", "childCount", "-1", "is not a count"},
      {"Canvas/Page", "size", "1", "unknown field \"size\""},
  };
  // Both parts matter: the check must fail, and the message must give the reason listed for it.
  for (auto& c : cases) {
    FieldCheck r = CheckField(*scene, c[0], c[1], c[2]);
    EXPECT_FALSE(r.ok) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NE(r.message.find(c[3]), std::string::npos) << r.message;
  }
}

// 3D objects: a model at (1, 0, -2) scaled by a tenth with a renderer (and a disabled one on an
// inactive child), a camera aiming at it, and an empty object.
TEST_F(InspectTest, PositionsScalesRenderingAndCameraTargets) {
  // This is the same scene the fixture's pointer refers to; the checks below look the new objects
  // up through that pointer.
  Scene& s = *engine.ActiveScene();
  SceneObject& model = s.CreateObject("Model");
  model.GetTransform().SetPosition({1, 0, -2});
  model.GetTransform().SetLocalScale({0.1f, 0.1f, 0.1f});
  auto& renderer = model.AddComponent<MeshRenderer>();
  // Its renderer stays enabled while the object is inactive. Once the parent's renderer is
  // switched off, "rendered" must turn false, which shows that an enabled renderer alone does not
  // count.
  SceneObject& part = model.CreateChild("Part");
  part.AddComponent<MeshRenderer>();
  part.SetActive(false);
  s.CreateObject("Empty");
  SceneObject& cam = s.CreateObject("Cam");
  cam.AddComponent<Camera>();
  auto& look = cam.AddComponent<viewer::FreeLookCamera>();
  look.target = model.GetTransform().GetHandle();
  // Vectors are written as three numbers with spaces between them and compared with a tolerance:
  // 1.0004 passes for 1, and 0.1f passes for "0.1" although the float is not exactly that number.
  const char* hold[][3] = {
      {"Model", "position", "1 0 -2"},     {"Model", "position", "1.0004 0 -2"},
      {"Model", "localScale", "0.1 0.1 0.1"}, {"Model", "rendered", "true"},
      {"Empty", "rendered", "false"},      {"Cam", "target", "Model"},
  };
  for (auto& c : hold) {
    FieldCheck r = CheckField(*scene, c[0], c[1], c[2]);
    EXPECT_TRUE(r.ok) << c[0] << " " << c[1] << " " << c[2] << ": " << r.message;
  }
  renderer.SetEnabled(false);  // the child's renderer is inactive: nothing is drawn
  // An emptied target is reported as "none", unlike an object without the camera component, which
  // is an error of its own.
  look.target.Reset();
  const char* fail[][4] = {
      {"Model", "rendered", "true", "rendered is false, expected true"},
      {"Model", "position", "0 0 0", "position is 1 0 -2, expected 0 0 0"},
      {"Model", "localScale", "0.01 0.01 0.01", "localScale is 0.1 0.1 0.1, expected 0.01 0.01 0.01"},
      {"Cam", "target", "Model", "target is none, expected Model"},
      {"Model", "target", "none", "has no free-look camera"},
  };
  for (auto& c : fail) {
    FieldCheck r = CheckField(*scene, c[0], c[1], c[2]);
    EXPECT_FALSE(r.ok) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NE(r.message.find(c[3]), std::string::npos) << r.message;
  }
}

// A failed comparison quotes the object's value and the expected one bounded.
TEST_F(InspectTest, FailuresEchoLongTextsBounded) {
  // The closing line break would split the message in two if the text were quoted raw.
  scene->Find("Canvas/Page/Title")->GetComponent<ui::Label>()->SetText(std::string(50'000, 'L') + "\n");
  // Each row makes a different piece long: the object's value and the expected one together, the
  // expected one alone, a number that is valid but far from 0.5, and the path of an object that
  // does not exist.
  const std::string cases[][3] = {
      {"Canvas/Page/Title", "text", std::string(50'000, 'E')},
      {"Canvas/Page", "sprite", std::string(50'000, 'S')},
      {"Canvas/Page", "alpha", "0." + std::string(50'000, '1')},
      {"Canvas/" + std::string(50'000, 'P'), "active", "true"},
  };
  for (const auto& c : cases) {
    FieldCheck r = CheckField(*scene, c[0], c[1], c[2]);
    EXPECT_FALSE(r.ok) << c[1];
    // Room for two shortened quotes and the words around them, but far below a single unshortened
    // text of 50,000 characters.
    EXPECT_LT(r.message.size(), 600u) << c[1] << ": " << r.message.substr(0, 200);
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << c[1];
  }
}

}  // namespace
}  // namespace vitrine::app
