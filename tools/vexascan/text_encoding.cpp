/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16, and turns Windows codes into
 * printable UTF-8. ANSI text reaches UTF-8 by way of UTF-16, since Win32 converts only to or from
 * wide text. A conversion that fails gives an empty string, the same as empty input.
 */
#include "tools/vexascan/text_encoding.h"

#include <cstdio>

namespace vexa::vexascan {

namespace {

std::wstring ToWide(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  // The first call only measures. With an explicit length no terminating NUL is counted, so n is
  // exactly the size of the result.
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }

std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(ToWide(CP_ACP, ansi)); }

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                      nullptr);
  return utf8;
}

std::string ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With ALLOCATE_BUFFER the system stores its own buffer's address in `buffer`, which LocalFree
  // must release. On failure n is 0 and the text stays empty.
  std::wstring text(buffer != nullptr ? buffer : L"", n);
  LocalFree(buffer);
  // System messages end in a line break, which would split the caller's line.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
    return code;
  }
  return WideToUtf8(text);
}

// Pads to eight digits: 5 gives 0x00000005.
std::string Hex32(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

}  // namespace vexa::vexascan
