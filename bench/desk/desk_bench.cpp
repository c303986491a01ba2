// desk_bench speed|latency VEXADESK N TREE [LAUNCHER]: one scan of TREE in
// the window at -j N (workers started through LAUNCHER when given, as ./vexa
// does), timed from the program's start to "Scan finished" on its status
// line. "speed" only reads the status line every 50 ms: every look is
// several calls to the wineserver that the scan's walk also waits for.
// "latency" also sends the window a message every 10 ms and times its
// round trip. Prints one line:
//   desk N EXAMINED MS SCAN_MS P50_US P99_US MAX_US SAMPLES
// SCAN_MS: from the status line's "Scanning" to its end, the scan alone.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/tools/vexadesk/desk_window.h"
#include "tools/vexadesk/resource.h"

using vexa::test::DeskWindow;

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fwprintf(stderr, L"usage: desk_bench speed|latency VEXADESK N TREE [LAUNCHER]\n");
    return 2;
  }
  const bool latency = std::wstring(argv[1]) == L"latency";
  ++argv;
  --argc;
  std::wstring arguments = std::wstring(L"--lang en_US.UTF-8 -j ") + argv[2];
  if (argc > 4) arguments += std::wstring(L" --worker-launcher \"") + argv[4] + L"\"";
  arguments += std::wstring(L" \"") + argv[3] + L"\"";
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  DeskWindow desk(argv[1], arguments);
  if (!desk.Ok()) return 2;
  std::vector<double> trips;  // microseconds
  bool scanning = false;
  LARGE_INTEGER scan_start = {};
  for (;;) {
    for (int i = 0; i < 5; ++i) {
      if (!latency) {
        Sleep(10);
        continue;
      }
      LARGE_INTEGER before, after;
      QueryPerformanceCounter(&before);
      DWORD_PTR answer = 0;
      if (!SendMessageTimeoutW(desk.Main(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) return 2;
      QueryPerformanceCounter(&after);
      if (scanning) trips.push_back(1e6 * static_cast<double>(after.QuadPart - before.QuadPart) / frequency.QuadPart);
      Sleep(10);
    }
    const std::wstring state = desk.StatusText(0);
    if (!scanning && state.rfind(L"Scanning", 0) == 0) {
      scanning = true;
      QueryPerformanceCounter(&scan_start);
    }
    if (state.rfind(L"Scan finished", 0) == 0 || state.rfind(L"Stopped", 0) == 0) break;
  }
  QueryPerformanceCounter(&now);
  const double scan_ms = 1e3 * static_cast<double>(now.QuadPart - scan_start.QuadPart) / frequency.QuadPart;
  const double ms = 1e3 * static_cast<double>(now.QuadPart - start.QuadPart) / frequency.QuadPart;
  const std::wstring progress = desk.WindowText(desk.Control(IDC_PROGRESS));
  long examined = 0, errors = 0;
  swscanf(progress.c_str(), L"Examined: %ld Found: %*ld Errors: %ld", &examined, &errors);
  std::sort(trips.begin(), trips.end());
  auto at = [&](double q) { return trips.empty() ? 0.0 : trips[static_cast<std::size_t>(q * (trips.size() - 1))]; };
  std::printf("desk %ls %ld %.0f %.0f %.0f %.0f %.0f %zu\n", argv[2], examined + errors, ms, scan_ms, at(0.5), at(0.99),
              trips.empty() ? 0.0 : trips.back(), trips.size());
  return 0;
}
