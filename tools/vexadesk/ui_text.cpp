/*
 * Looks texts up in the module's string resources and makes the matching font, both steered by one
 * language setting. ChooseUiLanguage sets it; Text reads it on each call, but UiFont reads it only
 * the first time, so the language must be chosen before the font is first asked for. A text
 * missing in that language is taken from English, and failing that its number is shown.
 */
#include "tools/vexadesk/ui_text.h"

#include "platform/unique_handle.h"
#include "tools/vexadesk/text_template.h"

namespace vexa::vexadesk {

namespace {

const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
LANGID g_language = kEnglish;

// A string table block holds 16 counted UTF-16 strings; string `id` is
// number id % 16 of block id / 16 + 1.
bool FindText(UINT id, LANGID language, std::wstring& text) {
  const HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceExW(self, MAKEINTRESOURCEW(6) /* RT_STRING */, MAKEINTRESOURCEW(id / 16 + 1), language);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(self, found);
  const auto* at = static_cast<const WCHAR*>(loaded ? LockResource(loaded) : nullptr);
  if (!at) return false;
  const WCHAR* end = at + SizeofResource(self, found) / sizeof(WCHAR);
  // Each entry is a length word followed by that many characters, so the earlier ones must be
  // stepped over: id 35 is in block 3, behind three entries.
  for (UINT i = 0; i < id % 16; ++i) {
    if (at >= end) return false;
    at += 1 + *at;
  }
  // An empty entry counts as missing, which lets Text fall back to English.
  if (at >= end || *at == 0 || at + 1 + *at > end) return false;
  text.assign(at + 1, *at);
  return true;
}

int CALLBACK NoteFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration: one match is enough.
  return 0;
}

bool HasFont(const wchar_t* face) {
  LOGFONTW want = {};
  want.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(want.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &want, NoteFont, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

}  // namespace

void ChooseUiLanguage(host::MessageLanguage language) {
  switch (language) {
    case host::MessageLanguage::ChineseSimplified:
    case host::MessageLanguage::ChineseTraditional: g_language = kChinese; break;
    case host::MessageLanguage::English: g_language = kEnglish; break;
    default: g_language = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? kChinese : kEnglish;
  }
}

bool UiIsChinese() { return g_language == kChinese; }

std::wstring Text(UINT id) {
  std::wstring text;
  if (FindText(id, g_language, text) || FindText(id, kEnglish, text)) return text;
  return L"#" + std::to_wstring(id);
}

std::wstring Text(UINT id, const std::vector<std::wstring>& values) { return FillTemplate(Text(id), values); }

HFONT UiFont() {
  static platform::UniqueGdiObject font([] {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW face = metrics.lfMessageFont;
    // Still zero if the system call filled nothing in; a negative height asks for the character
    // height rather than the cell height.
    if (face.lfHeight == 0) face.lfHeight = -12;
    if (UiIsChinese()) {
      // The first of these the system has; a Linux font seen through Wine last.
      for (const wchar_t* name : {L"Microsoft YaHei", L"SimSun", L"NSimSun", L"WenQuanYi Micro Hei",
                                  L"Noto Sans CJK SC"}) {
        if (!HasFont(name)) continue;
        lstrcpynW(face.lfFaceName, name, LF_FACESIZE);
        face.lfCharSet = GB2312_CHARSET;
        break;
      }
    }
    return static_cast<HGDIOBJ>(CreateFontIndirectW(&face));
  }());
  // The stock font is used when creation failed; the static object does not own it.
  return static_cast<HFONT>(font.get() ? font.get() : GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace vexa::vexadesk
