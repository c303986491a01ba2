// What a test must do on the Linux side of Wine: files that Win32 cannot
// make (names of DOS devices, FIFOs, sparse files of several GiB), and a
// truncation that Wine refuses while a view of the file is mapped.
#ifndef VEXA_TESTS_SUPPORT_UNIX_SIDE_H
#define VEXA_TESTS_SUPPORT_UNIX_SIDE_H

#include <functional>
#include <string>
#include <vector>

namespace vexa::test {

// The Linux path of a Windows path; empty when Wine cannot say.
std::string UnixPath(const std::string& windowsPath);

// Starts a Linux program (such as "/usr/bin/truncate") with its arguments
// and waits until done() holds, for up to 10 seconds; false when it could
// not start or done() never held. (Wine gives no waitable handle for a Linux
// process, so the test waits for the program's effect.)
bool RunUnix(const std::string& program, const std::vector<std::string>& arguments,
             const std::function<bool()>& done);

// The size of the file as a listing sees it; -1 when it is not there.
long long ListedSize(const std::string& windowsPath);

}  // namespace vexa::test

#endif
