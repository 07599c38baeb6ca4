#pragma once
// A component that writes each lifecycle call it receives to a shared journal.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/engine.h"

namespace vitrine::testing {

struct Journal {
  std::vector<std::string> entries;
  // Index of the first entry equal to `e`, or -1.
  int IndexOf(const std::string& e) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == e) return int(i);
    return -1;
  }
  int Count(const std::string& e) const {
    int n = 0;
    for (auto& x : entries) n += x == e;
    return n;
  }
};

class Recorder : public Component {
  VITRINE_COMPONENT(Recorder)
 public:
  Recorder() = default;
  Recorder(Journal* j, std::string t) : journal(j), tag(std::move(t)) {}
  Journal* journal = nullptr;
  std::string tag;
  std::function<void(Recorder&, const std::string&)> hook;  // called after each entry

 protected:
  void Note(const std::string& what) {
    if (journal) journal->entries.push_back(tag + "." + what);
    if (hook) hook(*this, what);
  }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
};

inline Recorder& AddRecorder(SceneObject& o, Journal& j, std::string tag) {
  // Through the constructor: on a live active object, creation runs inside AddComponent.
  return o.AddComponent<Recorder>(&j, std::move(tag));
}

}  // namespace vitrine::testing
