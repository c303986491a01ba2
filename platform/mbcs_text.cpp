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
  for (std::size_t i = 0; i + needle.size() <= s.size(); i += cp.CharLength(s, i)) {
    if (s.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace vexa::text
