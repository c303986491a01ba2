#include "tools/host/engine_texts.h"

#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

TEST(EngineTextsTest, FixedTextsHaveTheirRenderingAndNothingElseDoes) {
  struct Case {
    const char* text;
    const char* english;  // null: none
  } cases[] = {
      {"修改CHM文件关联的可疑程序", "Suspicious program that changed the CHM file association"},
      {"自动运行的木马程序!", "Trojan program run at startup!"},
      {"可能是恶意程序: 本地驱动器根目录发现Autorun.inf文件",
       "Possibly malicious: an Autorun.inf file in the root folder of a local drive"},
      // A location keeps the drive or path the engine appended.
      {"正在检查驱动器 C:", "Checking drive C:"},
      {"正在检查根目录文件 C:\\svchost.exe", "Checking the root folder entry C:\\svchost.exe"},
      // Names from signature libraries are the library's own, even when
      // they begin or end like a fixed text.
      {"EICAR-Test-File", nullptr},
      {"木马.测试", nullptr},
      {"发现脚本型木马.变种", nullptr},
      {"自动运行的木马程序", nullptr},  // without its "!"
      {"", nullptr},
      {"正在检查驱动器", nullptr},  // a location needs its space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> english = EnglishOfEngineText(c.text);
    ASSERT_EQ(english.has_value(), c.english != nullptr);
    if (c.english) EXPECT_EQ(*english, c.english);
  }
}

TEST(EngineTextsTest, ReadableTextKeepsTheEngineTextBesideTheRendering) {
  EXPECT_EQ(ReadableEngineText("Win.ini被修改", true), "Win.ini was changed (Win.ini被修改)");
  EXPECT_EQ(ReadableEngineText("Win.ini被修改", false), "Win.ini被修改");
  EXPECT_EQ(ReadableEngineText("EICAR-Test-File", true), "EICAR-Test-File");
}

// The engine's sources spell their Chinese texts as GBK escapes in string
// literals. Every such literal (adjacent ones joined, as the compiler joins
// them) is a text the table renders, or one of those below that never reach
// a host: a new text in the engine without a rendering fails here.
const std::set<std::string> kNeverSent = {
    "海阳顶端网", "木马",  // phrases the script check looks for in files
    "传奇", "奇迹", "在线杀毒", "翠岭舟桥",  // words the DLL check looks for
    "权限不够,无法对系统进行全面检查,请以管理员帐号登录",  // the engine's own message box
};

// The byte strings of the C++ string literals of `source`; comments,
// character literals and raw strings are stepped over.
std::vector<std::string> StringLiterals(const std::string& s) {
  std::vector<std::string> out;
  bool joinable = false;  // only blanks since the last literal ended
  std::size_t i = 0;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      i = s.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
      continue;
    }
    if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"') {
      const std::size_t open = s.find('(', i + 2);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      i = s.find(close, open) + close.size();
      joinable = false;
      continue;
    }
    if (c == '\'' && !(i > 0 && hex(s[i - 1]))) {  // not a digit separator
      for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\') ++i;
      ++i;
      joinable = false;
      continue;
    }
    if (c == '"') {
      std::string bytes;
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\') {
          bytes += s[i];
          continue;
        }
        const char e = s[++i];
        if (e == 'x') {
          unsigned v = 0;
          while (i + 1 < s.size() && hex(s[i + 1])) v = v * 16 + std::stoul(std::string(1, s[++i]), nullptr, 16);
          bytes += static_cast<char>(v);
        } else if (e >= '0' && e <= '7') {
          unsigned v = static_cast<unsigned>(e - '0');
          for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
            v = v * 8 + static_cast<unsigned>(s[++i] - '0');
          bytes += static_cast<char>(v);
        } else {
          bytes += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
      }
      ++i;
      if (joinable && !out.empty()) out.back() += bytes;
      else out.push_back(bytes);
      joinable = true;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) joinable = false;
    ++i;
  }
  return out;
}

std::string GbkToUtf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(gbk.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(gbk.data());
  std::size_t in_left = gbk.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t r = iconv(cd, &in, &in_left, &to, &to_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - to_left);
  return out;
}

TEST(EngineTextsTest, EveryChineseTextOfTheEngineSourcesIsRenderedOrNeverSent) {
  namespace fs = std::filesystem;
  std::size_t texts = 0;
  for (const char* folder : {"engine", "checks", "scan", "repair", "library"}) {
    for (const auto& file : fs::recursive_directory_iterator(fs::path(VEXA_SOURCE_DIR) / folder)) {
      const std::string ext = file.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(file.path(), std::ios::binary);
      std::stringstream source;
      source << in.rdbuf();
      for (const std::string& literal : StringLiterals(source.str())) {
        bool wide = false;
        for (char c : literal) wide |= static_cast<unsigned char>(c) >= 0x80;
        if (!wide) continue;
        const std::string text = GbkToUtf8(literal);
        SCOPED_TRACE(file.path().string() + ": " + text);
        ASSERT_FALSE(text.empty()) << "not GBK";
        ++texts;
        if (kNeverSent.count(text) == 0) EXPECT_TRUE(EnglishOfEngineText(text).has_value());
      }
    }
  }
  // The texts the engine sends today and the phrases it looks for: a parse
  // that found none would pass the loop above by seeing nothing.
  EXPECT_GE(texts, 25u);
}

}  // namespace
}  // namespace vexa::host
