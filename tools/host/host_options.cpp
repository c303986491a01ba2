/*
 * Turns one or two decimal digits into a job count, leaving `jobs` untouched when it returns
 * false.
 */
#include "tools/host/host_options.h"

namespace vexa::host {

bool ParseJobs(const std::string& text, int& jobs) {
  if (text.empty() || text.size() > 2) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxJobs) return false;
  jobs = n;
  return true;
}

}  // namespace vexa::host
