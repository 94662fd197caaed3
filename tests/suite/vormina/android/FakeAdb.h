// Test fixture part: a fake adb server (fake_adb_server.py) started for one test, on a
// loopback port it picks itself, and the environment that makes the real `adb` client talk to
// it: ANDROID_ADB_SERVER_PORT, and ANDROID_ADB_SERVER_ADDRESS=127.0.0.1 so the client never
// starts a server of its own (which would look for real devices). Ended by the destructor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One row of the phone's contacts data table; unset columns are NULL.
struct SFakeContactRow {
  std::int64_t id = 0;
  std::int64_t rawContactId = 0;
  std::string mimetype;
  int isPrimary = 0;
  int isSuperPrimary = 0;
  std::map<int, std::string> data;  // data1 .. data15 by number
};

struct SFakePhone {
  std::string serial;
  std::string state = "device";
  int transportId = 1;
  std::string product = "beyond1lte";
  std::string model = "SM-G973F";
  std::string device = "beyond1";
  std::map<std::string, std::string> props;     // getprop
  std::map<std::string, std::string> settings;  // "global/device_name" -> value
  std::vector<SFakeContactRow> contacts;
  std::string installAnswer = "Success";
  std::vector<std::string> features;  // empty: the fake's default set
  // Scripted answers of exact command lines: stdout, stderr, exit code.
  struct SScript {
    std::string out;
    std::string err;
    int exit = 0;
  };
  std::map<std::string, SScript> shell;
};

// What the fake recorded, one per request or command.
struct SFakeRecord {
  std::string kind;     // request, shell, exec, abb_exec, sync, pushed, install
  std::string serial;
  std::string text;     // the service, the command line or the sync path
  std::string request;  // sync: STAT, LIS2, RECV, SEND, ...
  std::vector<std::string> words;  // shell: the words the phone's sh would see
  int problems = 0;     // shell: what sh would have read as more than one plain command
};

class CFakeAdb {
public:
  CFakeAdb();
  ~CFakeAdb();
  CFakeAdb(const CFakeAdb&) = delete;
  CFakeAdb& operator=(const CFakeAdb&) = delete;

  // Writes the phones and starts the server (once), or replaces the phones of the running one.
  void SetPhones(const std::vector<SFakePhone>& phones);
  bool Start();

  // The shared storage (/sdcard) of a phone, a folder on the PC.
  std::string Storage(const std::string& serial) const;
  std::string Folder() const { return m_folder; }
  int Port() const { return m_port; }

  std::vector<SFakeRecord> Records() const;
  // The shell commands of the records, for a phone.
  std::vector<SFakeRecord> ShellRecords(const std::string& serial) const;
  void ClearRecords() const;

private:
  std::string m_folder;
  std::string m_configPath;
  pid_t m_pid = -1;
  int m_port = 0;
};

// Reads and writes whole files (for storage checks).
std::optional<std::string> ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& content);
