/*
 * Splits and joins paths as views and strings, leaving the character-boundary work to
 * FindLastChar. The views returned point into the caller's text and must not outlive it.
 */
#include "platform/finder_text.h"

namespace vexa::text {

namespace {

std::size_t LastSeparator(std::string_view path, const CodePage& cp) {
  const std::size_t backslash = FindLastChar(path, '\\', cp);
  const std::size_t slash = FindLastChar(path, '/', cp);
  // npos is the largest size_t, so an absent separator has to be ruled out before the positions
  // are compared.
  if (backslash == std::string_view::npos) return slash;
  if (slash == std::string_view::npos) return backslash;
  return backslash > slash ? backslash : slash;
}

}  // namespace

std::string_view FolderOfPattern(std::string_view fullPath, const CodePage& cp) {
  const std::size_t cut = LastSeparator(fullPath, cp);
  return cut == std::string_view::npos ? fullPath : fullPath.substr(0, cut);
}

std::string JoinFolderAndName(std::string_view root, char separator, std::string_view name, const CodePage& cp) {
  std::string path(root);
  // A root of "C:" gains a separator; an empty root does too, giving "\name".
  const bool endsInSeparator = !root.empty() && LastSeparator(root, cp) == root.size() - 1;
  if (!endsInSeparator) path += separator;
  path += name;
  return path;
}

std::string_view NameExtension(std::string_view name, const CodePage& cp) {
  const std::size_t dot = FindLastChar(name, '.', cp);
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// "a.tar.gz" gives "a.tar", while ".profile" is all extension and gives an empty title.
std::string_view NameTitle(std::string_view name, const CodePage& cp) {
  return name.substr(0, name.size() - NameExtension(name, cp).size());
}

}  // namespace vexa::text
