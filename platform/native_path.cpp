#include "platform/native_path.h"

namespace vexa::platform {

std::wstring NativePath(const std::wstring& path) {
  const std::wstring native = L"\\??\\";
  if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return native + path.substr(4);
  if (path.compare(0, 2, L"\\\\") == 0) return native + L"UNC\\" + path.substr(2);
  return native + path;
}

std::wstring WithoutVerbatimPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

}  // namespace vexa::platform
