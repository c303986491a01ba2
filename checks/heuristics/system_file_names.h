// SystemFileNameSet: the names of the programs in the system and Windows
// folders, which files in drive roots are compared with. Names are ordered
// and compared case-insensitively with the platform's locale-aware
// comparison, so a name is held once whatever its letter case.
#ifndef VEXA_CHECKS_HEURISTICS_SYSTEM_FILE_NAMES_H
#define VEXA_CHECKS_HEURISTICS_SYSTEM_FILE_NAMES_H

#include <windows.h>

#include <set>
#include <string>

namespace vexa::checks::heuristics {

struct LocaleCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

using SystemFileNameSet = std::set<std::string, LocaleCaseLess>;

}  // namespace vexa::checks::heuristics

#endif
