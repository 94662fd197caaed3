/*
 * Starts a built program with posix_spawn and gathers its exit status and both output streams.
 * RunTool sends the child's output into two files in a CScratchFolder of its own, waits for the
 * child to end, then reads the files into the result. Files cannot fill up and block the child the
 * way an undrained pipe would while the parent waits. The folder goes away when RunTool returns,
 * so the text has to be copied out before that.
 */
#include "tests/samples/ToolRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

CScratchFolder::CScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorshell-samples-XXXXXX").string();
  // mkdtemp replaces the X characters inside pattern itself; when it fails, m_path stays empty and
  // the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) {
    m_path = pattern;
  }
}

CScratchFolder::~CScratchFolder() {
  std::error_code ignored;
  if (!m_path.empty()) {
    std::filesystem::remove_all(m_path, ignored);
  }
}

std::string CScratchFolder::Write(const std::string& name, const std::string& text) const {
  const std::string path = m_path + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

SToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments) {
  SToolRun run;
  const char* build = std::getenv("VORSHELL_BUILD_DIR");
  const std::string tool = std::string(build != nullptr ? build : ".") + "/bin/" + program;
  CScratchFolder output;
  const std::string outPath = output.Path() + "/out";
  const std::string errPath = output.Path() + "/err";

  std::vector<std::string> words{tool};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    // The pointers refer into words, which must not grow or change until posix_spawn has returned.
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.err = "cannot start " + tool;
    return run;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that exits with 3 gives 3; one ended by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}
