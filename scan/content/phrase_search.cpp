/*
 * Finishes a match whose first four bytes already agree by comparing the whole phrase at that
 * position.
 */
#include "scan/content/phrase_search.h"

#include "scan/content/work_copy.h"

namespace vexa::scan::content {

bool Phrase::FollowsAt(std::string_view copy, std::size_t s, Rest rest) const {
  // Testing s first keeps the unsigned subtraction from wrapping.
  if (s > copy.size() || copy.size() - s < text_.size()) return false;
  const std::string_view candidate = copy.substr(s, text_.size());
  if (rest == Rest::kExact) return candidate == text_;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (LowerAscii(candidate[i]) != LowerAscii(text_[i])) return false;
  }
  return true;
}

}  // namespace vexa::scan::content
