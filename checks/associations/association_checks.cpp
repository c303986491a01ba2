#include "checks/associations/association_checks.h"

#include <optional>
#include <string>

#include "checks/associations/association_rules.h"
#include "checks/registry/registry_key.h"
#include "checks/registry/registry_name_list.h"
#include "checks/startup/startup_snapshot.h"
#include "engine/event_sink.h"
#include "engine/nt_family.h"
#include "engine/report_items.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks {

namespace {

constexpr DWORD kCommandCapacity = 1024;
constexpr DWORD kExpansionCapacity = 260;

enum class StoredCommand {
  NothingToJudge,  // the key is missing or cannot be read
  None,            // the key has no default value, so the shell has no command
  NotText,         // the default value is no text that fits: no command the system installs
  Read,
};

bool HasDefaultValue(const RegistryNameList& names) {
  for (std::size_t i = 0; i < names.Count(); ++i) {
    if (names[i].empty()) return true;
  }
  return false;
}

// The shell runs the key's default value, so that is the value judged.
StoredCommand ReadDefaultCommand(const RegistryKey& key, char (&command)[kCommandCapacity]) {
  RegistryNameList names;
  if (!names.ReadValueNames(key)) return StoredCommand::NothingToJudge;
  if (!HasDefaultValue(names)) return StoredCommand::None;
  command[0] = '\0';
  DWORD size = kCommandCapacity;
  const LONG result = key.QueryText(nullptr, command, &size);
  if (result == ERROR_SUCCESS) return StoredCommand::Read;
  // Too long, not a text, or not terminated: whatever it is, a hijacker
  // must not slip past the check by storing it so.
  if (result == ERROR_MORE_DATA || result == ERROR_INVALID_DATA) return StoredCommand::NotText;
  return StoredCommand::NothingToJudge;
}

// Reading needs no more than read access: a key the user may not change
// (a limited account, or one a hijacker locked) is still judged.
StoredCommand ReadOpenCommand(const AssociationRow& row, char (&command)[kCommandCapacity]) {
  RegistryKey key;
  if (key.Open(HKEY_CLASSES_ROOT, row.key, KEY_READ) != ERROR_SUCCESS) return StoredCommand::NothingToJudge;
  return ReadDefaultCommand(key, command);
}

// CHM and SCR create a missing key; a key without a command yields nothing.
StoredCommand ReadCreatedCommand(const AssociationRow& row, char (&command)[kCommandCapacity]) {
  RegistryKey key;
  if (key.Create(HKEY_CLASSES_ROOT, row.key) != ERROR_SUCCESS &&
      key.Open(HKEY_CLASSES_ROOT, row.key, KEY_READ) != ERROR_SUCCESS) {
    return StoredCommand::NothingToJudge;
  }
  const StoredCommand stored = ReadDefaultCommand(key, command);
  return stored == StoredCommand::None ? StoredCommand::NothingToJudge : stored;
}

// The platform form as the environment expands it; none when the expansion
// fails or does not fit.
std::optional<std::string> Expanded(PlatformForm form, bool ntFamily) {
  char expanded[kExpansionCapacity];
  const DWORD length = ExpandEnvironmentStringsA(PlatformCommandForm(form, ntFamily), expanded, kExpansionCapacity);
  if (length == 0 || length > kExpansionCapacity) return std::nullopt;
  return std::string(expanded);
}

AssociationFacts CurrentFacts() {
  const StartupSnapshot& snapshot = TheStartupSnapshot();
  const bool ntFamily = engine::NtFamilyFlag() != 0;
  return {platform::ActiveCodePage(), snapshot.windowsDir, snapshot.systemDir,
          Expanded(PlatformForm::ChmDefault, ntFamily), Expanded(PlatformForm::HtaQuoted, ntFamily),
          Expanded(PlatformForm::HtaPlain, ntFamily)};
}

void ReportTampered(const AssociationRow& row) {
  engine::RegistryFinding finding;
  finding.description = row.description;
  finding.key = row.key;
  finding.root = row.root;
  finding.subType = row.subType;
  engine::SendItemFoundAndRelease(engine::MakeRegistryItem(finding));
}

// Whether the key had no command or a wrong one, the default value gets the
// system's command; a failure to write is left alone, unreported.
void RestoreCommand(const AssociationRow& row) {
  RegistryKey key;
  if (key.Open(HKEY_CLASSES_ROOT, row.key, KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
    key.SetText(nullptr, row.restoredCommand, REG_SZ);
  }
}

void CheckAssociation(Association type, const AssociationFacts& facts) {
  const AssociationRow& row = AssociationRowOf(type);
  if (row.announced) engine::SendCheckLocation(AssociationLocation(row).c_str());
  char command[kCommandCapacity];
  const bool createsKey = type == Association::Chm || type == Association::Scr;
  switch (createsKey ? ReadCreatedCommand(row, command) : ReadOpenCommand(row, command)) {
    case StoredCommand::NothingToJudge: return;
    case StoredCommand::Read:
      if (CommandAccepted(type, command, facts)) return;
      break;
    case StoredCommand::None:
    case StoredCommand::NotText: break;
  }
  if (row.reported) {
    ReportTampered(row);
  } else {
    RestoreCommand(row);
  }
}

void CheckAssociation(Association type) { CheckAssociation(type, CurrentFacts()); }

}  // namespace

void CheckChmAssociation(CheckContext&) { CheckAssociation(Association::Chm); }
void CheckScrAssociation(CheckContext&) { CheckAssociation(Association::Scr); }

void CheckProgramAssociations(CheckContext&) {
  const AssociationFacts facts = CurrentFacts();
  for (Association type : {Association::Exe, Association::Com, Association::Bat, Association::Pif}) {
    CheckAssociation(type, facts);
  }
}

void CheckTextAssociation(CheckContext&) { CheckAssociation(Association::Txt); }
void CheckHtaAssociation(CheckContext&) { CheckAssociation(Association::Hta); }
void CheckRegAssociation(CheckContext&) { CheckAssociation(Association::Reg); }
void CheckHelpAssociation(CheckContext&) { CheckAssociation(Association::Hlp); }

}  // namespace vexa::checks
