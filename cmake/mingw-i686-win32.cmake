# Toolchain of vexa.dll itself: mingw-w64 with the win32 thread model.
# The posix model links winpthread in, which imports KERNEL32 functions that
# older Windows lacks (GetTickCount64, AddVectoredExceptionHandler,
# GetHandleInformation), so the DLL would not even load there. The win32
# model imports only functions every targeted Windows has. Consequence for
# code inside the DLL: no std::thread / std::mutex / std::condition_variable;
# use Win32 threads, critical sections and events (platform/).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
