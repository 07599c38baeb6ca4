#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "recorder.h"

namespace vitrine {
namespace {

// A list-entry-like component that refers to a part of its own tree and to something outside.
class Entry : public Component {
  VITRINE_COMPONENT(Entry)
 public:
  Handle<SceneObject> label;
  Handle<SceneObject> outside;
  Handle<Entry> self;
  Event<> clicked;
  int clicks = 0;
  void OnClicked() { ++clicks; }
};

TEST(Clone, ReferencesInsideTheCopiedTreePointToTheCopyAndOthersStay) {
  Engine engine;
  SceneObject* outside = nullptr;
  SceneObject* container = nullptr;
  engine.LoadScene([&](Scene& s) {
    outside = &s.CreateObject("Outside");
    container = &s.CreateObject("Container");
    // Build the template from a live object, then keep it detached.
  });
  Scene& s = *engine.ActiveScene();
  auto& original = s.CreateObject("Entry");
  auto& label = s.CreateObject("Label", &original.GetTransform());
  auto& entry = original.AddComponent<Entry>();
  entry.label = label.GetHandle();
  entry.outside = outside->GetHandle();
  entry.self = entry.GetHandle<Entry>();
  entry.clicked.Subscribe(&entry, &Entry::OnClicked);
  auto tmpl = CloneAsTemplate(original);
  s.Destroy(original);
  engine.Step();

  ASSERT_TRUE(tmpl->IsTemplate());
  Entry* te = tmpl->GetComponent<Entry>();
  EXPECT_EQ(te->label.Get(), tmpl->Find("Label"));
  EXPECT_EQ(te->self.Get(), te);

  SceneObject& a = s.Instantiate(*tmpl, &container->GetTransform());
  SceneObject& b = s.Instantiate(*tmpl, &container->GetTransform());
  Entry* ea = a.GetComponent<Entry>();
  Entry* eb = b.GetComponent<Entry>();
  EXPECT_EQ(ea->label.Get(), a.Find("Label"));
  EXPECT_EQ(eb->label.Get(), b.Find("Label"));
  EXPECT_EQ(ea->self.Get(), ea);
  EXPECT_EQ(ea->outside.Get(), outside);
  EXPECT_FALSE(a.IsTemplate());

  // A bound handler follows its component into the copy.
  ea->clicked.Raise();
  EXPECT_EQ(ea->clicks, 1);
  EXPECT_EQ(eb->clicks, 0);
  EXPECT_EQ(te->clicks, 0);

  // The template never received lifecycle calls; the copies were created.
  EXPECT_FALSE(te->IsCreated());
  EXPECT_TRUE(ea->IsCreated());
}

// Components get the anchor behind their handles only when first asked for one: a copy of a
// component nobody referred to, or a handle asked for late, must behave as any other.
TEST(Clone, HandlesAskedForLateFollowTheirComponentAndReadAbsentOnceItIsGone) {
  Engine engine;
  engine.LoadScene([](Scene&) {});
  Scene& s = *engine.ActiveScene();
  auto tmpl = MakeTemplate("Entry");
  auto& referred = tmpl->AddComponent<Entry>();
  referred.self = referred.GetHandle<Entry>();           // asked for in the template
  tmpl->CreateChild("Label").AddComponent<Entry>();      // never referred to
  SceneObject& a = s.Instantiate(*tmpl);
  SceneObject& b = s.Instantiate(*tmpl);
  EXPECT_EQ(a.GetComponent<Entry>()->self.Get(), a.GetComponent<Entry>());
  EXPECT_EQ(b.GetComponent<Entry>()->self.Get(), b.GetComponent<Entry>());
  Entry* labelOfA = a.Find("Label")->GetComponent<Entry>();
  Handle<Entry> late = labelOfA->GetHandle<Entry>();
  EXPECT_EQ(late.Get(), labelOfA);
  EXPECT_NE(late.Get(), b.Find("Label")->GetComponent<Entry>());
  // A copy of a live object made after the handle existed points at the copy's own part.
  a.GetComponent<Entry>()->self = late;
  SceneObject& c = s.Instantiate(a);
  EXPECT_EQ(c.GetComponent<Entry>()->self.Get(), c.Find("Label")->GetComponent<Entry>());

  s.Destroy(b);
  engine.Step();
  EXPECT_EQ(late.Get(), labelOfA);
  s.Destroy(a);
  engine.Step();
  EXPECT_EQ(late.Get(), nullptr);
}

// Objects too get their anchor only when a handle is first asked for: a copy of an object
// nobody referred to has none until asked, a reference inside the template follows into each
// copy, and a handle asked for while an object is being destroyed, or taken before, reads absent
// once it is gone.
TEST(Clone, ObjectHandlesAskedForLateFollowTheirObjectAndReadAbsentOnceItIsGone) {
  Engine engine;
  engine.LoadScene([](Scene&) {});
  Scene& s = *engine.ActiveScene();
  auto tmpl = MakeTemplate("Entry");
  auto& entry = tmpl->AddComponent<Entry>();
  entry.label = tmpl->CreateChild("Label").GetHandle();  // referred to inside the template
  tmpl->CreateChild("Plain");                             // never referred to
  SceneObject& a = s.Instantiate(*tmpl);
  SceneObject& b = s.Instantiate(*tmpl);
  EXPECT_EQ(a.GetComponent<Entry>()->label.Get(), a.Find("Label"));
  EXPECT_EQ(b.GetComponent<Entry>()->label.Get(), b.Find("Label"));
  Handle<SceneObject> late = a.Find("Plain")->GetHandle();
  Handle<Transform> lateTransform = b.Find("Plain")->GetTransform().GetHandle();
  EXPECT_EQ(late.Get(), a.Find("Plain"));
  EXPECT_EQ(lateTransform.Get(), &b.Find("Plain")->GetTransform());
  // A copy made after the handle existed has its own object behind the reference.
  a.GetComponent<Entry>()->label = late;
  SceneObject& c = s.Instantiate(a);
  EXPECT_EQ(c.GetComponent<Entry>()->label.Get(), c.Find("Plain"));

  SceneObject* plainOfB = b.Find("Plain");
  Handle<SceneObject> askedWhileDying;
  s.Destroy(b);
  askedWhileDying = plainOfB->GetHandle();
  engine.Step();
  EXPECT_EQ(lateTransform.Get(), nullptr);
  EXPECT_EQ(askedWhileDying.Get(), nullptr);
  EXPECT_EQ(late.Get(), a.Find("Plain"));
  s.Destroy(a);
  engine.Step();
  EXPECT_EQ(late.Get(), nullptr);
  EXPECT_EQ(c.GetComponent<Entry>()->label.Get(), c.Find("Plain"));
}

TEST(Clone, CopyTakesTheGivenWorldPoseAndKeepsTheOriginalsLocalScale) {
  Engine engine;
  SceneObject* parent = nullptr;
  engine.LoadScene([&](Scene& s) {
    parent = &s.CreateObject("Parent");
    parent->GetTransform().SetLocalScale({2, 2, 2});
    parent->GetTransform().SetLocalPosition({1, 0, 0});
  });
  auto tmpl = MakeTemplate("Model");
  tmpl->GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
  tmpl->GetTransform().SetLocalEulerAngles({0, 90, 0});
  Scene& s = *engine.ActiveScene();

  SceneObject& atRoot = s.Instantiate(*tmpl, {0, 0, 0}, tmpl->GetTransform().Rotation());
  EXPECT_EQ(atRoot.Parent(), nullptr);
  EXPECT_EQ(atRoot.GetTransform().Position(), (Vector3{0, 0, 0}));
  EXPECT_NEAR(atRoot.GetTransform().EulerAngles().y, 90, 1e-3f);
  EXPECT_EQ(atRoot.GetTransform().LocalScale(), (Vector3{0.5f, 0.5f, 0.5f}));

  SceneObject& under = s.Instantiate(*tmpl, {3, 0, 0}, Quaternion::Identity(), &parent->GetTransform());
  EXPECT_EQ(under.Parent(), parent);
  EXPECT_NEAR(under.GetTransform().Position().x, 3, 1e-5f);
  EXPECT_NEAR(under.GetTransform().LocalPosition().x, 1, 1e-5f);
  EXPECT_EQ(under.GetTransform().LocalScale(), (Vector3{0.5f, 0.5f, 0.5f}));
}

TEST(Template, ChildrenAreBuiltInPlaceAndADetachedRootCannotBeReparented) {
  auto tmpl = MakeTemplate("Model");
  SceneObject& part = tmpl->CreateChild("Part");
  part.GetTransform().SetLocalPosition({0, 1, 0});
  EXPECT_EQ(tmpl->Find("Part"), &part);
  EXPECT_TRUE(part.IsTemplate());
  auto other = MakeTemplate("Other");
  log::Capture logs;
  other->GetTransform().SetParent(&part.GetTransform());  // would steal another owner's tree
  EXPECT_EQ(other->Parent(), nullptr);
  EXPECT_EQ(logs.Count(log::Level::Error), 1u);
}

TEST(Clone, AnInactiveCopyIsNotCreatedUntilActivated) {
  testing::Journal j;
  Engine engine;
  engine.LoadScene([](Scene&) {});
  auto tmpl = MakeTemplate("T");
  testing::AddRecorder(*tmpl, j, "t");
  tmpl->SetActive(false);
  SceneObject& copy = engine.ActiveScene()->Instantiate(*tmpl);
  EXPECT_TRUE(j.entries.empty());
  copy.SetActive(true);
  EXPECT_EQ(j.entries, (std::vector<std::string>{"t.create", "t.enable"}));
}

}  // namespace
}  // namespace vitrine
