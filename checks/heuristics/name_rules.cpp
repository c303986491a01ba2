/*
 * Classifies file names by extension alone, without opening the files. Both rules compare the
 * whole extension, dot included, with fixed lists; they differ in whether letter case counts.
 */
#include "checks/heuristics/name_rules.h"

#include "platform/finder_text.h"

namespace vexa::checks::heuristics {

namespace {

constexpr std::string_view kSystemExecutableExtensions[] = {".dll", ".exe", ".pif", ".bat", ".com", ".scr"};

constexpr std::string_view kRealExtensions[] = {".exe", ".dll", ".pif", ".com", ".scr", ".bat", ".vbs", ".eml"};

constexpr std::string_view kDisguiseExtensions[] = {".txt", ".html", ".htm", ".shtml", ".jpg", ".gif",
                                                    ".bmp", ".doc", ".xls", ".ppt", ".avi", ".wmv",
                                                    ".mp3", ".wav", ".asf", ".wma", ".mpg"};

template <std::size_t N>
bool IsOneOf(std::string_view extension, const std::string_view (&list)[N]) {
  // No list holds an empty entry, so a name without an extension matches nothing.
  for (std::string_view entry : list) {
    if (extension == entry) return true;
  }
  return false;
}

// The lists are lower-case ASCII: lower-casing the single-byte letters of
// the extension is the whole case-insensitive comparison.
template <std::size_t N>
bool IsOneOfIgnoringCase(std::string_view extension, const std::string_view (&list)[N], const text::CodePage& cp) {
  return IsOneOf(text::Lower(extension, cp), list);
}

}  // namespace

bool HasSystemExecutableExtension(std::string_view name, const text::CodePage& cp) {
  // The extension is compared as it stands: "a.exe" passes, "a.EXE" does not.
  return IsOneOf(text::NameExtension(name, cp), kSystemExecutableExtensions);
}

bool HasDeceptiveDoubleExtension(std::string_view name, const text::CodePage& cp) {
  const std::string_view real = text::NameExtension(name, cp);
  if (!IsOneOfIgnoringCase(real, kRealExtensions, cp)) return false;
  // Taking the title first exposes the inner extension: "report.doc.exe" has the title
  // "report.doc", which gives ".doc" and matches. "setup.v2.exe" gives ".v2", which is not listed,
  // so the name is left alone.
  const std::string_view disguise = text::NameExtension(text::NameTitle(name, cp), cp);
  return IsOneOfIgnoringCase(disguise, kDisguiseExtensions, cp);
}

}  // namespace vexa::checks::heuristics
