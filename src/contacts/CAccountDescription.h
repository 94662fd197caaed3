// What one account of a phone allows. Immutable once made.
#pragma once

#include <string>
#include <utility>

namespace newapi {

class CAccountDescription {
public:
  // An account that cannot take uploads cannot be edited either, whatever isEditable says.
  CAccountDescription(std::u16string authority, bool supportsUploading, bool userVisible, bool isEditable,
                      bool hasSyncAdapter)
      : m_authority(std::move(authority)),
        m_supportsUploading(supportsUploading),
        m_userVisible(userVisible),
        m_isEditable(isEditable && supportsUploading),
        m_hasSyncAdapter(hasSyncAdapter) {}

  [[nodiscard]] const std::u16string& GetAuthority() const { return m_authority; }
  [[nodiscard]] bool SupportsUploading() const { return m_supportsUploading; }
  [[nodiscard]] bool IsUserVisible() const { return m_userVisible; }
  [[nodiscard]] bool IsEditable() const { return m_isEditable; }
  [[nodiscard]] bool HasSyncAdapter() const { return m_hasSyncAdapter; }

private:
  std::u16string m_authority;
  bool m_supportsUploading;
  bool m_userVisible;
  bool m_isEditable;
  bool m_hasSyncAdapter;
};

}  // namespace newapi
