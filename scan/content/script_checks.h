// The four checks of the script, web-page and mail trojan detector, over the
// lower-cased work copy of a file's mapped bytes.
#ifndef VEXA_SCAN_CONTENT_SCRIPT_CHECKS_H
#define VEXA_SCAN_CONTENT_SCRIPT_CHECKS_H

#include <string_view>

namespace vexa::scan::content {

enum class ScriptCheck { kNone, kJs, kEml, kHtm, kAsp };

// Runs the check over copy (the L copied bytes). Answers true with the
// detection name (GBK text) in *name when the check finds a trojan.
bool RunScriptCheck(ScriptCheck check, std::string_view copy, std::string_view* name);

}  // namespace vexa::scan::content

#endif
