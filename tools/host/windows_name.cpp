/*
 * Classifies single names and compares paths by rules over UTF-16 text alone. FormOfName brings
 * the smaller checks together: a separator outranks a forbidden character, and only a name free of
 * both is tested for the endings and device names that need a verbatim path. SameReportedPath
 * works apart from these and walks two paths in step.
 */
#include "tools/host/windows_name.h"

namespace vexa::host {

namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// `upper` must already be in capitals, as only `text` is folded.
bool SameLetters(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) != upper[i]) return false;
  return true;
}

// Superscript digits count as digits for COM and LPT on Windows.
bool IsPortDigit(char16_t c) { return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3'; }

}  // namespace

bool IsDeviceName(std::u16string_view name) {
  // Cut at the first dot, so "con.d.txt" is judged as "con"; without a dot the whole name is the
  // base.
  std::u16string_view base = name.substr(0, name.find(u'.'));
  while (!base.empty() && (base.back() == u' ' || base.back() == u'.')) base.remove_suffix(1);
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
    if (SameLetters(base, device)) return true;
  return base.size() == 4 && (SameLetters(base.substr(0, 3), u"COM") || SameLetters(base.substr(0, 3), u"LPT")) &&
         IsPortDigit(base[3]);
}

bool IsForbiddenInPath(char16_t c) {
  return c < 0x20 || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

bool SameReportedPath(std::u16string_view a, std::u16string_view b) {
  for (;;) {
    const std::size_t a_end = a.find(u'\\'), b_end = b.find(u'\\');
    std::u16string_view a_name = a.substr(0, a_end), b_name = b.substr(0, b_end);
    while (!a_name.empty() && (a_name.back() == u'.' || a_name.back() == u' ')) a_name.remove_suffix(1);
    while (!b_name.empty() && (b_name.back() == u'.' || b_name.back() == u' ')) b_name.remove_suffix(1);
    // Both paths must run out of names at the same step. Letter case counts here: "a.\b" equals
    // "a\b ", but not "A\b".
    if (a_name != b_name || (a_end == std::u16string_view::npos) != (b_end == std::u16string_view::npos)) return false;
    if (a_end == std::u16string_view::npos) return true;
    a.remove_prefix(a_end + 1);
    b.remove_prefix(b_end + 1);
  }
}

NameForm FormOfName(std::u16string_view name) {
  NameForm form = NameForm::Plain;
  for (char16_t c : name) {
    if (c == u'\\' || c == u'/') return NameForm::Separator;
    // The scan goes on, since a separator further along must still win: "a:b\c" is Separator, not
    // Forbidden.
    if (c == u':' || IsForbiddenInPath(c)) form = NameForm::Forbidden;
  }
  // An empty name is reported as Separator, which also keeps back() below from being called on
  // nothing.
  if (form != NameForm::Plain || name.empty()) return name.empty() ? NameForm::Separator : form;
  if (name.back() == u'.' || name.back() == u' ' || IsDeviceName(name)) return NameForm::Verbatim;
  return NameForm::Plain;
}

}  // namespace vexa::host
