#include <gtest/gtest.h>

#include "localization/stage.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;

class LocalizedTextTest : public Stage {
 protected:
  // The start scene with extra label objects under "Labels".
  void WithLabels(std::function<void(Scene&, SceneObject&)> add) {
    StartOptions o;
    o.extra = [add](Scene& s) { add(s, s.CreateObject("Labels")); };
    LoadStart(o);
  }
};

TEST_F(LocalizedTextTest, ShowsTheValueBeforeTheFirstFrameOrTheKey) {
  Store("English");
  WithLabels([](Scene& s, SceneObject& parent) {
    SceneObject& a = s.CreateObject("Missing", &parent.GetTransform());
    a.AddComponent<ui::Label>().SetText("unset");
    a.AddComponent<LocalizedText>().localizedKey = "NoSuchKey";
    SceneObject& b = s.CreateObject("Default", &parent.GetTransform());
    b.AddComponent<ui::Label>();
    b.AddComponent<LocalizedText>();
  });
  EXPECT_EQ(TitleText(), "");  // nothing written before the first frame starts it
  Idle();
  EXPECT_EQ(TitleText(), "Models");
  EXPECT_EQ(Obj("Labels/Missing").GetComponent<ui::Label>()->Text(), "NoSuchKey");
  EXPECT_EQ(Obj("Labels/Default").GetComponent<ui::Label>()->Text(), "KEY");
}

TEST_F(LocalizedTextTest, WritesThePlainLabelFirstElseTheRichOne) {
  Store("English");
  WithLabels([](Scene& s, SceneObject& parent) {
    SceneObject& both = s.CreateObject("Both", &parent.GetTransform());
    both.AddComponent<ui::RichLabel>().SetText("rich");
    both.AddComponent<ui::Label>();
    both.AddComponent<LocalizedText>().localizedKey = "Search";
    SceneObject& rich = s.CreateObject("Rich", &parent.GetTransform());
    rich.AddComponent<ui::RichLabel>();
    rich.AddComponent<LocalizedText>().localizedKey = "Search";
  });
  Idle();
  EXPECT_EQ(Obj("Labels/Both").GetComponent<ui::Label>()->Text(), "Search");
  EXPECT_EQ(Obj("Labels/Both").GetComponent<ui::RichLabel>()->Text(), "rich");
  EXPECT_EQ(Obj("Labels/Rich").GetComponent<ui::RichLabel>()->Text(), "Search");
  LM().ChangeLanguage("German");
  EXPECT_EQ(Obj("Labels/Both").GetComponent<ui::Label>()->Text(), "Suchen");
  EXPECT_EQ(Obj("Labels/Both").GetComponent<ui::RichLabel>()->Text(), "rich");
  EXPECT_EQ(Obj("Labels/Rich").GetComponent<ui::RichLabel>()->Text(), "Suchen");
}

TEST_F(LocalizedTextTest, WithoutALabelItLogsAndStaysInert) {
  Store("English");
  WithLabels([](Scene& s, SceneObject& parent) {
    s.CreateObject("Heading", &parent.GetTransform()).AddComponent<LocalizedText>();
  });
  const std::size_t handlers = LM().OnChangeLanguage.Count();
  Idle();
  EXPECT_EQ(logs_.Texts(Level::Error), (std::vector<std::string>{"Heading 'a lütfen text atınız!!!"}));
  // Only the title label joined; the inert one did not.
  EXPECT_EQ(LM().OnChangeLanguage.Count(), handlers + 1);
}

TEST_F(LocalizedTextTest, FollowsAChangeAtOnceBeforeTheRecordSwitches) {
  Store("English");
  LoadStart();
  Idle();
  std::string seenInHandler;
  LM().OnChangeLanguage.Subscribe([&] {
    seenInHandler = TitleText() + "/" + LM().currentLanguage->englishName;
  });
  LM().ChangeLanguage("German");
  EXPECT_EQ(TitleText(), "Modelle");  // no frame needed
  EXPECT_EQ(seenInHandler, "Modelle/English");
}

TEST_F(LocalizedTextTest, LeavesTheEventWhenDestroyed) {
  Store("English");
  LoadStart();
  Idle();
  const std::size_t handlers = LM().OnChangeLanguage.Count();
  ActiveScene().Destroy(Obj("Canvas/Title"));
  Idle();
  EXPECT_EQ(LM().OnChangeLanguage.Count(), handlers - 1);
  EXPECT_NO_THROW(LM().ChangeLanguage("German"));
}

TEST_F(LocalizedTextTest, DestroyedAfterTheManagerIsHarmless) {
  Store("English");
  LoadStart();
  Idle();
  ActiveScene().Destroy(Obj("Localization"));
  Idle();
  EXPECT_FALSE(LocalizationManager::Instance);
  ActiveScene().Destroy(Obj("Canvas/Title"));
  EXPECT_NO_FATAL_FAILURE(Idle());
  EXPECT_EQ(logs_.Count(Level::Error), 0u);
}

}  // namespace
}  // namespace vitrine::testing
