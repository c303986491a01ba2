// CScanKernel's identity and IScanKernel methods, the library information
// object and the repair object's dispatch, driven through vexa.dll.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "tests/support/iat_patch.h"
#include "tests/support/item_property.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {
namespace {

using platform::ComPtr;

// Gives each test a fresh kernel from the shared DLL and checks afterwards that nothing is left
// alive in it.
class EngineObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, dll_.module());
    kernel_ = dll_.NewKernel();
    ASSERT_TRUE(kernel_);
  }
  void TearDown() override {
    // The fixture's own reference has to go first, or the DLL would still count the kernel.
    // Pointers local to a test body are already released by now.
    kernel_ = {};
    EXPECT_EQ(S_OK, dll_.CanUnloadNow()) << "an object outlived the test";
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the callers test
  // the pointer instead.
  ComPtr<IReportItem> LibraryInfo() {
    ComPtr<IReportItem> info;
    EXPECT_EQ(S_OK, kernel_->GetLibraryInfo(info.put()));
    return info;
  }

  const VexaDll& dll_ = VexaDll::Shared();
  ComPtr<IScanKernel> kernel_;
};

// The returned pointer owns the new reference, so a result that is dropped is released at once.
// The tests expect it to be null when the interface is refused.
ComPtr<IUnknown> Query(IUnknown* object, REFIID iid, HRESULT* hr) {
  ComPtr<IUnknown> out;
  *hr = object->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
  return out;
}

TEST_F(EngineObjectTest, ThreeInterfacesShareOneIdentityAndOneCount) {
  HRESULT hr = E_FAIL;
  ComPtr<IUnknown> identity = Query(kernel_.get(), IID_IUnknown, &hr);
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ(static_cast<IUnknown*>(kernel_.get()), identity.get()) << "IScanKernel is the object's IUnknown";

  for (const IID* iid : {&IID_IScanKernel, &IID_IFileScan, &IID_ISystemCheck}) {
    ComPtr<IUnknown> face = Query(kernel_.get(), *iid, &hr);
    ASSERT_EQ(S_OK, hr);
    // COM requires each interface of an object to give the same IUnknown pointer, which is what
    // identifies the object.
    EXPECT_EQ(identity.get(), Query(face.get(), IID_IUnknown, &hr).get());
    // Each interface must also lead to each of the others, itself included, so all nine pairs are
    // tried.
    for (const IID* other : {&IID_IScanKernel, &IID_IFileScan, &IID_ISystemCheck}) {
      Query(face.get(), *other, &hr);
      EXPECT_EQ(S_OK, hr);
    }
    for (const IID* foreign : {&IID_IDispatch, &IID_IReportItem, &IID_IItemRepair, &IID_IClassFactory}) {
      EXPECT_FALSE(Query(face.get(), *foreign, &hr));
      EXPECT_EQ(E_NOINTERFACE, hr);
    }
  }

  // kernel_, identity and scan: three references on one count.
  ComPtr<IUnknown> scan = Query(kernel_.get(), IID_IFileScan, &hr);
  // The references taken in the loop are gone by now, so three remain and AddRef makes four. The
  // Release below takes that extra one back.
  EXPECT_EQ(4u, scan->AddRef());
  scan->Release();
  identity = {};
  kernel_ = {};
  // The scan pointer alone is left, and it goes at the end of this body, before TearDown expects
  // S_OK.
  EXPECT_EQ(S_FALSE, dll_.CanUnloadNow()) << "the IFileScan reference keeps the object";
}

TEST_F(EngineObjectTest, LibraryInfoBeforeAnyLibraryIsZeroAndEmpty) {
  ComPtr<IReportItem> info = LibraryInfo();
  ASSERT_TRUE(info);
  EXPECT_TRUE(HasInteger(info.get(), "Version", 0));
  EXPECT_TRUE(HasInteger(info.get(), "Total", 0));
  EXPECT_TRUE(HasText(info.get(), "Description", L""));
  EXPECT_TRUE(HasText(info.get(), "ReleaseDate", L""));
  EXPECT_TRUE(HasInteger(info.get(), "tOTAL", 0)) << "names are matched without regard to case";
}

TEST_F(EngineObjectTest, LibraryInfoRefusesWhatItDoesNotHave) {
  EXPECT_EQ(E_POINTER, kernel_->GetLibraryInfo(nullptr));
  ComPtr<IReportItem> info = LibraryInfo();
  ASSERT_TRUE(info);

  // The variant starts with a recognisable content, so a failed call that wrote to it would show.
  VARIANT v = PoisonedVariant();
  EXPECT_EQ(E_FAIL, info->GetValue("Type", &v, 0)) << "library information has no Type";
  EXPECT_TRUE(IsPoisoned(v));
  EXPECT_EQ(E_POINTER, info->GetValue(nullptr, &v, 0));
  EXPECT_EQ(E_POINTER, info->GetValue("Version", nullptr, 0));
  EXPECT_TRUE(IsPoisoned(v));

  VARIANT four;
  four.vt = VT_I4;
  four.lVal = 4;
  // The value offered is 4, so the 0 read back below shows that the refusal changed nothing.
  EXPECT_EQ(E_NOTIMPL, info->SetValue("Version", &four));
  EXPECT_TRUE(HasInteger(info.get(), "Version", 0));

  HRESULT hr = E_FAIL;
  EXPECT_TRUE(Query(info.get(), IID_IReportItem, &hr));
  EXPECT_FALSE(Query(info.get(), IID_IScanKernel, &hr));
  EXPECT_EQ(E_NOINTERFACE, hr);
}

// Stands in for an allocation that fails.
BSTR WINAPI NoBstr(const OLECHAR*, UINT) { return nullptr; }

TEST_F(EngineObjectTest, TextWithoutMemoryForItsBstrLeavesTheVariantUntouched) {
  ComPtr<IReportItem> info = LibraryInfo();
  ASSERT_TRUE(info);
  // Patches the DLL's import and not the test's own, so it is the engine's string allocation that
  // fails.
  IatPatch patch(dll_.module(), "oleaut32.dll", "SysAllocStringLen", reinterpret_cast<const void*>(&NoBstr));
  ASSERT_TRUE(patch.Active());
  VARIANT v = PoisonedVariant();
  EXPECT_EQ(E_OUTOFMEMORY, info->GetValue("Description", &v, 0));
  // The failure has to come before anything is written, or the caller could go on to clear a
  // half-filled variant.
  EXPECT_TRUE(IsPoisoned(v));
  EXPECT_TRUE(HasInteger(info.get(), "Version", 0)) << "integers need no allocation";
}

TEST_F(EngineObjectTest, EveryMethodOfIScanKernelAnswersItsContract) {
  EXPECT_EQ(S_OK, kernel_->SetEventSink(nullptr));
  EXPECT_EQ(S_OK, kernel_->UnloadLibraries());
  // Each of the five values is accepted, -1 included; the mode is printed so that a failure names
  // it.
  for (long mode : {0L, 1L, 2L, 3L, -1L}) EXPECT_EQ(S_OK, kernel_->SetSignatureProfile(mode)) << mode;
  char missing[MAX_PATH];
  lstrcpyA(missing, (dll_.folder() + "\\no such library.lib").c_str());
  EXPECT_EQ(E_FAIL, kernel_->LoadLibraryFile(missing));
}

// A report item of the host's own making: the repair object must read its
// "Type" and refuse every kind it has no routine for.
class HostItem : public IReportItem {
 public:
  explicit HostItem(VARIANT type) : type_(type) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the item lives on the test's stack and is never deleted through
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetValue(const char* name, VARIANT* value, long reserved) override {
    // Counted before the arguments are tested, so a read of another property would show in the
    // count even though it is refused.
    ++reads;
    if (lstrcmpA(name, "Type") != 0 || reserved != 0) return E_INVALIDARG;
    if (type_.vt == VT_EMPTY) return E_FAIL;
    // Copies the string as well, so the caller can clear its variant without freeing the one held
    // here.
    return VariantCopy(value, &type_);
  }
  HRESULT STDMETHODCALLTYPE SetValue(const char*, const VARIANT*) override {
    ++writes;
    return E_NOTIMPL;
  }
  int reads = 0;
  int writes = 0;

 private:
  // A plain structure copy: a BSTR in it is still the test's, and this class does not free it.
  VARIANT type_;
};

TEST_F(EngineObjectTest, RepairRefusesItemsWithoutARepairableType) {
  ComPtr<IItemRepair> repair = dll_.Create<IItemRepair>(CLSID_CItemRepair, IID_IItemRepair);
  ASSERT_TRUE(repair);
  EXPECT_EQ(E_POINTER, repair->Repair(nullptr, 0));

  // Three ways to have no repairable type: the read fails, the number has no repair routine, or
  // the "1" is text and not an integer.
  VARIANT unreadable, three, text;
  unreadable.vt = VT_EMPTY;
  three.vt = VT_I4;
  three.lVal = 3;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"1");
  // The list copies the variants but not the string, so all copies of text share one BSTR. It is
  // freed once, after the loop.
  for (const VARIANT& type : {unreadable, three, text}) {
    HostItem item(type);
    EXPECT_EQ(E_NOTIMPL, repair->Repair(&item, 0)) << "type tag " << type.vt;
    // The refusal must rest on a single read of "Type" and must write nothing to the item.
    EXPECT_EQ(1, item.reads);
    EXPECT_EQ(0, item.writes);
  }
  VariantClear(&text);

  ComPtr<IReportItem> info = LibraryInfo();
  // The same refusal with an item of the engine's own, whose read of "Type" fails.
  EXPECT_EQ(E_NOTIMPL, repair->Repair(info.get(), 0)) << "library information has no Type";

  HRESULT hr = E_FAIL;
  EXPECT_TRUE(Query(repair.get(), IID_IUnknown, &hr));
  EXPECT_FALSE(Query(repair.get(), IID_IScanKernel, &hr));
  EXPECT_EQ(E_NOINTERFACE, hr);
}

}  // namespace
}  // namespace vexa::test
