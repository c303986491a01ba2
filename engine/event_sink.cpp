/*
 * Keeps the one sink pointer of the process and forwards events to it. Each sender loads the slot
 * once into a local, so the null test and the call use the same pointer even when another thread
 * stores a new one.
 */
#include "engine/event_sink.h"

#include <atomic>

namespace vexa::engine {

namespace {
// One pointer-sized slot, written and read whole; no reference is held.
std::atomic<IScanEvents*> g_sink{nullptr};
}  // namespace

void StoreEventSink(IScanEvents* sink) { g_sink.store(sink); }
IScanEvents* CurrentEventSink() { return g_sink.load(); }

void SendScanFile(const char* path) {
  if (IScanEvents* sink = CurrentEventSink()) sink->OnScanFile(path);
}

void SendCheckLocation(const char* text) {
  if (IScanEvents* sink = CurrentEventSink()) sink->OnCheckLocation(text);
}

void SendCheckComplete() {
  if (IScanEvents* sink = CurrentEventSink()) sink->OnCheckComplete();
}

void SendItemFoundAndRelease(IReportItem* item) {
  // Lets a caller pass on the null of a failed Make* call.
  if (!item) return;
  if (IScanEvents* sink = CurrentEventSink()) sink->OnItemFound(item);
  item->Release();
}

}  // namespace vexa::engine
