#include "src/contacts/CTask.h"

#include <new>

#include "platform/win/WinError.h"
#include "src/core/Log.h"
#include "src/core/ModuleResources.h"
#include "suite/support/Support.h"

namespace {

// An address inside the module that holds the task code, to find that module by.
void ModuleAnchor() {}

}  // namespace

CTask::CTask(bool quiet, LPCWSTR name) : basic::CTask(quiet, name), m_resourceModule(GetModuleResourceHandle()) {
  const HINSTANCE module = basModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor));
  if (module == 0) {
    return;
  }
  if (basReferenceLibrary(module)) {
    m_pinnedModule = module;
  } else {
    // The scheduler tries again when the task is added.
    m_module = module;
  }
}

CTask::~CTask() {
  if (m_pinnedModule != 0) {
    basReleaseLibrary(m_pinnedModule);
  }
}

DWORD CTask::Body() {
  try {
    return basic::CTask::Body();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    LogInternalError("CTask", "Body");
    return ERROR_VOR_UNEXPECTED;
  }
}
