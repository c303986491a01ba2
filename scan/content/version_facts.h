// What DLL inspection reads from a file's version resource.
#ifndef VEXA_SCAN_CONTENT_VERSION_FACTS_H
#define VEXA_SCAN_CONTENT_VERSION_FACTS_H

#include "platform/mbcs_text.h"
#include "scan/content/dll_rules.h"

namespace vexa::scan::content {

// The file type from the fixed file information and the CompanyName of the
// first listed translation; no facts when the file has no readable version
// resource. False when the file faulted while it was read.
bool ReadVersionFacts(const char* path, const text::CodePage& cp, DllFacts* facts);

}  // namespace vexa::scan::content

#endif
