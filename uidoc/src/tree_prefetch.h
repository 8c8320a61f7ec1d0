#pragma once
// Asks the memory for the subtrees that a walk of the element tree reaches
// next, a level at a time: a long list's records outgrow the cache, and a
// walk that first reads each row's records one pointer after another
// waits on every one of them in turn.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <array>

#include "uidoc/element.h"

namespace uidoc {

class TreePrefetch {
 public:
  // For a layout run in `dp_ratio` and font set `fonts`: subtrees that
  // will keep their layout are not fetched below their root.
  TreePrefetch(float dp_ratio, std::uint64_t fonts) : dp_(dp_ratio), fonts_(fonts) {}
  // For placing after layout run `run` (0: none): subtrees that kept their
  // layout in that run are not fetched below their root.
  explicit TreePrefetch(std::uint64_t run) : placing_(true), run_(run) {}

  // Starts on the subtree of `e` (null: none), then advances: each step
  // reads only what a step before the last asked for, so the walk it
  // rides on seldom waits for it.
  void ahead(const Element* e) {
    if (e && tail_ - head_ < kCapacity / 2) {
      fetch(e, 0, hot_bytes(e));
      push(e, Record);
    }
    step();
  }

  // Asks for the record of the next sibling into the nearest cache: the
  // walk reads it next, subtree fetched or not.
  static void next(const Element* e) {
    if (!e) return;
    const char* c = reinterpret_cast<const char*>(e);
    for (std::size_t at = 0, n = hot_bytes(e); at < n; at += 64) __builtin_prefetch(c + at);
  }

  void step() {
    ++step_;
    std::size_t end = std::min(tail_, head_ + kPerStep);
    for (; head_ < end && step_ - queue_[head_ % kCapacity].step >= kDelay; ++head_) expand(queue_[head_ % kCapacity]);
  }

 private:
  enum Kind : std::uint8_t { Record, Children, Text };
  struct Entry {
    const Element* e;
    Kind kind;
    std::uint32_t step;  // when it was asked for
  };
  static constexpr std::size_t kCapacity = 512, kPerStep = 16;
  static constexpr std::uint32_t kDelay = 2;

  static void fetch(const void* p, std::size_t from, std::size_t to) {
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = from; at < to; at += 64) __builtin_prefetch(c + at, 0, 2);
  }
  // The part of a record that layout and placing read: everything before
  // the computed values' pointer.
  static std::size_t hot_bytes(const Element* e) {
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&e->computed_) -
                                    reinterpret_cast<const char*>(e));
  }

  void push(const Element* e, Kind kind) {
    if (tail_ - head_ < kCapacity) queue_[tail_++ % kCapacity] = {e, kind, step_};
  }

  // Whether the walk goes below `e`, as far as its record tells.
  bool descends(const Element* e) const {
    const auto& m = e->layout_memo_;
    if (placing_) return !(run_ != 0 && m.run == run_ && m.kept);
    return m.run == 0 || m.always || m.dp_ratio != dp_ || m.fonts != fonts_ || e->subtree_layout_dirty();
  }

  void expand(const Entry& entry) {
    const Element* e = entry.e;
    switch (entry.kind) {
      case Record:
        if (!descends(e)) break;
        if (e->is_text()) {
          const auto* t = static_cast<const TextElement*>(e);
          fetch(&t->measured_, 0, sizeof(t->measured_));
          push(e, Text);
        } else if (!e->children_.empty()) {
          fetch(e->children_.data(), 0, e->children_.size() * sizeof(ElementPtr));
          push(e, Children);
        }
        break;
      case Children:
        for (const auto& c : e->children_) {
          fetch(c.get(), 0, hot_bytes(c.get()));
          push(c.get(), Record);
        }
        break;
      case Text: {
        const auto& m = static_cast<const TextElement*>(e)->measured_;
        fetch(m.tokens.data(), 0, m.tokens.size() * sizeof(m.tokens[0]));
        fetch(m.chars.data(), 0, m.chars.size());
        const auto& f = e->layout_.fragments;
        fetch(f.data(), 0, f.size() * sizeof(f[0]));
        break;
      }
    }
  }

  bool placing_ = false;
  float dp_ = 0;
  std::uint64_t fonts_ = 0, run_ = 0;
  // Entries from head_ to tail_ wait, in a ring: a long list's walk keeps
  // asking while earlier entries still wait.
  std::array<Entry, kCapacity> queue_;
  std::size_t head_ = 0, tail_ = 0;
  std::uint32_t step_ = 0;
};

}  // namespace uidoc
