/*
 * Decides whether a DLL is reported, from its upper-cased path, its version facts and the
 * lower-cased copy of its bytes. A finding needs the name of one of the two games and at least one
 * keyword in the copy; an excluded path or a Microsoft company name rules it out even then. The
 * game names and result texts are held concealed and revealed once, while the keywords are plain
 * constants checked at compile time against the casing of the copy.
 */
#include "scan/content/dll_rules.h"

#include <array>

#include "scan/content/concealed_text.h"
#include "scan/content/work_copy.h"

namespace vexa::scan::content {
namespace {

// Concealed: see concealed_text.h.
constexpr ConcealedText kChuanqiText("\xB4\xAB\xC6\xE6");  // 传奇
constexpr ConcealedText kQijiText("\xC6\xE6\xBC\xA3");     // 奇迹

// 发现传奇盗号木马,密码可能已经泄漏,请立即修改密码
constexpr ConcealedText kChuanqiStealerText(
    "\xB7\xA2\xCF\xD6\xB4\xAB\xC6\xE6\xB5\xC1\xBA\xC5\xC4\xBE\xC2\xED,\xC3\xDC\xC2\xEB\xBF\xC9\xC4\xDC\xD2\xD1"
    "\xBE\xAD\xD0\xB9\xC2\xA9,\xC7\xEB\xC1\xA2\xBC\xB4\xD0\xDE\xB8\xC4\xC3\xDC\xC2\xEB");
// 发现奇迹盗号木马,密码可能已经泄漏,请立即修改密码
constexpr ConcealedText kQijiStealerText(
    "\xB7\xA2\xCF\xD6\xC6\xE6\xBC\xA3\xB5\xC1\xBA\xC5\xC4\xBE\xC2\xED,\xC3\xDC\xC2\xEB\xBF\xC9\xC4\xDC\xD2\xD1"
    "\xBE\xAD\xD0\xB9\xC2\xA9,\xC7\xEB\xC1\xA2\xBC\xB4\xD0\xDE\xB8\xC4\xC3\xDC\xC2\xEB");

// The plain texts, revealed once on first use.
struct GameTexts {
  std::string chuanqi = kChuanqiText.Reveal();
  std::string qiji = kQijiText.Reveal();
  std::string chuanqiStealer = kChuanqiStealerText.Reveal();
  std::string qijiStealer = kQijiStealerText.Reveal();
};

const GameTexts& Texts() {
  // A function-local static is initialised once even when several threads arrive together, and it
  // lives until the program ends, so views into these strings stay valid.
  static const GameTexts texts;
  return texts;
}

// Paths that are never reported, whatever the file holds.
constexpr std::array<std::string_view, 6> kExcludedNames = {
    "UNINST", "APIHOOKDLL.DLL", "INSERT.DLL", "MOUSEHUK.DLL", "CMIRMDRV.DLL", "ASUSTIPS",
};

// One hit is enough, and a keyword also matches inside a longer word: "sql" is found in "mysql".
// The entries must be in lower case, because the search itself ignores no case.
constexpr std::array<std::string_view, 46> kKeywords = {
    "sound",
    "deviceiocontro",
    "jpg",
    "setlocaltime",
    "mpeg",
    "sql",
    "include",
    "phone",
    "english",
    "drawicon",
    "ddraw.dll",
    ".sys",
    "getbkcolor",
    "dllentrypoin",
    "mapmessage",
    ".vxd",
    "unrar",
    "fax",
    "getsysteminfo",
    "loadresourc",
    "dllmain",
    "graphic",
    "requires microso",
    "\xD4\xDA\xCF\xDF\xC9\xB1\xB6\xBE",  // 在线杀毒
    "dlgitemmessagea",
    "netbios",
    "bhgbk",
    "wheelmouse",
    "modem",
    "proxy",
    "debughook",
    "cspyii.dll",
    "cpicformat32.dll",
    "pthradvc.dll",
    "getkeyboardlayoutlist",
    "jpeg",
    "system.d",
    "wtpacke.d",
    "validate",
    "pdigetclassdevsa",
    "\xB4\xE4\xC1\xEB\xD6\xDB\xC7\xC5",  // 翠岭舟桥
    "agentanm.dll",
    "wintab32",
    "js_callfunction",
    "realnetworks",
    "lib\\i386",
};

// Tests the plain bytes one at a time, so that it can run at compile time without building the
// revealed string.
template <std::size_t N>
constexpr bool RevealedSurvivesLowerCasing(const ConcealedText<N>& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text.PlainAt(i)) != text.PlainAt(i)) return false;
  }
  return true;
}

constexpr bool NeedlesAreSearchable() {
  for (std::string_view keyword : kKeywords) {
    if (keyword.empty() || !SurvivesLowerCasing(keyword)) return false;
  }
  return RevealedSurvivesLowerCasing(kChuanqiText) && RevealedSurvivesLowerCasing(kQijiText);
}
// An empty keyword would be found in every file; and the copy is lower-cased
// byte by byte, so a needle with a byte in "A".."Z" (a GBK trail byte among
// them) could never be found in it.
static_assert(NeedlesAreSearchable());

bool ContainsBytes(std::string_view copy, std::string_view needle) { return copy.find(needle) != copy.npos; }

bool HasKeyword(std::string_view copy) {
  for (std::string_view keyword : kKeywords) {
    if (ContainsBytes(copy, keyword)) return true;
  }
  return false;
}

// Matches anywhere in the path, folder names included: "UNINST" also excludes "UNINSTALL.DLL".
bool HasExcludedName(std::string_view upperPath, const text::CodePage& cp) {
  for (std::string_view excluded : kExcludedNames) {
    if (text::ContainsText(upperPath, excluded, cp)) return true;
  }
  return false;
}

}  // namespace

std::string NormalizeCompanyName(std::string_view raw, const text::CodePage& cp) {
  // Only the outer spaces go. For "  Foo Inc " first is 2 and last is 8, so 7 characters are kept
  // and the result is "FOO INC".
  const std::size_t first = raw.find_first_not_of(' ');
  // Empty or all spaces: substr would throw if it were given npos as its start.
  if (first == raw.npos) return {};
  const std::size_t last = raw.find_last_not_of(' ');
  return text::Upper(raw.substr(first, last - first + 1), cp);
}

volatile unsigned char gConcealMask = kConcealMask;

bool HasGameMark(std::string_view copy) {
  return ContainsBytes(copy, Texts().chuanqi) || ContainsBytes(copy, Texts().qiji);
}

// *name is written only when the answer is true, and it views a string held by Texts(), not the
// copy. When the copy holds both game names, the qiji text is reported.
bool JudgeDll(std::string_view upperPath, const DllFacts& facts, std::string_view copy, const text::CodePage& cp,
              std::string_view* name) {
  const bool gameMark = HasGameMark(copy);
  if (facts.version == VersionKind::kOther && !gameMark && !text::ContainsText(upperPath, "GLOBALC.DLL", cp))
    return false;
  // The company is already upper-cased, hence the upper-case needle. An empty company does not
  // match and goes on to the later tests.
  if (text::ContainsText(facts.company, "MICROSOFT", cp)) return false;
  if (HasExcludedName(upperPath, cp)) return false;
  if (!gameMark) return false;
  if (!HasKeyword(copy)) return false;
  *name = ContainsBytes(copy, Texts().qiji) ? Texts().qijiStealer : Texts().chuanqiStealer;
  return true;
}

}  // namespace vexa::scan::content
