// DLL inspection's decision: account-stealing trojans of two online games
// name the game in GBK text and carry one of a list of keywords. The facts
// from the version resource and the lower-cased copy of the mapped bytes are
// gathered by the caller; this judges them.
#ifndef VEXA_SCAN_CONTENT_DLL_RULES_H
#define VEXA_SCAN_CONTENT_DLL_RULES_H

#include <string>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::scan::content {

enum class VersionKind {
  kNone,         // no readable version resource
  kApplication,  // file type VFT_APP
  kOther,        // a DLL, driver, font, virtual device, static library or unknown type
};

struct DllFacts {
  VersionKind version = VersionKind::kNone;
  // CompanyName of the first translation, trimmed and upper-cased; empty
  // when the resource, the translation or the string is missing.
  std::string company;
};

// Trims spaces at both ends and upper-cases single-byte letters.
std::string NormalizeCompanyName(std::string_view raw, const text::CodePage& cp);

// The GBK name of either game anywhere in the copy.
bool HasGameMark(std::string_view copy);

// copy is the lower-cased copy of all L mapped bytes. Answers true with the
// detection name (GBK text) in *name when the DLL is judged a stealer.
bool JudgeDll(std::string_view upperPath, const DllFacts& facts, std::string_view copy, const text::CodePage& cp,
              std::string_view* name);

}  // namespace vexa::scan::content

#endif
