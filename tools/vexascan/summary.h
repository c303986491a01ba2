// The closing summary of scan and check: a text block or one JSON object.
#ifndef VEXA_TOOLS_VEXASCAN_SUMMARY_H
#define VEXA_TOOLS_VEXASCAN_SUMMARY_H

#include <string>
#include <vector>

#include "tools/vexascan/terminal.h"

namespace vexa::vexascan {

class Summary {
 public:
  explicit Summary(const char* title) : title_(title) {}

  // `note` follows the number in the text form only, e.g. "(cookies folder)".
  // A row without a label is in the JSON form only.
  Summary& Count(const char* json_key, const char* label, long long value, std::string note = {});
  void Print(Terminal& terminal, bool json, bool stopped, double seconds) const;

 private:
  struct Row {
    const char* json_key;
    const char* label;
    long long value;
    std::string note;
  };
  const char* title_;
  std::vector<Row> rows_;
};

}  // namespace vexa::vexascan

#endif
