/*
 * Recognises files with a quarantine name, counts them, and prints a line for those the output
 * options let through. Skips is called per file and updates the counters that AddSummaryRows later
 * turns into totals, so the summary has to come last.
 */
#include "tools/vexascan/quarantine_lines.h"

#include "platform/ansi_code_page.h"
#include "scan/scan_path.h"
#include "tools/vexascan/json_line.h"

namespace vexa::vexascan {

bool QuarantineLines::Skips(const std::string& path, const std::string& shown) {
  if (!scan::IsQuarantinedPath(path, platform::ActiveCodePage())) return false;
  ++skipped_;
  const bool expected = journal_.Holds(path);
  if (!expected) ++unexpected_;
  // The counters are already updated, so hidden files still count. With infected_only, a file
  // missing from the journal is shown all the same.
  if (options_.quiet || (options_.infected_only && expected)) return true;
  if (options_.json)
    terminal_.Out(JsonObject()
                      .Text("event", "skipped")
                      .Text("path", shown)
                      .Text("status", "skipped")
                      .Text("reason", "quarantine name")
                      .Boolean("in_journal", expected)
                      .Str());
  else
    terminal_.Out(ShownText(shown) + ": SKIPPED (quarantine name" +
                  (expected ? ")" : "; not in vexascan's repair journal: not examined)"));
  return true;
}

void QuarantineLines::AddSummaryRows(Summary& summary) const {
  // With 5 skipped and 2 of them unexpected, the row shows 5 and the note "(2 not in vexascan's
  // repair journal)".
  const std::string note =
      unexpected_ == 0 ? std::string() : "(" + std::to_string(unexpected_) + " not in vexascan's repair journal)";
  summary.Count("skipped", "Skipped (quarantine name)", skipped_, note)
      .Count("skipped_unexpected", nullptr, unexpected_);
}

}  // namespace vexa::vexascan
