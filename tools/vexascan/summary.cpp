/*
 * Collects counted rows in the order of the calls and prints them either as one JSON object or as
 * a block of text lines. Keys, labels and the title are kept as bare pointers, so they must
 * outlive the summary, as string literals do.
 */
#include "tools/vexascan/summary.h"

#include <cstdio>

#include "tools/vexascan/json_line.h"

namespace vexa::vexascan {

Summary& Summary::Count(const char* json_key, const char* label, long long value, std::string note) {
  rows_.push_back({json_key, label, value, std::move(note)});
  return *this;
}

void Summary::Print(Terminal& terminal, bool json, bool stopped, double seconds) const {
  if (json) {
    JsonObject o;
    o.Text("event", "summary");
    for (const Row& r : rows_) o.Integer(r.json_key, r.value);
    terminal.Out(o.Seconds("seconds", seconds).Boolean("stopped", stopped).Str());
    return;
  }
  terminal.Out("");
  terminal.Out(std::string("----------- ") + title_ + " -----------");
  for (const Row& r : rows_)
    if (r.label != nullptr)
      terminal.Out(std::string(r.label) + ": " + std::to_string(r.value) + (r.note.empty() ? "" : " " + r.note));
  if (stopped) terminal.Out("Stopped: yes (interrupted)");
  char time[32];
  // Three decimals: 1.5 seconds gives "Time: 1.500 s". snprintf cuts a longer text to the buffer.
  std::snprintf(time, sizeof time, "Time: %.3f s", seconds);
  terminal.Out(time);
}

}  // namespace vexa::vexascan
