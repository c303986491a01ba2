// The commands run in-process over files in a scratch folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "library/library_writer.h"
#include "tools/vexasig/commands.h"
#include "tools/vexasig/library_build.h"
#include "tools/vexasig/library_reading.h"
#include "tools/vexasig/source_parser.h"

namespace vexa::vexasig {
namespace {

// What one command leaves behind: its exit code and the text it wrote to each stream.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// `args` starts at the command name, without a program name. String streams stand in for the
// standard ones, so a test can compare results and messages without starting a process.
Outcome Vexasig(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = RunVexasig(args, out, err);
  return {code, out.str(), err.str()};
}

// Names are fixed, so two tests that use the same one share a file and a rerun overwrites it.
std::string Scratch(const std::string& name) { return testing::TempDir() + "vexasig_" + name; }

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode keeps each "\n" a single byte on Windows. The temporary stream closes at the end
  // of the statement, so the file is complete before a command opens it.
  std::ofstream(path, std::ios::binary) << text;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The quotes make this text, not hex digits: 64 characters are 64 pattern bytes, the exact size a
// pattern must have. Unquoted hex would need 128 digits.
std::string Hex64(char c) { return "\"" + std::string(64, c) + "\""; }

// Every record kind, three blocks, and the duplicates the loader drops: a
// floating pattern whose first copy is full-only (so the flagged profile
// keeps the second), a group key seen twice, an empty group, a repeated run.
const std::string kEveryKind =
    "header 5 \"Every kind\" \"2026-12-21\"\n"
    "floating\n"
    "  entry \"F.a\" full " + Hex64('1') + "\n"
    "  entry \"F.b\" flagged " + Hex64('2') + "\n"
    "  entry \"F.dup\" flagged " + Hex64('1') + "\n"
    "end\n"
    "anchored\n"
    "  entry \"A.a\" flag 9 offset 10 " + Hex64('1') + "\n"
    "  entry \"A.b\" full offset 10 " + Hex64('2') + "\n"
    "  entry \"A.c\" full offset 11 " + Hex64('1') + "\n"
    "end\n"
    "block\n"
    "sampled-floating\n"
    "  group 01 02 03 04 05\n"
    "    entry \"SF.a\" full " + Hex64('1') + "\n"
    "    entry \"SF.b\" flagged " + Hex64('2') + "\n"
    "  group 0A 0B 0C 0D 0E\n"
    "  group 01 02 03 04 05\n"
    "    entry \"SF.dup\" flagged " + Hex64('3') + "\n"
    "end\n"
    "sampled-anchored\n"
    "  group \"ABCDE\"\n"
    "    entry \"SA.a\" full offset 0 " + Hex64('1') + "\n"
    "end\n"
    "byterun\n"
    "  entry \"R.zero\" flagged offset 100\n"
    "  entry \"R.mz\" full offset 0 \"MZ\"\n"
    "  entry \"R.dup\" flagged offset 0 \"MZ\"\n"
    "  entry \"\\xC4\\xBE\\xC2\\xED\" full offset 0x10000 " + std::string(40, '0') + "\n"
    "end\n"
    "block\n"
    "header 6 \"Last header\" \"2026-12-22\"\n";

// The info output from its "records:" line on: everything but the file name.
std::string Tables(const std::string& info) { return info.substr(info.find("records:")); }

// The two columns drop duplicates separately. For floating patterns, full keeps F.a and F.b and
// drops F.dup, whose pattern it has already; flagged never takes F.a, so it keeps F.b and F.dup.
// R.mz and R.dup work the same way among the byte runs. A.a and A.c share a pattern but both
// count, because their offsets differ.
TEST(Vexasig, InfoCountsWhatTheLoaderKeeps) {
  const std::string src = Scratch("every.vsig"), lib = Scratch("every.lib");
  WriteText(src, kEveryKind);
  ASSERT_EQ(Vexasig({"build", src, "-o", lib}).code, 0);
  Outcome info = Vexasig({"info", lib});
  ASSERT_EQ(info.code, 0) << info.err;
  // The empty 0A group counts under full only, as a group needs a flagged member to count under
  // flagged. SF.dup is dropped although its pattern is new, because its group key came before. The
  // total counts entries as written, duplicates included: 3 floating, 3 anchored, 3
  // sampled-floating, 1 sampled-anchored and 4 byte runs make 14. Of the two headers the last one
  // is shown.
  EXPECT_EQ(Tables(info.out),
            "records: 2 header, 1 floating, 1 anchored, 1 sampled-floating, 1 sampled-anchored, 1 byterun\n"
            "header: version 6, description \"Last header\", release date \"2026-12-22\"\n"
            "tables:                          full  flagged\n"
            "  sampled-floating groups           2        1\n"
            "  sampled-floating members          2        1\n"
            "  floating patterns                 2        2\n"
            "  sampled-anchored groups           1        0\n"
            "  sampled-anchored members          1        0\n"
            "  anchored patterns                 3        1\n"
            "  byte runs                         3        2\n"
            "Total: 14\n"
            "load: succeeds\n");
  // These lines come before "records:", so the comparison above does not cover them. Two "block"
  // lines make three blocks, since the records ahead of the first one form a block too.
  EXPECT_NE(info.out.find("blocks: 3\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("ends: end of file at offset " + std::to_string(ReadBytes(lib).size())),
            std::string::npos);
}

// build -> dump -> build: the dumped source holds the same records and
// rebuilds the very same file, for the default library and for every kind.
TEST(Vexasig, DumpRebuildsTheSameLibrary) {
  struct Case {
    const char* name;
    std::string source;
  };
  std::string defaultSource;
  {
    std::ifstream in(VEXA_DEFAULT_LIBRARY_SOURCE);
    defaultSource.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Stops here if the source could not be read; otherwise the round trip would run on empty text.
  ASSERT_FALSE(defaultSource.empty());
  for (const Case& c : {Case{"default", defaultSource}, Case{"every", kEveryKind}}) {
    SCOPED_TRACE(c.name);
    const std::string base = Scratch(std::string("rt_") + c.name);
    WriteText(base + ".vsig", c.source);
    ASSERT_EQ(Vexasig({"build", base + ".vsig", "-o", base + ".lib"}).code, 0);
    Outcome dump = Vexasig({"dump", base + ".lib", "-o", base + ".dump.vsig"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    // Silence matters: dump reports on this stream when a rebuild would not be byte-identical.
    EXPECT_EQ(dump.err, "");
    ASSERT_EQ(Vexasig({"build", base + ".dump.vsig", "-o", base + ".again.lib"}).code, 0);

    EXPECT_EQ(ReadBytes(base + ".again.lib"), ReadBytes(base + ".lib"));
    // The file names differ, so only the part from "records:" on can be equal.
    EXPECT_EQ(Tables(Vexasig({"info", base + ".again.lib"}).out), Tables(Vexasig({"info", base + ".lib"}).out));
    ParseOutcome original = ParseSource(c.source, "original");
    ASSERT_TRUE(original.ok);
    // Equal files alone would not show a loss that both builds share, so the result is also held
    // against the source text.
    EXPECT_TRUE(SameContent(ReadLibraryFile(ReadBytes(base + ".again.lib")).source, original.source));
  }
}

TEST(Vexasig, DefaultLibraryHoldsTheTestFileSignature) {
  Outcome info = Vexasig({"info", VEXA_DEFAULT_LIBRARY_FILE});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("  byte runs                         1        1\nTotal: 1\nload: succeeds\n"),
            std::string::npos)
      << info.out;
  // info prints only counts, so the name, offset and bytes of the entry are checked on the records
  // themselves.
  LibraryReading read = ReadLibraryFile(ReadBytes(VEXA_DEFAULT_LIBRARY_FILE));
  ASSERT_EQ(read.source.blocks.size(), 1u);
  const auto& records = read.source.blocks[0].records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, RecordKind::Header);
  EXPECT_FALSE(records[0].description.empty());
  EXPECT_FALSE(records[0].releaseDate.empty());
  ASSERT_EQ(records[1].entries.size(), 1u);
  const SourceEntry& run = records[1].entries[0];
  // The doubled backslash is one byte in the signature.
  const std::string eicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
  EXPECT_EQ(std::string(run.bytes.begin(), run.bytes.end()), eicar);
  EXPECT_EQ(run.offset, 0);
  // A nonzero flag is what puts the run in the flagged column as well.
  EXPECT_NE(run.flag, 0);
  EXPECT_EQ(run.name, "EICAR-Test-File");
}

// A file with bytes no record carries dumps to the same tables, and says
// that it cannot be rebuilt byte for byte; a broken file is an error.
TEST(Vexasig, DumpOfFilesTheToolDidNotWrite) {
  library::LibraryWriter gaps;
  // Puts three stray bytes between two records; the writer can produce layouts that the build
  // command has no source form for.
  gaps.Header(1, "d", "r").Raw({0x11, 0x22, 0x33}).ByteRuns({{1, 4, {'a'}, "R"}});
  std::vector<std::uint8_t> gapsFile = gaps.Build().bytes;
  gapsFile.insert(gapsFile.end(), {'t', 'a', 'i', 'l'});  // after the last block
  const std::string gapsLib = Scratch("gaps.lib"), gapsDump = Scratch("gaps.dump.vsig");
  WriteBytes(gapsLib, gapsFile);
  Outcome dump = Vexasig({"dump", gapsLib, "-o", gapsDump});
  EXPECT_EQ(dump.code, 0);
  EXPECT_NE(dump.err.find("not byte-identical"), std::string::npos) << dump.err;
  ASSERT_EQ(Vexasig({"build", gapsDump, "-o", gapsLib + ".again"}).code, 0);
  Outcome info = Vexasig({"info", gapsLib});
  // Reading stops where the four added bytes begin, hence the size minus 4.
  EXPECT_NE(info.out.find("ends: block without magic at offset " + std::to_string(gapsFile.size() - 4)),
            std::string::npos)
      << info.out;
  // The rebuilt file lacks the stray bytes, but they belong to no record, so the tables agree.
  EXPECT_EQ(Tables(Vexasig({"info", gapsLib + ".again"}).out), Tables(info.out));

  library::LibraryWriter overrun;
  overrun.ByteRuns({{0, 0, {'a'}, "R"}}, 3);  // declares three, holds one
  const std::string overrunLib = Scratch("overrun.lib");
  WriteBytes(overrunLib, overrun.Build().bytes);
  Outcome broken = Vexasig({"dump", overrunLib});
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("record runs past the end of the file at offset 8; the engine loads nothing"),
            std::string::npos)
      << broken.err;
  // info describes a file the engine loads nothing from, and exits 2 for it.
  Outcome brokenInfo = Vexasig({"info", overrunLib});
  EXPECT_NE(brokenInfo.out.find("Total: 3\nload: fails"), std::string::npos) << brokenInfo.out;
  // For a file that loads nothing info exits with 2, whereas dump exits with 1.
  EXPECT_EQ(brokenInfo.code, 2);
  EXPECT_NE(brokenInfo.err.find("; the engine loads nothing from this file"), std::string::npos) << brokenInfo.err;

  const std::string text = Scratch("text.lib");
  WriteText(text, "not a library");
  EXPECT_EQ(Vexasig({"dump", text}).code, 1);
  Outcome textInfo = Vexasig({"info", text});
  EXPECT_NE(textInfo.out.find("ends: no magic at offset 0: not a library file"), std::string::npos);
  EXPECT_EQ(textInfo.code, 2);
  // rfind with position 0 can match only at the start, so this tests that the message begins with
  // the file's path.
  EXPECT_EQ(textInfo.err.rfind(text + ": ", 0), 0u) << textInfo.err;
}

TEST(Vexasig, CommandErrors) {
  const std::string bad = Scratch("bad.vsig");
  // Unquoted digits are hex: 126 of them make 63 bytes, one too few. The entry stands on the third
  // line, which the message must name.
  WriteText(bad, "block\nfloating\n  entry \"x\" full " + std::string(126, 'A') + "\nend\n");
  Outcome build = Vexasig({"build", bad, "-o", Scratch("bad.lib")});
  EXPECT_EQ(build.code, 1);
  EXPECT_EQ(build.err, bad + ":3: pattern must be exactly 64 bytes, got 63\n");

  struct Usage {
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  // Code 2 stands for a command line that makes no sense, code 1 for a file that cannot be opened.
  // In the fourth case -o takes "x" as its value, which leaves no input file.
  const Usage cases[] = {
      {{}, 2, "usage: vexasig build"},
      {{"compile", "x"}, 2, "vexasig: unknown command 'compile'"},
      {{"build", bad}, 2, "vexasig: build needs -o FILE"},
      {{"build", "-o", "x"}, 2, "vexasig: build needs a file"},
      {{"build", bad, "-o"}, 2, "vexasig: -o needs one file name"},
      {{"info", bad, "extra"}, 2, "vexasig: unexpected argument 'extra'"},
      {{"info", Scratch("missing.lib")}, 1, "vexasig: cannot open"},
      {{"build", bad + ".missing", "-o", "x"}, 1, "vexasig: cannot open"},
      {{"info", "--", "-o"}, 1, "vexasig: cannot open -o"},  // after "--" the file, whatever its name
  };
  for (const Usage& c : cases) {
    // Names the case by its expected message, since the argument list may be empty.
    SCOPED_TRACE(c.err);
    Outcome r = Vexasig(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  Outcome help = Vexasig({"-h"});
  // Help that was asked for goes to standard output with code 0; a run without arguments prints
  // its usage as an error.
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("vexasig dump FILE"), std::string::npos);
}

}  // namespace
}  // namespace vexa::vexasig
