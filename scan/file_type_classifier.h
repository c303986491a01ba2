// The file-type classifier: predicates over an extension (dot included).
// Every comparison is a whole-string, case-insensitive lstrcmpiA, so the
// locale decides what "the same letters" means, as it does for file names.
#ifndef VEXA_SCAN_FILE_TYPE_CLASSIFIER_H
#define VEXA_SCAN_FILE_TYPE_CLASSIFIER_H

#include <string>

namespace vexa::scan {

// Script, web-page and mail files: the script detector runs for these.
bool IsScriptType(const std::string& extension);
// Which check of the script detector applies.
bool IsJs(const std::string& extension);
bool IsEml(const std::string& extension);
bool IsHtm(const std::string& extension);
bool IsAsp(const std::string& extension);

}  // namespace vexa::scan

#endif
