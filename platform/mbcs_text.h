// Multibyte-aware text operations over narrow strings in an ANSI code page.
//
// Paths and commands are narrow text in the system's ANSI code page, which on
// the target systems is GBK: a lead byte (0x81..0xFE) starts a two-byte
// character whose trail byte may be any of 0x40..0xFE, including the codes of
// '\\', ':', '.', and of the letters. So casing changes only single-byte
// letters, and a search for a character or a text only matches at character
// boundaries. The code page is a parameter (a lead-byte table): the Win32
// layer fills it from the active code page, tests and tools use Gbk().
#ifndef VEXA_PLATFORM_MBCS_TEXT_H
#define VEXA_PLATFORM_MBCS_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::text {

class CodePage {
 public:
  static CodePage SingleByte();
  static CodePage Gbk();
  // Lead-byte ranges as pairs [first, last], the way the platform reports them.
  static CodePage FromLeadByteRanges(const unsigned char* ranges, std::size_t pairs);

  bool IsLeadByte(unsigned char c) const { return lead_[c]; }
  // Length in bytes of the character that starts at s[i] (1 or 2; a lead byte
  // at the very end of the text counts as a single byte).
  std::size_t CharLength(std::string_view s, std::size_t i) const {
    return (lead_[static_cast<unsigned char>(s[i])] && i + 1 < s.size()) ? 2 : 1;
  }

 private:
  bool lead_[256] = {};
};

// Copies with single-byte letters changed; double-byte characters unchanged.
std::string Upper(std::string_view s, const CodePage& cp);
std::string Lower(std::string_view s, const CodePage& cp);

// Position of the last / first occurrence of the single-byte character c that
// is not the trail byte of a double-byte character; npos when there is none.
std::size_t FindLastChar(std::string_view s, char c, const CodePage& cp);
std::size_t FindFirstChar(std::string_view s, char c, const CodePage& cp);

// Position of the first occurrence of needle that starts at a character
// boundary of s; npos when there is none. An empty needle is found at 0.
std::size_t FindSubtext(std::string_view s, std::string_view needle, const CodePage& cp);
inline bool ContainsText(std::string_view s, std::string_view needle, const CodePage& cp) {
  return FindSubtext(s, needle, cp) != std::string_view::npos;
}

// Equal but for the case of single-byte letters; double-byte characters must
// be the same bytes, so a trail byte never meets a letter of the other text.
bool EqualsIgnoringCase(std::string_view a, std::string_view b, const CodePage& cp);
// s begins, in the same sense, with prefix, and a character of s ends where
// prefix ends.
bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix, const CodePage& cp);

}  // namespace vexa::text

#endif
