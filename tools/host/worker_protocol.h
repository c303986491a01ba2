// What a parallel scan and its worker processes say to each other over two
// pipes or a socket. Every message is a u32 length (little-endian) and that
// many bytes. A request starts with its kind, one byte:
// - 'S', a batch of engine paths (ANSI), each a u32 length and its bytes;
//   the answer holds one result per path, in the same order: the HRESULT of
//   ScanFile, `infected` and the detection name (UTF-8), as u32, u32, u32
//   length and bytes. Batches keep the channel's calls (round trips to the
//   wineserver under Wine) few per file.
// - 'L', a folder to list (UTF-16LE, a u32 byte count and the bytes) and a
//   budget (u32): the walk's folder listings are read by the workers too,
//   since a Wine process lists one folder at a time. With a budget of 0 the
//   folder alone; else the folder and then the subfolders a recursive walk
//   enters, in walk order, until the entries listed reach the budget. The
//   answer is a u32 count of ListedFolders, each its path (as the folder)
//   and its listing: open error, end error, too-large flag and entry count
//   as u32s, then per entry its attributes (u32), name and short name.
//
// Portable (no Win32): encoding and checked decoding only.
#ifndef VEXA_TOOLS_HOST_WORKER_PROTOCOL_H
#define VEXA_TOOLS_HOST_WORKER_PROTOCOL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::host {

// A message longer than this is a broken peer, not a batch.
constexpr std::uint32_t kMaxMessageBytes = 16u << 20;
// In place of a length word: the worker has ended, and its exit code follows
// as a u32. A worker started in a Wine session of its own has no process
// handle here; its launcher (scripts/wine-lane) says how it ended this way.
constexpr std::uint32_t kEndMark = 0xFFFFFFFFu;

enum class RequestKind { Scan, List, Bad };

// One folder as FindFirstFileW and FindNextFileW give it ("." and ".."
// included), so the walk takes it as it takes its own listing.
struct ListedEntry {
  std::uint32_t attributes = 0;
  std::u16string name;
  std::u16string short_name;  // empty when the system gave none
};
struct FolderListing {
  std::uint32_t open_error = 0;  // the Win32 error of FindFirstFileW; 0: it listed
  std::uint32_t end_error = 0;   // GetLastError when the listing ended (ERROR_NO_MORE_FILES: whole)
  bool too_large = false;        // more than kMaxListedEntries: the walk lists the folder itself
  std::vector<ListedEntry> entries;
};
struct ListedFolder {
  std::u16string path;
  FolderListing listing;
};
// Bounds the listings held ahead of the walk.
constexpr std::size_t kMaxListedEntries = 4096;

struct WorkerResult {
  std::uint32_t hr = 0;  // HRESULT bits
  std::uint32_t infected = 0;
  std::string name;  // UTF-8
};

// The whole message, its length word included.
std::string EncodeRequest(const std::vector<std::string>& paths);
std::string EncodeAnswer(const std::vector<WorkerResult>& results);
std::string EncodeListRequest(const std::u16string& folder, std::uint32_t budget);
std::string EncodeListing(const std::vector<ListedFolder>& folders);

// `body` is a message without its length word. False when it is malformed.
RequestKind KindOfRequest(std::string_view body);
bool DecodeRequest(std::string_view body, std::vector<std::string>& paths);
bool DecodeAnswer(std::string_view body, std::vector<WorkerResult>& results);
bool DecodeListRequest(std::string_view body, std::u16string& folder, std::uint32_t& budget);
bool DecodeListing(std::string_view body, std::vector<ListedFolder>& folders);

// The length word at the start of a message.
std::uint32_t MessageLength(const unsigned char (&word)[4]);

}  // namespace vexa::host

#endif
