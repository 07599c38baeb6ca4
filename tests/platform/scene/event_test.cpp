/*
 * Checks how an event treats its list of handlers when that list changes, during a raise or
 * between raises. Handlers are either lambdas, removed by the id Subscribe returns, or a
 * component's methods, removed by component and method and skipped once the component is gone.
 */
#include <gtest/gtest.h>

#include "platform/scene/engine.h"

namespace vitrine {
namespace {

TEST(Event, HandlersRunInOrderAndRemovalDuringARaiseIsSafe) {
  Event<int> e;
  std::vector<std::string> calls;
  // Captured by reference below, because the id is known only after the first handler has been
  // subscribed.
  Event<int>::Id second = 0;
  e.Subscribe([&](int v) {
    calls.push_back("first " + std::to_string(v));
    e.Unsubscribe(second);  // removed while raising: not called later in this raise
    e.Subscribe([&](int) { calls.push_back("added"); });  // waits for the next raise
  });
  second = e.Subscribe([&](int) { calls.push_back("second"); });
  e.Subscribe([&](int) { calls.push_back("third"); });
  e.Raise(7);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "third"}));
  EXPECT_FALSE(e.Unsubscribe(second));  // never there any more: nothing changes
  // Four were subscribed, counting the one added during the raise, and one was removed.
  EXPECT_EQ(e.Count(), 3u);
}

TEST(Event, AHandlerRemovingItselfAndClearingDuringARaise) {
  Event<> e;
  int a = 0, b = 0;
  Event<>::Id self = 0;
  self = e.Subscribe([&] {
    ++a;
    e.Unsubscribe(self);
  });
  e.Subscribe([&] {
    ++b;
    e.Clear();
  });
  e.Subscribe([&] { FAIL() << "cleared before its turn"; });
  e.Raise();
  // Finds no handlers left, so both counts stay at 1.
  e.Raise();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

// The two methods add 1 and 100, so the sum tells which of them ran.
class Listener : public Component {
  VITRINE_COMPONENT(Listener)
 public:
  int heard = 0;
  void Hear() { ++heard; }
  void Other() { heard += 100; }
};

TEST(Event, ABoundHandlerIsSkippedOnceItsComponentIsDestroyed) {
  Engine engine;
  Listener *a = nullptr, *b = nullptr;
  engine.LoadScene([&](Scene& s) {
    a = &s.CreateObject("A").AddComponent<Listener>();
    b = &s.CreateObject("B").AddComponent<Listener>();
  });
  Event<> e;
  e.Subscribe(a, &Listener::Hear);
  e.Subscribe(b, &Listener::Hear);
  int bHeard = 0;
  e.Subscribe([&] { bHeard = engine.ActiveScene()->Find("B") ? 1 : 0; });
  // Only asks for the destruction; the object goes at the end of the next Step.
  engine.ActiveScene()->Destroy(b->Object());
  e.Raise();  // before the end of the frame: still alive
  EXPECT_EQ(b->heard, 1);
  engine.Step();
  e.Raise();  // B is gone; this must not touch freed memory (the sanitizer build checks)
  // One call from each raise. From here b dangles, so only a may be read.
  EXPECT_EQ(a->heard, 2);
  EXPECT_EQ(bHeard, 0);
}

TEST(Event, UnsubscribeByMethodRemovesOnlyThatBinding) {
  Engine engine;
  Listener* a = nullptr;
  engine.LoadScene([&](Scene& s) { a = &s.CreateObject("A").AddComponent<Listener>(); });
  Event<> e;
  e.Subscribe(a, &Listener::Hear);
  e.Subscribe(a, &Listener::Other);
  EXPECT_TRUE(e.Unsubscribe(a, &Listener::Hear));
  EXPECT_FALSE(e.Unsubscribe(a, &Listener::Hear));
  e.Raise();
  // Exactly 100: had Hear stayed bound, it would be 101.
  EXPECT_EQ(a->heard, 100);
}

}  // namespace
}  // namespace vitrine
