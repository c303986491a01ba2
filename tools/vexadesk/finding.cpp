/*
 * Builds findings from the sources a scan or check has: an engine item, a scanned file, a restored
 * command or an error. Item properties are read into a report first, and the texts for the name,
 * place and details come from that report. What each builder stores in `item` or `engine_path`
 * decides whether CanRepair holds later. ApplyRepair then moves a finding on to its outcome.
 */
#include "tools/vexadesk/finding.h"

#include <cstring>

#include "tools/host/engine_texts.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"
#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/text_template.h"
#include "tools/vexadesk/ui_text.h"

namespace vexa::vexadesk {

using host::Utf8ToWide;

namespace {

// Gives the first property of that name. The pointer goes into `report`, so it is good only as
// long as the report lives.
const host::ItemProperty* Find(const host::ItemReport& report, const char* name) {
  for (const host::ItemProperty& p : report.properties)
    if (p.name == name) return &p;
  return nullptr;
}

// A missing property and one without text both read as empty.
std::string TextOf(const host::ItemReport& report, const char* name) {
  const host::ItemProperty* p = Find(report, name);
  return p && p->text ? *p->text : std::string();
}

FindingKind KindOf(const std::optional<long>& type) {
  // An item that gave no type is looked up as -1.
  switch (type.value_or(-1)) {
    case VEXA_ITEM_FILE: return FindingKind::File;
    case VEXA_ITEM_REGISTRY: return FindingKind::Registry;
    case VEXA_ITEM_INI: return FindingKind::Ini;
    default: return FindingKind::Unknown;
  }
}

std::string WhereOf(const host::ItemReport& report) {
  switch (KindOf(report.type)) {
    case FindingKind::File: return TextOf(report, "Filename");
    case FindingKind::Registry: {
      const host::ItemProperty* root = Find(report, "Root");
      // A missing or non-numeric Root is passed on as 0. The parts join as root, backslash, key,
      // and then the value name in brackets if there is one, as in "ROOT\Key [Value]".
      std::string where = host::RootName(root && root->number ? *root->number : 0) + "\\" + TextOf(report, "Key");
      const std::string value = TextOf(report, "ValueName");
      return value.empty() ? where : where + " [" + value + "]";
    }
    case FindingKind::Ini:
      return TextOf(report, "IniFileName") + " [" + TextOf(report, "SecName") + "] " + TextOf(report, "ValueName");
    default: return {};
  }
}

// The engine's fixed Chinese texts with their English rendering beside
// them, unless the window speaks Chinese.
std::wstring Readable(const std::string& text) { return Utf8ToWide(host::ReadableEngineText(text, !UiIsChinese())); }

void AddProperties(Finding& f, const host::ItemReport& report) {
  // Text goes through the engine-text rendering; a property without text is shown in the form
  // ShownPropertyValue gives it.
  for (const host::ItemProperty& p : report.properties)
    f.properties.emplace_back(Utf8ToWide(p.name), p.text ? Readable(*p.text) : Utf8ToWide(host::ShownPropertyValue(p)));
}

}  // namespace

Finding FindingOfItem(IReportItem* item) {
  Finding f;
  const host::ItemReport report = host::ReadItem(item);
  f.kind = KindOf(report.type);
  std::string name = TextOf(report, "TrojanName");
  // The description stands in when the item has no detection name.
  if (name.empty()) name = TextOf(report, "Description");
  f.name = Readable(name);
  f.where = Utf8ToWide(WhereOf(report));
  AddProperties(f, report);
  // Attach takes over a reference without adding one, so this AddRef supplies the one the finding
  // gives back when it is destroyed.
  item->AddRef();
  f.item = platform::ComPtr<IReportItem>::Attach(item);
  return f;
}

// `item` only feeds the details and is not kept: the repair of such a finding rests on
// `engine_path`. Without an item the shown path is the single detail row.
Finding FindingOfFile(const std::string& shown, const std::string& engine_path, const std::string& name,
                      IReportItem* item) {
  Finding f;
  f.kind = FindingKind::File;
  f.name = name.empty() ? L"(unnamed)" : Readable(name);
  f.where = Utf8ToWide(shown);
  f.engine_path = engine_path;
  if (item) AddProperties(f, host::ReadItem(item));
  else f.properties.emplace_back(L"Filename", Utf8ToWide(shown));
  return f;
}

// Neither `item` nor `engine_path` is set, so CanRepair is false: the change has already been
// made. Unjournaled changes count as Failed and show the journal's error instead of the old and
// new values.
Finding FindingOfRestored(const host::RestoredCommand& change) {
  Finding f;
  f.kind = FindingKind::Registry;
  f.name = Text(IDS_RESTORED_NAME);
  f.where = Utf8ToWide(change.target);
  f.state = change.journaled ? FindingState::Repaired : FindingState::Failed;
  const std::wstring text = Text(IDS_RESTORED_WAS, {Utf8ToWide(change.now), Utf8ToWide(change.was)});
  f.why = change.journaled ? text : Text(IDS_RESTORED_UNJOURNALED, {Utf8ToWide(change.error)});
  f.journal_what = "registry " + change.target;  // as the journal names it
  f.properties = {{L"Key", f.where}, {L"Value", Utf8ToWide(change.now)}, {L"Was", Utf8ToWide(change.was)}};
  return f;
}

// The kind Error keeps CanRepair false, and NotExamined keeps the row apart from real findings.
Finding FindingOfError(const std::string& shown, const std::string& error) {
  Finding f;
  f.kind = FindingKind::Error;
  f.state = FindingState::NotExamined;
  f.where = Utf8ToWide(shown);
  f.why = Utf8ToWide(error);
  f.properties.emplace_back(L"Path", f.where);
  f.properties.emplace_back(L"Error", f.why);
  return f;
}

// A result other than "done" or "scheduled" counts as Failed. The tick is cleared in each case, so
// the next repair run does not pick the finding up again by itself.
void ApplyRepair(Finding& finding, const host::RepairReport& report) {
  if (std::strcmp(report.result, "done") == 0) finding.state = FindingState::Repaired;
  else if (std::strcmp(report.result, "scheduled") == 0) finding.state = FindingState::Scheduled;
  else finding.state = FindingState::Failed;
  finding.why = Utf8ToWide(report.text);
  finding.journal_what = report.what;
  finding.chosen = false;
}

}  // namespace vexa::vexadesk
