#pragma once
// Ordered multicast events.
//
//   Event<> changed;
//   auto id = changed.Subscribe([] { ... });            // a free handler
//   changed.Subscribe(this, &Label::OnChanged);          // bound to a component: skipped once
//   changed.Unsubscribe(this, &Label::OnChanged);        //   that component is destroyed
//   changed.Raise();
//
// Handlers run in the order they were added. A handler removed while the event is being
// raised is not called later in that raise; one added during a raise waits for the next.
// Removing a handler that was never added changes nothing. Copying an event (as cloning a
// component does) copies its handlers; bound handlers follow their component into the clone.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/scene/handle.h"

namespace vitrine {

template <class... Args>
class Event {
 public:
  using Id = std::uint64_t;

  Event() = default;
  Event(const Event& o) { CopyFrom(o); }
  Event& operator=(const Event& o) {
    if (this != &o) {
      entries_.clear();
      CopyFrom(o);
    }
    return *this;
  }
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;

  Id Subscribe(std::function<void(Args...)> fn) {
    auto e = std::make_shared<Entry>();
    e->id = NextId();
    e->target = std::make_shared<const Target>(Target{std::move(fn), {}, {}});
    entries_.push_back(std::move(e));
    return entries_.back()->id;
  }

  template <class T>
  Id Subscribe(T* owner, void (T::*method)(Args...)) {
    static_assert(std::is_base_of_v<Component, T>, "bound handlers belong to components");
    auto e = std::make_shared<Entry>();
    e->id = NextId();
    e->owner = Handle<Component>(owner->ComponentAnchor());
    e->target = std::make_shared<const Target>(
        Target{{}, MethodKey(method), [method](Component* c, Args... a) { (static_cast<T*>(c)->*method)(a...); }});
    entries_.push_back(std::move(e));
    return entries_.back()->id;
  }

  bool Unsubscribe(Id id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  // Removes the first handler that binds this method to this component.
  template <class T>
  bool Unsubscribe(T* owner, void (T::*method)(Args...)) {
    auto key = MethodKey(method);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      const Entry& e = **it;
      if (e.target->bound && e.target->key == key && e.owner.Anchor() == owner->ComponentAnchor()) {
        (*it)->removed = true;
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Raise(Args... args) {
    if (entries_.empty()) return;
    auto snapshot = entries_;
    for (auto& e : snapshot) {
      if (e->removed) continue;
      if (e->target->bound) {
        Component* c = e->owner.Get();
        if (!c) continue;  // its component is gone: never call into it
        e->target->bound(c, args...);
      } else if (e->target->free) {
        e->target->free(args...);
      }
    }
  }

  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Clear() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }

 private:
  // What a handler calls: shared by the copies of an event (every copy of a template's button
  // calls the same method), each copy binding it to its own component.
  struct Target {
    std::function<void(Args...)> free;
    std::string key;
    std::function<void(Component*, Args...)> bound;
  };
  struct Entry {
    Id id = 0;
    bool removed = false;
    Handle<Component> owner;
    std::shared_ptr<const Target> target;
  };

  static Id NextId() {
    static Id next = 0;
    return ++next;
  }

  template <class M>
  static std::string MethodKey(M method) {
    std::string key(typeid(M).name());
    const char* bytes = reinterpret_cast<const char*>(&method);
    key.append(bytes, sizeof(M));
    return key;
  }

  void CopyFrom(const Event& o) {
    for (const auto& src : o.entries_) {
      auto e = std::make_shared<Entry>(*src);  // copying the owner handle remaps it in a clone
      e->removed = false;
      // A free handler may keep state of its own, which each copy keeps apart as before; a
      // bound one only names a method.
      if (src->target->free) e->target = std::make_shared<const Target>(*src->target);
      entries_.push_back(std::move(e));
    }
  }

  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace vitrine
