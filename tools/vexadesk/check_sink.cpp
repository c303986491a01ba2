/*
 * Turns the engine's callbacks into updates of the progress record and the findings inbox, both
 * held by reference and shared with the window. The handlers here answer S_OK even when they were
 * given a null argument. The end of the check is posted rather than sent, so the engine's thread
 * does not wait for the window.
 */
#include "tools/vexadesk/check_sink.h"

#include <memory>

#include "tools/host/engine_texts.h"
#include "tools/host/text_encoding.h"
#include "tools/vexadesk/ui_text.h"
#include "tools/vexadesk/desk_messages.h"
#include "tools/vexadesk/finding.h"

namespace vexa::vexadesk {

HRESULT STDMETHODCALLTYPE CheckSink::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IScanEvents)) {
    *out = static_cast<IScanEvents*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CheckSink::OnItemFound(IReportItem* item) {
  // A null item is neither counted nor added, so the count stays in step with the inbox.
  if (item == nullptr) return S_OK;
  progress_.CountFound();
  findings_.Add(FindingOfItem(item));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CheckSink::OnScanFile(const char* path) {
  progress_.CountExamined();
  progress_.SetCurrent(path ? host::AnsiToUtf8(path) : std::string());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CheckSink::OnCheckLocation(const char* text) {
  progress_.SetCurrent(text ? host::ReadableEngineText(host::AnsiToUtf8(text), !UiIsChinese()) : std::string());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CheckSink::OnCheckComplete() {
  PostMessageW(window_, kCheckEnded, 0, 0);
  return S_OK;
}

}  // namespace vexa::vexadesk
