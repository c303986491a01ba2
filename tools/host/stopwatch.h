/*
 * Measures elapsed seconds with the performance counter: construction takes the start, and each
 * Seconds call divides the ticks since then by the counter's frequency, without resetting it.
 */
#ifndef VEXA_TOOLS_HOST_STOPWATCH_H
#define VEXA_TOOLS_HOST_STOPWATCH_H

#include <windows.h>

namespace vexa::host {

class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double Seconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_;
  LARGE_INTEGER start_;
};

}  // namespace vexa::host

#endif
