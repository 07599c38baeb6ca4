// Copies whose children are made when first reached: whatever reaches them finds what a
// copy made whole would hold, and what cannot find anything in them leaves them waiting.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/engine.h"
#include "recorder.h"

namespace vitrine::testing {
namespace {

// Parts without lifecycle hooks, as a list entry's label and picture are.
class Part : public Component {
  VITRINE_COMPONENT(Part)
 public:
  std::string text;
};
class Other : public Component {
  VITRINE_COMPONENT(Other)
};

// The root of an entry: refers into its own children, counts when they are made.
class Root : public Component {
  VITRINE_COMPONENT(Root)
 public:
  Handle<Part> label;
  Handle<SceneObject> icon;
  int made = 0;
  std::string labelTextWhenMade;

 protected:
  void OnChildrenMade() override {
    ++made;
    if (Part* p = label.Get()) labelTextWhenMade = p->text;
  }
};

// Entry { Root } with children Label { Part "label" }, Icon { Part "icon" }, and Box (inactive)
// with a child Inner { Part "inner" }.
std::shared_ptr<const SceneObject> MakeEntry() {
  std::shared_ptr<SceneObject> entry = MakeTemplate("Entry");
  auto& root = entry->AddComponent<Root>();
  SceneObject& label = entry->CreateChild("Label");
  label.AddComponent<Part>().text = "label";
  root.label = label.GetComponent<Part>()->GetHandle<Part>();
  SceneObject& icon = entry->CreateChild("Icon");
  icon.AddComponent<Part>().text = "icon";
  root.icon = icon.GetHandle();
  SceneObject& box = entry->CreateChild("Box");
  box.CreateChild("Inner").AddComponent<Part>().text = "inner";
  box.SetActive(false);
  return entry;
}

// Below `object`, from its own name on, with each object's activity and component types.
std::vector<std::string> Paths(const SceneObject& object) {
  std::vector<std::string> out;
  const std::size_t from = object.Path().size();
  object.Walk(true, [&](const SceneObject& o) {
    std::string line = o.Path().substr(from) + (o.ActiveSelf() ? "" : " (inactive)");
    for (auto& c : o.Components()) line += " " + std::string(c->TypeName());
    out.push_back(line);
    return true;
  });
  return out;
}

class ChildrenOnDemand : public ::testing::Test {
 protected:
  ChildrenOnDemand() {
    engine.LoadScene([](Scene& s) { s.CreateObject("List"); });
    scene = engine.ActiveScene();
    list = &scene->Find("List")->GetTransform();
  }
  SceneObject& Waiting() { return scene->InstantiateChildrenOnDemand(entry, list); }
  SceneObject& Whole() { return scene->Instantiate(*entry, list); }

  Journal journal;  // outlives the engine, whose end its recorders note
  Engine engine;
  Scene* scene = nullptr;
  Transform* list = nullptr;
  std::shared_ptr<const SceneObject> entry = MakeEntry();
};

TEST_F(ChildrenOnDemand, EveryWayOfReachingTheChildrenMakesThemAsAWholeCopyHasThem) {
  struct Way {
    const char* name;
    std::function<void(SceneObject&)> reach;
  };
  const Way ways[] = {
      {"Children", [](SceneObject& o) { EXPECT_EQ(o.Children().size(), 3u); }},
      {"Find", [](SceneObject& o) { EXPECT_NE(o.Find("Box/Inner"), nullptr); }},
      {"scene Find", [](SceneObject& o) { EXPECT_NE(o.GetScene()->Find("List/" + o.Name() + "/Icon"), nullptr); }},
      {"ChildCount", [](SceneObject& o) { EXPECT_EQ(o.GetTransform().ChildCount(), 3); }},
      {"Walk", [](SceneObject& o) { o.Walk(false, [](const SceneObject&) { return true; }); }},
      {"component search", [](SceneObject& o) { EXPECT_NE(o.GetComponentInChildren<Part>(), nullptr); }},
      {"inactive part", [](SceneObject& o) { EXPECT_EQ(o.GetComponentsInChildren<Part>(true).size(), 3u); }},
      {"handle to a component", [](SceneObject& o) { EXPECT_NE(o.GetComponent<Root>()->label.Get(), nullptr); }},
      {"handle to an object", [](SceneObject& o) { EXPECT_NE(o.GetComponent<Root>()->icon.Get(), nullptr); }},
      {"new child", [](SceneObject& o) { o.CreateChild("Extra"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    SceneObject& whole = Whole();
    whole.SetName("Whole");
    SceneObject& copy = Waiting();
    copy.SetName("Copy");
    ASSERT_TRUE(copy.ChildrenWaiting());
    way.reach(copy);
    EXPECT_FALSE(copy.ChildrenWaiting());
    if (std::string(way.name) == "new child") whole.CreateChild("Extra");  // after the copied ones
    EXPECT_EQ(Paths(copy), Paths(whole));
    // The references inside the copy point at its own parts, not the original's or another's.
    Root& root = *copy.GetComponent<Root>();
    EXPECT_EQ(root.label.Get(), copy.Find("Label")->GetComponent<Part>());
    EXPECT_EQ(root.icon.Get(), copy.Find("Icon"));
    EXPECT_EQ(root.made, 1);
    EXPECT_EQ(root.labelTextWhenMade, "label");
    scene->Destroy(whole);
    scene->Destroy(copy);
    engine.Step();
  }
}

TEST_F(ChildrenOnDemand, WhatCannotFindAnythingInTheChildrenLeavesThemWaiting) {
  const std::size_t before = scene->ObjectCount();
  SceneObject& copy = Waiting();
  EXPECT_EQ(scene->ObjectCount(), before + 5);  // counted as if made
  std::vector<std::string> shape;
  copy.WalkShape(false, [&](const SceneObject& o) {
    shape.push_back(o.Name());
    return true;
  });
  EXPECT_EQ(shape, (std::vector<std::string>{"Entry", "Label", "Icon"}));  // Box is inactive
  engine.Step();  // its start, the frame lists
  EXPECT_EQ(copy.GetComponentInChildren<Other>(true), nullptr);
  EXPECT_EQ(scene->FindAll<Other>(true).size(), 0u);
  EXPECT_EQ(scene->FindFirstActive<Other>(), nullptr);
  EXPECT_EQ(scene->FindAll<Root>().size(), 1u);  // on the root: found without the children
  EXPECT_TRUE(copy.ChildrenWaiting());

  // The only Other is below an inactive object: a search of active objects skips it.
  std::shared_ptr<SceneObject> withOther = CloneAsTemplate(*entry);
  withOther->Find("Box/Inner")->AddComponent<Other>();
  SceneObject& second = scene->InstantiateChildrenOnDemand(withOther, list);
  EXPECT_EQ(second.GetComponentInChildren<Other>(), nullptr);
  EXPECT_TRUE(second.ChildrenWaiting());
  EXPECT_NE(second.GetComponentInChildren<Other>(true), nullptr);
  EXPECT_FALSE(second.ChildrenWaiting());
  EXPECT_TRUE(copy.ChildrenWaiting());
}

TEST_F(ChildrenOnDemand, MadeChildrenAreCreatedAndStartedAsAWholeCopysAre) {
  SceneObject& copy = Waiting();
  engine.Step();
  Part* label = copy.GetComponent<Root>()->label.Get();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsCreated());
  EXPECT_TRUE(label->IsActiveAndEnabled());
  EXPECT_FALSE(label->IsStarted());  // as a whole copy's part, before its first frame
  engine.Step();
  EXPECT_TRUE(label->IsStarted());
  // Under an inactive object nothing is created, until it becomes active.
  Part* inner = copy.Find("Box/Inner")->GetComponent<Part>();
  EXPECT_FALSE(inner->IsCreated());
  copy.Find("Box")->SetActive(true);
  EXPECT_TRUE(inner->IsCreated());

  // A copy made while inactive makes its children uncreated; they are created on activation.
  SceneObject& hidden = Waiting();
  hidden.SetActive(false);
  Part* hiddenLabel = hidden.GetComponent<Root>()->label.Get();
  EXPECT_FALSE(hiddenLabel->IsCreated());
  hidden.SetActive(true);
  EXPECT_TRUE(hiddenLabel->IsCreated());
}

TEST_F(ChildrenOnDemand, ChildrenWithALifecycleHookAreMadeAtOnce) {
  std::shared_ptr<SceneObject> noisy = CloneAsTemplate(*entry);
  noisy->Find("Icon")->AddComponent<Recorder>(&journal, "icon");
  SceneObject& copy = scene->InstantiateChildrenOnDemand(noisy, list);
  EXPECT_FALSE(copy.ChildrenWaiting());
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"icon.create", "icon.enable"}));
  // A template without children has nothing to wait for.
  SceneObject& bare = scene->InstantiateChildrenOnDemand(MakeTemplate("Bare"), list);
  EXPECT_FALSE(bare.ChildrenWaiting());
}

TEST_F(ChildrenOnDemand, DestroyedBeforeTheyWereReachedHandlesIntoThemReadAbsent) {
  SceneObject& copy = Waiting();
  Handle<Part> label = copy.GetComponent<Root>()->label;
  Handle<SceneObject> icon = copy.GetComponent<Root>()->icon;
  EXPECT_TRUE(label.Waiting());
  copy.SetActive(false);
  scene->Destroy(copy);
  engine.Step();
  EXPECT_EQ(label.Get(), nullptr);
  EXPECT_EQ(icon.Get(), nullptr);
  EXPECT_FALSE(label.Waiting());
}

}  // namespace
}  // namespace vitrine::testing
