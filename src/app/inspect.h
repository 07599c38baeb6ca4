#pragma once
// Reading user-interface state off scene objects, as the runner's `dump` prints it and its
// `expect` compares it.
//
//   std::cout << DumpTree(*scene.Find("Canvas/StartScreen"));
//   FieldCheck c = CheckField(scene, "Canvas/LanguagePage", "alpha", "1");
//   if (!c.ok) std::cerr << c.message;   // "alpha is 0, expected 1"
//
// One line per object, depth first, children in order, inactive objects included:
//   PATH active=BOOL [group(alpha=A blocksPointer=BOOL interactable=BOOL)]
//        [label(text="..." color=#RRGGBBAA)] [richLabel(text="..." color=#RRGGBBAA)]
//        [button(interactable=BOOL)] [field(text="..." focused=BOOL)] [image(sprite=NAME)]
// `active` is the object's activity in the hierarchy; the group values are the effective
// ones (combined with every group above); a button is interactable when a click would reach
// it (its flag, enabled, and every group above interactable); an image without a sprite
// shows `sprite=none`. Texts are quoted with \" \\ \n \t escaped.
//
// Fields for CheckField:
//   exists        true / false (the only field for which a missing object is not a failure)
//   active        true / false, activity in the hierarchy
//   alpha         the effective group alpha, a number (equal within 0.001)
//   blocksPointer true / false, effective
//   interactable  true / false: the button's, else the text field's, else the group's
//   text          a label's or rich label's text as set (markup kept), else a text field's
//   color         a label's colour, else an image's: #RRGGBB or #RRGGBBAA, any letter case
//   sprite        an image's sprite name, or `none`
//   picture       the size of the picture an image shows (its texture, else its sprite's):
//                 WIDTHxHEIGHT in pixels, or `none`
//   childCount    the number of children, active or not
#include <string>
#include <string_view>

namespace vitrine {
class Scene;
class SceneObject;
struct Color;
}  // namespace vitrine

namespace vitrine::app {

std::string DescribeObject(const SceneObject& object);
std::string DumpTree(const SceneObject& root);
std::string DumpScene(const Scene& scene);

std::string FormatColor(const Color& c);  // #RRGGBBAA
std::string Quote(std::string_view text);

// Whether any enabled mesh renderer on the object or below, in an active object, draws it.
bool IsRendered(const SceneObject& object);

struct FieldCheck {
  bool ok = false;
  std::string message;  // why it failed
};
FieldCheck CheckField(const Scene& scene, std::string_view path, std::string_view field,
                      std::string_view expected);

// Whether `expected` is a value that `field` can be compared with at all, without looking at
// any scene: "" when it is, else why not (`alpha: "half" is not a number`). The script parser
// asks this for every expect, so that a bad value stops a script before anything runs.
// CheckField reads values with the same rules: a value accepted here never fails there for
// its form. Echoed values are bounded (log::Quote).
std::string CheckExpectedValue(std::string_view field, std::string_view expected);

}  // namespace vitrine::app
