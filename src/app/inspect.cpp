/*
 * Turns a scene into text, one line per object, and compares one field of one object with an
 * expected value written as text. The dumps walk parents before children and build each line from
 * the components found on the object. A check goes the other way: the expected text is validated
 * first, without a scene, then the object is looked up by path and its live value compared. Both
 * directions share the number and colour formatting, so a mismatch message shows values in the
 * same form as a dump. Nothing is kept between calls, and the scene is only read through const
 * references.
 */
#include "app/inspect.h"

#include "platform/base/number.h"
#include "platform/scene/render_components.h"
#include "viewer/free_look_camera.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"

namespace vitrine::app {
namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

// Clamps first, so a channel above 1 gives 255 and one below 0 gives 0. Halves round away from
// zero: 0.5 * 255 = 127.5 becomes 128, "80" in FormatColor.
int Byte(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Rounds to three decimals, then drops what carries no information: 0.5 goes from "0.500" to
// "0.5", and 10 from "10.000" to "10." to "10". The point keeps the stripping away from the zeros
// of the whole part.
std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", double(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.0004 prints as "-0.000" and is stripped to "-0"; it reads as plain
  // zero.
  if (s == "-0") s = "0";
  return s;
}

// Depth first, the object before its children. Lines are not indented: the path that starts each
// one tells where it belongs.
void DumpBelow(const SceneObject& object, std::string& out) {
  out += DescribeObject(object);
  out += '\n';
  for (const auto& child : object.Children()) DumpBelow(*child, out);
}

std::optional<bool> ParseBool(std::string_view v) {
  if (v == "true") return true;
  if (v == "false") return false;
  return std::nullopt;
}

// The two forms FormatColor writes, so an expected colour names every channel exactly.
std::optional<Color> ParseColor(std::string_view v) {
  // '#' with six or eight digits. The length is tested here so that a shorter form such as "#FFF"
  // is refused before ParseHexColor sees it.
  if (v.size() != 7 && v.size() != 9) return std::nullopt;
  return ParseHexColor(v);
}

// A plain decimal number ("0.5", "-1", "1e-3"): no sign '+', no spaces, no hexadecimal, and
// finite (nan and inf compare with nothing).
std::optional<float> ParseAlpha(std::string_view v) {
  return ParseFiniteFloat(v);
}

// Decimal digits only, within long.
std::optional<long> ParseCount(std::string_view v) {
  long value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // from_chars stops at the first character it cannot use, so the end test refuses "3x"; it also
  // takes a minus sign, so "-1" needs the range test.
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || value < 0) return std::nullopt;
  return value;
}

bool IsBoolField(std::string_view field) {
  return field == "exists" || field == "active" || field == "blocksPointer" || field == "interactable" ||
         field == "rendered";
}

bool IsVectorField(std::string_view field) { return field == "position" || field == "localScale"; }

// Three finite numbers separated by spaces: "0 0.1 -2".
std::optional<Vector3> ParseVector(std::string_view v) {
  float parts[3];
  for (int i = 0; i < 3; ++i) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    std::size_t end = v.find(' ');
    // For the last word `end` is npos and substr takes all that remains. "0 0.1 -2" yields "0",
    // then "0.1", then "-2" with nothing left over.
    std::string_view word = v.substr(0, end);
    auto value = ParseAlpha(word);
    if (!value) return std::nullopt;
    parts[i] = *value;
    v = end == std::string_view::npos ? std::string_view{} : v.substr(end);
  }
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  // Trailing spaces are accepted, a fourth word is not.
  if (!v.empty()) return std::nullopt;
  return Vector3{parts[0], parts[1], parts[2]};
}

std::string FormatVector(Vector3 v) { return Number(v.x) + " " + Number(v.y) + " " + Number(v.z); }

FieldCheck Fail(std::string message) { return {false, std::move(message)}; }
FieldCheck Pass() { return {true, {}}; }

std::string NotA(std::string_view field, std::string_view value, const char* what) {
  return std::string(field) + ": " + log::Quote(value) + " is not " + what;
}

FieldCheck CompareBool(std::string_view field, bool actual, std::string_view expected) {
  auto want = ParseBool(expected);
  if (!want) return Fail(NotA(field, expected, "true or false"));
  if (*want != actual)
    return Fail(std::string(field) + " is " + Bool(actual) + ", expected " + Bool(*want));
  return Pass();
}

std::string At(std::string_view path) { return log::Excerpt(path); }

}  // namespace

std::string FormatColor(const Color& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  return buf;
}

// Escapes quotes, backslashes, newlines and tabs, so a label of two lines still fills one line of
// the dump; other bytes pass unchanged. The failure messages of CheckField use log::Quote instead.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

std::string DescribeObject(const SceneObject& object) {
  std::string line = object.Path();
  line += " active=";
  line += Bool(object.ActiveInHierarchy());
  // Printed only for an object with a Group of its own, but the values are those of
  // ui::EffectiveGroup, the same ones CheckField compares.
  if (object.GetComponent<ui::Group>()) {
    ui::GroupState g = ui::EffectiveGroup(object);
    line += " group(alpha=" + Number(g.alpha) + " blocksPointer=" + Bool(g.blocksPointer) +
            " interactable=" + Bool(g.interactable) + ")";
  }
  if (auto* label = object.GetComponent<ui::Label>())
    line += " label(text=" + Quote(label->Text()) + " color=" + FormatColor(label->color) + ")";
  if (auto* rich = object.GetComponent<ui::RichLabel>())
    line += " richLabel(text=" + Quote(rich->Text()) + " color=" + FormatColor(rich->color) + ")";
  if (auto* button = object.GetComponent<ui::Button>())
    line += std::string(" button(interactable=") + Bool(button->IsInteractableNow()) + ")";
  if (auto* field = object.GetComponent<ui::TextField>())
    line += " field(text=" + Quote(field->Text()) + " focused=" + Bool(field->IsFocused()) + ")";
  if (auto* image = object.GetComponent<ui::Image>())
    line += " image(sprite=" + (image->sprite ? image->sprite->name : std::string("none")) + ")";
  return line;
}

std::string DumpTree(const SceneObject& root) {
  std::string out;
  DumpBelow(root, out);
  return out;
}

std::string DumpScene(const Scene& scene) {
  std::string out;
  for (const auto& root : scene.Roots()) DumpBelow(*root, out);
  return out;
}

// Returns an empty string when the value fits the field, else the message. It needs no scene, so a
// value can be checked before there is one. A new field must be added here and also handled in
// CheckField before its end, where whatever is left is read as childCount.
std::string CheckExpectedValue(std::string_view field, std::string_view expected) {
  if (IsBoolField(field)) return ParseBool(expected) ? "" : NotA(field, expected, "true or false");
  if (field == "alpha") return ParseAlpha(expected) ? "" : NotA(field, expected, "a number");
  if (field == "color") return ParseColor(expected) ? "" : NotA(field, expected, "#RRGGBB or #RRGGBBAA");
  if (field == "childCount") return ParseCount(expected) ? "" : NotA(field, expected, "a count (0 or more)");
  if (IsVectorField(field)) return ParseVector(expected) ? "" : NotA(field, expected, "three numbers (x y z)");
  if (field == "text" || field == "sprite" || field == "target" || field == "picture") return "";
  return "unknown field " + log::Quote(field);
}

// One active and enabled mesh renderer is enough. Only component state is asked, not whether a
// camera sees the mesh.
bool IsRendered(const SceneObject& object) {
  for (const MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>(false))
    if (r->IsActiveAndEnabled()) return true;
  return false;
}

FieldCheck CheckField(const Scene& scene, std::string_view path, std::string_view field,
                      std::string_view expected) {
  // Must come first: the later branches dereference the parsed value without testing it, relying
  // on this check having accepted it.
  if (std::string bad = CheckExpectedValue(field, expected); !bad.empty()) return Fail(bad);
  const SceneObject* object = scene.Find(path);
  // Answered before the null test below, since a missing object is a valid result here: expecting
  // "false" then passes.
  if (field == "exists") return CompareBool(field, object != nullptr, expected);
  if (!object) return Fail("no object at " + At(path));
  const SceneObject& o = *object;

  if (field == "active") return CompareBool(field, o.ActiveInHierarchy(), expected);
  if (field == "blocksPointer") return CompareBool(field, ui::EffectiveGroup(o).blocksPointer, expected);
  if (field == "rendered") return CompareBool(field, IsRendered(o), expected);
  if (IsVectorField(field)) {
    Vector3 actual = field == "position" ? o.GetTransform().Position() : o.GetTransform().LocalScale();
    Vector3 want = *ParseVector(expected);
    // Written as a negated <= so that a NaN distance fails instead of passing. The tolerance is on
    // the distance between the points, not on each axis.
    if (!(Vector3::Distance(actual, want) <= 0.001f))
      return Fail(std::string(field) + " is " + FormatVector(actual) + ", expected " + FormatVector(want));
    return Pass();
  }
  if (field == "target") {
    const auto* look = o.GetComponent<viewer::FreeLookCamera>();
    if (!look) return Fail("target: " + At(path) + " has no free-look camera");
    const Transform* t = look->target.Get();
    // A camera without a target compares as "none", so that can be expected too.
    std::string actual = t ? t->Object().Path() : "none";
    if (actual != expected) return Fail("target is " + log::Excerpt(actual) + ", expected " + log::Excerpt(expected));
    return Pass();
  }
  if (field == "alpha") {
    float actual = ui::EffectiveGroup(o).alpha;
    float want = *ParseAlpha(expected);
    // Tolerance of 0.001, with NaN failing as above: 0.4995 passes for "0.5", 0.49 does not.
    if (!(std::fabs(actual - want) <= 0.001f))
      return Fail("alpha is " + Number(actual) + ", expected " + log::Excerpt(expected));
    return Pass();
  }
  if (field == "interactable") {
    // The first component found decides: a button that also has a group is judged as a button, and
    // the group's own flag is used only when there is neither button nor text field.
    if (auto* b = o.GetComponent<ui::Button>()) return CompareBool(field, b->IsInteractableNow(), expected);
    if (auto* f = o.GetComponent<ui::TextField>()) return CompareBool(field, f->IsInteractableNow(), expected);
    if (o.GetComponent<ui::Group>()) return CompareBool(field, ui::EffectiveGroup(o).interactable, expected);
    return Fail("interactable: " + At(path) + " has no button, text field or group");
  }
  if (field == "text") {
    // Optional, so that an empty text, which can be compared, stays distinct from an object with
    // no text at all.
    std::optional<std::string> actual;
    if (auto* t = o.GetComponent<ui::TextGraphic>()) actual = t->Text();
    else if (auto* f = o.GetComponent<ui::TextField>()) actual = f->Text();
    if (!actual) return Fail("text: " + At(path) + " has no label or text field");
    if (*actual != expected)
      return Fail("text is " + log::Quote(*actual) + ", expected " + log::Quote(expected));
    return Pass();
  }
  if (field == "color") {
    Color want = *ParseColor(expected);
    // Text comes before image: on an object with both, the text's colour is the one compared.
    const ui::Graphic* g = o.GetComponent<ui::TextGraphic>();
    if (!g) g = o.GetComponent<ui::Image>();
    if (!g) return Fail("color: " + At(path) + " has no label or image");
    // Compared as formatted text, so channels match when they round to the same byte: 0.5 and
    // 0.501 both give 80.
    if (FormatColor(g->color) != FormatColor(want))
      return Fail("color is " + FormatColor(g->color) + ", expected " + FormatColor(want));
    return Pass();
  }
  if (field == "sprite") {
    auto* image = o.GetComponent<ui::Image>();
    if (!image) return Fail("sprite: " + At(path) + " has no image");
    std::string actual = image->sprite ? image->sprite->name : "none";
    if (actual != expected)
      return Fail("sprite is " + log::Excerpt(actual) + ", expected " + log::Excerpt(expected));
    return Pass();
  }
  if (field == "picture") {
    auto* image = o.GetComponent<ui::Image>();
    if (!image) return Fail("picture: " + At(path) + " has no image");
    const Texture* t = image->ShownTexture();
    // A texture with a zero side counts as "none"; otherwise the size is written width first, such
    // as "512x256".
    std::string actual = t && t->width > 0 && t->height > 0
                             ? std::to_string(t->width) + "x" + std::to_string(t->height)
                             : std::string("none");
    if (actual != expected)
      return Fail("picture is " + actual + ", expected " + log::Excerpt(expected));
    return Pass();
  }
  // childCount: the last field CheckExpectedValue lets through.
  long want = *ParseCount(expected);
  // Direct children only; deeper descendants are not counted.
  long actual = long(o.Children().size());
  if (actual != want)
    return Fail("childCount is " + std::to_string(actual) + ", expected " + std::to_string(want));
  return Pass();
}

}  // namespace vitrine::app
