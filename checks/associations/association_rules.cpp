#include "checks/associations/association_rules.h"

#include "checks/startup/path_text.h"

namespace vexa::checks {

namespace {

using text::CodePage;

bool ProgramCommandAccepted(std::string_view upper) { return upper == "\"%1\" %*" || upper == "%1 %*"; }

// Notepad anywhere is the system's editor; any other editor must live in a
// folder of its own, outside the Windows folder and any SYSTEM folder.
bool TextCommandAccepted(std::string_view upper, const AssociationFacts& facts) {
  const CodePage& cp = facts.codePage;
  if (text::ContainsText(upper, "NOTEPAD.EXE", cp)) return true;
  const std::size_t blank = text::FindFirstChar(upper, ' ', cp);
  const std::string_view program = blank == std::string_view::npos ? std::string_view() : upper.substr(0, blank);
  // Also true for an empty command, and for one without blanks that ends in
  // a backslash or colon.
  if (FileNamePart(upper, cp) == program) return false;
  const std::string_view folder = FolderPart(upper, cp);
  return !folder.empty() && !text::ContainsText(folder, facts.windowsDir, cp) &&
         !text::ContainsText(folder, "SYSTEM", cp);
}

bool ChmCommandAccepted(std::string_view lower, const AssociationFacts& facts) {
  // An expansion that failed, or whose variable is not defined, gives
  // nothing to compare with.
  if (!facts.chmDefault || (facts.chmDefault->size() > 1 && (*facts.chmDefault)[1] == '%')) return true;
  return lower == text::Lower(*facts.chmDefault, facts.codePage) || lower == "hh.exe %1";
}

bool HtaCommandAccepted(std::string_view lower, const AssociationFacts& facts) {
  const auto undefined = [](const std::optional<std::string>& form) { return !form || form->empty() || (*form)[0] == '%'; };
  if (undefined(facts.htaQuoted) || undefined(facts.htaPlain)) return true;
  const CodePage& cp = facts.codePage;
  return text::ContainsText(lower, text::Lower(*facts.htaQuoted, cp), cp) ||
         text::ContainsText(lower, text::Lower(*facts.htaPlain, cp), cp);
}

// A bare program, or one in the system folder, that is not the registry
// editor and not in a program folder, is a hijack.
bool RegCommandAccepted(std::string_view upper, const AssociationFacts& facts) {
  const CodePage& cp = facts.codePage;
  if (text::ContainsText(upper, "REGEDIT.EXE", cp) || text::ContainsText(upper, "PROGRAM", cp)) return true;
  if (text::FindFirstChar(upper, ' ', cp) == std::string_view::npos) return false;
  return FolderPart(upper, cp) != std::string(facts.systemDir) + "\\";
}

}  // namespace

bool CommandAccepted(Association type, std::string_view command, const AssociationFacts& facts) {
  const CodePage& cp = facts.codePage;
  switch (type) {
    case Association::Chm: return ChmCommandAccepted(text::Lower(command, cp), facts);
    case Association::Scr: return text::Upper(command, cp) == "\"%1\" /S";
    case Association::Exe:
    case Association::Com:
    case Association::Bat:
    case Association::Pif: return ProgramCommandAccepted(text::Upper(command, cp));
    case Association::Txt: return TextCommandAccepted(text::Upper(command, cp), facts);
    case Association::Hta: return HtaCommandAccepted(text::Lower(command, cp), facts);
    case Association::Reg: return RegCommandAccepted(text::Upper(command, cp), facts);
    case Association::Hlp: return text::ContainsText(text::Upper(command, cp), "WINHLP32.EXE", cp);
  }
  return true;
}

}  // namespace vexa::checks
