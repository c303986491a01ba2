// What a parallel scan and its worker processes say to each other over two
// pipes. Every message is a u32 length (little-endian) and that many bytes.
// A request is a batch of engine paths (ANSI), each a u32 length and its
// bytes; the answer to it holds one result per path, in the same order:
// the HRESULT of ScanFile, `infected` and the detection name (UTF-8), as
// u32, u32, u32 length and bytes. Batches keep the pipe's calls (round
// trips to the wineserver under Wine) few per file.
//
// Portable (no Win32): encoding and checked decoding only.
#ifndef VEXA_TOOLS_VEXASCAN_WORKER_PROTOCOL_H
#define VEXA_TOOLS_VEXASCAN_WORKER_PROTOCOL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::vexascan {

// A message longer than this is a broken peer, not a batch.
constexpr std::uint32_t kMaxMessageBytes = 16u << 20;
// In place of a length word: the worker has ended, and its exit code follows
// as a u32. A worker started in a Wine session of its own has no process
// handle here; its launcher (scripts/wine-lane) says how it ended this way.
constexpr std::uint32_t kEndMark = 0xFFFFFFFFu;

struct WorkerResult {
  std::uint32_t hr = 0;  // HRESULT bits
  std::uint32_t infected = 0;
  std::string name;  // UTF-8
};

// The whole message, its length word included.
std::string EncodeRequest(const std::vector<std::string>& paths);
std::string EncodeAnswer(const std::vector<WorkerResult>& results);

// `body` is a message without its length word. False when it is malformed.
bool DecodeRequest(std::string_view body, std::vector<std::string>& paths);
bool DecodeAnswer(std::string_view body, std::vector<WorkerResult>& results);

// The length word at the start of a message.
std::uint32_t MessageLength(const unsigned char (&word)[4]);

}  // namespace vexa::vexascan

#endif
