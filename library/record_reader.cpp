/*
 * Walks a library buffer block by block, unscrambles each block in place and hands its records to
 * a visitor in file order. The outer loop checks magic and length, then a scanner hunts for
 * markers and decodes what follows each one. Both share one result, which gathers ignored bytes on
 * the way and the reason and offset of the end. Where a scan stops is where the next block must
 * begin. Because the buffer is changed, a second read needs a fresh copy of the file.
 */
#include "library/record_reader.h"

#include <cstring>
#include <optional>

namespace vexa::library {
namespace {

// The marker's three bytes with the first one highest, matching how the scan shifts bytes in.
constexpr std::uint32_t kMarkerWindow = 0xFCEBDA;

// Reads records of one block; positions are checked against the buffer end
// only, since a record may run over its block's end.
class BlockScanner {
 public:
  BlockScanner(const std::uint8_t* data, std::size_t size, RecordVisitor& visitor)
      : data_(data), size_(size), visitor_(visitor) {}

  // Scans [begin, end); answers where the scan stopped, or fails.
  bool Scan(std::size_t begin, std::size_t end, std::size_t& stop, ReadResult& failure) {
    std::uint32_t window = 0;
    std::size_t p = begin;
    std::size_t held = begin + 4;  // the length word comes first
    while (p < end) {
      window = ((window << 8) | data_[p++]) & 0xFFFFFF;
      if (window != kMarkerWindow) continue;
      // A marker that fills the block's last three bytes has no type byte inside the block, so it
      // starts no record.
      if (p >= end) break;
      const std::uint8_t type = data_[p];
      // Leaving p on that byte lets it begin a new marker: in FC EB DA FC EB DA 05 the second FC
      // is no type, yet the record at the second marker is found.
      if (!IsRecordType(type)) continue;  // the type byte is read again as an ordinary byte
      const std::size_t marker = p - 3;
      // The unscrambled length word is scanned too, so a marker can start before held; the
      // comparison keeps the subtraction from wrapping.
      if (marker > held) Ignored(held, marker - held, failure);
      pos_ = p + 1;
      const std::optional<ReadEnd> error = Record(marker, static_cast<RecordType>(type));
      if (error) {
        failure.end = *error;
        failure.position = marker;
        return false;
      }
      // A record may carry p beyond end. If the block ends at 100 and its record at 108, the loop
      // finishes and the next magic is expected at 108, not 100.
      p = pos_;
      held = pos_;
    }
    // Up to three bytes pad the block to a whole word.
    if (end > held && end - held > 3) Ignored(held, end - held, failure);
    stop = p;
    return true;
  }

 private:
  std::optional<ReadEnd> Record(std::size_t marker, RecordType type) {
    switch (type) {
      case RecordType::Header:
        return Header(marker);
      case RecordType::FloatingPattern:
        return Entries<PatternEntry>(marker, type, MeasurePatternEntry);
      case RecordType::AnchoredPattern:
        return Entries<AnchoredEntry>(marker, type, MeasureAnchoredEntry);
      case RecordType::ByteRun:
        return Entries<ByteRunEntry>(marker, type, MeasureByteRunEntry);
      case RecordType::SampledFloatingGroup:
        return Groups<PatternEntry>(marker, type, MeasurePatternEntry);
      case RecordType::SampledAnchoredGroup:
        return Groups<AnchoredEntry>(marker, type, MeasureAnchoredEntry);
    }
    // Scan passes only types that IsRecordType accepts, and each has a case above. A type added
    // there but not here would end the read as Rejected.
    return ReadEnd::Rejected;
  }

  // Testing pos_ first keeps the unsigned subtraction from wrapping.
  bool Have(std::size_t n) const { return pos_ <= size_ && size_ - pos_ >= n; }

  // Returns a view into the buffer without its NUL and moves pos_ past that NUL. A lone NUL is a
  // valid empty text, while a missing one yields nothing.
  std::optional<std::string_view> Text() {
    if (pos_ >= size_) return std::nullopt;
    const void* nul = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (nul == nullptr) return std::nullopt;
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (data_ + pos_));
    std::string_view text(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length + 1;
    return text;
  }

  // Both texts are read before the visitor is called, so a header cut short is never delivered.
  std::optional<ReadEnd> Header(std::size_t marker) {
    if (!Have(4)) return ReadEnd::RecordPastEnd;
    HeaderRecord header;
    header.version = static_cast<std::int32_t>(LoadU32(data_ + pos_));
    pos_ += 4;
    const auto description = Text();
    if (!description) return ReadEnd::RecordPastEnd;
    const auto releaseDate = Text();
    if (!releaseDate) return ReadEnd::RecordPastEnd;
    header.description = *description;
    header.releaseDate = *releaseDate;
    if (!visitor_.OnHeader(marker, header)) return ReadEnd::Rejected;
    return std::nullopt;
  }

  // The count is signed: stored bytes FF FF give -1, which the visitor still receives but which
  // makes the callers' loops run zero times.
  std::optional<std::int16_t> Count16() {
    if (!Have(2)) return std::nullopt;
    const auto count = static_cast<std::int16_t>(LoadU16(data_ + pos_));
    pos_ += 2;
    return count;
  }

  using Measure = std::optional<std::size_t> (*)(const std::uint8_t*, std::size_t, std::size_t);

  // One entry at pos_: measured against the buffer, then handed over.
  template <typename Entry, typename Deliver>
  std::optional<ReadEnd> Entry1(Measure measure, Deliver deliver) {
    // Measuring comes before the view is made, since the view's accessors do no bounds checks of
    // their own.
    const auto length = measure(data_, size_, pos_);
    if (!length) return ReadEnd::RecordPastEnd;
    const Entry entry(data_ + pos_);
    pos_ += *length;
    if (!deliver(entry)) return ReadEnd::Rejected;
    return std::nullopt;
  }

  template <typename Entry>
  std::optional<ReadEnd> Entries(std::size_t marker, RecordType type, Measure measure) {
    const auto count = Count16();
    if (!count) return ReadEnd::RecordPastEnd;
    if (!visitor_.OnEntryRecord(marker, type, *count)) return ReadEnd::Rejected;
    for (int i = 0; i < *count; ++i) {
      const auto error = Entry1<Entry>(measure, [&](Entry e) { return visitor_.OnEntry(e); });
      if (error) return error;
    }
    return std::nullopt;
  }

  template <typename Member>
  std::optional<ReadEnd> Groups(std::size_t marker, RecordType type, Measure measure) {
    const auto groups = Count16();
    if (!groups) return ReadEnd::RecordPastEnd;
    if (!visitor_.OnGroupRecord(marker, type, *groups)) return ReadEnd::Rejected;
    for (int g = 0; g < *groups; ++g) {
      // One test covers the key and the member count byte, 6 bytes together, so both reads below
      // stay inside the buffer.
      if (!Have(kSampleKeyLength + 1)) return ReadEnd::RecordPastEnd;
      const std::uint8_t* key = data_ + pos_;
      const auto members = static_cast<std::int8_t>(data_[pos_ + kSampleKeyLength]);
      pos_ += kSampleKeyLength + 1;
      if (!visitor_.OnGroupStart(key, members)) return ReadEnd::Rejected;
      for (int m = 0; m < members; ++m) {
        const auto error = Entry1<Member>(measure, [&](Member e) { return visitor_.OnGroupMember(e); });
        if (error) return error;
      }
      // Runs for a group with a zero or negative member count as well, so each accepted start is
      // paired with an end unless a member fails.
      if (!visitor_.OnGroupEnd()) return ReadEnd::Rejected;
    }
    return std::nullopt;
  }

  // Callers pass a nonzero count, which lets ignored == 0 identify the first gap; later gaps, in
  // later blocks too, only add to the sum.
  static void Ignored(std::size_t at, std::size_t count, ReadResult& result) {
    if (result.ignored == 0) result.first_ignored = at;
    result.ignored += count;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  RecordVisitor& visitor_;
  std::size_t pos_ = 0;
};

}  // namespace

const char* DescribeReadEnd(ReadEnd end) {
  switch (end) {
    case ReadEnd::EndOfBuffer:
      return "end of file";
    case ReadEnd::NoMagic:
      return "block without magic";
    case ReadEnd::BadLength:
      return "bad block length";
    case ReadEnd::RecordPastEnd:
      return "record runs past the end of the file";
    case ReadEnd::Rejected:
      return "insert failed";
  }
  return "?";
}

ReadResult ReadLibrary(std::uint8_t* buffer, std::size_t size, RecordVisitor& visitor) {
  ReadResult result;
  BlockScanner scanner(buffer, size, visitor);
  std::size_t p = 0;
  while (p < size) {
    result.position = p;
    if (size - p < 4 || std::memcmp(buffer + p, kMagic, 4) != 0) {
      result.end = ReadEnd::NoMagic;
      return result;
    }
    // With fewer than 8 bytes left there is no whole length word, and the 0 used instead fails the
    // next test.
    const std::uint32_t length = size - p >= 8 ? LoadU32(buffer + p + 4) : 0;
    // The length counts its own word but not the magic: in a 20-byte file a block at 0 may declare
    // at most 16. Whole words are required because unscrambling works on length / 4 of them.
    if (length < 4 || length % 4 != 0 || length > size - p - 4) {
      result.end = ReadEnd::BadLength;
      return result;
    }
    if (!visitor.OnBlockStart(p, length)) {
      result.end = ReadEnd::Rejected;
      return result;
    }
    // Counted before the scan, so a block whose records fail is included.
    ++result.blocks;
    Unscramble(buffer + p + 4, length / 4);
    std::size_t stop = 0;
    if (!scanner.Scan(p + 4, p + 4 + length, stop, result)) return result;
    if (!visitor.OnBlockEnd(p, stop)) {
      result.end = ReadEnd::Rejected;
      result.position = stop;
      return result;
    }
    // The stop is never before the block's end, so every round advances by at least 8 bytes and
    // the loop terminates.
    p = stop;
  }
  // An empty buffer holds no magic at all.
  result.end = size == 0 ? ReadEnd::NoMagic : ReadEnd::EndOfBuffer;
  result.position = p;
  return result;
}

}  // namespace vexa::library
