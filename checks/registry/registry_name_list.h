// The value names or the subkey names of one open key, in the order of their
// enumeration index. A read replaces the whole list and never leaves part of
// one: any failure while enumerating empties it.
#ifndef VEXA_CHECKS_REGISTRY_REGISTRY_NAME_LIST_H
#define VEXA_CHECKS_REGISTRY_REGISTRY_NAME_LIST_H

#include <cstddef>
#include <string>
#include <vector>

#include "checks/registry/registry_key.h"

namespace vexa::checks {

class RegistryNameList {
 public:
  // True with the key's names (also none); false with the list empty.
  bool ReadValueNames(const RegistryKey& key);
  // Subkey names longer than 254 characters fail the read. A key with
  // subkeys writes their number to the debugger output.
  bool ReadSubkeyNames(const RegistryKey& key);

  const std::vector<std::string>& Names() const { return names_; }
  std::size_t Count() const { return names_.size(); }
  bool Empty() const { return names_.empty(); }
  const std::string& operator[](std::size_t i) const { return names_[i]; }

 private:
  std::vector<std::string> names_;
};

}  // namespace vexa::checks

#endif
