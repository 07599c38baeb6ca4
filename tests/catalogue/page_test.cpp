// The one tab-button look every detail page gives its tab.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/page.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace vitrine::testing {
namespace {

class TabPage : public BasePage {
  VITRINE_COMPONENT(TabPage)
 public:
  using BasePage::SetTabLook;
};

std::shared_ptr<const Sprite> Named(const std::string& name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  return s;
}

const Color kGold{1, 0.8f, 0.3f, 1};

// A tab: a button whose first child holds the icon, with a hidden plain label before an
// active rich one below it, so the rule's "first active label, plain or rich" shows.
class TabLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.LoadScene([this](Scene& s) {
      SceneObject& tab = s.CreateObject("Tab");
      button_ = &tab.AddComponent<ui::Button>();
      icon_ = &tab.CreateChild("Icon").AddComponent<ui::Image>();
      SceneObject& hidden = tab.CreateChild("Hidden");
      hidden_ = &hidden.AddComponent<ui::Label>();
      hidden.SetActive(false);
      label_ = &tab.CreateChild("Text").CreateChild("Label").AddComponent<ui::RichLabel>();
      page_ = &s.CreateObject("Page").AddComponent<TabPage>();
    });
    engine_.Step();
  }
  void Look(bool selected) { page_->SetTabLook(button_, selected, Named("default"), Named("selected"), kGold); }

  Engine engine_;
  TabPage* page_ = nullptr;
  ui::Button* button_ = nullptr;
  ui::Image* icon_ = nullptr;
  ui::Label* hidden_ = nullptr;
  ui::RichLabel* label_ = nullptr;
};

TEST_F(TabLookTest, SelectedAndBackAgain) {
  Look(true);
  EXPECT_FALSE(button_->Interactable());
  EXPECT_EQ(label_->color, kGold);
  EXPECT_EQ(hidden_->color, Color::White());  // an inactive label is passed over
  EXPECT_EQ(icon_->sprite->name, "selected");
  Look(false);
  EXPECT_TRUE(button_->Interactable());
  EXPECT_EQ(label_->color, Color::White());
  EXPECT_EQ(icon_->sprite->name, "default");
}

TEST_F(TabLookTest, WithoutAButtonTheWarningNamesThePageAndNothingChanges) {
  log::Capture capture;
  page_->SetTabLook(nullptr, true, Named("default"), Named("selected"), kGold);
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "TabPage on \"Page\": no tab button is set"));
  EXPECT_TRUE(button_->Interactable());
  EXPECT_EQ(label_->color, Color::White());
}

}  // namespace
}  // namespace vitrine::testing
