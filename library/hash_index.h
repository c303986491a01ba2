// An open-addressing index of element numbers by hash (linear probing,
// load kept at or below one half). The elements themselves live in the
// caller's vector; the index stores each one's 32-bit hash and number so
// probes rarely touch the elements and growth needs no rehashing of them.
#ifndef VEXA_LIBRARY_HASH_INDEX_H
#define VEXA_LIBRARY_HASH_INDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::library {

class HashIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // Number of the first element with this hash for which equal(number) holds.
  template <typename Equal>
  std::uint32_t Find(std::uint32_t hash, Equal equal) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.number == kNone) return kNone;
      if (s.hash == hash && equal(s.number)) return s.number;
    }
  }

  // Makes room for one more element; may throw std::bad_alloc and then
  // leaves the index as it was.
  void ReserveOneMore();
  // Adds without looking for an equal element; ReserveOneMore first.
  void Add(std::uint32_t hash, std::uint32_t number) noexcept;
  // Empties the slots but keeps their memory (for rebuilding in place).
  void ClearKeepingMemory() noexcept;
  void Release() noexcept;

 private:
  struct Slot {
    std::uint32_t hash;
    std::uint32_t number;
  };
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace vexa::library

#endif
