/*
 * Sorts files by extension through one shared comparison, so the list of script types and the four
 * single-type tests treat letter case alike.
 */
#include "scan/file_type_classifier.h"

#include <windows.h>

namespace vexa::scan {
namespace {

bool SameText(const std::string& extension, const char* type) { return lstrcmpiA(extension.c_str(), type) == 0; }

}  // namespace

bool IsScriptType(const std::string& extension) {
  // Wider than the four tests below: ".HTML" is in this list but equals none of their extensions.
  static const char* const kScriptTypes[] = {".EML", ".JS", ".HTML", ".ASP", ".HTM", ".SHTML", ".HTA", ".MHTML"};
  for (const char* type : kScriptTypes) {
    if (SameText(extension, type)) return true;
  }
  return false;
}

bool IsJs(const std::string& extension) { return SameText(extension, ".js"); }
bool IsEml(const std::string& extension) { return SameText(extension, ".eml"); }
bool IsHtm(const std::string& extension) { return SameText(extension, ".htm"); }
bool IsAsp(const std::string& extension) { return SameText(extension, ".asp"); }

}  // namespace vexa::scan
