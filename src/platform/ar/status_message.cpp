#include "platform/ar/status_message.h"

#include <algorithm>

#include "platform/ar/session.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ar {

Handle<StatusMessage> StatusMessage::Instance;

namespace {
constexpr int kOverlaySortOrder = 1000;  // above every canvas of the app
}

StatusMessage& StatusMessage::Get(Scene& scene) {
  if (StatusMessage* shown = Instance.Get(); shown && shown->GetScene() == &scene) return *shown;
  SceneObject& root = scene.CreateObject("StatusMessage");
  auto& canvas = root.AddComponent<ui::Canvas>();
  canvas.referenceResolution = {1080, 1920};
  canvas.landscapeResolution = {2560, 1440};  // the app's canvases: the same pixels a unit
  canvas.sortOrder = kOverlaySortOrder;
  SceneObject& box = root.CreateChild("Box");
  auto& r = ui::Layout(box);
  r.anchorMin = {0, 1};
  r.anchorMax = {1, 1};
  r.offsetMin = {60, -620};
  r.offsetMax = {-60, -470};
  auto& background = box.AddComponent<ui::Image>();
  // Over the camera picture: solid, for white text at 19:1 whatever the camera shows.
  background.color = {0.04f, 0.05f, 0.07f, 1};
  background.raycastTarget = false;  // a message never takes a tap meant for the view
  auto& group = box.AddComponent<ui::Group>();
  group.alpha = 0;
  group.blocksPointer = false;
  SceneObject& text = box.CreateChild("Text");
  auto& tr = ui::Layout(text);
  tr.offsetMin = {24, 0};
  tr.offsetMax = {-24, 0};
  auto& label = text.AddComponent<ui::Label>();
  label.fontSize = 44;
  label.horizontalAlign = ui::HorizontalAlign::Center;
  label.verticalAlign = ui::VerticalAlign::Middle;
  label.raycastTarget = false;
  // Made in a running scene: created at once, so Instance is set before this returns.
  auto& message = root.AddComponent<StatusMessage>();
  message.canvas_ = canvas.GetHandle<ui::Canvas>();
  message.label_ = label.GetHandle<ui::Label>();
  message.OnUpdate();  // drawn or not from the first frame on
  message.group_ = group.GetHandle<ui::Group>();
  Instance = message.GetHandle<StatusMessage>();
  return message;
}

void StatusMessage::OnCreate() { Instance = GetHandle<StatusMessage>(); }

void StatusMessage::ShowText(std::string_view text, bool fade) {
  text_ = std::string(text);
  fading_ = fade && !text_.empty();
  fadeLeft_ = fadeSeconds;
  if (!notice_.empty()) return;  // shown once the notice is over
  if (ui::Label* l = label_.Get()) l->SetText(text_);
  if (ui::Group* g = group_.Get()) g->alpha = text_.empty() ? 0 : 1;
}

void StatusMessage::ShowNotice(std::string_view text, float seconds) {
  notice_ = std::string(text);
  Engine* engine = GetEngine();
  if (notice_.empty() || !engine) {
    notice_.clear();
    ShowText(std::string(text_), fading_);
    return;
  }
  noticeEnds_ = engine->Time() + std::max(0.0f, seconds) + std::max(0.0f, fadeSeconds);
  if (ui::Label* l = label_.Get()) l->SetText(notice_);
  if (ui::Group* g = group_.Get()) g->alpha = 1;
  if (ui::Canvas* c = canvas_.Get()) c->SetEnabled(true);
  // A task for its time: a page that waits for input between frames keeps its frames coming
  // while the notice stays and fades.
  if (!noticeRunning_) {
    noticeRunning_ = true;
    engine->StartTask([this] { return StepNotice(); }, GetHandle<Component>());
  }
}

bool StatusMessage::StepNotice() {
  Engine* engine = GetEngine();
  const double left = engine ? noticeEnds_ - engine->Time() : 0;
  if (left > 0 && !notice_.empty()) {
    if (ui::Group* g = group_.Get()) g->alpha = fadeSeconds > 0 ? Clamp01(float(left / fadeSeconds)) : 1;
    if (ui::Canvas* c = canvas_.Get(); c && !c->Enabled()) c->SetEnabled(true);
    return false;
  }
  // Over: the kept text as it was, drawn where a session runs.
  noticeRunning_ = false;
  notice_.clear();
  if (ui::Label* l = label_.Get()) l->SetText(text_);
  if (ui::Group* g = group_.Get())
    g->alpha = text_.empty() ? 0 : !fading_ ? 1 : fadeSeconds > 0 ? Clamp01(fadeLeft_ / fadeSeconds) : 0;
  ShowCanvasWhenDue();
  return true;
}

bool StatusMessage::IsVisible() const {
  const ui::Group* g = group_.Get();
  const ui::Canvas* c = canvas_.Get();
  return g && g->alpha > 0 && c && c->IsActiveAndEnabled();
}

void StatusMessage::ShowCanvasWhenDue() {
  if (ui::Canvas* c = canvas_.Get()) {
    ArSession* session = ArSession::Instance.Get();
    bool shown = !notice_.empty() || (session && session->IsActiveAndEnabled());
    if (c->Enabled() != shown) c->SetEnabled(shown);
  }
}

void StatusMessage::OnUpdate() {
  ShowCanvasWhenDue();
  if (!fading_ || !notice_.empty()) return;
  fadeLeft_ -= DeltaTime();
  float alpha = fadeSeconds > 0 ? Clamp01(fadeLeft_ / fadeSeconds) : 0;
  if (ui::Group* g = group_.Get()) g->alpha = alpha;
  if (alpha <= 0) fading_ = false;
}

}  // namespace vitrine::ar
