/*
 * Builds the text shown for a path by string work alone, without asking the file system.
 * ShownRootOf picks a root text and its separator, ShownChild adds one name to a folder already
 * shown, and LinuxFormOf rewrites a path on one given drive.
 */
#include "tools/host/shown_path.h"

namespace vexa::host {

ShownRoot ShownRootOf(std::string_view operand, std::string_view shown_as) {
  if (shown_as.empty()) return {std::string(operand), '\\'};
  return {std::string(shown_as), '/'};
}

std::string LinuxFormOf(std::string_view path, std::string_view drive) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (drive.size() != 2 || drive[1] != ':' || path.size() < 2 || path[1] != ':' || lower(path[0]) != lower(drive[0]))
    return {};
  if (path.size() > 2 && path[2] != '\\' && path[2] != '/') return {};  // "Z:name" is relative to Z:'s folder
  std::string linux_form = "/";
  // The leading '/' is there already, so "Z:\" is skipped whole; "Z:" and "Z:\" both come out as
  // "/".
  for (char c : path.substr(path.size() > 2 ? 3 : 2)) linux_form += c == '\\' ? '/' : c;
  while (linux_form.size() > 1 && linux_form.back() == '/') linux_form.pop_back();
  return linux_form;
}

std::string ShownChild(std::string_view folder, std::string_view name, char separator) {
  std::string child(folder);
  // UTF-8: a byte '/' or '\' is always that character, never half of another.
  if (!child.empty() && child.back() != '/' && child.back() != '\\') child += separator;
  child += name;
  return child;
}

}  // namespace vexa::host
