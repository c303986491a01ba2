// The two collectors the engine object owns for the process checks, each a
// callback of the process enumeration with a set of its own: the modules
// that are not known programs (scanned by the process scan), and the main
// executables of the processes (the running-process list). A collector keeps
// a copy of a record under the file path the module resolves to; a module
// whose file cannot be found is kept by neither.
#ifndef VEXA_CHECKS_PROCESSES_MODULE_COLLECTORS_H
#define VEXA_CHECKS_PROCESSES_MODULE_COLLECTORS_H

#include <map>
#include <string>
#include <vector>

#include "platform/module_record.h"

namespace vexa::checks {

// Records ordered by path without regard to case (single-byte letters folded,
// so two different files never count as one); the first of a path stays.
class ModuleRecordSet {
 public:
  void Insert(const platform::ModuleRecord& record);
  void Clear() { records_.clear(); }
  bool Empty() const { return records_.empty(); }
  std::size_t Size() const { return records_.size(); }
  // Copies in set order.
  std::vector<platform::ModuleRecord> Records() const;

 private:
  std::map<std::string, platform::ModuleRecord> records_;  // by the case-folded path
};

class CModuleCollector : public platform::IModuleCallback {
 public:
  bool OnModule(const platform::ModuleRecord& record) override;
  ModuleRecordSet& Set() { return set_; }
  const ModuleRecordSet& Set() const { return set_; }

 protected:
  ~CModuleCollector() = default;
  virtual bool Keeps(const platform::ModuleRecord& record) const = 0;

 private:
  ModuleRecordSet set_;
};

// Neither a known module nor part of a known process.
class CUnknownModuleCollector final : public CModuleCollector {
 protected:
  bool Keeps(const platform::ModuleRecord& record) const override { return !record.moduleKnown; }
};

// A process's main executable.
class CProcessImageCollector final : public CModuleCollector {
 protected:
  bool Keeps(const platform::ModuleRecord& record) const override { return record.index == 0; }
};

// What an engine object holds for the process checks, for its whole life:
// UnknownModuleSet grows over every process scan of the object and is
// scanned whole each time; ProcessImageSet is emptied before each collection.
struct ModuleCollections {
  CUnknownModuleCollector unknownModules;
  CProcessImageCollector processImages;
};

// The file a module record names: the reported path itself when it is an
// existing file, else what the path resolves to as a command line (native
// prefixes, the Windows folder). False when no file is found.
bool ModuleFilePath(const char* reportedPath, char (&path)[MAX_PATH]);

}  // namespace vexa::checks

#endif
