// The NT-family flag shared by every engine object and the repairs: the
// platform build number on the NT family, 0 on Windows 9x and before the
// first engine object was made.
#ifndef VEXA_ENGINE_NT_FAMILY_H
#define VEXA_ENGINE_NT_FAMILY_H

namespace vexa::engine {

long NtFamilyFlag();
// Sets the flag from the platform version; every engine construction does.
void RecordNtFamilyFlag();

}  // namespace vexa::engine

#endif
