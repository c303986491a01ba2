/*
 * Takes ini text apart in memory. ProfileTokens cuts a win.ini value into tokens, while
 * TextLinePieces turns a stream of bytes into line pieces and hands each to its handler, where
 * ShellValueOfLine can pick out a value. The unfinished piece and a pending CR are kept between
 * Feed calls, so a line or a CR LF pair may span two chunks. Finish must follow the last Feed.
 */
#include "checks/startup/ini_text.h"

namespace vexa::checks {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> ProfileTokens(std::string_view value, const text::CodePage& cp) {
  const std::string upper = text::Upper(Trimmed(value), cp);
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < upper.size()) {
    std::size_t end = upper.find(' ', start);  // a space is never a trail byte
    if (end == std::string::npos) end = upper.size();
    if (end > start) tokens.push_back(upper.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

std::string JoinedWithSpaces(const std::vector<std::string>& elements) {
  std::string joined;
  for (const std::string& element : elements) {
    joined += element;
    joined += ' ';
  }
  return joined;
}

void TextLinePieces::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    // A CR is held back until the next byte shows what it is: in "a\r\nb" it goes with the line
    // end, in "a\rb" it becomes part of the piece.
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        Emit();
        continue;
      }
      piece_ += '\r';
      if (piece_.size() == kMaxPiece) Emit();
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else if (c == '\n') {
      Emit();
    } else {
      piece_ += c;
      // A line of exactly 1023 bytes gives a full piece here and then an empty one when its LF
      // arrives.
      if (piece_.size() == kMaxPiece) Emit();
    }
  }
}

void TextLinePieces::Finish() {
  if (pendingCr_) {
    pendingCr_ = false;
    piece_ += '\r';
  }
  if (!piece_.empty()) Emit();
}

void TextLinePieces::Emit() {
  // The handler gets a view of piece_ that holds only during the call, as the buffer is emptied
  // right after.
  onPiece_(piece_);
  piece_.clear();
}

bool ShellValueOfLine(std::string_view line, const text::CodePage& cp, std::string* value) {
  const std::string upper = text::Upper(line, cp);
  const std::size_t at = text::FindSubtext(upper, "SHELL=", cp);
  if (at == std::string::npos) return false;
  // Six is the length of "SHELL=", so "shell=Explorer.exe" gives EXPLORER.EXE. A line that ends in
  // CR CR LF arrives with one CR left, which is cut off next.
  std::string_view rest = std::string_view(upper).substr(at + 6);
  while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  value->assign(rest);
  return true;
}

}  // namespace vexa::checks
