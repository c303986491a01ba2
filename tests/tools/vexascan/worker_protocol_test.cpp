/*
 * Sends path lists and scan results through the encoders and back through the decoders, then
 * checks that damaged messages are refused. Encoders give a whole message with its length word,
 * while decoders take only the body, so encoded messages pass through Body first.
 */
#include "tools/vexascan/worker_protocol.h"

#include <gtest/gtest.h>

namespace vexa::vexascan {
namespace {

// Needs a message of at least four bytes. The length word counts what follows it, not itself.
std::string Body(const std::string& message) {
  const unsigned char word[4] = {static_cast<unsigned char>(message[0]), static_cast<unsigned char>(message[1]),
                                 static_cast<unsigned char>(message[2]), static_cast<unsigned char>(message[3])};
  EXPECT_EQ(MessageLength(word), message.size() - 4);
  return message.substr(4);
}

TEST(WorkerProtocol, BatchesComeBackAsTheyWent) {
  // The explicit length 9 (3 + 4 + NUL + x) keeps the bytes from the NUL on, which a plain literal
  // would lose.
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
  // `decoded` still holds three paths here, so decoding must also empty it.
  ASSERT_TRUE(DecodeRequest(Body(EncodeRequest({})), decoded));
  EXPECT_TRUE(decoded.empty());
}

// A broken peer: no length may reach past the message.
TEST(WorkerProtocol, RejectsCutAndOverlongFields) {
  const std::string request = Body(EncodeRequest({"C:\\a.exe"}));
  const std::string answer = Body(EncodeAnswer({{0, 1, "name"}}));
  std::vector<std::string> paths;
  std::vector<WorkerResult> results;
  for (std::size_t cut = 1; cut < request.size(); ++cut)
    EXPECT_FALSE(DecodeRequest(request.substr(0, cut), paths)) << cut;
  for (std::size_t cut = 1; cut < answer.size(); ++cut)
    EXPECT_FALSE(DecodeAnswer(answer.substr(0, cut), results)) << cut;
  // The literal is split because "\xFFa" would read as one longer hex escape.
  EXPECT_FALSE(DecodeRequest(std::string("\xFF\xFF\xFF\xFF" "abc", 7), paths));
}

}  // namespace
}  // namespace vexa::vexascan
