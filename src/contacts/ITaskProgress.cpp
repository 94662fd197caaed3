/*
 * Sets a task's description line from a string in the module's resources.
 */
#include "src/contacts/ITaskProgress.h"

#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"

void ITaskProgress::LoadDescription(UINT resourceId) {
  SetDescription(vorLoadString(GetModuleResourceHandle(), resourceId));
}
