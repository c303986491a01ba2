/*
 * Rebuilds a list of NUL-ended lines with one operation added at the end. AppendRenameLine walks
 * the old lines, AppendLine tidies each one, and the new line follows with the closing NUL.
 */
#include "repair/rename_section.h"

namespace vexa::repair {

namespace {

// White space is single-byte and below every trail byte of the platform's
// double-byte code pages, so trimming at byte level never splits a character.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

void AppendLine(std::string& out, std::string_view line, const text::CodePage& cp) {
  // The first "=" splits the line, so "a = b = c" becomes "a=b = c".
  const std::size_t equals = text::FindFirstChar(line, '=', cp);
  if (equals == std::string_view::npos) {
    out.append(line);
  } else {
    out.append(Trimmed(line.substr(0, equals)));
    out.push_back('=');
    out.append(Trimmed(line.substr(equals + 1)));
  }
  out.push_back('\0');
}

}  // namespace

std::string AppendRenameLine(std::string_view section, std::string_view target, std::string_view source,
                             const text::CodePage& cp) {
  std::string out;
  out.reserve(section.size() + target.size() + source.size() + 3);
  while (!section.empty()) {
    const std::size_t end = section.find('\0');
    const std::string_view line = section.substr(0, end);
    // Copying an empty line would end the section early and hide the new operation behind it.
    if (line.empty()) break;
    AppendLine(out, line, cp);
    // Without this break end + 1 would wrap to 0, nothing would be removed, and the loop would
    // never finish.
    if (end == std::string_view::npos) break;
    section.remove_prefix(end + 1);
  }
  out.append(target);
  out.push_back('=');
  out.append(source);
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

}  // namespace vexa::repair
