// The column strings of item parts taken from a resource module (the host's, in the module).
#pragma once

#include "src/phonebook/IStringResources.h"

class CResourceModuleStrings final : public IStringResources {
public:
  explicit CResourceModuleStrings(HINSTANCE module) : m_module(module) {}

  [[nodiscard]] std::u16string LoadString(UINT id) const override;

private:
  HINSTANCE m_module;
};
