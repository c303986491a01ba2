#include "tools/host/message_language.h"

namespace vexa::host {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

}  // namespace

MessageLanguage MessageLanguageOf(std::string_view locale) {
  if (locale.empty()) return MessageLanguage::System;
  if (!StartsWithNoCase(locale, "zh")) return MessageLanguage::English;
  if (locale.size() > 2 && locale[2] != '_' && locale[2] != '-' && locale[2] != '.' && locale[2] != '@')
    return MessageLanguage::English;  // a language whose code merely begins with "zh"
  // Taiwan, Hong Kong and Macao write traditional characters, as does a
  // locale that names the script.
  const std::string_view region = locale.substr(2);
  for (std::string_view traditional : {"_tw", "_hk", "_mo", "-tw", "-hk", "-mo", "-hant", "_hant"})
    if (StartsWithNoCase(region, traditional)) return MessageLanguage::ChineseTraditional;
  return MessageLanguage::ChineseSimplified;
}

}  // namespace vexa::host
