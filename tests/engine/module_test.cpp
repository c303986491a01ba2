// The module seen from a host: class objects, factories, instance creation
// and the lock count that DllCanUnloadNow reports.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/iat_patch.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {
namespace {

using platform::ComPtr;

// Start value for out parameters. As it is not null, a later comparison with nullptr proves that
// the call itself cleared the pointer.
void* const kPoison = reinterpret_cast<void*>(0xBDBDBDBD);

// Fixture around the one shared DLL copy. Lock counts carry over from test to test, so the check
// in TearDown pins a leak on the test that caused it. ComPtr locals of a test body are already
// released by then.
class ModuleTest : public ::testing::Test {
 protected:
  // Without a module the export pointers are null. A fatal failure in SetUp keeps the test body
  // from running and calling through them.
  void SetUp() override { ASSERT_NE(nullptr, dll_.module()); }
  // Every test gives back all it took: nothing may keep the module loaded.
  void TearDown() override { EXPECT_EQ(S_OK, dll_.CanUnloadNow()) << "an object or lock outlived the test"; }

  const VexaDll& dll_ = VexaDll::Shared();
};

TEST_F(ModuleTest, GetClassObjectRejectsNullOutUnknownClassAndOtherInterfaces) {
  EXPECT_EQ(E_POINTER, dll_.GetClassObject(CLSID_CScanKernel, IID_IClassFactory, nullptr));

  void* out = kPoison;
  // An interface id is passed as the class id: a well-formed GUID that names no class.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, dll_.GetClassObject(IID_IScanKernel, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);

  out = kPoison;
  // Here the class exists and only the requested interface is wrong, which gives a different error
  // but clears the pointer just the same.
  EXPECT_EQ(E_NOINTERFACE, dll_.GetClassObject(CLSID_CItemRepair, IID_IDispatch, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(ModuleTest, EachClassHasOneFactoryThatLocksTheModuleOnlyWhileTheHostHoldsIt) {
  for (const CLSID* clsid : {&CLSID_CScanKernel, &CLSID_CItemRepair}) {
    ComPtr<IClassFactory> first = dll_.Factory(*clsid);
    ASSERT_TRUE(first);
    ComPtr<IUnknown> second;
    ASSERT_EQ(S_OK, dll_.GetClassObject(*clsid, IID_IUnknown, reinterpret_cast<void**>(second.put())));
    // COM identity is decided on the IUnknown pointer, so both sides are compared as IUnknown.
    // Equal pointers mean that the second request was answered with the same factory.
    EXPECT_EQ(static_cast<IUnknown*>(first.get()), second.get());
    EXPECT_EQ(S_FALSE, dll_.CanUnloadNow());
    // Two host references exist at this point. Dropping one must keep the module locked, and only
    // dropping the second may free it.
    first = {};
    EXPECT_EQ(S_FALSE, dll_.CanUnloadNow()) << "the host still holds the factory";
    second = {};
    EXPECT_EQ(S_OK, dll_.CanUnloadNow()) << "a factory that is only cached keeps nothing loaded";
  }
}

TEST_F(ModuleTest, CreateInstanceRefusesAggregationNullOutAndForeignInterfaces) {
  // One refused creation. The flag outer says whether a controlling object is passed, and what
  // names the row in the failure trace.
  struct Case {
    const char* what;
    const CLSID* clsid;
    bool outer;
    const IID* iid;
    HRESULT expected;
  };
  // The aggregated rows ask for interfaces that would be valid without an outer object, so the
  // refusal can only come from the aggregation. The other rows pass no outer object and fail on
  // the interface alone.
  const Case cases[] = {
      {"aggregated engine, IUnknown", &CLSID_CScanKernel, true, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"aggregated engine, IScanKernel", &CLSID_CScanKernel, true, &IID_IScanKernel, CLASS_E_NOAGGREGATION},
      {"aggregated repair, IUnknown", &CLSID_CItemRepair, true, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"engine as IDispatch", &CLSID_CScanKernel, false, &IID_IDispatch, E_NOINTERFACE},
      {"engine as IReportItem", &CLSID_CScanKernel, false, &IID_IReportItem, E_NOINTERFACE},
      {"engine as IItemRepair", &CLSID_CScanKernel, false, &IID_IItemRepair, E_NOINTERFACE},
      {"repair as IScanKernel", &CLSID_CItemRepair, false, &IID_IScanKernel, E_NOINTERFACE},
      {"repair as IDispatch", &CLSID_CItemRepair, false, &IID_IDispatch, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IClassFactory> factory = dll_.Factory(*c.clsid);
    ASSERT_TRUE(factory);
    ComPtr<IClassFactory> outer = dll_.Factory(*c.clsid);  // any live IUnknown will do
    void* out = kPoison;
    EXPECT_EQ(c.expected,
              factory->CreateInstance(c.outer ? static_cast<IUnknown*>(outer.get()) : nullptr, *c.iid, &out));
    EXPECT_EQ(nullptr, out);
    // A null out pointer is refused even where the interface is wrong as well, so E_POINTER takes
    // precedence over E_NOINTERFACE.
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, *c.iid, nullptr));
    // Both factory references have to go first. While the host holds a factory the module stays
    // locked, which would hide whether the refused instance left a lock.
    factory = {};
    outer = {};
    EXPECT_EQ(S_OK, dll_.CanUnloadNow()) << "the refused instance was not destroyed";
  }
}

// Server locks belong to the module and not to the factory pointer that took them. The count goes
// to 2, survives the release of the factory, and falls to 1 and then 0 through pointers fetched
// anew. TearDown sees the final 0.
TEST_F(ModuleTest, LockServerPairsBalanceAcrossFactoryReleases) {
  ComPtr<IClassFactory> factory = dll_.Factory(CLSID_CItemRepair);
  ASSERT_TRUE(factory);
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  factory = {};
  EXPECT_EQ(S_FALSE, dll_.CanUnloadNow());

  // LockServer can only be called through a factory, so one is fetched again for each unlock. It
  // is released before the next check because it holds the module itself.
  factory = dll_.Factory(CLSID_CItemRepair);
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  factory = {};
  EXPECT_EQ(S_FALSE, dll_.CanUnloadNow()) << "one server lock is left";

  factory = dll_.Factory(CLSID_CItemRepair);
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
}

// Objects are dropped one at a time, the engine first, so that each S_FALSE rests on the objects
// still alive. After the last one, TearDown expects S_OK.
TEST_F(ModuleTest, EveryLiveObjectKeepsTheModuleLoaded) {
  ComPtr<IScanKernel> kernel = dll_.NewKernel();
  ASSERT_TRUE(kernel);
  ComPtr<IItemRepair> repair = dll_.Create<IItemRepair>(CLSID_CItemRepair, IID_IItemRepair);
  ASSERT_TRUE(repair);
  ComPtr<IReportItem> info;
  ASSERT_EQ(S_OK, kernel->GetLibraryInfo(info.put()));

  kernel = {};
  EXPECT_EQ(S_FALSE, dll_.CanUnloadNow()) << "repair object and library information are alive";
  repair = {};
  EXPECT_EQ(S_FALSE, dll_.CanUnloadNow()) << "an item outlives the engine object that made it";
  info = {};
}

// The next allocation of vexa.dll fails; the ones after it (for the
// exception that reports it, say) succeed. Made by patching the allocator
// that vexa.dll imports.
using MallocFunction = void*(__cdecl*)(size_t);
// Filled from the patch once it is in place. The replacement forwards to it every request that it
// does not fail.
MallocFunction g_realMalloc = nullptr;
// Number of coming allocations that return null. It is set to 1 directly before the call under
// test, so that no other step of the test uses it up.
int g_failingAllocations = 0;
// Called through the import slot of malloc, so signature and calling convention must be those of
// malloc.
void* __cdecl FailNextAllocation(size_t size) {
  if (g_failingAllocations > 0) {
    --g_failingAllocations;
    return nullptr;
  }
  return g_realMalloc(size);
}

TEST_F(ModuleTest, OutOfMemoryLeavesNothingBehind) {
  // Factory and kernel are made before the patch, so their own allocations cannot be the failing
  // one.
  ComPtr<IClassFactory> factory = dll_.Factory(CLSID_CScanKernel);
  ComPtr<IScanKernel> kernel = dll_.NewKernel();
  ASSERT_TRUE(factory && kernel);
  {
    IatPatch malloc(dll_.module(), "msvcrt.dll", "malloc", reinterpret_cast<const void*>(&FailNextAllocation));
    // Without a patched slot the replacement would never run and the calls below would succeed, so
    // the test stops here.
    ASSERT_TRUE(malloc.Active());
    g_realMalloc = malloc.Original<MallocFunction>();

    void* out = kPoison;
    g_failingAllocations = 1;
    EXPECT_EQ(E_OUTOFMEMORY, factory->CreateInstance(nullptr, IID_IScanKernel, &out));
    EXPECT_EQ(nullptr, out);

    // A raw pointer instead of a ComPtr, because a smart pointer would call Release on the poison
    // value if the call left it in place.
    IReportItem* info = reinterpret_cast<IReportItem*>(kPoison);
    g_failingAllocations = 1;
    EXPECT_EQ(E_OUTOFMEMORY, kernel->GetLibraryInfo(&info));
    EXPECT_EQ(nullptr, info);
  }
  // With these two gone, no object of this test is left, so a lock that remains can only come from
  // one of the failed creations.
  kernel = {};
  factory = {};
  EXPECT_EQ(S_OK, dll_.CanUnloadNow()) << "a failed creation kept its module lock";
}

}  // namespace
}  // namespace vexa::test
