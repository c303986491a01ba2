// scan -: what standard input holds, copied into a temporary file of this
// program's own, which the scan examines like any file (shown as "stdin")
// and which is removed when the copy goes.
#ifndef VEXA_TOOLS_VEXASCAN_STANDARD_INPUT_H
#define VEXA_TOOLS_VEXASCAN_STANDARD_INPUT_H

#include <string>

namespace vexa::vexascan {

class StandardInputCopy {
 public:
  StandardInputCopy() = default;
  StandardInputCopy(const StandardInputCopy&) = delete;
  StandardInputCopy& operator=(const StandardInputCopy&) = delete;
  ~StandardInputCopy();

  // Reads standard input to its end into the file. False, with why in
  // `error`, when it could not be read or written whole.
  bool Make(std::string* error);

  // The copy's path (UTF-8), once made.
  const std::string& Path() const { return path_; }

 private:
  std::wstring file_;
  std::string path_;
};

}  // namespace vexa::vexascan

#endif
