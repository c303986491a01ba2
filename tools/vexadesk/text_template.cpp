/*
 * Fills numbered places in one pass over the text, and formats durations.
 */
#include "tools/vexadesk/text_template.h"

namespace vexa::vexadesk {

std::wstring FillTemplate(const std::wstring& text, const std::vector<std::wstring>& values) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
    if (c == L'%' && next >= L'1' && next <= L'9') {
      const std::size_t n = static_cast<std::size_t>(next - L'1');
      // The value goes straight to the output and is not scanned again, so a % inside it stays as
      // it is.
      if (n < values.size()) out += values[n];
      ++i;
    } else if (c == L'%' && next == L'%') {
      out += L'%';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::wstring ElapsedText(unsigned long long seconds) {
  auto two = [](unsigned long long n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); };
  // 3725 seconds give h = 1, m = 62 % 60 = 2 and s = 5, shown as 1:02:05.
  const unsigned long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return std::to_wstring(h) + L":" + two(m) + L":" + two(s);
  return std::to_wstring(m) + L":" + two(s);
}

}  // namespace vexa::vexadesk
