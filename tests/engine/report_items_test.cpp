// The report item classes, compiled into this program: their properties,
// defaults, name matching, the file item's "Action" and the text
// conversion with the calling thread's code page.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/file_item.h"
#include "engine/item_text.h"
#include "engine/module.h"
#include "engine/report_items.h"
#include "platform/com_ptr.h"
#include "tests/support/item_property.h"

namespace vexa::test {
namespace {

using engine::FileItemActions;
using platform::ComPtr;

// "木马" in GBK.
const char kTrojanGbk[] = "\xC4\xBE\xC2\xED";
// What the four bytes above must become: two characters of two bytes each. The comparison holds
// only while the calling thread's code page decodes them as GBK.
const wchar_t kTrojanWide[] = L"\x6728\x9A6C";

// Takes over the reference the item was made with and adds none. The reference count test below
// relies on this.
ComPtr<IReportItem> Own(IReportItem* item) { return ComPtr<IReportItem>::Attach(item); }

// Sets only the type tag and the number. A VT_I4 value owns nothing, so the results need no
// VariantClear.
VARIANT Integer(long value) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// One property to check. isText selects whether text or integer is compared; the other field is
// ignored.
struct Expected {
  const char* name;
  bool isText;
  long integer;
  std::wstring text;
};

// Checks go on after a mismatch, so one run shows every wrong property, each with its name in the
// trace.
void ExpectProperties(IReportItem* item, std::initializer_list<Expected> expected) {
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    if (e.isText)
      EXPECT_TRUE(HasText(item, e.name, e.text));
    else
      EXPECT_TRUE(HasInteger(item, e.name, e.integer));
  }
}

Expected Int(const char* name, long value) { return {name, false, value, {}}; }
Expected Text(const char* name, std::wstring value) { return {name, true, 0, std::move(value)}; }

// Each text field gets a different value, so two properties mixed up inside the item would show.
// Root has its top bit set and becomes -2147483646 as a long; the expectations use the same cast.
ComPtr<IReportItem> FullRegistryItem() {
  engine::RegistryFinding f;
  f.trojanName = "Trojan.Reg";
  f.description = kTrojanGbk;
  f.key = "Software\\Run";
  f.value = "C:\\EVIL.EXE";
  f.valueName = "evil";
  f.root = static_cast<long>(0x80000002);
  f.subType = VEXA_SUBTYPE_STARTUP_VALUE;
  return Own(engine::MakeRegistryItem(f));
}

// The old and the new value differ only in the trailing program name, so confusing the two would
// show as a wrong text.
ComPtr<IReportItem> FullIniItem() {
  engine::IniFinding f;
  f.iniFileName = "system.ini";
  f.secName = "boot";
  f.valueName = "shell";
  f.oldValue = "Explorer.exe evil.exe";
  f.newValue = "Explorer.exe";
  f.description = kTrojanGbk;
  return Own(engine::MakeIniItem(f));
}

// Expected types and the subtype are written as plain numbers (0, 1, 2 and 8), which pins the
// values a host sees and not just the names of the constants.
TEST(ReportItems, EveryKindReportsWhatItWasMadeWith) {
  ComPtr<IReportItem> registry = FullRegistryItem();
  ASSERT_TRUE(registry);
  ExpectProperties(registry.get(),
                   {Int("Type", 0), Text("TrojanName", L"Trojan.Reg"), Text("Description", kTrojanWide),
                    Text("Key", L"Software\\Run"), Text("Value", L"C:\\EVIL.EXE"), Text("ValueName", L"evil"),
                    Int("Root", static_cast<long>(0x80000002)), Int("SubType", 8)});

  // A new file item already has an ActionResult, -1, although no repair has run. Its Action, by
  // contrast, cannot be read until one is set.
  ComPtr<IReportItem> file = Own(engine::MakeFileItem("C:\\A.EXE", "Trojan.File"));
  ASSERT_TRUE(file);
  ExpectProperties(file.get(), {Text("Filename", L"C:\\A.EXE"), Int("Type", 1), Text("TrojanName", L"Trojan.File"),
                                Int("ActionResult", -1)});

  ComPtr<IReportItem> ini = FullIniItem();
  ASSERT_TRUE(ini);
  ExpectProperties(ini.get(), {Int("Type", 2), Text("IniFileName", L"system.ini"), Text("SecName", L"boot"),
                               Text("ValueName", L"shell"), Text("OldValue", L"Explorer.exe evil.exe"),
                               Text("NewValue", L"Explorer.exe"), Text("Description", kTrojanWide)});
}

// HasText fails on a null BSTR, so each empty expectation here also demands an allocated string of
// length 0.
TEST(ReportItems, UnfilledItemsGiveDefaultsAndEmptyTextsThatAreNotNull) {
  ComPtr<IReportItem> registry = Own(engine::MakeRegistryItem({}));
  ExpectProperties(registry.get(), {Text("TrojanName", L""), Text("Description", L""), Text("Key", L""),
                                    Text("Value", L""), Text("ValueName", L""), Int("Root", 0), Int("SubType", 0)});
  ComPtr<IReportItem> ini = Own(engine::MakeIniItem({}));
  ExpectProperties(ini.get(), {Text("IniFileName", L""), Text("NewValue", L""), Text("Description", L"")});
  // Null names are accepted by the file item and read back as empty texts.
  ComPtr<IReportItem> file = Own(engine::MakeFileItem(nullptr, nullptr));
  ExpectProperties(file.get(), {Text("Filename", L""), Text("TrojanName", L"")});
}

TEST(ReportItems, NamesMatchWithoutCaseAndUnknownNamesDifferByKind) {
  ComPtr<IReportItem> registry = FullRegistryItem();
  ComPtr<IReportItem> file = Own(engine::MakeFileItem("C:\\A.EXE", "T"));
  ComPtr<IReportItem> ini = FullIniItem();
  ExpectProperties(registry.get(), {Int("type", 0), Int("SUBTYPE", 8), Text("vALUEnAME", L"evil")});
  ExpectProperties(file.get(), {Int("TYPE", 1), Text("filename", L"C:\\A.EXE")});
  ExpectProperties(ini.get(), {Int("tyPe", 2), Text("secname", L"boot")});

  struct Case {
    IReportItem* item;
    const char* name;
    HRESULT expected;
  };
  // "Typ" and "Types" are one letter short of and one letter beyond a real name, which rules out
  // matching by prefix. For an unknown name the registry and ini items answer E_FAIL and the file
  // item E_NOTIMPL.
  const Case cases[] = {
      {registry.get(), "Filename", E_FAIL}, {registry.get(), "Typ", E_FAIL},     {registry.get(), "", E_FAIL},
      {ini.get(), "Key", E_FAIL},           {file.get(), "Key", E_NOTIMPL},      {file.get(), "Types", E_NOTIMPL},
      {file.get(), "Action", E_UNEXPECTED},  // no action chosen yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Poisoned anew for each case. The comparison afterwards covers every byte, so a failing
    // GetValue may not even set the type to VT_EMPTY.
    VARIANT v = PoisonedVariant();
    EXPECT_EQ(c.expected, c.item->GetValue(c.name, &v, 0));
    EXPECT_TRUE(IsPoisoned(v));
  }
  for (IReportItem* item : {registry.get(), file.get(), ini.get()}) {
    VARIANT v = PoisonedVariant();
    // Either argument being null gives E_POINTER in all three kinds, even though "Type" is a name
    // they all know.
    EXPECT_EQ(E_POINTER, item->GetValue(nullptr, &v, 0));
    EXPECT_EQ(E_POINTER, item->GetValue("Type", nullptr, 0));
    EXPECT_TRUE(IsPoisoned(v));
  }
}

TEST(ReportItems, OnlyTheFileItemsActionCanBeSet) {
  const VARIANT two = Integer(2);
  // The temporary item lives until the end of the full expression, long enough for the call.
  EXPECT_EQ(E_NOTIMPL, FullRegistryItem()->SetValue("SubType", &two));
  EXPECT_EQ(E_NOTIMPL, FullIniItem()->SetValue("NewValue", &two));

  ComPtr<IReportItem> file = Own(engine::MakeFileItem("C:\\A.EXE", "T"));
  EXPECT_EQ(E_POINTER, file->SetValue(nullptr, &two));
  EXPECT_EQ(E_POINTER, file->SetValue("Action", nullptr));
  EXPECT_EQ(E_NOTIMPL, file->SetValue("ActionResult", &two));
  // The text "2" could be converted to a valid number, but SetValue takes the type as it is and
  // refuses it.
  VARIANT text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"2");
  EXPECT_EQ(E_FAIL, file->SetValue("Action", &text));
  // Frees the string allocated above, which still belongs to the test.
  VariantClear(&text);
  VARIANT v = PoisonedVariant();
  EXPECT_EQ(E_UNEXPECTED, file->GetValue("Action", &v, 0)) << "a refused value changes nothing";

  struct Case {
    long set;
    long stored;
  };
  // Only the low 16 bits are kept and then sign-extended. 65538 is 0x10002 and gives 2; 0x18000
  // leaves 0x8000, which is -32768; -2 ends in 0xFFFE and stays -2.
  for (const Case& c : {Case{3, 3}, Case{65538, 2}, Case{-2, -2}, Case{0x18000, -32768}}) {
    SCOPED_TRACE(c.set);
    const VARIANT value = Integer(c.set);
    // Lower case on purpose: names ignore case when setting as well as when reading.
    EXPECT_EQ(S_OK, file->SetValue("action", &value));
    EXPECT_TRUE(HasInteger(file.get(), "Action", c.stored)) << "the low 16 bits, signed";
  }
  // The stored value becomes -1, the mark for no action, so this call succeeds and yet returns the
  // item to its initial state.
  const VARIANT unset = Integer(0xFFFF);
  EXPECT_EQ(S_OK, file->SetValue("Action", &unset));
  EXPECT_EQ(E_UNEXPECTED, file->GetValue("Action", &v, 0)) << "0xFFFF is -1, not chosen";
}

TEST(ReportItems, FileRepairSeesThePreviousActionAndSetsTheResult) {
  ComPtr<IReportItem> file = Own(engine::MakeFileItem("C:\\A.EXE", "T"));
  // The pair of current and previous action moves from (-1, -1) to (2, -1) after the first choice
  // and to (3, 2) after the second.
  FileItemActions actions;
  ASSERT_TRUE(engine::ReadFileItemActions(file.get(), &actions));
  EXPECT_EQ(-1, actions.action);
  EXPECT_EQ(-1, actions.previousAction);

  const VARIANT del = Integer(VEXA_ACTION_DELETE), rename = Integer(VEXA_ACTION_RENAME);
  file->SetValue("Action", &del);
  ASSERT_TRUE(engine::ReadFileItemActions(file.get(), &actions));
  EXPECT_EQ(2, actions.action);
  EXPECT_EQ(-1, actions.previousAction) << "set once";
  file->SetValue("Action", &rename);
  ASSERT_TRUE(engine::ReadFileItemActions(file.get(), &actions));
  EXPECT_EQ(3, actions.action);
  EXPECT_EQ(2, actions.previousAction);

  // The result is set through the engine's own function, since SetValue refuses "ActionResult"
  // from a host.
  EXPECT_TRUE(engine::SetFileItemActionResult(file.get(), VEXA_RESULT_AT_RESTART));
  EXPECT_TRUE(HasInteger(file.get(), "ActionResult", 1));

  // Any other item, the engine's or not, is no file item.
  for (IReportItem* other : {FullRegistryItem().get(), FullIniItem().get()}) {
    EXPECT_FALSE(engine::ReadFileItemActions(other, &actions));
    EXPECT_FALSE(engine::SetFileItemActionResult(other, 0));
  }
  // A null item is answered with false, so callers need no check of their own.
  EXPECT_FALSE(engine::ReadFileItemActions(nullptr, &actions));
}

TEST(ReportItems, EachItemHoldsOneModuleLockAndAnswersOnlyItsInterface) {
  // Counts are compared with this baseline rather than with 0, so locks held elsewhere in the
  // program do not matter.
  const LONG before = engine::ModuleLockCount();
  {
    // The array is confined to the inner scope, so all three items are destroyed before the final
    // count is read.
    ComPtr<IReportItem> items[] = {FullRegistryItem(), Own(engine::MakeFileItem("a", "b")), FullIniItem()};
    EXPECT_EQ(before + 3, engine::ModuleLockCount());
    for (auto& item : items) {
      ComPtr<IUnknown> unknown;
      EXPECT_EQ(S_OK, item->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.put())));
      EXPECT_EQ(static_cast<IUnknown*>(item.get()), unknown.get());
      // Any non-null start value will do, and the variable's own address is one. The refused query
      // must replace it with null.
      void* out = &out;
      EXPECT_EQ(E_NOINTERFACE, item->QueryInterface(IID_IScanKernel, &out));
      EXPECT_EQ(nullptr, out);
      // One reference in items, one in unknown and the one just added make 3. The Release below
      // takes back the last; without it the item would survive the scope and keep its module lock.
      EXPECT_EQ(3u, item->AddRef()) << "made with one reference, one more from the query";
      item->Release();
    }
  }
  EXPECT_EQ(before, engine::ModuleLockCount());
}

// The thread's locale, not the process code page, decides the conversion.
TEST(ItemText, TextsConvertWithTheCallingThreadsCodePage) {
  engine::IniFinding f;
  f.description = "\xC0\xE1";
  // The item is made under the original locale and read under the Russian one. A correct text
  // therefore shows that the bytes are kept as they are and converted on each read.
  ComPtr<IReportItem> ini = Own(engine::MakeIniItem(f));
  const LCID original = GetThreadLocale();
  // Code page 1251 turns the bytes C0 and E1 into U+0410 and U+0431. If the locale cannot be set,
  // the test ends here with nothing to restore.
  ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT)));
  EXPECT_EQ(1251u, engine::ThreadAnsiCodePage());
  EXPECT_TRUE(HasText(ini.get(), "Description", L"\x0410\x0431"));
  // The locale belongs to the thread, which goes on to run other tests.
  SetThreadLocale(original);
  EXPECT_EQ(GetACP(), engine::ThreadAnsiCodePage());
}

TEST(ItemText, BstrsComeBackToTheNarrowTextTheyWereMadeFrom) {
  // The last text needs its explicit length: built from the pointer alone it would end at the
  // embedded null and hold one character instead of three.
  for (const std::string& narrow : {std::string(kTrojanGbk) + "\\x.exe", std::string(), std::string("a\0b", 3)}) {
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(S_OK, engine::StoreTextVariant(narrow, &v));
    ASSERT_EQ(VT_BSTR, v.vt);
    ASSERT_NE(nullptr, v.bstrVal);
    // Not empty at the start, so the empty case passes only if the function really overwrites the
    // output.
    std::string back = "poison";
    EXPECT_TRUE(engine::NarrowFromBstr(v.bstrVal, &back));
    EXPECT_EQ(narrow, back);
    VariantClear(&v);
  }
}

}  // namespace
}  // namespace vexa::test
