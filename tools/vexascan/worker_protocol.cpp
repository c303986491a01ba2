/*
 * Packs batches of paths and of scan results into length-prefixed messages, and unpacks them with
 * bounds checks. An encoder builds the body first and then puts the length word in front; a
 * decoder expects that word to be gone already. No item count is sent: the list ends where the
 * body ends.
 */
#include "tools/vexascan/worker_protocol.h"

namespace vexa::vexascan {

namespace {

// Shifts make the byte order independent of the host: 0x0102 goes out as 02 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// Wraps a body with its length word.
std::string Message(std::string body) {
  std::string message;
  PutU32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

// Cuts fields off the front of a view, so the underlying bytes must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return bytes_.empty(); }
  bool U32(std::uint32_t& v) {
    if (bytes_.size() < 4) return false;
    v = 0;
    // The unsigned char cast keeps bytes from 0x80 up from being sign-extended into the higher
    // bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
    bytes_.remove_prefix(4);
    return true;
  }
  bool Text(std::string& text) {
    std::uint32_t n = 0;
    // U32 has already removed the length, so n is compared with what is left: n = 10 with 3 bytes
    // left fails.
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
  std::string body;
  for (const std::string& p : paths) PutText(body, p);
  return Message(std::move(body));
}

std::string EncodeAnswer(const std::vector<WorkerResult>& results) {
  std::string body;
  for (const WorkerResult& r : results) {
    PutU32(body, r.hr);
    PutU32(body, r.infected);
    PutText(body, r.name);
  }
  return Message(std::move(body));
}

// An empty body is a valid empty batch. After false, `paths` still holds the items read before the
// bad one.
bool DecodeRequest(std::string_view body, std::vector<std::string>& paths) {
  paths.clear();
  Reader in(body);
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
    // The field order must match EncodeAnswer.
    if (!in.U32(r.hr) || !in.U32(r.infected) || !in.Text(r.name)) return false;
    results.push_back(std::move(r));
  }
  return true;
}

std::uint32_t MessageLength(const unsigned char (&word)[4]) {
  return static_cast<std::uint32_t>(word[0]) | (static_cast<std::uint32_t>(word[1]) << 8) |
         (static_cast<std::uint32_t>(word[2]) << 16) | (static_cast<std::uint32_t>(word[3]) << 24);
}

}  // namespace vexa::vexascan
