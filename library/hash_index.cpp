/*
 * Keeps the slot count a power of two, so masking wraps a probe, and at most half of it filled, so
 * every probe loop ends at an empty slot.
 */
#include "library/hash_index.h"

#include <utility>

namespace vexa::library {

void HashIndex::ReserveOneMore() {
  // With 16 slots the eighth element still fits (2 * 8 = 16); the ninth would need 18, so the
  // array doubles to 32.
  if (2 * (used_ + 1) <= slots_.size()) return;
  std::vector<Slot> grown(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, kNone});
  const std::size_t mask = grown.size() - 1;
  for (const Slot& s : slots_) {
    if (s.number == kNone) continue;
    std::size_t i = s.hash & mask;
    while (grown[i].number != kNone) i = (i + 1) & mask;
    grown[i] = s;
  }
  slots_ = std::move(grown);
}

void HashIndex::Add(std::uint32_t hash, std::uint32_t number) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].number != kNone) i = (i + 1) & mask;
  slots_[i] = Slot{hash, number};
  ++used_;
}

void HashIndex::ClearKeepingMemory() noexcept {
  for (Slot& s : slots_) s = Slot{0, kNone};
  used_ = 0;
}

void HashIndex::Release() noexcept {
  std::vector<Slot>().swap(slots_);
  used_ = 0;
}

}  // namespace vexa::library
