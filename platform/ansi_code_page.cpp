#include "platform/ansi_code_page.h"

#include <windows.h>

namespace vexa::platform {

namespace {

text::CodePage ReadActiveCodePage() {
  CPINFO info = {};
  if (!GetCPInfo(CP_ACP, &info)) return text::CodePage::SingleByte();
  std::size_t pairs = 0;
  while (pairs < MAX_LEADBYTES / 2 && info.LeadByte[2 * pairs] != 0) ++pairs;
  return text::CodePage::FromLeadByteRanges(info.LeadByte, pairs);
}

}  // namespace

const text::CodePage& ActiveCodePage() {
  // The code page does not change while a process runs; a function-local
  // static is built once, thread-safely.
  static const text::CodePage cp = ReadActiveCodePage();
  return cp;
}

}  // namespace vexa::platform
