// Fuzzes the matcher over libraries loaded through the portable loader, and
// checks the fast walks against a plain walk over every entry in order.
//
// Input: byte 0 chooses the mode, bytes 1..2 the library part's length, then
// the library part, then the file part.
//   mode bit 0: the library part is one block's content, scrambled and
//               framed here (reaches the record scan); else a whole file.
//   mode bit 1: the file part is repeated up to 16384 + 64 * byte 3 bytes, so
//               small inputs reach the large-file path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "library/library_format.h"
#include "library/library_state.h"
#include "scan/signature_matcher.h"

namespace {

using namespace vexa;

std::vector<std::uint8_t> FramedBlock(const std::uint8_t* content, std::size_t size) {
  const std::size_t words = 1 + (size + 3) / 4;
  std::vector<std::uint8_t> file(4 + words * 4, 0);
  std::memcpy(file.data(), library::kMagic, 4);
  library::StoreU32(file.data() + 4, static_cast<std::uint32_t>(words * 4));
  if (size) std::memcpy(file.data() + 8, content, size);
  library::Scramble(file.data() + 4, words);
  return file;
}

bool PatternAt(const std::uint8_t* file, const std::uint8_t* pattern) {
  return std::memcmp(file, pattern, library::kPatternLength) == 0;
}

// The walks exactly as they read: every entry, in order.
const char* PlainByteRuns(const library::ByteRunSet& runs, const std::uint8_t* data, std::uint32_t length) {
  for (const library::ByteRunEntry& e : runs.InWalkOrder()) {
    if (e.Offset() > length) return nullptr;
    if (e.Offset() + static_cast<std::uint64_t>(e.Length()) > length) return nullptr;
    if (std::memcmp(data + e.Offset(), e.Run(), e.Length()) == 0) return e.Name();
  }
  return nullptr;
}

template <typename Entries>
const char* PlainAnchored(const Entries& entries, const std::uint8_t* data, std::uint32_t length) {
  for (const library::AnchoredEntry& e : entries) {
    if (e.Offset() + 64 >= static_cast<std::int64_t>(length)) return nullptr;
    if (e.Offset() < 0) continue;
    if (PatternAt(data + e.Offset(), e.Pattern())) return e.Name();
  }
  return nullptr;
}

const char* PlainMatch(const library::SignatureProfile& p, const std::uint8_t* data, std::uint32_t length) {
  if (length == 0) return nullptr;
  if (const char* name = PlainByteRuns(p.byteRuns, data, length)) return name;
  if (length < scan::kLargeFileBytes) {
    for (std::uint32_t j = 0; j < scan::kFloatingWindowStarts && j + 64 <= length; ++j) {
      if (const library::PatternEntry e = p.floating.Find(data + j)) return e.Name();
    }
    return PlainAnchored(p.anchored.InWalkOrder(), data, length);
  }
  library::SampleKey key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = data[library::kSampleKeyOffsets[i]];
  for (const library::PatternEntry& e : p.sampledFloating.Find(key.data())) {
    for (std::uint32_t j = 0; j < scan::kFloatingWindowStarts; ++j) {
      if (PatternAt(data + j, e.Pattern())) return e.Name();
    }
  }
  return PlainAnchored(p.sampledAnchored.Find(key.data()), data, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t mode = data[0];
  std::size_t libSize = static_cast<std::size_t>(data[1] | (data[2] << 8));
  const std::uint8_t extra = data[3];
  data += 4;
  size -= 4;
  if (libSize > size) libSize = size;

  library::LibraryState state;
  if (mode & 1) {
    const std::vector<std::uint8_t> file = FramedBlock(data, libSize);
    state.LoadBytes("fuzz.lib", file.data(), file.size());
  } else {
    state.LoadBytes("fuzz.lib", data, libSize);
  }

  const std::uint8_t* part = data + libSize;
  const std::size_t partSize = size - libSize;
  std::size_t length = partSize;
  if ((mode & 2) && partSize) length = scan::kLargeFileBytes + 64 * static_cast<std::size_t>(extra);
  // A heap block of exactly the mapped length: any read past it trips ASan.
  const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[length ? length : 1]);
  for (std::size_t i = 0; i < length; ++i) file[i] = part[i % partSize];

  for (const library::SignatureProfile* profile : {&state.Profiles().full, &state.Profiles().flagged}) {
    const char* fast = scan::MatchSignatures(*profile, file.get(), static_cast<std::uint32_t>(length));
    const char* plain = PlainMatch(*profile, file.get(), static_cast<std::uint32_t>(length));
    if (fast != plain) std::abort();
  }
  return 0;
}
