#include "app/inspect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"

namespace vitrine::app {
namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

int Byte(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", double(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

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

std::optional<Color> ParseColor(std::string_view v) {
  if (v.empty() || v.front() != '#' || (v.size() != 7 && v.size() != 9)) return std::nullopt;
  unsigned bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i * 2 + 1 < v.size(); ++i) {
    unsigned value = 0;
    for (char ch : v.substr(1 + i * 2, 2)) {
      value <<= 4;
      if (ch >= '0' && ch <= '9') value |= unsigned(ch - '0');
      else if (ch >= 'a' && ch <= 'f') value |= unsigned(ch - 'a' + 10);
      else if (ch >= 'A' && ch <= 'F') value |= unsigned(ch - 'A' + 10);
      else return std::nullopt;
    }
    bytes[i] = value;
  }
  return Color{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

FieldCheck Fail(std::string message) { return {false, std::move(message)}; }
FieldCheck Pass() { return {true, {}}; }

FieldCheck CompareBool(std::string_view field, bool actual, std::string_view expected) {
  auto want = ParseBool(expected);
  if (!want) return Fail(std::string(field) + ": '" + std::string(expected) + "' is not true or false");
  if (*want != actual)
    return Fail(std::string(field) + " is " + Bool(actual) + ", expected " + std::string(expected));
  return Pass();
}

}  // namespace

std::string FormatColor(const Color& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  return buf;
}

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

FieldCheck CheckField(const Scene& scene, std::string_view path, std::string_view field,
                      std::string_view expected) {
  const SceneObject* object = scene.Find(path);
  if (field == "exists") return CompareBool(field, object != nullptr, expected);
  if (!object) return Fail("no object at " + std::string(path));
  const SceneObject& o = *object;

  if (field == "active") return CompareBool(field, o.ActiveInHierarchy(), expected);
  if (field == "blocksPointer") return CompareBool(field, ui::EffectiveGroup(o).blocksPointer, expected);
  if (field == "alpha") {
    float actual = ui::EffectiveGroup(o).alpha;
    char* end = nullptr;
    std::string text(expected);
    float want = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(want))
      return Fail("alpha: '" + text + "' is not a number");
    if (std::fabs(actual - want) > 0.001f)
      return Fail("alpha is " + Number(actual) + ", expected " + text);
    return Pass();
  }
  if (field == "interactable") {
    if (auto* b = o.GetComponent<ui::Button>()) return CompareBool(field, b->IsInteractableNow(), expected);
    if (auto* f = o.GetComponent<ui::TextField>()) return CompareBool(field, f->IsInteractableNow(), expected);
    if (o.GetComponent<ui::Group>()) return CompareBool(field, ui::EffectiveGroup(o).interactable, expected);
    return Fail("interactable: " + std::string(path) + " has no button, text field or group");
  }
  if (field == "text") {
    std::optional<std::string> actual;
    if (auto* t = o.GetComponent<ui::TextGraphic>()) actual = t->Text();
    else if (auto* f = o.GetComponent<ui::TextField>()) actual = f->Text();
    if (!actual) return Fail("text: " + std::string(path) + " has no label or text field");
    if (*actual != expected) return Fail("text is " + Quote(*actual) + ", expected " + Quote(expected));
    return Pass();
  }
  if (field == "color") {
    auto want = ParseColor(expected);
    if (!want) return Fail("color: '" + std::string(expected) + "' is not #RRGGBB or #RRGGBBAA");
    const ui::Graphic* g = o.GetComponent<ui::TextGraphic>();
    if (!g) g = o.GetComponent<ui::Image>();
    if (!g) return Fail("color: " + std::string(path) + " has no label or image");
    if (FormatColor(g->color) != FormatColor(*want))
      return Fail("color is " + FormatColor(g->color) + ", expected " + FormatColor(*want));
    return Pass();
  }
  if (field == "sprite") {
    auto* image = o.GetComponent<ui::Image>();
    if (!image) return Fail("sprite: " + std::string(path) + " has no image");
    std::string actual = image->sprite ? image->sprite->name : "none";
    if (actual != expected) return Fail("sprite is " + actual + ", expected " + std::string(expected));
    return Pass();
  }
  if (field == "childCount") {
    std::string text(expected);
    char* end = nullptr;
    long want = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || want < 0)
      return Fail("childCount: '" + text + "' is not a count");
    long actual = long(o.Children().size());
    if (actual != want)
      return Fail("childCount is " + std::to_string(actual) + ", expected " + text);
    return Pass();
  }
  return Fail("unknown field '" + std::string(field) + "'");
}

}  // namespace vitrine::app
