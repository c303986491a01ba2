/*
 * Walks narrow text one character at a time, using the code page's lead-byte table to step over
 * double-byte characters whole. Searches, casing and comparisons share CharLength for that step,
 * so they agree on where characters begin. Positions and lengths are in bytes.
 */
#include "platform/mbcs_text.h"

namespace vexa::text {

CodePage CodePage::SingleByte() { return CodePage(); }

CodePage CodePage::Gbk() {
  static const unsigned char kRanges[] = {0x81, 0xFE};
  return FromLeadByteRanges(kRanges, 1);
}

CodePage CodePage::FromLeadByteRanges(const unsigned char* ranges, std::size_t pairs) {
  CodePage cp;
  for (std::size_t p = 0; p < pairs; ++p) {
    // Both ends are inclusive. The counter is wider than a byte so that a range ending at 0xFF can
    // finish instead of wrapping to 0.
    for (unsigned c = ranges[2 * p]; c <= ranges[2 * p + 1]; ++c) cp.lead_[c] = true;
  }
  return cp;
}

namespace {

template <char First, char Last, int Shift>
std::string ChangeCase(std::string_view s, const CodePage& cp) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = cp.CharLength(out, i);
    // In GBK the pair 0x81 0x41 has length 2, so its second byte is not taken for 'A' and stays as
    // it is.
    if (len == 1 && out[i] >= First && out[i] <= Last) out[i] = static_cast<char>(out[i] + Shift);
    i += len;
  }
  return out;
}

}  // namespace

std::string Upper(std::string_view s, const CodePage& cp) { return ChangeCase<'a', 'z', 'A' - 'a'>(s, cp); }
std::string Lower(std::string_view s, const CodePage& cp) { return ChangeCase<'A', 'Z', 'a' - 'A'>(s, cp); }

std::size_t FindLastChar(std::string_view s, char c, const CodePage& cp) {
  std::size_t found = std::string_view::npos;
  // Scans forward even for the last match, because a byte seen from the end cannot be told apart
  // as trail byte or character.
  for (std::size_t i = 0; i < s.size(); i += cp.CharLength(s, i)) {
    if (s[i] == c) found = i;
  }
  return found;
}

std::size_t FindFirstChar(std::string_view s, char c, const CodePage& cp) {
  for (std::size_t i = 0; i < s.size(); i += cp.CharLength(s, i)) {
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

std::size_t FindSubtext(std::string_view s, std::string_view needle, const CodePage& cp) {
  if (needle.empty()) return 0;
  // Adding to i, not subtracting from s.size(), avoids unsigned wraparound when needle is longer
  // than s.
  for (std::size_t i = 0; i + needle.size() <= s.size(); i += cp.CharLength(s, i)) {
    if (s.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string_view::npos;
}

namespace {

char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Compares a's first characters with b until a position of a at or past
// b.size(); returns that position, or npos at the first difference.
std::size_t MatchIgnoringCase(std::string_view a, std::string_view b, const CodePage& cp) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size()) {
    const std::size_t len = cp.CharLength(a, i);
    // A lead byte that ends one text counts as 1 there but 2 in the longer text, so a prefix cut
    // through a character is a mismatch.
    if (len != cp.CharLength(b, i)) return std::string_view::npos;
    if (len == 1 ? LowerLetter(a[i]) != LowerLetter(b[i]) : a.compare(i, 2, b, i, 2) != 0) {
      return std::string_view::npos;
    }
    i += len;
  }
  return i;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b, const CodePage& cp) {
  // The sizes must be compared too: "ab" against "abc" matches up to 2, which is a.size().
  return a.size() == b.size() && MatchIgnoringCase(a, b, cp) == a.size();
}

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix, const CodePage& cp) {
  return s.size() >= prefix.size() && MatchIgnoringCase(s, prefix, cp) == prefix.size();
}

}  // namespace vexa::text
