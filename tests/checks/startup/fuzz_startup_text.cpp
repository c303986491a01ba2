// Startup entries and system.ini are outside text: every rule over any bytes
// stays in bounds, the path parts put the text back together, line pieces
// stay within their size and tokens hold no space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks/startup/ini_text.h"
#include "checks/startup/path_text.h"
#include "checks/startup/running_program_match.h"

using namespace vexa;

// The input is taken as one GBK text and pushed in turn through the path splitting, the program
// matching, the token splitting and the line reader. Where a result can be checked against the
// input, a mismatch calls abort(), which the fuzzer records as a crash. The calls whose results
// are dropped matter only for the invalid reads they might provoke.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const text::CodePage cp = text::CodePage::Gbk();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view name = checks::FileNamePart(text, cp);
  const std::string_view folder = checks::FolderPart(text, cp);
  if (std::string(folder) + std::string(name) != text) std::abort();
  if (checks::HasNoFolder(text, cp) != folder.empty()) std::abort();
  for (const std::string_view marker : {std::string_view(" "), std::string_view(","), std::string_view(".EXE")}) {
    const std::string_view before = checks::TextBefore(text, marker, cp);
    const std::string_view after = checks::TextAfter(text, marker, cp);
    // Equal sizes mean the marker was not found, so there is nothing to rebuild: "X.DLL" with ","
    // gives "X.DLL" and "", and joining them would add a comma.
    if (before.size() != text.size() && std::string(before) + std::string(marker) + std::string(after) != text)
      std::abort();
  }
  checks::InWindowsOrSystemFolder(text, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", cp);
  checks::MatchRunningPrograms({name, checks::ProgramBaseName(name, cp)}, {text, folder}, cp,
                               [](std::size_t, std::size_t) {});
  for (const std::string& token : checks::ProfileTokens(text, cp)) {
    if (token.empty() || token.find(' ') != std::string::npos) std::abort();
  }
  std::size_t bytes = 0;
  checks::TextLinePieces pieces([&](std::string_view piece) {
    if (piece.size() > checks::TextLinePieces::kMaxPiece) std::abort();
    bytes += piece.size();
    std::string value;
    checks::ShellValueOfLine(piece, cp, &value);
  });
  // Two feeds let a CR LF or a double-byte character straddle the chunk border.
  pieces.Feed(text.substr(0, size / 2));
  pieces.Feed(text.substr(size / 2));
  pieces.Finish();
  // Line ends are dropped from the pieces, so their sum may fall below size but never exceed it.
  if (bytes > size) std::abort();
  return 0;
}
