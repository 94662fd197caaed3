/*
 * Finds the module file, loads it and fills the function pointers from its exports. Loading is all
 * or nothing: either m_library and every pointer are set, or all are null. Call through the
 * pointers only after Load returned true and while this object lives, since its destructor unloads
 * the code they point to.
 */
#include "suite/host/CShellModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

// Function is deduced from the member passed in. dlsym yields a bare address, so the member's
// declared type must match the export's real signature.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string* error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr) {
    if (error != nullptr) {
      *error = std::string("the module has no export ") + name;
    }
    return false;
  }
  return true;
}

}  // namespace

// Needed after a partial lookup, whose first pointers would otherwise lead into a closed library.
// A new export needs a line here as well as in Load.
void CShellModule::ClearExports() {
  InitLibrary = nullptr;
  FreeLibrary = nullptr;
  QueryShutdown = nullptr;
  DialW = nullptr;
  DialA = nullptr;
  SendSMSW = nullptr;
  SendSMSA = nullptr;
  ExecuteW = nullptr;
  ExecuteA = nullptr;
  InstallAppW = nullptr;
  InstallAppA = nullptr;
  PhonebookBrowseW = nullptr;
  BrowseForFolderW = nullptr;
  BrowseForFolderA = nullptr;
}

CShellModule::~CShellModule() {
  if (m_library != nullptr) {
    dlclose(m_library);
  }
}

std::string CShellModule::HostFolder() {
  char path[PATH_MAX + 1];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (length <= 0) {
    return ".";
  }
  std::string folder(path, static_cast<std::size_t>(length));
  const std::size_t slash = folder.rfind('/');
  // "/usr/bin/vorshell" gives "/usr/bin"; for a file directly in the root the single "/" is kept,
  // as cutting at 0 would leave an empty string.
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
}

std::string CShellModule::DefaultModulePath() {
  const std::string beside = HostFolder() + "/libvorShell.so";
#ifdef VORSHELL_BIN_TO_PRIVATE_LIBDIR
  // Only the file beside the host is tested. The private path is returned untested, and a missing
  // file there shows up as a dlopen failure in Load.
  if (::access(beside.c_str(), F_OK) != 0) {
    return HostFolder() + "/" VORSHELL_BIN_TO_PRIVATE_LIBDIR "/libvorShell.so";
  }
#endif
  return beside;
}

bool CShellModule::Load(const std::string& path, std::string* error) {
  // Once loaded, a further call succeeds without looking at its path.
  if (m_library != nullptr) {
    return true;
  }
  // Always an absolute or explicit path: the module is never searched for on the library
  // path, so another libvorShell.so cannot stand in for ours.
  const std::string file = path.empty() ? DefaultModulePath() : path;
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps the
  // module's symbols out of other libraries' lookups.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    if (error != nullptr) {
      // Called once and kept, because dlerror clears its message when read.
      const char* reason = dlerror();
      *error = "cannot load " + file + ": " + (reason != nullptr ? reason : "unknown reason");
    }
    return false;
  }
  // The chain stops at the first missing export, so the error names that one.
  const bool resolved = Resolve(library, "shellInitLibrary", InitLibrary, error) &&
                        Resolve(library, "shellFreeLibrary", FreeLibrary, error) &&
                        Resolve(library, kShellQueryShutdownSymbol, QueryShutdown, error) &&
                        Resolve(library, "shellDialW", DialW, error) && Resolve(library, "shellDialA", DialA, error) &&
                        Resolve(library, "shellSendSMSW", SendSMSW, error) &&
                        Resolve(library, "shellSendSMSA", SendSMSA, error) &&
                        Resolve(library, "shellExecuteW", ExecuteW, error) &&
                        Resolve(library, "shellExecuteA", ExecuteA, error) &&
                        Resolve(library, "shellInstallAppW", InstallAppW, error) &&
                        Resolve(library, "shellInstallAppA", InstallAppA, error) &&
                        Resolve(library, "shellPhonebookBrowseW", PhonebookBrowseW, error) &&
                        Resolve(library, "shellBrowseForFolderW", BrowseForFolderW, error) &&
                        Resolve(library, "shellBrowseForFolderA", BrowseForFolderA, error);
  if (!resolved) {
    dlclose(library);
    ClearExports();
    return false;
  }
  // Set last, so IsLoaded is true only when every pointer is filled.
  m_library = library;
  return true;
}
