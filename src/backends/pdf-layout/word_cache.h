// What each distinct word of a style shaped into, found by its text: open
// addressing over a power-of-two table of hashes kept at most half full, so a
// lookup mostly touches one slot and the word itself. Words never move once kept.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends::layout {

template <typename Value>
class WordCache {
 public:
  static std::size_t hash(std::string_view word) { return std::hash<std::string_view>{}(word); }

  const Value* find(std::string_view word, std::size_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      const Entry& entry = entries_[slot.entry - 1];
      if (slot.hash == hash && entry.word == word) return &entry.value;
    }
  }

  // For a word not kept yet.
  const Value& insert(std::string_view word, std::size_t hash, Value value) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    entries_.push_back({std::string(word), std::move(value)});
    place(hash, static_cast<std::uint32_t>(entries_.size()));
    return entries_.back().value;
  }

  std::size_t size() const { return entries_.size(); }

  void clear() {
    slots_.clear();
    entries_.clear();
  }

 private:
  struct Entry {
    std::string word;
    Value value;
  };
  struct Slot {
    std::size_t hash;
    std::uint32_t entry;  // its index + 1; 0 for a free slot
  };

  std::size_t mask() const { return slots_.size() - 1; }

  void place(std::size_t hash, std::uint32_t entry) {
    std::size_t i = hash & mask();
    while (slots_[i].entry != 0) i = (i + 1) & mask();
    slots_[i] = {hash, entry};
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{0, 0});
    for (const Slot& slot : old)
      if (slot.entry != 0) place(slot.hash, slot.entry);
  }

  std::vector<Slot> slots_;
  std::deque<Entry> entries_;
};

}  // namespace talvorin::backends::layout
