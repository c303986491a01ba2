/*
 * Runs a table of locale names through MessageLanguageOf and compares each result with the
 * expected message language.
 */
#include "tools/host/message_language.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

TEST(MessageLanguage, ChineseLocalesGetChineseEveryOtherEnglish) {
  const struct {
    // Letter case and separator vary, so ZH_cn and zh-Hant must still count as Chinese; zha must
    // not, which rules out matching on the first two letters alone.
    const char* locale;
    MessageLanguage language;
  } cases[] = {
      {"", MessageLanguage::System},
      {"zh_CN.UTF-8", MessageLanguage::ChineseSimplified},
      {"zh_CN.GB18030", MessageLanguage::ChineseSimplified},
      {"zh_SG", MessageLanguage::ChineseSimplified},
      {"zh", MessageLanguage::ChineseSimplified},
      {"ZH_cn", MessageLanguage::ChineseSimplified},
      {"zh_TW.UTF-8", MessageLanguage::ChineseTraditional},
      {"zh_HK", MessageLanguage::ChineseTraditional},
      {"zh-Hant", MessageLanguage::ChineseTraditional},
      {"en_US.UTF-8", MessageLanguage::English},
      {"de_DE@euro", MessageLanguage::English},
      {"C", MessageLanguage::English},
      {"POSIX", MessageLanguage::English},
      {"C.UTF-8", MessageLanguage::English},
      {"zha", MessageLanguage::English},  // Zhuang, not Chinese
  };
  // A mismatch doesn't stop the loop, so later rows still run; the streamed locale identifies the
  // failing row.
  for (const auto& c : cases) EXPECT_EQ(MessageLanguageOf(c.locale), c.language) << c.locale;
}

}  // namespace
}  // namespace vexa::host
