/*
 * Converts between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the step between the other
 * two, and turns Win32 error codes into one line of UTF-8. Each conversion calls Windows twice,
 * first for the length and then for the text. The plain forms give an empty string on failure; the
 * Exact forms give no value, so failure can be told from an empty text. SetMessageLanguage stores
 * its choice in a variable without a lock, which ErrorText and MessagesInChinese read.
 */
#include "tools/host/text_encoding.h"

#include <cstdio>

namespace vexa::host {

namespace {

std::wstring ToWide(UINT code_page, std::string_view text) {
  // Windows treats a length of 0 as an error, so an empty text is answered before the call.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }

std::optional<std::wstring> Utf8ToWideExact(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  // A NUL would convert without complaint, then cut the name short in any call that takes c_str().
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here, where ToWide's flags of 0 let it
  // through.
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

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

std::optional<std::string> WideToAnsiExact(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n, nullptr, nullptr);
  // Only a round trip shows that nothing was replaced or fitted.
  if (ToWide(CP_ACP, ansi) != wide) return std::nullopt;
  return ansi;
}

namespace {

LANGID g_message_language = 0;  // 0: the system's choice

std::wstring SystemText(DWORD error, LANGID language) {
  wchar_t* buffer = nullptr;
  // Windows allocates the text and stores its address in `buffer`, hence the cast and the
  // LocalFree once the text is copied. On failure `buffer` stays null and the result is empty.
  // IGNORE_INSERTS leaves marks like %1 as they are, since no arguments are passed for them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", buffer != nullptr ? n : 0);
  LocalFree(buffer);
  return text;
}

}  // namespace

void SetMessageLanguage(MessageLanguage language) {
  switch (language) {
    case MessageLanguage::System: g_message_language = 0; break;
    case MessageLanguage::English: g_message_language = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); break;
    case MessageLanguage::ChineseSimplified:
      g_message_language = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
      break;
    case MessageLanguage::ChineseTraditional:
      g_message_language = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);
      break;
  }
}

bool MessagesInChinese() {
  const LANGID language = g_message_language != 0 ? g_message_language : GetUserDefaultUILanguage();
  return PRIMARYLANGID(language) == LANG_CHINESE;
}

std::string ErrorText(DWORD error) {
  std::wstring text = SystemText(error, g_message_language);
  if (text.empty() && g_message_language != 0) text = SystemText(error, 0);
  // Some texts run over several lines; an output line holds one.
  for (wchar_t& c : text)
    if (c == L'\r' || c == L'\n') c = L' ';
  while (!text.empty() && text.back() == L' ') text.pop_back();
  // A code the system has no text for still gives a line that names it.
  if (text.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
    return code;
  }
  return WideToUtf8(text);
}

std::string Hex32(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

}  // namespace vexa::host
