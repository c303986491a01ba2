#include <initguid.h>  // emits the GUIDs of vexa.h, in this file only

#include "tools/host/engine_session.h"

#include <cstring>
#include <new>
#include <vector>

#include "library/library_check.h"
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

// The whole file through `file`, or false with the system's error code set.
bool ReadWhole(HANDLE file, std::vector<std::uint8_t>& bytes) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return false;
  // The engine loads no file of 4 GiB or more.
  if (size.QuadPart >= 0xFFFFFFFFLL) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - done < (1u << 24) ? bytes.size() - done : (1u << 24));
    if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) return false;
    if (got == 0) break;  // it shrank: what was read is checked
    done += got;
  }
  bytes.resize(done);
  return true;
}

// What the loader makes of the file's bytes as they are now. `problem` is
// empty when it loads whole; else why the scan must not rely on it.
struct CheckedLibrary {
  std::string problem;
  bool adds = false;
  std::int32_t total = 0;  // what the engine's Total must grow by when it loads the file
  bool flagged = false;    // it holds entries of the flagged profile
};

CheckedLibrary CheckLibrary(HANDLE file) {
  CheckedLibrary out;
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(file, bytes)) return {"library could not be read: " + ErrorText(GetLastError())};
  library::LibraryCheck check;
  try {
    check = library::CheckLibraryBytes(bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    return {"library could not be checked: out of memory"};
  }
  out.adds = check.added;
  out.total = check.total;
  out.flagged = check.flagged;
  if (!check.IsLibrary()) out.problem = "not a signature library";
  else if (!check.LoadsWhole() || check.read.Failed()) out.problem = "library " + library::LibraryProblem(check);
  return out;
}

// The engine opens a library by its path, after the check: a file that
// changed between the two, or that the engine could not open (another
// program writes to it), shows in a Total that did not grow as the
// checked bytes say. Total wraps as a signed 32-bit count.
bool GrewBy(long before, long after, std::int32_t expected) {
  return static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(before) == static_cast<std::uint32_t>(expected);
}

constexpr const char* kNotWhatWasChecked =
    "library was not loaded as checked: another program has it open for writing, or it changed while it was loaded";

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
  // Checked while the engine loads it: the load and the check read the same bytes.
  if (!library) {
    default_.problem = "library could not be read: " + ErrorText(GetLastError());
  } else {
    const CheckedLibrary checked = CheckLibrary(library.get());
    default_ = {checked.problem, checked.adds, checked.total, checked.flagged};
  }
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
  const CheckedLibrary checked = CheckLibrary(library.get());
  if (!checked.problem.empty()) return checked.problem;
  const std::optional<FileIdentity> identity = IdentityOfHandle(library.get());
  if (!identity) return "library could not be read: " + ErrorText(GetLastError());
  for (const FileIdentity& known : loaded_)
    if (known == *identity) return "library already loaded (it adds nothing the second time)";
  library.reset();
  const EnginePath engine_path = EnginePathOf(path);
  if (engine_path.ansi.empty()) return "library " + engine_path.error;
  LibraryInfo before, after;
  std::string error;
  if (!ReadLibraryInfo(before, error)) return error;
  if (kernel_->LoadLibraryFile(engine_path.ansi.c_str()) != S_OK)
    return "library added no signatures: it holds none, or it is damaged";
  if (!ReadLibraryInfo(after, error)) return error;
  if (!GrewBy(before.total, after.total, checked.total)) return kNotWhatWasChecked;
  flagged_ = flagged_ || checked.flagged;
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
  if (has_default) {
    const std::string shown = AnsiToUtf8(engine->folder_ + "trojan.lib");
    LibraryInfo info;
    if (engine->default_.problem.empty() && !engine->ReadLibraryInfo(info, error)) {
      output.Error({}, error);
      return nullptr;
    }
    if (engine->default_.problem.empty() && !GrewBy(0, info.total, engine->default_.total))
      engine->default_.problem = kNotWhatWasChecked;
    if (!engine->default_.problem.empty()) {
      output.Error(shown, engine->default_.problem);
      return nullptr;
    }
  }
  engine->signatures_ = has_default && engine->default_.adds;
  engine->flagged_ = has_default && engine->default_.flagged;
  for (std::size_t i = 0; i < options.libraries.size(); ++i) {
    error = engine->AddLibrary(options.libraries[i]);
    if (!error.empty()) {
      const std::string& shown = i < options.shown_libraries.size() ? options.shown_libraries[i] : std::string();
      output.Error(shown.empty() ? options.libraries[i] : shown, error);
      return nullptr;
    }
    engine->signatures_ = true;
  }
  std::string why = has_default ? "no signatures loaded: trojan.lib beside vexa.dll adds none and no --lib was given"
                                : "no signatures loaded: no trojan.lib beside vexa.dll and no --lib given";
  // The flagged profile scans with the flagged entries only: libraries that
  // hold none leave it as empty as no library at all.
  if (engine->signatures_ && options.profile == ProfileChoice::Flagged && !engine->flagged_) {
    engine->signatures_ = false;
    why = "no signatures in the flagged profile: no library loaded holds a flagged entry";
  }
  if (!engine->signatures_) {
    if (!options.allow_no_signatures) {
      // Only the engine's built-in rules would look at the files: not the
      // scan anyone asks for, so it does not pass for one.
      output.Error({}, why + "; nothing is scanned (--allow-no-signatures scans all the same)");
      return nullptr;
    }
    if (!options.quiet) output.Message("warning: " + why);
  }
  engine->SelectProfile(options.profile);
  return engine;
}

}  // namespace vexa::host
