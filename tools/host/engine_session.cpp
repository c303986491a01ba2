#include <initguid.h>  // emits the GUIDs of vexa.h, in this file only

#include "tools/host/engine_session.h"

#include <cstring>

#include "library/library_format.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "tools/host/engine_path.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/text_encoding.h"

namespace vexa::host {

namespace {

// The folder of this program, with its trailing backslash (ANSI).
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string_view full(path, n);
  const std::size_t slash = text::FindLastChar(full, '\\', platform::ActiveCodePage());
  return slash == std::string_view::npos ? std::string() : std::string(full.substr(0, slash + 1));
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

platform::UniqueFile OpenForReading(const std::wstring& path) {
  return platform::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool StartsWithMagic(HANDLE file) {
  unsigned char head[sizeof library::kMagic] = {};
  DWORD got = 0;
  return ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head &&
         std::memcmp(head, library::kMagic, sizeof head) == 0;
}

}  // namespace

std::unique_ptr<EngineSession> EngineSession::Open(std::string& error) {
  std::unique_ptr<EngineSession> s(new EngineSession());
  s->folder_ = ProgramFolder();
  const std::string dll_path = s->folder_ + "vexa.dll";
  s->dll_.reset(LoadLibraryA(dll_path.c_str()));
  if (!s->dll_) {
    error = "cannot load the engine " + AnsiToUtf8(dll_path) + ": " + ErrorText(GetLastError());
    return nullptr;
  }
  const auto get_class_object = reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(
      reinterpret_cast<void (*)()>(GetProcAddress(s->dll_.get(), "DllGetClassObject")));
  if (get_class_object == nullptr) {
    error = AnsiToUtf8(dll_path) + " does not export DllGetClassObject";
    return nullptr;
  }
  platform::ComPtr<IClassFactory> factory;
  HRESULT hr = get_class_object(CLSID_CScanKernel, IID_IClassFactory, reinterpret_cast<void**>(factory.put()));
  if (FAILED(hr) || !factory) {
    error = "the engine has no engine class (" + Hex32(static_cast<unsigned long>(hr)) + ")";
    return nullptr;
  }
  hr = factory->CreateInstance(nullptr, IID_IScanKernel, reinterpret_cast<void**>(s->kernel_.put()));
  if (FAILED(hr) || !s->kernel_) {
    error = "cannot create the engine object (" + Hex32(static_cast<unsigned long>(hr)) + ")";
    return nullptr;
  }
  if (FAILED(s->kernel_->QueryInterface(IID_IFileScan, reinterpret_cast<void**>(s->file_scan_.put()))) ||
      FAILED(s->kernel_->QueryInterface(IID_ISystemCheck, reinterpret_cast<void**>(s->system_check_.put())))) {
    error = "the engine object lacks IFileScan or ISystemCheck";
    return nullptr;
  }
  return s;
}

EngineSession::~EngineSession() {
  system_check_ = {};
  file_scan_ = {};
  kernel_ = {};
  // vexa.dll stays mapped until the process ends: the default library's
  // loader thread may still be leaving the DLL's code after its flags said
  // it was done, and unmapping under it would crash the exit.
  dll_.release();
}

bool EngineSession::WaitForDefaultLibrary() {
  if (!FileExists(folder_ + "trojan.lib")) return false;
  // The engine loads it by this path; a --lib naming the same file adds nothing.
  platform::UniqueFile library = OpenForReading(Utf8ToWide(AnsiToUtf8(folder_ + "trojan.lib")));
  if (library)
    if (const std::optional<FileIdentity> identity = IdentityOfHandle(library.get())) loaded_.push_back(*identity);
  // The interface shows no "loading" flag, but ScanFile does: while the
  // default load runs, a scan waits for it (up to 2 s) before it looks at the
  // file, and with no load running it returns at once. So a scan of a file
  // that cannot exist returns quickly exactly when the load has ended,
  // whether it loaded anything or not. Polling GetLibraryInfo's "Total" could
  // not tell a finished load from one between two blocks, nor ever end for a
  // library that declares no entries.
  const std::string probe = folder_ + "?vexascan-load-probe";  // '?' cannot be in a file name
  for (int attempt = 0; attempt < 30; ++attempt) {
    const ULONGLONG start = GetTickCount64();
    long infected = 0;
    platform::ComPtr<IReportItem> item;
    file_scan_->ScanFile(probe.c_str(), &infected, item.put());
    if (GetTickCount64() - start < 1500) break;
  }
  return true;
}

std::string EngineSession::AddLibrary(const std::string& file) {
  const std::wstring path = Utf8ToWide(file);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "library could not be read: " + ErrorText(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "library is a folder, not a file";
  platform::UniqueFile library = OpenForReading(path);
  if (!library) return "library could not be read: " + ErrorText(GetLastError());
  if (!StartsWithMagic(library.get())) return "not a signature library";
  const std::optional<FileIdentity> identity = IdentityOfHandle(library.get());
  if (!identity) return "library could not be read: " + ErrorText(GetLastError());
  for (const FileIdentity& known : loaded_)
    if (known == *identity) return "library already loaded (it adds nothing the second time)";
  library.reset();
  const EnginePath engine_path = EnginePathOf(path);
  if (engine_path.ansi.empty()) return "library " + engine_path.error;
  if (kernel_->LoadLibraryFile(engine_path.ansi.c_str()) != S_OK)
    return "library added no signatures: it holds none, or it is damaged";
  loaded_.push_back(*identity);
  return {};
}

void EngineSession::SelectProfile(ProfileChoice profile) {
  if (profile == ProfileChoice::Full) kernel_->SetSignatureProfile(VEXA_PROFILE_FULL);
  if (profile == ProfileChoice::Flagged) kernel_->SetSignatureProfile(VEXA_PROFILE_FLAGGED);
}

bool EngineSession::ReadLibraryInfo(LibraryInfo& info, std::string& error) {
  platform::ComPtr<IReportItem> item;
  const HRESULT hr = kernel_->GetLibraryInfo(item.put());
  if (FAILED(hr) || !item) {
    error = "cannot read the library information (" + Hex32(static_cast<unsigned long>(hr)) + ")";
    return false;
  }
  info.version = ReadProperty(item.get(), "Version").number.value_or(0);
  info.description = ReadProperty(item.get(), "Description").text.value_or("");
  info.release_date = ReadProperty(item.get(), "ReleaseDate").text.value_or("");
  info.total = ReadProperty(item.get(), "Total").number.value_or(0);
  return true;
}

std::unique_ptr<EngineSession> PrepareEngine(const EngineOptions& options, HostOutput& output) {
  std::string error;
  std::unique_ptr<EngineSession> engine = EngineSession::Open(error);
  if (!engine) {
    output.Error({}, error);
    return nullptr;
  }
  // The default library first, so the header values the engine reports are
  // those of the last library named on the command line.
  const bool has_default = engine->WaitForDefaultLibrary();
  for (std::size_t i = 0; i < options.libraries.size(); ++i) {
    error = engine->AddLibrary(options.libraries[i]);
    if (!error.empty()) {
      const std::string& shown = i < options.shown_libraries.size() ? options.shown_libraries[i] : std::string();
      output.Error(shown.empty() ? options.libraries[i] : shown, error);
      return nullptr;
    }
  }
  if (options.libraries.empty() && !options.quiet) {
    LibraryInfo info;
    if (!has_default)
      output.Message("warning: no trojan.lib beside vexa.dll and no --lib given: no signatures loaded");
    else if (engine->ReadLibraryInfo(info, error) && info.total == 0)
      output.Message("warning: trojan.lib added no signatures");
  }
  engine->SelectProfile(options.profile);
  return engine;
}

}  // namespace vexa::host
