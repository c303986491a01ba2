/*
 * Checks that scan requests, scan answers, folder listing requests and listings survive being
 * encoded and decoded, and that damaged messages are refused. An encoder returns a whole message
 * that starts with a four-byte length; Body checks and removes that length, and the decoders get
 * the rest. Decoders report failure by returning false and hand their results back through
 * reference arguments, which the tests reuse from call to call.
 */
#include "tools/host/worker_protocol.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

// Needs a message of at least four bytes, as it reads them before any check. The length counts
// only what follows it, so a 17-byte message must announce 13. The bytes are made unsigned so that
// values from 0x80 up do not turn negative.
std::string Body(const std::string& message) {
  const unsigned char word[4] = {static_cast<unsigned char>(message[0]), static_cast<unsigned char>(message[1]),
                                 static_cast<unsigned char>(message[2]), static_cast<unsigned char>(message[3])};
  EXPECT_EQ(MessageLength(word), message.size() - 4);
  return message.substr(4);
}

TEST(WorkerProtocol, BatchesComeBackAsTheyWent) {
  // The explicit count of 9 keeps the zero byte and the "x" after it; without it the string would
  // end at the zero. The empty path in the middle must come back as an entry of its own.
  const std::vector<std::string> paths = {"C:\\a.exe", "", std::string("Z:\\\xC4\xBE\xC2\xED\0x", 9)};
  std::vector<std::string> decoded;
  ASSERT_TRUE(DecodeRequest(Body(EncodeRequest(paths)), decoded));
  EXPECT_EQ(decoded, paths);

  const std::vector<WorkerResult> results = {{0, 1, "EICAR-Test-File"}, {0x8007001Eu, 0, ""}, {0, 0, ""}};
  std::vector<WorkerResult> back;
  ASSERT_TRUE(DecodeAnswer(Body(EncodeAnswer(results)), back));
  ASSERT_EQ(back.size(), results.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].hr, results[i].hr);
    EXPECT_EQ(back[i].infected, results[i].infected);
    EXPECT_EQ(back[i].name, results[i].name);
  }
  // The vector still holds the three paths from above, so this also shows that decoding replaces
  // old contents instead of adding to them.
  ASSERT_TRUE(DecodeRequest(Body(EncodeRequest({})), decoded));
  EXPECT_TRUE(decoded.empty());
}

// A broken peer: no length may reach past the message.
TEST(WorkerProtocol, RejectsCutAndOverlongFields) {
  const std::string request = Body(EncodeRequest({"C:\\a.exe"}));
  const std::string answer = Body(EncodeAnswer({{0, 1, "name"}}));
  std::vector<std::string> paths;
  std::vector<WorkerResult> results;
  EXPECT_FALSE(DecodeRequest("", paths));
  for (std::size_t cut = 2; cut < request.size(); ++cut)  // 1: the kind alone, an empty batch
    EXPECT_FALSE(DecodeRequest(request.substr(0, cut), paths)) << cut;
  for (std::size_t cut = 1; cut < answer.size(); ++cut)
    EXPECT_FALSE(DecodeAnswer(answer.substr(0, cut), results)) << cut;
  // The announced length is 0xFFFFFFFF with three bytes behind it. Adding such a length to an
  // offset in 32 bits would wrap round to a small number, so a bounds check done that way would
  // let it pass. The literal is split because "abc" would otherwise be read as more hex digits of
  // the last escape.
  EXPECT_FALSE(DecodeRequest(std::string("S\xFF\xFF\xFF\xFF" "abc", 8), paths));
  EXPECT_FALSE(DecodeRequest(Body(EncodeListRequest(u"C:\\x", 0)), paths));  // a listing is no batch
}

TEST(WorkerProtocol, ListingsComeBackAsTheyWent) {
  // Any UTF-16 unit, an unpaired surrogate too: a listed name must open again.
  const std::u16string folder = u"Z:\\tmp\\\u6728\xD800x";
  const std::string request = Body(EncodeListRequest(folder, 2048));
  EXPECT_EQ(KindOfRequest(request), RequestKind::List);
  EXPECT_EQ(KindOfRequest(Body(EncodeRequest({"a"}))), RequestKind::Scan);
  EXPECT_EQ(KindOfRequest(""), RequestKind::Bad);
  EXPECT_EQ(KindOfRequest("X"), RequestKind::Bad);
  std::u16string back_folder;
  std::uint32_t budget = 0;
  ASSERT_TRUE(DecodeListRequest(request, back_folder, budget));
  EXPECT_EQ(back_folder, folder);
  EXPECT_EQ(budget, 2048u);

  // The two folders set different fields: one has an end error and entries, the other an open
  // error, the too-large flag and no entries. A decoder that swaps the errors or carries state
  // from one folder to the next fails.
  std::vector<ListedFolder> folders(2);
  folders[0].path = folder;
  folders[0].listing.end_error = 18;
  folders[0].listing.entries = {{0x10, u".", u""}, {0x20, u"Fo\u0151tan\xDC00.crt", u"FOTANU~1.CRT"}};
  folders[1].path = u"Z:\\tmp\\sub";
  folders[1].listing.open_error = 5;
  folders[1].listing.too_large = true;
  const std::string answer = Body(EncodeListing(folders));
  std::vector<ListedFolder> back;
  ASSERT_TRUE(DecodeListing(answer, back));
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_EQ(back[f].path, folders[f].path);
    EXPECT_EQ(back[f].listing.open_error, folders[f].listing.open_error);
    EXPECT_EQ(back[f].listing.end_error, folders[f].listing.end_error);
    EXPECT_EQ(back[f].listing.too_large, folders[f].listing.too_large);
    // The sizes must agree before the loop below, which indexes both lists by the same number.
    ASSERT_EQ(back[f].listing.entries.size(), folders[f].listing.entries.size());
    for (std::size_t i = 0; i < back[f].listing.entries.size(); ++i) {
      EXPECT_EQ(back[f].listing.entries[i].attributes, folders[f].listing.entries[i].attributes);
      EXPECT_EQ(back[f].listing.entries[i].name, folders[f].listing.entries[i].name);
      EXPECT_EQ(back[f].listing.entries[i].short_name, folders[f].listing.entries[i].short_name);
    }
  }
  // Every field counted: no cut of either message decodes.
  for (std::size_t cut = 0; cut < request.size(); ++cut)
    EXPECT_FALSE(DecodeListRequest(request.substr(0, cut), back_folder, budget)) << cut;
  for (std::size_t cut = 0; cut < answer.size(); ++cut) EXPECT_FALSE(DecodeListing(answer.substr(0, cut), back)) << cut;
  // Bytes left over after the last folder are an error too, so a message has to be used up
  // exactly.
  EXPECT_FALSE(DecodeListing(answer + "x", back));
  std::string bad_flag = answer;
  // The folder path has 10 UTF-16 units of two bytes each, so the index is 4 + 4 + 20 + 8 = 36. It
  // follows the layout of the message: a field added or widened ahead of the flag moves it, and
  // this sum must change with it.
  bad_flag[4 + 4 + folder.size() * 2 + 8] = 2;  // the first too-large flag: neither 0 nor 1
  EXPECT_FALSE(DecodeListing(bad_flag, back));
}

}  // namespace
}  // namespace vexa::host
