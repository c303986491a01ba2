// The parts of the engine's own file item that only the file repair uses:
// the previous action, the identity of the file the scan examined and the
// action result. Both calls answer false for any IReportItem that is not a
// file item this engine made.
#ifndef VEXA_ENGINE_FILE_ITEM_H
#define VEXA_ENGINE_FILE_ITEM_H

#include "platform/file_identity.h"
#include "vexa.h"

namespace vexa::engine {

struct FileItemActions {
  short action = -1;
  short previousAction = -1;
  platform::FileIdentity examined;  // not known for a finding no scan read
};

bool ReadFileItemActions(IReportItem* item, FileItemActions* out);
bool SetFileItemActionResult(IReportItem* item, short actionResult);

}  // namespace vexa::engine

#endif
