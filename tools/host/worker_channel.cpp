/*
 * Moves whole messages over a pipe, looping because one call may transfer only part of the bytes.
 */
#include "tools/host/worker_channel.h"

#include "tools/host/worker_protocol.h"

namespace vexa::host {

namespace {

bool ReadExactly(HANDLE pipe, char* data, DWORD size) {
  while (size > 0) {
    DWORD got = 0;
    // A read that succeeds with zero bytes also counts as failure, or the loop might never end.
    if (!ReadFile(pipe, data, size, &got, nullptr) || got == 0) return false;
    data += got;
    size -= got;
  }
  return true;
}

}  // namespace

bool ReadMessage(HANDLE pipe, std::string& body, std::uint32_t* ended_with) {
  unsigned char word[4];
  if (!ReadExactly(pipe, reinterpret_cast<char*>(word), sizeof word)) return false;
  const std::uint32_t length = MessageLength(word);
  if (length == kEndMark) {
    // The code is a second word after the mark; if it cannot be read, `ended_with` keeps its old
    // value.
    if (ended_with != nullptr && ReadExactly(pipe, reinterpret_cast<char*>(word), sizeof word))
      *ended_with = MessageLength(word);
    return false;
  }
  // Checked before the resize, so a bad length cannot drive the allocation.
  if (length > kMaxMessageBytes) return false;
  body.resize(length);
  return ReadExactly(pipe, body.data(), length);
}

bool WriteAll(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace vexa::host
