/*
 * Looks up each string by its id in the module given at construction.
 */
#include "src/phonebook/CResourceModuleStrings.h"

#include "suite/resources/Resources.h"

std::u16string CResourceModuleStrings::LoadString(UINT id) const {
  return vorLoadString(m_module, id);
}
