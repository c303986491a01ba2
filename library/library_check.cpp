/*
 * Loads a candidate library into a throwaway state and words the outcome for a user. The read
 * result passes from the check to the text builders, which look only at that record and never at
 * the file bytes again. An empty problem text means that no test in the chain objected.
 */
#include "library/library_check.h"

#include "library/library_state.h"

namespace vexa::library {

LibraryCheck CheckLibraryBytes(const std::uint8_t* bytes, std::size_t size) {
  // Starting from a fresh state makes the total and the flagged tables reflect this file alone.
  LibraryState state;
  const ParseOutcome outcome = state.LoadBytes("", bytes, size);
  const SignatureProfile& flagged = state.Profiles().flagged;
  const bool any_flagged = flagged.sampledFloating.Size() != 0 || flagged.floating.Size() != 0 ||
                           flagged.sampledAnchored.Size() != 0 || flagged.anchored.Size() != 0 ||
                           flagged.byteRuns.Size() != 0;
  return {outcome.read, outcome.added, state.Values().total, any_flagged};
}

std::string DescribeEnd(const ReadResult& read) {
  const std::string at = " at offset " + std::to_string(read.position);
  switch (read.end) {
    case ReadEnd::EndOfBuffer: return "end of file" + at;
    case ReadEnd::NoMagic:
      // An empty buffer also ends here with position 0.
      return read.position == 0 ? "no magic at offset 0: not a library file"
                                : "block without magic" + at + "; the rest of the file is ignored";
    case ReadEnd::BadLength: return "bad block length" + at + "; the rest of the file is ignored";
    default: return std::string(DescribeReadEnd(read.end)) + at;
  }
}

std::string LibraryProblem(const LibraryCheck& check) {
  if (!check.IsLibrary()) return "not a signature library";
  if (check.read.Failed())
    return "damaged: " + DescribeEnd(check.read) + "; the engine loads nothing of it";
  // With a sound first block and a bad length in the second, blocks is 1 and the text names the
  // first block only.
  if (!check.LoadsWhole())
    return "does not load whole: " + DescribeEnd(check.read) +
           (check.read.blocks == 0   ? " (no block loads)"
            : check.read.blocks == 1 ? " (only its first block loads)"
                                     : " (only its first " + std::to_string(check.read.blocks) + " blocks load)");
  if (!check.added) return "adds no signatures: it holds none";
  return {};
}

}  // namespace vexa::library
