// autorun.inf in the root of a fixed drive: what worms leave behind to be
// started whenever the drive is opened. The file is reported, not read.
#include "checks/heuristics/drive_places.h"
#include "checks/heuristics/heuristic_findings.h"
#include "checks/heuristics/heuristics.h"
#include "engine/event_sink.h"

namespace vexa::checks::heuristics {

namespace {

// 正在检查驱动器 %s, followed by the drive letter and colon.
constexpr char kCheckingDrive[] = "\xd5\xfd\xd4\xda\xbc\xec\xb2\xe9\xc7\xfd\xb6\xaf\xc6\xf7 ";
// 可能是恶意程序: 本地驱动器根目录发现Autorun.inf文件
constexpr char kAutorunInf[] =
    "\xbf\xc9\xc4\xdc\xca\xc7\xb6\xf1\xd2\xe2\xb3\xcc\xd0\xf2: "
    "\xb1\xbe\xb5\xd8\xc7\xfd\xb6\xaf\xc6\xf7\xb8\xf9\xc4\xbf\xc2\xbc\xb7\xa2\xcf\xd6"
    "Autorun.inf"
    "\xce\xc4\xbc\xfe";

}  // namespace

void CheckAutorunInf(CheckContext&) {
  for (const std::string& drive : FixedDrives()) {
    engine::SendCheckLocation((kCheckingDrive + drive).c_str());
    const std::string path = drive + "\\autorun.inf";
    if (IsExistingFile(path.c_str())) ReportSuspectFile(path.c_str(), kAutorunInf);
  }
}

}  // namespace vexa::checks::heuristics
