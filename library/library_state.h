// The library state: the loaded files (path and whole-file buffer), the two
// profiles whose tables refer into those buffers, and the library-wide
// values. Portable; the Win32 loader keeps one of these per process and
// guards it with a reader-writer lock.
#ifndef VEXA_LIBRARY_LIBRARY_STATE_H
#define VEXA_LIBRARY_LIBRARY_STATE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/record_reader.h"
#include "library/signature_tables.h"

namespace vexa::library {

struct LibraryValues {
  std::int32_t version = 0;
  std::string description;
  std::string releaseDate;
  std::int32_t total = 0;
};

struct LoadedLibrary {
  std::string path;  // exactly as passed
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t size = 0;
};

struct ParseOutcome {
  // Some block raised Total and the file parsed without failure.
  bool added = false;
  ReadResult read;
};

class LibraryState {
 public:
  // Lists `path` with a buffer of `size` bytes for the caller to fill. On
  // std::bad_alloc nothing is listed.
  LoadedLibrary& Append(std::string_view path, std::size_t size);
  // Byte-for-byte comparison; case matters.
  bool IsListed(std::string_view path) const;

  // Parses the file listed last, its buffer filled. A file whose parse fails
  // leaves the list, and its entries leave the tables with its buffer; the
  // header values and Total it reached stay.
  ParseOutcome ParseLast();

  // Append, copy and ParseLast in one step (tools, tests, fuzzing); throws
  // std::bad_alloc, with nothing listed, when Append does.
  ParseOutcome LoadBytes(std::string_view path, const std::uint8_t* bytes, std::size_t size);

  // Empties the tables and the list; the library-wide values stay.
  void Unload() noexcept;

  const ProfilePair& Profiles() const { return profiles_; }
  const LibraryValues& Values() const { return values_; }
  const std::vector<LoadedLibrary>& Files() const { return files_; }

 private:
  std::vector<LoadedLibrary> files_;
  ProfilePair profiles_;
  LibraryValues values_;
};

}  // namespace vexa::library

#endif
