// Libraries: LoadLibraryA over dlopen, the stand-in's built-in libraries of the system folder
// (PSAPI.DLL with the process enumeration, VDMDBG.DLL, and those other stand-ins register),
// and the test switches that make a library or an export missing. A loaded library holds its
// file as an image, seen by every process of the machine, until it is freed.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/win/FileShareLock.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/ProcessList.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinProcesses.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSystemFolder = "C:\\WINDOWS\\system32";
// The program's own module, in this process and in every other one.
const HMODULE kImageModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string FileNameOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies `text` into a buffer of `size` characters as GetModuleFileName does.
DWORD CopyOut(const std::string& text, LPSTR out, DWORD size) {
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (text.size() + 1 > size) {
    std::memcpy(out, text.data(), size - 1);
    out[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// ---- Test switches ----------------------------------------------------------------------

std::set<std::string> SettingSet(const char* key) {
  std::set<std::string> out;
  std::istringstream in(MachineRoot::Setting(key, ""));
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.insert(Upper(item));
  return out;
}

void ChangeSettingSet(const char* key, const std::string& item, bool present) {
  std::set<std::string> items = SettingSet(key);
  if (present)
    items.insert(Upper(item));
  else
    items.erase(Upper(item));
  std::string joined;
  for (const std::string& i : items) joined += (joined.empty() ? "" : ",") + i;
  MachineRoot::SetSetting(key, joined);
}

bool ModuleMissing(const std::string& file_name) { return SettingSet("MissingModules").count(Upper(file_name)) > 0; }
bool ExportMissing(const std::string& file_name, const std::string& export_name) {
  return SettingSet("MissingExports").count(Upper(file_name + "!" + export_name)) > 0;
}

// ---- PSAPI.DLL and VDMDBG.DLL -----------------------------------------------------------

// The Windows image path of a process behind a handle; false when it has ended.
bool ImagePathOf(HANDLE process, DWORD needed_access, std::string* path) {
  auto object = LookupProcessHandle(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if ((object->access() & needed_access) != needed_access) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (object->pid() == static_cast<DWORD>(::getpid())) {
    *path = ThisProcessImagePath();
    return true;
  }
  ProcessRecord record;
  if (!ProcessRuns(object->pid(), object->start()) || !ReadLiveProcessRecord(object->pid(), &record)) {
    SetLastError(ERROR_PARTIAL_COPY);
    return false;
  }
  *path = record.image_path;
  return true;
}

BOOL WINAPI PsapiEnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytes_returned) {
  if (!ids || !bytes_returned) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::vector<ProcessEntry> list = ListProcesses();
  DWORD count = std::min<DWORD>(static_cast<DWORD>(list.size()), bytes / sizeof(DWORD));
  for (DWORD i = 0; i < count; ++i) ids[i] = list[i].pid;
  *bytes_returned = count * sizeof(DWORD);
  return TRUE;
}

BOOL WINAPI PsapiEnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD bytes_needed) {
  std::string path;
  if (!ImagePathOf(process, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, &path)) return FALSE;
  if (bytes >= sizeof(HMODULE) && modules) modules[0] = kImageModule;
  if (bytes_needed) *bytes_needed = sizeof(HMODULE);
  return TRUE;
}

DWORD WINAPI PsapiGetModuleFileNameExA(HANDLE process, HMODULE module, LPSTR file_name, DWORD size) {
  std::string path;
  if (!ImagePathOf(process, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, &path)) return 0;
  if (module && module != kImageModule) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyOut(path, file_name, size);
}

DWORD WINAPI PsapiGetModuleBaseNameA(HANDLE process, HMODULE module, LPSTR base_name, DWORD size) {
  std::string path;
  if (!ImagePathOf(process, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, &path)) return 0;
  return CopyOut(FileNameOf(path), base_name, size);
}

// No 16-bit tasks run on this machine.
INT WINAPI VdmEnumTaskWOWEx(DWORD process_id, void* callback, LPARAM param) { return 0; }

template <class F>
FARPROC Proc(F f) {
  return reinterpret_cast<FARPROC>(f);
}

// ---- The module table -------------------------------------------------------------------

// A library's handle is its load address, as on Windows, so that any copy of the stand-in in
// the process (a library of ours may link its own) can name it; a built-in library's handle
// is its table entry.
struct Module {
  HMODULE handle = nullptr;
  std::string path;  // Windows path
  void* dl = nullptr;
  const std::vector<BuiltinExport>* builtin = nullptr;
  int loads = 0;
  FileShareLock image;  // the file may be read and renamed, not written, deleted or replaced
};

struct Modules {
  std::recursive_mutex mu;  // DllMain may load further libraries
  std::map<std::string, std::vector<BuiltinExport>> builtins;  // by upper-case file name
  std::vector<std::unique_ptr<Module>> loaded;

  Modules() {
    builtins["PSAPI.DLL"] = {{"EnumProcesses", 0, Proc(&PsapiEnumProcesses)},
                             {"EnumProcessModules", 0, Proc(&PsapiEnumProcessModules)},
                             {"GetModuleFileNameExA", 0, Proc(&PsapiGetModuleFileNameExA)},
                             {"GetModuleBaseNameA", 0, Proc(&PsapiGetModuleBaseNameA)}};
    builtins["VDMDBG.DLL"] = {{"VDMEnumTaskWOWEx", 0, Proc(&VdmEnumTaskWOWEx)}};
  }

  Module* Find(HMODULE handle) {
    for (auto& m : loaded)
      if (m->handle == handle) return m.get();
    return nullptr;
  }
  // A loaded module by full Windows path, or by file name when `name_only`.
  Module* FindByName(const std::string& name, bool name_only) {
    for (auto& m : loaded)
      if (NamesEqual(name_only ? FileNameOf(m->path) : m->path, name)) return m.get();
    return nullptr;
  }
};

Modules& Table() {
  static Modules* m = new Modules();  // never destroyed: libraries stay loaded to the end
  return *m;
}

// "name" -> "name.dll"; "name." -> "name" (a trailing dot means no extension).
std::string LibraryName(std::string name) {
  if (!name.empty() && name.back() == '.') {
    name.pop_back();
  } else if (FileNameOf(name).find('.') == std::string::npos) {
    name += ".dll";
  }
  return name;
}

bool HasFolder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

HMODULE Loaded(Module* m) {
  ++m->loads;
  return m->handle;
}

// The Linux file of a library loaded at `handle` by whoever loaded it; "" when none is.
std::string LoadedLibraryFile(HMODULE handle) {
  struct Search {
    uintptr_t base;
    std::string file;
  } search{reinterpret_cast<uintptr_t>(handle), ""};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_addr != s->base || !info->dlpi_name || !*info->dlpi_name) return 0;
        s->file = info->dlpi_name;
        return 1;
      },
      &search);
  return search.file;
}

// Whether the ELF file holds every byte its headers name: the program headers and the segments
// they map, the section headers and the sections' contents. A file cut short (a copy or a
// download stopped part way) fails, as Windows refuses an image whose sections pass its end;
// mapping it would fault on the first touch of a missing page. Bytes after the image are
// allowed.
template <typename Ehdr, typename Phdr, typename Shdr>
bool HoldsWholeElf(std::ifstream& in, uint64_t size) {
  auto within = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
  auto read = [&in](uint64_t offset, void* out, size_t length) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(length)));
  };
  Ehdr header{};
  if (!within(0, sizeof header) || !read(0, &header, sizeof header)) return false;
  if (header.e_phnum > 0 && header.e_phentsize != sizeof(Phdr)) return false;
  if (!within(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Phdr))) return false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Phdr segment{};
    if (!read(header.e_phoff + uint64_t(i) * sizeof segment, &segment, sizeof segment)) return false;
    if (!within(segment.p_offset, segment.p_filesz)) return false;
  }
  if (header.e_shoff == 0) return true;
  if (header.e_shentsize != sizeof(Shdr)) return false;
  uint64_t count = header.e_shnum;
  Shdr section{};
  if (!within(header.e_shoff, sizeof section) || !read(header.e_shoff, &section, sizeof section)) return false;
  if (count == 0) count = section.sh_size;  // more sections than the header's field holds
  if (count > size / sizeof section || !within(header.e_shoff, count * sizeof section)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (!read(header.e_shoff + i * sizeof section, &section, sizeof section)) return false;
    if (section.sh_type != SHT_NOBITS && !within(section.sh_offset, section.sh_size)) return false;
  }
  return true;
}

bool IsWholeImage(const fs::path& file) {
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  unsigned char ident[EI_NIDENT] = {};
  if (ec || !in.read(reinterpret_cast<char*>(ident), sizeof ident)) return false;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
  if (ident[EI_CLASS] == ELFCLASS64) return HoldsWholeElf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(in, size);
  if (ident[EI_CLASS] == ELFCLASS32) return HoldsWholeElf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(in, size);
  return false;
}

// Loads one candidate path; NULL with *error set when it is not there or fails.
HMODULE LoadCandidate(Modules& t, const std::string& full, DWORD* error) {
  if (Module* m = t.FindByName(full, false)) return Loaded(m);
  const std::string file = FileNameOf(full);
  auto builtin = t.builtins.find(Upper(file));
  std::string folder = full.substr(0, full.size() - file.size());
  if (builtin != t.builtins.end() && NamesEqual(folder, std::string(kSystemFolder) + "\\")) {
    auto m = std::make_unique<Module>();
    m->path = std::string(kSystemFolder) + "\\" + builtin->first;
    m->builtin = &builtin->second;
    m->handle = reinterpret_cast<HMODULE>(m.get());
    t.loaded.push_back(std::move(m));
    return Loaded(t.loaded.back().get());
  }
  fs::path mapped;
  std::error_code ec;
  if (MapPath(full, &mapped) || !fs::is_regular_file(mapped, ec)) {
    *error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // Held before it is mapped, so that a file being written is not loaded half written.
  FileShareLock image;
  if (DWORD err = image.Acquire(mapped, FileShareLock::kRead | FileShareLock::kImage,
                                FileShareLock::kRead | FileShareLock::kDelete)) {
    *error = err == ERROR_FILE_NOT_FOUND ? ERROR_MOD_NOT_FOUND : err;
    return nullptr;
  }
  bool elf = false;
  // Checked under the image lock, which keeps the file from being written while it is loaded.
  void* dl = LooksLikeProgram(mapped, &elf) && elf && IsWholeImage(mapped)
                 ? ::dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL)
                 : nullptr;
  if (!dl) {
    *error = ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->image = std::move(image);
  m->path = ToWindowsPath(mapped).empty() ? full : ToWindowsPath(mapped);
  m->dl = dl;
  struct link_map* map = nullptr;
  m->handle = ::dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_addr
                  ? reinterpret_cast<HMODULE>(map->l_addr)
                  : reinterpret_cast<HMODULE>(m.get());
  Module* raw = m.get();
  t.loaded.push_back(std::move(m));
  using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
  if (auto entry = reinterpret_cast<DllMainFn>(::dlsym(dl, "DllMain"))) {
    if (!entry(reinterpret_cast<HINSTANCE>(raw->handle), DLL_PROCESS_ATTACH, nullptr)) {
      t.loaded.pop_back();
      ::dlclose(dl);
      *error = ERROR_DLL_INIT_FAILED;
      return nullptr;
    }
  }
  return Loaded(raw);
}

}  // namespace

void RegisterBuiltinModule(const std::string& file_name, const std::vector<BuiltinExport>& exports) {
  Modules& t = Table();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  t.builtins[Upper(file_name)] = exports;
}

void SetModuleMissing(const std::string& file_name, bool missing) {
  ChangeSettingSet("MissingModules", file_name, missing);
}

void SetExportMissing(const std::string& file_name, const std::string& export_name, bool missing) {
  ChangeSettingSet("MissingExports", file_name + "!" + export_name, missing);
}

}  // namespace platform

HMODULE LoadLibraryA(LPCSTR file_name) {
  using namespace platform;
  if (!file_name || !*file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = LibraryName(file_name);
  if (ModuleMissing(FileNameOf(name))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Modules& t = Table();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  std::vector<std::string> candidates;
  if (HasFolder(name)) {
    candidates.push_back(FullWindowsPath(name));
  } else {
    if (Module* m = t.FindByName(name, true)) return Loaded(m);
    for (const std::string& folder : ProgramSearchFolders(SearchFor::kLibrary))
      candidates.push_back(folder + "\\" + name);
  }
  DWORD error = ERROR_MOD_NOT_FOUND;
  for (const std::string& candidate : candidates) {
    DWORD this_error = ERROR_MOD_NOT_FOUND;
    if (HMODULE m = LoadCandidate(t, candidate, &this_error)) return m;
    if (this_error != ERROR_MOD_NOT_FOUND) {
      error = this_error;  // found but unusable: Windows stops at the first file it finds
      break;
    }
  }
  SetLastError(error);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  using namespace platform;
  Modules& t = Table();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  if (module == kImageModule) return TRUE;
  Module* m = t.Find(module);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (--m->loads > 0) return TRUE;
  if (m->dl) {
    using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
    if (auto entry = reinterpret_cast<DllMainFn>(::dlsym(m->dl, "DllMain")))
      entry(reinterpret_cast<HINSTANCE>(m->handle), DLL_PROCESS_DETACH, nullptr);
    ::dlclose(m->dl);
  }
  t.loaded.erase(std::find_if(t.loaded.begin(), t.loaded.end(), [m](const auto& p) { return p.get() == m; }));
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
  using namespace platform;
  Modules& t = Table();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  Module* m = module == kImageModule ? nullptr : t.Find(module);
  std::string file;  // the library's Windows file name, for the switches
  void* dl = nullptr;
  bool borrowed = false;  // a handle opened here for a library loaded by another copy
  if (module == kImageModule) {
    file = FileNameOf(ThisProcessImagePath());
    dl = ::dlopen(nullptr, RTLD_NOW);
  } else if (m) {
    file = FileNameOf(m->path);
    dl = m->dl;
  } else if (std::string linux_file = LoadedLibraryFile(module); !linux_file.empty()) {
    file = FileNameOf(ToWindowsPath(linux_file));
    dl = ::dlopen(linux_file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    borrowed = dl != nullptr;
  }
  if (!m && !dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const bool by_ordinal = proc_name && IS_INTRESOURCE(proc_name);
  const WORD ordinal = by_ordinal ? LOWORD(reinterpret_cast<ULONG_PTR>(proc_name)) : 0;
  std::string name = by_ordinal || !proc_name ? "" : proc_name;
  FARPROC found = nullptr;
  if (m && m->builtin) {
    for (const BuiltinExport& e : *m->builtin)
      if (by_ordinal ? (e.ordinal && e.ordinal == ordinal) : (e.name && name == e.name)) {
        name = e.name ? e.name : "";
        found = e.proc;
        break;
      }
  } else {
    if (by_ordinal) {
      auto table = static_cast<const ZB_ORDINAL_EXPORT*>(::dlsym(dl, "ZbOrdinalExports"));
      for (; table && table->ordinal; ++table)
        if (table->ordinal == ordinal && table->name) {
          name = table->name;
          break;
        }
    }
    if (!name.empty()) found = reinterpret_cast<FARPROC>(::dlsym(dl, name.c_str()));
  }
  if (borrowed || module == kImageModule) ::dlclose(dl);
  if (found && !name.empty() && ExportMissing(file, name)) found = nullptr;
  if (!found) SetLastError(ERROR_PROC_NOT_FOUND);
  return found;
}

HMODULE GetModuleHandleA(LPCSTR module_name) {
  using namespace platform;
  if (!module_name) return kImageModule;
  std::string name = LibraryName(module_name);
  const bool name_only = !HasFolder(name);
  std::string image = ThisProcessImagePath();
  if (NamesEqual(name_only ? FileNameOf(image) : image, name_only ? name : FullWindowsPath(name)))
    return kImageModule;
  Modules& t = Table();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  if (Module* m = t.FindByName(name_only ? name : FullWindowsPath(name), name_only))
    return m->handle;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
  using namespace platform;
  std::string path;
  if (!module || module == kImageModule) {
    path = ThisProcessImagePath();
  } else {
    Modules& t = Table();
    std::lock_guard<std::recursive_mutex> lock(t.mu);
    if (Module* m = t.Find(module)) {
      path = m->path;
    } else if (std::string linux_file = LoadedLibraryFile(module); !linux_file.empty()) {
      path = ToWindowsPath(linux_file);  // loaded through another copy of the stand-in
    }
    if (path.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
  }
  return CopyOut(path, file_name, size);
}
