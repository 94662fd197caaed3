// The thread that reads every inotify instance of the process's change notifications and
// turns their events into signals.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/WinTypes.h"

// One change notification's inotify instance and its signal state.
class CChangeWatch {
public:
  CChangeWatch(int fd, std::string root, bool subtree, DWORD filter)
      : m_fd(fd), m_root(std::move(root)), m_subtree(subtree), m_filter(filter) {}
  ~CChangeWatch();
  CChangeWatch(const CChangeWatch&) = delete;
  CChangeWatch& operator=(const CChangeWatch&) = delete;

  // Adds the root folder (and, for a subtree, every folder below it). 0 or a Windows error.
  [[nodiscard]] DWORD AddInitialWatches();
  int Fd() const { return m_fd; }
  // Reads all pending events; true when one of them matched the filter. Watcher thread only.
  bool DrainEvents();

  // Guarded by CWaitHub's lock.
  bool IsSignalledLocked() const { return m_signalled; }
  void NoteChangeLocked();
  void RearmLocked();

private:
  void AddTree(const std::string& path);
  int AddOne(const std::string& path);

  const int m_fd;
  const std::string m_root;
  const bool m_subtree;
  const DWORD m_filter;
  int m_rootWatch = -1;
  std::unordered_map<int, std::string> m_paths;  // watch descriptor -> folder
  bool m_signalled = false;
  bool m_changedSinceSignal = false;
};

class CChangeWatcher {
public:
  static CChangeWatcher& Instance();

  // False when the watcher thread cannot be started (the last error says why).
  [[nodiscard]] bool Add(std::shared_ptr<CChangeWatch> watch);
  void Remove(const std::shared_ptr<CChangeWatch>& watch);

private:
  CChangeWatcher() = default;
  [[nodiscard]] bool StartLocked();
  void Run();
  void Wake();

  std::mutex m_mutex;
  std::vector<std::shared_ptr<CChangeWatch>> m_watches;
  int m_wakeFd = -1;
  bool m_running = false;
};
