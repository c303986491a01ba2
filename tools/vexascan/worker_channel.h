// Whole messages of the worker protocol over a pipe handle.
#ifndef VEXA_TOOLS_VEXASCAN_WORKER_CHANNEL_H
#define VEXA_TOOLS_VEXASCAN_WORKER_CHANNEL_H

#include <windows.h>

#include <string>
#include <string_view>

namespace vexa::vexascan {

// False when the pipe broke or the peer sent a length past the protocol's.
bool ReadMessage(HANDLE pipe, std::string& body);
bool WriteAll(HANDLE pipe, std::string_view bytes);

}  // namespace vexa::vexascan

#endif
