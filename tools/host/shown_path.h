// How a path is shown: as the user named it. A path under an operand given
// with --show-as NAME is NAME followed by the names below it, joined with
// '/' (the launcher gives the Linux form that way); any other path shows as
// the Windows path it is. Texts are UTF-8.
#ifndef VEXA_TOOLS_HOST_SHOWN_PATH_H
#define VEXA_TOOLS_HOST_SHOWN_PATH_H

#include <string>
#include <string_view>

namespace vexa::host {

struct ShownRoot {
  std::string text;      // the operand as shown
  char separator = '\\';  // between the names below it
};

// The root shown for an operand: `shown_as` when given, else the operand.
ShownRoot ShownRootOf(std::string_view operand, std::string_view shown_as);

// A Windows path on `drive` ("Z:", the drive that is the Linux root under
// Wine) in its Linux form: "Z:\home\u" is "/home/u". Empty for a path on
// any other drive, which shows as it is.
std::string LinuxFormOf(std::string_view path, std::string_view drive);

// `folder` (as shown) joined with an entry's name; no separator is doubled.
std::string ShownChild(std::string_view folder, std::string_view name, char separator);

}  // namespace vexa::host

#endif
