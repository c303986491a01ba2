// How the startup entries of win.ini and system.ini are taken apart: the
// win.ini "load" and "run" values into tokens, system.ini into the values
// of its "shell=" lines, wherever they stand.
#ifndef VEXA_CHECKS_STARTUP_INI_TEXT_H
#define VEXA_CHECKS_STARTUP_INI_TEXT_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mbcs_text.h"

namespace vexa::checks {

// Trimmed of white space at both ends, upper-cased, split at single space
// characters: runs of spaces give no empty token, a tab separates nothing.
std::vector<std::string> ProfileTokens(std::string_view value, const text::CodePage& cp);

// Every element followed by one space.
std::string JoinedWithSpaces(const std::vector<std::string>& elements);

// Reads a file's bytes as text lines in pieces of at most 1023 bytes (a
// longer line arrives as several pieces); CR LF counts as one line end.
// Fed in chunks of any size; Finish hands over the last piece.
class TextLinePieces {
 public:
  static constexpr std::size_t kMaxPiece = 1023;
  using PieceHandler = std::function<void(std::string_view piece)>;  // without its line end

  explicit TextLinePieces(PieceHandler onPiece) : onPiece_(std::move(onPiece)) {}
  void Feed(std::string_view bytes);
  void Finish();

 private:
  void Emit();

  PieceHandler onPiece_;
  std::string piece_;
  bool pendingCr_ = false;
};

// The value of a line that holds "shell=" anywhere (any case, also in a
// comment): the text after the first one, upper-cased. False without one.
bool ShellValueOfLine(std::string_view line, const text::CodePage& cp, std::string* value);

}  // namespace vexa::checks

#endif
