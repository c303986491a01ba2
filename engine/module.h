// The module object: instance handle and the lock count that decides when
// the DLL may be unloaded. Every object the engine creates holds one lock.
#ifndef VEXA_ENGINE_MODULE_H
#define VEXA_ENGINE_MODULE_H

#include <windows.h>

namespace vexa::engine {

HINSTANCE ModuleInstance();
void RecordModuleInstance(HINSTANCE instance);
void LockModule();
void UnlockModule();
// Objects, host-held factories and server locks still alive.
LONG ModuleLockCount();
// A reference of its own on this DLL, for a thread that may outlive every
// object of the module; the thread gives it back with FreeLibraryAndExitThread.
// Null when it could not be taken.
HMODULE PinModule();

// A member of every engine object: takes the module lock on construction and
// gives it back on destruction.
class ModuleLock {
 public:
  ModuleLock() { LockModule(); }
  ~ModuleLock() { UnlockModule(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace vexa::engine

#endif
