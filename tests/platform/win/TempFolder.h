// A fresh folder under the system's temporary folder, removed with its contents at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/TextConv.h"

class TempFolder {
public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string. If it
    // fails, m_path stays empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorwin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TempFolder() {
    // The overload taking an error code keeps a failed clean-up from throwing out of the
    // destructor.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string Native(const std::string& name) const { return m_path + "/" + name; }
  // Without a name this gives the folder itself, with no trailing slash.
  std::u16string Wide(const std::string& name = {}) const {
    return FromUtf8(name.empty() ? m_path : Native(name));
  }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Native(name), std::ios::binary | std::ios::trunc) << content;
  }
  // A missing file reads as an empty string, just like an empty one.
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  std::string m_path;
};
