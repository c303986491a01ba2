// An engine object of the test's vexa.dll with a recording sink installed,
// and the helpers to drive one check to its end.
#ifndef VEXA_TESTS_CHECKS_CHECK_FIXTURE_H
#define VEXA_TESTS_CHECKS_CHECK_FIXTURE_H

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "tests/checks/check_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/vexa_dll.h"

namespace vexa::test {

constexpr DWORD kCheckTimeout = 60000;

class CheckTest : public testing::Test {
 protected:
  void SetUp() override {
    kernel_ = VexaDll::Shared().NewKernel();
    ASSERT_TRUE(kernel_);
    ASSERT_EQ(kernel_->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(check_.put())), S_OK);
    kernel_->SetEventSink(&sink_);
  }
  void TearDown() override {
    if (kernel_) kernel_->SetEventSink(nullptr);
    check_ = {};
    kernel_ = {};
    EXPECT_TRUE(sink_.WaitForSendersToEnd(kCheckTimeout));
  }

  // Starts a check and waits until its worker has reported and ended.
  void RunToEnd(long mode) {
    const int before = sink_.Completes();
    ASSERT_EQ(check_->StartCheck(mode), S_OK);
    ASSERT_TRUE(sink_.WaitForCompletes(before + 1, kCheckTimeout));
    ASSERT_TRUE(sink_.WaitForSendersToEnd(kCheckTimeout));
  }

  RecordingSink sink_;
  platform::ComPtr<IScanKernel> kernel_;
  platform::ComPtr<ISystemCheck> check_;
};

}  // namespace vexa::test

#endif
