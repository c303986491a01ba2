// The file types whose open command the system configuration check judges,
// in the order the checks run, and the commands the system installs for
// them. The registry repair writes the same defaults back, so it takes them
// from here too.
#ifndef VEXA_CHECKS_ASSOCIATIONS_ASSOCIATION_TABLE_H
#define VEXA_CHECKS_ASSOCIATIONS_ASSOCIATION_TABLE_H

#include <string>

namespace vexa::checks {

enum class Association { Chm, Scr, Exe, Com, Bat, Pif, Txt, Hta, Reg, Hlp };

// "Root" of an item whose key lies below HKEY_CLASSES_ROOT.
constexpr long kClassesRootValue = static_cast<long>(0x80000000UL);

struct AssociationRow {
  Association type;
  const char* key;          // below HKEY_CLASSES_ROOT
  bool announced;           // OnCheckLocation names the key before it is opened
  // Reported rows become a registry item; the others (REG, HLP) get
  // restoredCommand written back on the spot instead, unreported.
  bool reported;
  long subType;
  long root;                // CHM and SCR items leave "Root" at 0
  const char* description;  // GBK
  const char* restoredCommand;
};

const AssociationRow& AssociationRowOf(Association type);

// "HKEY_CLASSES_ROOT\" and the row's key.
std::string AssociationLocation(const AssociationRow& row);

// Commands that name the system's folders, in the form the NT family or
// Windows 9x installs them; expanded with the environment before use.
enum class PlatformForm {
  ChmDefault,  // the CHM default command
  HtaQuoted,   // mshta.exe with "%1" quoted
  HtaPlain,    // mshta.exe with a bare %1
  Notepad,     // the TXT default command
};
const char* PlatformCommandForm(PlatformForm form, bool ntFamily);

// What the registry repair writes as the default value of a reported key,
// by the item's SubType: the text, and whether it holds environment
// references to expand first. Null text for a SubType that is no
// association.
struct DefaultCommand {
  const char* text;
  bool expand;
};
DefaultCommand DefaultCommandForSubType(long subType, bool ntFamily);

}  // namespace vexa::checks

#endif
