#pragma once
// The detail menu's description page: the chosen model's description as scrollable rich
// text. While shown it marks its own tab button as selected, and each showing returns the text
// to its top one frame later (once the new text has been laid out).
//
//   auto& page = pageObject.AddComponent<DescriptionPage>();   // a ui::Group comes with it
//   page.button = tab.GetHandle<ui::Button>();   // rich label on it or below, image on child 0
//   page.defaultSprite = assets.LoadSprite("UI/tab_description.png");
//   page.selectedSprite = assets.LoadSprite("UI/tab_description_selected.png");
//   page.selectedColor = {1, 0.8f, 0.3f, 1};
//   page.textArea = text.GetHandle<ui::RichLabel>();
//   page.scrollRect = scroller.GetHandle<ui::ScrollView>();
//
// Shown: the base show, the reset to the top started, the tab marked, the text set (with its
// headings set apart, WithHeadingGaps). Hidden:
// the base hide, the tab unmarked, the text emptied. A reset started by a showing completes
// on the next frame even when the page is hidden in between.
#include <memory>

#include "catalogue/page.h"
#include "platform/math/math.h"
#include "platform/scene/graphics.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

#include <string>
#include <string_view>

namespace vitrine {

// A description's markup with a short blank line after each heading: a line (between <br>
// tags) set wholly in a <size> tag, followed by more text. Everything else is kept as it is.
std::string WithHeadingGaps(std::string_view markup);

class DescriptionPage : public BasePage {
  VITRINE_COMPONENT(DescriptionPage)
 public:
  Handle<ui::Button> button;
  std::shared_ptr<const Sprite> defaultSprite;
  std::shared_ptr<const Sprite> selectedSprite;
  Color selectedColor = Color::White();
  Handle<ui::RichLabel> textArea;
  Handle<ui::ScrollView> scrollRect;

  void ShowPage(const std::shared_ptr<const Model>& currentModel) override;
  void HidePage() override;

 private:
  // The tab button's look (BasePage::SetTabLook) with this page's sprites and colour.
  void SetButton(bool isActive);
  // A frame task in two steps: the first only waits, the second (next frame) scrolls to the top.
  void ResetToTop();
};

}  // namespace vitrine
