// What the shared host code tells vexadesk, gathered for the window: the
// messages to show, and the outcome of the last repair. Any thread may
// report; one reader takes the messages.
#ifndef VEXA_TOOLS_VEXADESK_DESK_OUTPUT_H
#define VEXA_TOOLS_VEXADESK_DESK_OUTPUT_H

#include <string>
#include <string_view>
#include <vector>

#include "platform/critical_section.h"
#include "tools/host/host_output.h"

namespace vexa::vexadesk {

class DeskOutput final : public host::HostOutput {
 public:
  void Error(std::string_view path, std::string_view message) override;
  void Message(std::string_view message) override;
  void Repaired(const host::RepairReport& report) override;

  std::vector<std::wstring> TakeMessages();
  host::RepairReport LastRepair();

 private:
  platform::CriticalSection lock_;
  std::vector<std::wstring> messages_;
  host::RepairReport last_;
};

}  // namespace vexa::vexadesk

#endif
