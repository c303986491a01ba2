// The engine's event sink during a check. Events arrive on the engine's
// check thread: findings go into the window's inbox, counts and the
// location at hand into the progress record, the end as kCheckEnded. The
// window owns the sink and clears the engine's sink slot only after
// StopCheck has waited for the check thread, so no event outlives it.
#ifndef VEXA_TOOLS_VEXADESK_CHECK_SINK_H
#define VEXA_TOOLS_VEXADESK_CHECK_SINK_H

#include <windows.h>

#include "tools/vexadesk/finding.h"
#include "tools/vexadesk/inbox.h"
#include "tools/vexadesk/progress_record.h"
#include "vexa.h"

namespace vexa::vexadesk {

class CheckSink final : public IScanEvents {
 public:
  CheckSink(HWND window, ProgressRecord& progress, Inbox<Finding>& findings)
      : window_(window), progress_(progress), findings_(findings) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  // Not counted: the window owns the object.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnItemFound(IReportItem* item) override;
  HRESULT STDMETHODCALLTYPE OnScanFile(const char* path) override;
  HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) override;
  HRESULT STDMETHODCALLTYPE OnCheckComplete() override;

 private:
  HWND window_;
  ProgressRecord& progress_;
  Inbox<Finding>& findings_;
};

}  // namespace vexa::vexadesk

#endif
