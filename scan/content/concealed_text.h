// Texts the engine looks for in other files but must not carry in its own
// bytes. The engine's DLL is itself a module of every host process, and the
// process check scans it: a plain copy of a game's name in its tables, next
// to the keywords it carries anyway, would make it report itself as the
// stealer it looks for.
#ifndef VEXA_SCAN_CONTENT_CONCEALED_TEXT_H
#define VEXA_SCAN_CONTENT_CONCEALED_TEXT_H

#include <cstddef>
#include <string>

namespace vexa::scan::content {

// Read at run time, so that the optimizer cannot fold a reveal back into the
// plain bytes it would then store in the code.
extern volatile unsigned char gConcealMask;
constexpr unsigned char kConcealMask = 0xA5;  // the value gConcealMask holds

template <std::size_t N>
class ConcealedText {
 public:
  // plain is a string literal; only its masked bytes reach the binary.
  constexpr explicit ConcealedText(const char (&plain)[N]) : masked_{} {
    for (std::size_t i = 0; i + 1 < N; ++i) masked_[i] = static_cast<char>(plain[i] ^ kConcealMask);
  }

  // For compile-time checks of the text only.
  constexpr std::size_t size() const { return N - 1; }
  constexpr char PlainAt(std::size_t i) const { return static_cast<char>(masked_[i] ^ kConcealMask); }

  std::string Reveal() const {
    const unsigned char mask = gConcealMask;
    std::string plain(N - 1, '\0');
    for (std::size_t i = 0; i + 1 < N; ++i) plain[i] = static_cast<char>(masked_[i] ^ mask);
    return plain;
  }

 private:
  char masked_[N - 1];
};

}  // namespace vexa::scan::content

#endif
