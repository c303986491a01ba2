// Phrase search through a four-byte window. The copy is read four bytes at a
// time, one byte further each step; only when the window equals a phrase's
// first four bytes is the whole phrase compared. A phrase is recognised only
// when it lies wholly within the copy.
#ifndef VEXA_SCAN_CONTENT_PHRASE_SEARCH_H
#define VEXA_SCAN_CONTENT_PHRASE_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vexa::scan::content {

// The four bytes at s as one word; s + 4 must not pass the end of copy.
inline std::uint32_t WindowAt(std::string_view copy, std::size_t s) {
  std::uint32_t word;
  std::memcpy(&word, copy.data() + s, sizeof word);
  return word;
}

enum class Rest { kExact, kIgnoreCase };

class Phrase {
 public:
  explicit Phrase(std::string_view text) : text_(text), head_(WindowAt(text, 0)) {}

  // window is WindowAt(copy, s). With kIgnoreCase the window must still match
  // exactly; the rest of the phrase is compared without regard to ASCII case.
  bool At(std::string_view copy, std::size_t s, std::uint32_t window, Rest rest = Rest::kExact) const {
    return window == head_ && FollowsAt(copy, s, rest);
  }

 private:
  bool FollowsAt(std::string_view copy, std::size_t s, Rest rest) const;

  std::string_view text_;
  std::uint32_t head_;
};

}  // namespace vexa::scan::content

#endif
