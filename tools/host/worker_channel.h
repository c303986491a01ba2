// Whole messages of the worker protocol over a pipe handle.
#ifndef VEXA_TOOLS_HOST_WORKER_CHANNEL_H
#define VEXA_TOOLS_HOST_WORKER_CHANNEL_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::host {

// False when the pipe broke or the peer sent a length past the protocol's;
// also on the end mark, whose exit code then goes to `ended_with` (when given).
bool ReadMessage(HANDLE pipe, std::string& body, std::uint32_t* ended_with = nullptr);
bool WriteAll(HANDLE pipe, std::string_view bytes);

}  // namespace vexa::host

#endif
