// The process-wide event sink slot, shared by every engine object. The engine
// holds no reference on the sink; the slot is read afresh before every event,
// and an event with no sink set is not sent.
#ifndef VEXA_ENGINE_EVENT_SINK_H
#define VEXA_ENGINE_EVENT_SINK_H

#include "vexa.h"

namespace vexa::engine {

void StoreEventSink(IScanEvents* sink);
IScanEvents* CurrentEventSink();

void SendScanFile(const char* path);
void SendCheckLocation(const char* text);
void SendCheckComplete();
// Sends OnItemFound when a sink is set, then releases the caller's reference
// on item in every case (the sink takes its own if it keeps the item).
void SendItemFoundAndRelease(IReportItem* item);

}  // namespace vexa::engine

#endif
