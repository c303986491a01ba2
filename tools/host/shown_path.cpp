#include "tools/host/shown_path.h"

namespace vexa::host {

ShownRoot ShownRootOf(std::string_view operand, std::string_view shown_as) {
  if (shown_as.empty()) return {std::string(operand), '\\'};
  return {std::string(shown_as), '/'};
}

std::string ShownChild(std::string_view folder, std::string_view name, char separator) {
  std::string child(folder);
  // UTF-8: a byte '/' or '\' is always that character, never half of another.
  if (!child.empty() && child.back() != '/' && child.back() != '\\') child += separator;
  child += name;
  return child;
}

}  // namespace vexa::host
