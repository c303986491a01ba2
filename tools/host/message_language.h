// The language of the system's texts (error messages) that vexascan shows:
// the user's, named by a locale such as the launcher takes from LC_ALL,
// LC_MESSAGES or LANG. Chinese locales get Chinese texts, every other
// locale English ones; with no locale given the system chooses, as for any
// Windows program.
#ifndef VEXA_TOOLS_HOST_MESSAGE_LANGUAGE_H
#define VEXA_TOOLS_HOST_MESSAGE_LANGUAGE_H

#include <string_view>

namespace vexa::host {

enum class MessageLanguage { System, English, ChineseSimplified, ChineseTraditional };

// "zh_CN.UTF-8" -> ChineseSimplified, "zh_TW" -> ChineseTraditional,
// "en_US", "de_DE@euro", "C", "POSIX" -> English, "" -> System.
MessageLanguage MessageLanguageOf(std::string_view locale);

}  // namespace vexa::host

#endif
