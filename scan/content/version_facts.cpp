/*
 * Reads a file's version resource into a block of memory and takes two facts from it, the kind of
 * file and the normalized company name. The size must be asked for first, since it sets the length
 * of the block that the second call fills. Both calls reach the file through a guard and pass
 * their arguments and results in one VersionRead, while the later queries work on the block alone.
 */
#include "scan/content/version_facts.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

#include "scan/view_copy.h"

namespace vexa::scan::content {
namespace {

VersionKind KindOf(const void* block) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The length is tested before dwFileType is read, so a block shorter than the structure counts
  // as no version.
  if (!VerQueryValueA(const_cast<void*>(block), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof *fixed)
    return VersionKind::kNone;
  return fixed->dwFileType == VFT_APP ? VersionKind::kApplication : VersionKind::kOther;
}

std::string CompanyOf(const void* block, const text::CodePage& cp) {
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  // A list shorter than one entry is refused, because the first entry is read below.
  if (!VerQueryValueA(const_cast<void*>(block), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      !translations || length < sizeof *translations)
    return {};

  char language[16];
  // Language 0x0409 with code page 0x04b0 gives "040904b0", the name of the string table to query.
  std::snprintf(language, sizeof language, "%4.4x%4.4x", translations->language, translations->codePage);
  char query[64];
  std::snprintf(query, sizeof query, "StringFileInfo\\%s\\%s", language, "CompanyName");
  char* company = nullptr;
  if (!VerQueryValueA(const_cast<void*>(block), query, reinterpret_cast<void**>(&company), &length) || !company ||
      length == 0)
    return {};
  // length counts characters and may include the terminator.
  std::string_view text(company, length);
  return NormalizeCompanyName(text.substr(0, text.find('\0')), cp);
}

// The platform's version reader maps the file itself; a file that shrinks
// under it faults inside it. Each call runs guarded, with nothing of its own
// on the stack that an ended call would leave behind.
struct VersionRead {
  const char* path;
  DWORD size;
  char* block;
  BOOL read;
};

void SizeOfVersionInfo(void* argument) {
  auto* request = static_cast<VersionRead*>(argument);
  DWORD ignored = 0;
  request->size = GetFileVersionInfoSizeA(request->path, &ignored);
}

void ReadVersionInfo(void* argument) {
  auto* request = static_cast<VersionRead*>(argument);
  request->read = GetFileVersionInfoA(request->path, 0, request->size, request->block);
}

}  // namespace

bool ReadVersionFacts(const char* path, const text::CodePage& cp, DllFacts* facts) {
  *facts = DllFacts();
  VersionRead request{path, 0, nullptr, FALSE};
  if (!CallGuardedAgainstReadFaults(&SizeOfVersionInfo, &request)) return false;
  // No version resource is not a fault: the answer is true and the facts keep their defaults.
  if (request.size == 0) return true;
  const std::unique_ptr<char[]> block(new (std::nothrow) char[request.size]);
  if (!block) return true;
  request.block = block.get();
  if (!CallGuardedAgainstReadFaults(&ReadVersionInfo, &request)) return false;
  if (!request.read) return true;
  // The queries return pointers into block, so both facts are taken while it is alive; the company
  // is returned as a string of its own.
  facts->version = KindOf(block.get());
  facts->company = CompanyOf(block.get(), cp);
  return true;
}

}  // namespace vexa::scan::content
