/*
 * Turns requests, answers and folder listings into bytes and back. The Encode functions write
 * little-endian 32-bit words and length-prefixed texts, then put the body's length in front. The
 * Decode functions take the body without that word and consume it with a Reader, front to back. No
 * field is labelled in the bytes, so each pair must keep the same field order. When a Decode
 * function returns false, its output may be partly filled.
 */
#include "tools/host/worker_protocol.h"

namespace vexa::host {

namespace {

void PutU32(std::string& out, std::uint32_t v) {
  // Lowest byte first, whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

void PutWide(std::string& out, const std::u16string& text) {
  // The length counts bytes, not characters: "ab" is written as 4, then 61 00 62 00.
  PutU32(out, static_cast<std::uint32_t>(text.size() * 2));
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
}

constexpr char kScanRequest = 'S';
constexpr char kListRequest = 'L';

// Wraps a body with its length word.
std::string Message(std::string body) {
  std::string message;
  // The length leaves out its own four bytes: a body of 5 makes a message of 9.
  PutU32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

// Reads a body from the front; each successful read drops what it took. It only views the bytes,
// so the body must outlive it. A failed read may already have consumed a length word, so callers
// give up at the first false.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return bytes_.empty(); }
  bool U32(std::uint32_t& v) {
    if (bytes_.size() < 4) return false;
    v = 0;
    // Goes from the highest byte down; the unsigned cast keeps bytes of 0x80 and up from being
    // sign-extended into the bits above.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    bytes_.remove_prefix(4);
    return true;
  }
  bool Wide(std::u16string& text) {
    std::string bytes;
    // An odd byte count cannot be whole UTF-16 units and is refused.
    if (!Text(bytes) || bytes.size() % 2 != 0) return false;
    text.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return true;
  }
  bool Kind(char kind) {
    if (bytes_.empty() || bytes_[0] != kind) return false;
    bytes_.remove_prefix(1);
    return true;
  }
  bool Text(std::string& text) {
    std::uint32_t n = 0;
    // The length is held against what is left before anything is copied, so a text cannot reach
    // past the body.
    if (!U32(n) || n > bytes_.size()) return false;
    text.assign(bytes_.substr(0, n));
    bytes_.remove_prefix(n);
    return true;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

std::string EncodeRequest(const std::vector<std::string>& paths) {
  std::string body(1, kScanRequest);
  // No count is written: DecodeRequest reads paths until the body ends, and a request without
  // paths is the kind byte alone.
  for (const std::string& p : paths) PutText(body, p);
  return Message(std::move(body));
}

std::string EncodeAnswer(const std::vector<WorkerResult>& results) {
  // An answer has no kind byte, and no results make an empty body, which DecodeAnswer reads back
  // as an empty list.
  std::string body;
  for (const WorkerResult& r : results) {
    PutU32(body, r.hr);
    PutU32(body, r.infected);
    PutText(body, r.name);
  }
  return Message(std::move(body));
}

std::string EncodeListRequest(const std::u16string& folder, std::uint32_t budget) {
  std::string body(1, kListRequest);
  PutWide(body, folder);
  PutU32(body, budget);
  return Message(std::move(body));
}

std::string EncodeListing(const std::vector<ListedFolder>& folders) {
  std::string body;
  PutU32(body, static_cast<std::uint32_t>(folders.size()));
  for (const ListedFolder& folder : folders) {
    const FolderListing& listing = folder.listing;
    PutWide(body, folder.path);
    PutU32(body, listing.open_error);
    PutU32(body, listing.end_error);
    // Written as 0 or 1 only; DecodeListing refuses any other number.
    PutU32(body, listing.too_large ? 1 : 0);
    PutU32(body, static_cast<std::uint32_t>(listing.entries.size()));
    for (const ListedEntry& entry : listing.entries) {
      PutU32(body, entry.attributes);
      PutWide(body, entry.name);
      PutWide(body, entry.short_name);
    }
  }
  return Message(std::move(body));
}

RequestKind KindOfRequest(std::string_view body) {
  if (body.empty()) return RequestKind::Bad;
  if (body[0] == kScanRequest) return RequestKind::Scan;
  if (body[0] == kListRequest) return RequestKind::List;
  return RequestKind::Bad;
}

bool DecodeListRequest(std::string_view body, std::u16string& folder, std::uint32_t& budget) {
  Reader in(body);
  // The order of these calls is the wire order, and the closing AtEnd makes leftover bytes an
  // error.
  return in.Kind(kListRequest) && in.Wide(folder) && in.U32(budget) && in.AtEnd();
}

bool DecodeListing(std::string_view body, std::vector<ListedFolder>& folders) {
  folders.clear();
  Reader in(body);
  std::uint32_t count = 0;
  if (!in.U32(count)) return false;
  // The count is not used to reserve memory. One larger than the data makes a read fail when the
  // bytes run out; the entry loop below works the same way.
  for (std::uint32_t i = 0; i < count; ++i) {
    ListedFolder folder;
    FolderListing& listing = folder.listing;
    std::uint32_t too_large = 0, entries = 0;
    if (!in.Wide(folder.path) || !in.U32(listing.open_error) || !in.U32(listing.end_error) || !in.U32(too_large) ||
        too_large > 1 || !in.U32(entries))
      return false;
    listing.too_large = too_large == 1;
    for (std::uint32_t e = 0; e < entries; ++e) {
      ListedEntry entry;
      if (!in.U32(entry.attributes) || !in.Wide(entry.name) || !in.Wide(entry.short_name)) return false;
      listing.entries.push_back(std::move(entry));
    }
    folders.push_back(std::move(folder));
  }
  return in.AtEnd();
}

bool DecodeRequest(std::string_view body, std::vector<std::string>& paths) {
  paths.clear();
  Reader in(body);
  if (!in.Kind(kScanRequest)) return false;
  while (!in.AtEnd()) {
    std::string path;
    if (!in.Text(path)) return false;
    paths.push_back(std::move(path));
  }
  return true;
}

bool DecodeAnswer(std::string_view body, std::vector<WorkerResult>& results) {
  results.clear();
  Reader in(body);
  while (!in.AtEnd()) {
    WorkerResult r;
    if (!in.U32(r.hr) || !in.U32(r.infected) || !in.Text(r.name)) return false;
    results.push_back(std::move(r));
  }
  return true;
}

std::uint32_t MessageLength(const unsigned char (&word)[4]) {
  // Must match PutU32's byte order. Each byte is widened before its shift, since a high byte moved
  // 24 places would not fit a signed int.
  return static_cast<std::uint32_t>(word[0]) | (static_cast<std::uint32_t>(word[1]) << 8) |
         (static_cast<std::uint32_t>(word[2]) << 16) | (static_cast<std::uint32_t>(word[3]) << 24);
}

}  // namespace vexa::host
