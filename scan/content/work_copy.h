// The lower-cased work copy that the script detector and DLL inspection
// search. Phrases and keywords are written in lower case, so the copy is
// lower-cased once, byte by byte (only "A" to "Z" change: a GBK trail byte in
// that range changes too, which is why every GBK needle is checked to be
// unchanged by the same casing).
#ifndef VEXA_SCAN_CONTENT_WORK_COPY_H
#define VEXA_SCAN_CONTENT_WORK_COPY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace vexa::scan::content {

// The largest copy, as large as the bytes a scan examines; the last byte of a
// copy this large is always zero.
constexpr std::size_t kWorkCopySize = 524288;

enum class LowerExtent {
  kToFirstZeroByte,  // script, page and mail text ends at its first zero byte
  kAllBytes,         // every DLL image has zero bytes among its first bytes
};

class WorkCopy {
 public:
  // Copies the first length mapped bytes (at most kWorkCopySize). When the
  // buffer cannot be allocated the copy is empty, so nothing can match.
  WorkCopy(const std::uint8_t* mapped, std::size_t length, LowerExtent extent);

  // The L copied bytes; searches never look past them.
  std::string_view Bytes() const { return {buffer_.get(), length_}; }

 private:
  std::unique_ptr<char[]> buffer_;
  std::size_t length_ = 0;
};

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// True when the byte-wise lower-casing of the copy leaves text unchanged, so
// text found in the original is still found in the copy.
constexpr bool SurvivesLowerCasing(std::string_view text) {
  for (char c : text) {
    if (LowerAscii(c) != c) return false;
  }
  return true;
}

}  // namespace vexa::scan::content

#endif
