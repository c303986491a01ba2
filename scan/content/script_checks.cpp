// ".js": two registry keys written as script string literals (doubled
// backslashes), looked for at start positions 0 to L-68.
// ".eml", ".htm", ".asp": marks set by phrases seen at start positions 0 to
// L-12; a mark stays set for the rest of the file, and the file is found once
// both marks of a pair are set, in whichever order they were seen.
#include "scan/content/script_checks.h"

#include <array>
#include <cstddef>
#include <utility>

#include "scan/content/phrase_search.h"
#include "scan/content/work_copy.h"

namespace vexa::scan::content {
namespace {

constexpr std::string_view kLanmanFlagsKey =
    R"x("hklm\\software\\microsoft\\windows\\currentversion\\network\\lanman\\rwc$\\flags")x";
constexpr std::string_view kRunKey = R"x("hkcu\\software\\microsoft\\windows\\currentversion\\run)x";
constexpr std::string_view kWaveType = "audio/x-wav";
constexpr std::string_view kBase64 = "base64";
constexpr std::string_view kTimedRedirect = R"x(settimeout("document.location.href=)x";
constexpr std::string_view kMailFile = ".eml";
constexpr std::string_view kFileSystemObject = R"x(set fs = createobject("scripting.filesystemobject"))x";
constexpr std::string_view kOutFile = R"x(set outfile=fs.createtextfile(server.mappath(request("path"))))x";
constexpr std::string_view kTestFile = R"x(testfile=server.mappath(""&request("path")&""))x";
constexpr std::string_view kThisFile =
    R"x(thisfile.writeline("set outfile=fs.createtextfile(server.mappath(request(""path"")))"))x";
constexpr std::string_view kHaiyang = "\xBA\xA3\xD1\xF4\xB6\xA5\xB6\xCB\xCD\xF8";  // 海阳顶端网
constexpr std::string_view kTrojan = "\xC4\xBE\xC2\xED";                          // 木马

static_assert(kLanmanFlagsKey.size() == 82 && kRunKey.size() == 56);
static_assert(kWaveType.size() == 11 && kBase64.size() == 6);
static_assert(kTimedRedirect.size() == 35 && kMailFile.size() == 4);
static_assert(kFileSystemObject.size() == 51 && kOutFile.size() == 62);
static_assert(kTestFile.size() == 46 && kThisFile.size() == 86);
static_assert(kHaiyang.size() == 10 && kTrojan.size() == 4);
// The copy is lower-cased byte by byte; a phrase with a byte in "A".."Z"
// (a GBK trail byte among them) could never be found in it.
static_assert(SurvivesLowerCasing(kHaiyang) && SurvivesLowerCasing(kTrojan));
static_assert(SurvivesLowerCasing(kLanmanFlagsKey) && SurvivesLowerCasing(kRunKey));
static_assert(SurvivesLowerCasing(kFileSystemObject) && SurvivesLowerCasing(kOutFile) &&
              SurvivesLowerCasing(kTestFile) && SurvivesLowerCasing(kThisFile));
static_assert(SurvivesLowerCasing(kWaveType) && SurvivesLowerCasing(kTimedRedirect));

constexpr std::string_view kSharedDiskScriptName =  // 发现脚本型硬盘共享木马
    "\xB7\xA2\xCF\xD6\xBD\xC5\xB1\xBE\xD0\xCD\xD3\xB2\xC5\xCC\xB9\xB2\xCF\xED\xC4\xBE\xC2\xED";
constexpr std::string_view kScriptName = "\xB7\xA2\xCF\xD6\xBD\xC5\xB1\xBE\xD0\xCD\xC4\xBE\xC2\xED";  // 发现脚本型木马
constexpr std::string_view kMailName = "\xB7\xA2\xCF\xD6\xD3\xCA\xBC\xFE\xD0\xCD\xC4\xBE\xC2\xED";    // 发现邮件型木马
constexpr std::string_view kPageName = "\xB7\xA2\xCF\xD6\xCD\xF8\xD2\xB3\xD0\xCD\xC4\xBE\xC2\xED";    // 发现网页型木马
constexpr std::string_view kAspName = "\xB7\xA2\xCF\xD6" "ASP" "\xD0\xCD\xC4\xBE\xC2\xED";          // 发现ASP型木马

constexpr std::size_t kJsTail = 68;
constexpr std::size_t kMarkTail = 12;

bool RunJsCheck(std::string_view copy, std::string_view* name) {
  if (copy.size() < kJsTail) return false;
  const Phrase lanman(kLanmanFlagsKey);
  const Phrase run(kRunKey);
  for (std::size_t s = 0; s <= copy.size() - kJsTail; ++s) {
    const std::uint32_t window = WindowAt(copy, s);
    if (lanman.At(copy, s, window, Rest::kIgnoreCase)) {
      *name = kSharedDiskScriptName;
      return true;
    }
    if (run.At(copy, s, window, Rest::kIgnoreCase)) {
      *name = kScriptName;
      return true;
    }
  }
  return false;
}

template <std::size_t N, std::size_t... I>
std::array<Phrase, N> MakePhrases(const std::array<std::string_view, N>& texts, std::index_sequence<I...>) {
  return {Phrase(texts[I])...};
}

// Phrases set the mark of their index; any completed pair is a finding.
template <std::size_t Marks, std::size_t Pairs>
struct MarkCheck {
  std::array<std::string_view, Marks> phrases;
  std::array<std::pair<std::size_t, std::size_t>, Pairs> pairs;
  std::string_view name;
};

template <std::size_t Marks, std::size_t Pairs>
bool RunMarkCheck(const MarkCheck<Marks, Pairs>& check, std::string_view copy, std::string_view* name) {
  if (copy.size() < kMarkTail) return false;
  std::array<Phrase, Marks> phrases = MakePhrases(check.phrases, std::make_index_sequence<Marks>());
  std::array<bool, Marks> marks = {};
  for (std::size_t s = 0; s <= copy.size() - kMarkTail; ++s) {
    const std::uint32_t window = WindowAt(copy, s);
    bool marked = false;
    for (std::size_t i = 0; i < Marks; ++i) {
      if (!marks[i] && phrases[i].At(copy, s, window)) marks[i] = marked = true;
    }
    if (!marked) continue;
    for (const auto& [first, second] : check.pairs) {
      if (marks[first] && marks[second]) {
        *name = check.name;
        return true;
      }
    }
  }
  return false;
}

constexpr MarkCheck<2, 1> kEmlCheck = {{kWaveType, kBase64}, {{{0, 1}}}, kMailName};
constexpr MarkCheck<2, 1> kHtmCheck = {{kTimedRedirect, kMailFile}, {{{0, 1}}}, kPageName};
constexpr MarkCheck<6, 3> kAspCheck = {
    {kFileSystemObject, kOutFile, kTestFile, kThisFile, kHaiyang, kTrojan}, {{{0, 1}, {2, 3}, {4, 5}}}, kAspName};

}  // namespace

bool RunScriptCheck(ScriptCheck check, std::string_view copy, std::string_view* name) {
  switch (check) {
    case ScriptCheck::kJs:
      return RunJsCheck(copy, name);
    case ScriptCheck::kEml:
      return RunMarkCheck(kEmlCheck, copy, name);
    case ScriptCheck::kHtm:
      return RunMarkCheck(kHtmCheck, copy, name);
    case ScriptCheck::kAsp:
      return RunMarkCheck(kAspCheck, copy, name);
    case ScriptCheck::kNone:
      break;
  }
  return false;
}

}  // namespace vexa::scan::content
