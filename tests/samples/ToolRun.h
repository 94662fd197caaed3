// Runs a program of the build as a process, the way the build runs its tools.
#pragma once

#include <string>
#include <vector>

struct SToolRun {
  int status = -1;  // exit status; -1 when it did not end normally
  std::string out;
  std::string err;
};

// Runs bin/PROGRAM of the build folder (VORSHELL_BUILD_DIR) with the arguments, no shell in
// between, and waits for it.
SToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments);

// A fresh folder under the temporary folder, removed with everything in it by ~CScratchFolder.
class CScratchFolder {
public:
  CScratchFolder();
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;
  const std::string& Path() const { return m_path; }
  // Writes a file in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

private:
  std::string m_path;
};
