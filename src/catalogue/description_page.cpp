/*
 * Fills and clears the description page and marks its tab. ShowPage passes the model's markup
 * through WithHeadingGaps, which copies it line by line and adds a small gap after headings, while
 * a frame task scrolls the view to the top a frame later. A null model gives an empty text.
 */
#include "catalogue/description_page.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"

#include <cctype>

namespace vitrine {

namespace {

// Only s is lowered, so the prefix must be given in lower case: "<BR>" matches "<br>", but not the
// other way round.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && StartsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The gap: a line of a blank at 40% of the text's size.
constexpr std::string_view kHeadingGap = "<br><size=40%> </size>";

}  // namespace

// For example "<size=120%>A</size><br>Text" becomes "<size=120%>A</size><br><size=40%>
// </size><br>Text".
std::string WithHeadingGaps(std::string_view markup) {
  std::string out;
  std::size_t at = 0;
  while (at <= markup.size()) {
    // The next <br> (any case), or the end.
    std::size_t br = at;
    while (br < markup.size() && !StartsWithNoCase(markup.substr(br), "<br>")) ++br;
    std::string_view line = markup.substr(at, br - at);
    out += line;
    if (br >= markup.size()) break;
    const bool heading = StartsWithNoCase(line, "<size=") && EndsWithNoCase(line, "</size>");
    const std::size_t next = br + 4;
    // A heading at the end, or one already followed by a second <br>, gets no gap.
    const bool more = next < markup.size() && !StartsWithNoCase(markup.substr(next), "<br>");
    if (heading && more) out += kHeadingGap;
    // Copied from the source, so a "<BR>" keeps its case.
    out += markup.substr(br, 4);
    at = next;
  }
  return out;
}

void DescriptionPage::ShowPage(const std::shared_ptr<const Model>& currentModel) {
  BasePage::ShowPage(currentModel);
  ResetToTop();
  SetButton(true);
  if (ui::RichLabel* text = textArea.Get()) text->SetText(currentModel ? WithHeadingGaps(currentModel->description) : std::string());
}

void DescriptionPage::HidePage() {
  BasePage::HidePage();
  SetButton(false);
  if (ui::RichLabel* text = textArea.Get()) text->SetText({});
}

void DescriptionPage::ResetToTop() {
  Engine* engine = GetEngine();
  if (!engine) return;
  // The task captures a handle instead of the page, and checks it again when it scrolls.
  Handle<ui::ScrollView> view = scrollRect;
  bool waited = false;
  engine->StartTask(
      [view, waited]() mutable {
        if (!waited) {
          waited = true;  // this step runs at once: wait for the next frame
          return false;
        }
        if (ui::ScrollView* v = view.Get()) v->SetVerticalPosition(1);
        return true;
      },
      GetHandle());
}

void DescriptionPage::SetButton(bool isActive) {
  SetTabLook(button.Get(), isActive, defaultSprite, selectedSprite, selectedColor);
}

}  // namespace vitrine
