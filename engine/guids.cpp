// The one definition of the engine's class and interface identities.
#include <windows.h>
#include <initguid.h>

#include "vexa.h"
