#include "scan/content/version_facts.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <new>

namespace vexa::scan::content {
namespace {

VersionKind KindOf(const void* block) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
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
  if (!VerQueryValueA(const_cast<void*>(block), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      !translations || length < sizeof *translations)
    return {};

  char language[16];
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

}  // namespace

DllFacts ReadVersionFacts(const char* path, const text::CodePage& cp) {
  DllFacts facts;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return facts;
  const std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block || !GetFileVersionInfoA(path, 0, size, block.get())) return facts;
  facts.version = KindOf(block.get());
  facts.company = CompanyOf(block.get(), cp);
  return facts;
}

}  // namespace vexa::scan::content
