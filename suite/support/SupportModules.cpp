// Module handles of the support library: a loaded shared object is named by a 32-bit
// HINSTANCE value, and a module whose code runs in a task can be pinned in memory.
#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "suite/support/Support.h"

namespace {

struct ModuleEntry {
  HINSTANCE handle;
  const void* base;      // load address: identifies the shared object
  std::string path;
  std::vector<void*> pins;  // dlopen references taken by basReferenceLibrary
};

struct ModuleRegistry {
  std::mutex mutex;
  std::vector<ModuleEntry> modules;
  HINSTANCE next = 0x400;  // small values are left free: 0 is "none"
};

ModuleRegistry& Registry() {
  static ModuleRegistry* registry = new ModuleRegistry;  // pinned modules outlive static teardown
  return *registry;
}

// Load address of the executable: the first object dl_iterate_phdr reports, at its lowest
// loaded segment (what dladdr reports as dli_fbase).
const void* ProgramBase() {
  const void* base = nullptr;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        ElfW(Addr) lowest = ~ElfW(Addr){0};
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
            lowest = info->dlpi_phdr[i].p_vaddr;
        }
        *static_cast<const void**>(data) = reinterpret_cast<const void*>(info->dlpi_addr + lowest);
        return 1;  // the first object is the program: stop
      },
      &base);
  return base;
}

ModuleEntry* Find(ModuleRegistry& registry, HINSTANCE handle) {
  for (ModuleEntry& entry : registry.modules) {
    if (entry.handle == handle) return &entry;
  }
  return nullptr;
}

}  // namespace

HINSTANCE basModuleFromAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (const ModuleEntry& entry : registry.modules) {
    if (entry.base == info.dli_fbase) return entry.handle;
  }
  const HINSTANCE handle = registry.next++;
  registry.modules.push_back({handle, info.dli_fbase, info.dli_fname ? info.dli_fname : "", {}});
  return handle;
}

BOOL basReferenceLibrary(HINSTANCE module) {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  ModuleEntry* entry = Find(registry, module);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // RTLD_NODELETE: a pinned module stays loaded for the rest of the process. A task's last
  // release runs on a pool thread that is still inside the module's code (its destructor),
  // so unloading at the matching release would pull the code from under that thread.
  // The executable cannot be unloaded; dlopen(nullptr) stands for its reference.
  void* pin = entry->base == ProgramBase()
                  ? ::dlopen(nullptr, RTLD_NOW)
                  : ::dlopen(entry->path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (pin == nullptr) {
    const char* why = ::dlerror();
    basLogEvent(2, "Unable to pin module %s: %s", entry->path.c_str(), why != nullptr ? why : "");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  entry->pins.push_back(pin);
  return TRUE;
}

void basReleaseLibrary(HINSTANCE module) {
  ModuleRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  ModuleEntry* entry = Find(registry, module);
  if (entry == nullptr || entry->pins.empty()) return;
  ::dlclose(entry->pins.back());
  entry->pins.pop_back();
}
