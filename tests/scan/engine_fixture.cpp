#include <initguid.h>

#include "tests/scan/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vexa::test {
namespace {

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  platform::UniqueFind find(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (find) {
    do {
      const std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find.get(), &entry));
  }
  find.reset();
  RemoveDirectoryA(folder.c_str());
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\'));
}

}  // namespace

TempFolder::TempFolder() {
  static LONG counter = 0;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  char name[64];
  std::snprintf(name, sizeof name, "vexa-scan-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
  path_ = std::string(temp) + name;
  CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::string TempFolder::Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
  const std::string path = path_ + "\\" + relative;
  for (std::size_t slash = path.find('\\', path_.size() + 1); slash != std::string::npos;
       slash = path.find('\\', slash + 1)) {
    CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
  }
  platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(file) << path;
  DWORD written = 0;
  if (!bytes.empty()) {
    EXPECT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  EXPECT_EQ(written, bytes.size());
  return path;
}

std::string TempFolder::Write(const std::string& relative, const std::string& text) const {
  return Write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
}

EngineDll::EngineDll(const TempFolder& folder) : path_(folder.Path() + "\\vexa.dll") {
  const std::string source = ProgramFolder() + "\\vexa.dll";
  EXPECT_TRUE(CopyFileA(source.c_str(), path_.c_str(), FALSE)) << source;
  module_ = LoadLibraryA(path_.c_str());
  EXPECT_TRUE(module_) << path_;
}

platform::ComPtr<IScanKernel> EngineDll::NewKernel() const {
  platform::ComPtr<IScanKernel> kernel;
  if (!module_) return kernel;
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  const auto getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
  EXPECT_NE(getClassObject, nullptr);
  if (!getClassObject) return kernel;
  platform::ComPtr<IClassFactory> factory;
  EXPECT_EQ(getClassObject(CLSID_CScanKernel, IID_IClassFactory, reinterpret_cast<void**>(factory.put())), S_OK);
  if (!factory) return kernel;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IScanKernel, reinterpret_cast<void**>(kernel.put())), S_OK);
  return kernel;
}

platform::ComPtr<IFileScan> FileScanOf(const platform::ComPtr<IScanKernel>& kernel) {
  platform::ComPtr<IFileScan> scan;
  if (kernel) EXPECT_EQ(kernel->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(scan.put())), S_OK);
  return scan;
}

std::string TextProperty(IReportItem* item, const char* name) {
  VARIANT value;
  VariantInit(&value);
  if (item->GetValue(name, &value, 0) != S_OK || value.vt != VT_BSTR) {
    VariantClear(&value);
    return "<no text property " + std::string(name) + ">";
  }
  const int wide = static_cast<int>(SysStringLen(value.bstrVal));
  const int size = WideCharToMultiByte(CP_ACP, 0, value.bstrVal, wide, nullptr, 0, nullptr, nullptr);
  std::string text(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, value.bstrVal, wide, text.data(), size, nullptr, nullptr);
  VariantClear(&value);
  return text;
}

std::vector<std::uint8_t> FilledBytes(std::size_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

}  // namespace vexa::test
