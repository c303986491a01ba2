/*
 * Holds the constant data behind the association checks and hands it out by lookup. Checks fetch a
 * row by Association and a platform form by PlatformForm, both direct array indexes, so table
 * order must follow the enums. The subType stored in a reported row leads back to its default
 * command through a switch, which must agree with the rows. Nothing is expanded here: returned
 * texts may still hold environment references.
 */
#include "checks/associations/association_table.h"

namespace vexa::checks {

namespace {

constexpr const char* kAnyProgram = "\"%1\" %*";

// Rows stand in enum order: Association::Txt has value 6 and must be the seventh row, although its
// subType is 3. REG and HLP share subType 0 with CHM, which stays unambiguous because only
// reported rows become items. The CHM text is split before its C, which the preceding hex escape
// would otherwise swallow as a digit.
constexpr AssociationRow kRows[] = {
    {Association::Chm, "chm.file\\shell\\open\\command", false, true, 0, 0,
     "\xD0\xDE\xB8\xC4" "CHM\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB5\xC4\xBF\xC9\xD2\xC9\xB3\xCC\xD0\xF2", nullptr},
    {Association::Scr, "scrfile\\shell\\open\\command", false, true, 1, 0,
     "\xD0\xDE\xB8\xC4" "SCR\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB5\xC4\xBF\xC9\xD2\xC9\xB3\xCC\xD0\xF2", nullptr},
    {Association::Exe, "exefile\\shell\\open\\command", true, true, 2, kClassesRootValue,
     "EXE\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB1\xBB\xD0\xDE\xB8\xC4!", nullptr},
    {Association::Com, "comfile\\shell\\open\\command", true, true, 5, kClassesRootValue,
     "COM\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB1\xBB\xD0\xDE\xB8\xC4!", nullptr},
    {Association::Bat, "batfile\\shell\\open\\command", true, true, 6, kClassesRootValue,
     "BAT\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB1\xBB\xD0\xDE\xB8\xC4!", nullptr},
    {Association::Pif, "piffile\\shell\\open\\command", true, true, 7, kClassesRootValue,
     "PIF\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB1\xBB\xD0\xDE\xB8\xC4!", nullptr},
    {Association::Txt, "txtfile\\shell\\open\\command", true, true, 3, kClassesRootValue,
     "TXT\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB1\xBB\xD0\xDE\xB8\xC4!", nullptr},
    {Association::Hta, "htafile\\shell\\open\\command", true, true, 4, kClassesRootValue,
     "HTA\xCE\xC4\xBC\xFE\xB9\xD8\xC1\xAA\xB1\xBB\xD0\xDE\xB8\xC4!", nullptr},
    {Association::Reg, "regfile\\shell\\open\\command", false, false, 0, 0, nullptr, "REGEDIT.EXE \"%1\""},
    {Association::Hlp, "hlpfile\\shell\\open\\command", false, false, 0, 0, nullptr, "WINHLP32.EXE %1"},
};

struct FormPair {
  const char* nt;
  const char* win9x;
};

// Indexed by PlatformForm, so HtaPlain, value 2, must stay the third pair.
constexpr FormPair kForms[] = {
    {"\"%SystemRoot%\\hh.exe\" %1", "\"%windir%\\hh.exe\" %1"},
    {"%SystemRoot%\\system32\\mshta.exe \"%1\" %*", "%windir%\\system\\mshta.exe \"%1\" %*"},
    {"%SystemRoot%\\system32\\mshta.exe %1 %*", "%windir%\\system\\mshta.exe %1 %*"},
    {"\"%SystemRoot%\\Notepad.exe\" %1", "\"%windir%\\Notepad.exe\" %1"},
};

}  // namespace

const AssociationRow& AssociationRowOf(Association type) { return kRows[static_cast<int>(type)]; }

std::string AssociationLocation(const AssociationRow& row) { return std::string("HKEY_CLASSES_ROOT\\") + row.key; }

const char* PlatformCommandForm(PlatformForm form, bool ntFamily) {
  const FormPair& pair = kForms[static_cast<int>(form)];
  return ntFamily ? pair.nt : pair.win9x;
}

// SubType 5 (COM) yields the same text as 2 (EXE), unexpanded: its %1 is filled in by the shell,
// not the environment.
DefaultCommand DefaultCommandForSubType(long subType, bool ntFamily) {
  switch (subType) {
    case 0: return {PlatformCommandForm(PlatformForm::ChmDefault, ntFamily), true};
    case 1: return {"\"%1\" /S", false};
    case 2:
    case 5:
    case 6:
    case 7: return {kAnyProgram, false};
    case 3: return {PlatformCommandForm(PlatformForm::Notepad, ntFamily), true};
    case 4: return {PlatformCommandForm(PlatformForm::HtaQuoted, ntFamily), true};
    default: return {nullptr, false};
  }
}

}  // namespace vexa::checks
