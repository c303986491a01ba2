// Small builders for library tests: entries by name, and loading a built
// image into a fresh LibraryState.
#ifndef VEXA_TESTS_LIBRARY_LIBRARY_FIXTURE_H
#define VEXA_TESTS_LIBRARY_LIBRARY_FIXTURE_H

#include <string>
#include <vector>

#include "library/library_state.h"
#include "library/library_writer.h"

namespace vexa::library::test {

// The default flag of 0 puts an entry in the full profile only; tests that look in the flagged one
// pass a nonzero flag.
inline PatternSpec Floating(const std::string& bytes, const std::string& name, std::uint8_t flag = 0) {
  return PatternSpec{flag, PatternOf(bytes), name};
}
inline AnchoredSpec Anchored(const std::string& bytes, std::int16_t offset, const std::string& name,
                             std::uint8_t flag = 0) {
  return AnchoredSpec{flag, PatternOf(bytes), offset, name};
}
// The run is exactly as long as `bytes`, and that length is part of what tells one run from
// another.
inline ByteRunSpec ByteRun(std::uint32_t offset, const std::string& bytes, const std::string& name,
                       std::uint8_t flag = 0) {
  return ByteRunSpec{flag, offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name};
}
// Takes a literal of exactly five characters, such as "KEY01": the sixth element is the
// terminating zero, which is dropped, and other lengths do not compile.
inline SampleKey Key(const char (&k)[6]) { return SampleKey{{std::uint8_t(k[0]), std::uint8_t(k[1]), std::uint8_t(k[2]), std::uint8_t(k[3]), std::uint8_t(k[4])}}; }

// The member type selects this overload or the anchored one. A bare {} would fit both, so callers
// with an empty group spell out the vector type.
inline FloatingGroupSpec Group(const SampleKey& key, std::vector<PatternSpec> members) {
  FloatingGroupSpec g;
  g.key = key;
  g.members = std::move(members);
  return g;
}
inline AnchoredGroupSpec Group(const SampleKey& key, std::vector<AnchoredSpec> members) {
  AnchoredGroupSpec g;
  g.key = key;
  g.members = std::move(members);
  return g;
}

// `path` is just the name the image is listed under; the bytes come from memory and no file is
// opened.
inline ParseOutcome Load(LibraryState& state, const LibraryImage& image, const std::string& path = "a.lib") {
  return state.LoadBytes(path, image.bytes.data(), image.bytes.size());
}
inline ParseOutcome Load(LibraryState& state, const LibraryWriter& writer, const std::string& path = "a.lib") {
  return Load(state, writer.Build(), path);
}

// The name found for a floating pattern made of `bytes`, or "" when none.
inline std::string FloatingName(const SignatureProfile& p, const std::string& bytes) {
  const Pattern key = PatternOf(bytes);
  const PatternEntry e = p.floating.Find(key.data());
  return e ? e.Name() : "";
}

// A group without members gives an empty list, so a test that must know whether the key itself is
// there asks Contains as well.
template <typename Member>
std::vector<std::string> MemberNames(const SampledGroupMap<Member>& map, const SampleKey& key) {
  std::vector<std::string> names;
  for (const Member& m : map.Find(key.data())) names.push_back(m.Name());
  return names;
}

}  // namespace vexa::library::test

#endif
