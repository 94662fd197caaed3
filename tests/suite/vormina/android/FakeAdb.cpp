/*
 * Runs a scripted fake adb server as a child process and tells the tests what it was asked.
 * SetPhones writes the phones, their shell answers and their contacts as JSON into a temporary
 * folder; Start launches the server on that folder, waits for the port it writes to a file and
 * puts it into the environment, where adb clients started later find it. Records then reads back
 * the server's tab-separated log. SetPhones may be called before Start or while the server runs,
 * and the destructor ends the server before it deletes the folder.
 */
#include "tests/suite/vormina/android/FakeAdb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

// Handed to posix_spawn, so the server starts with the environment as the constructor has changed
// it.
extern char** environ;

namespace {

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonMap(const std::map<std::string, std::string>& values) {
  std::string out = "{";
  for (const auto& [key, value] : values) {
    // The opening brace is one character, so a longer text means that an entry is already there
    // and a comma is due.
    if (out.size() > 1) {
      out += ", ";
    }
    out += Json(key) + ": " + Json(value);
  }
  return out + "}";
}

// Reads two digits per byte, so "6d76" gives "mv". A single digit left at the end is ignored, and
// a pair that is no number makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) {
    parts.push_back(part);
  }
  // std::getline gives nothing for an empty piece after the last separator, so it is added here:
  // "a,b," has three parts. Without this a record whose last field or last word is empty would
  // come out one short. An empty text still has no parts.
  if (!text.empty() && text.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

}  // namespace

// No value means the file could not be opened; an empty file gives an empty text. Start relies on
// the first while the server has not yet written its port.
std::optional<std::string> ReadTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The stream is closed on return, so the content has left its buffer before SetPhones renames the
// file.
void WriteTextFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

CFakeAdb::CFakeAdb() {
  std::string base = std::filesystem::temp_directory_path() / "vorshell-fakeadb-XXXXXX";
  // mkdtemp replaces the XXXXXX in base itself and creates the folder, so each object gets its
  // own. The variables set below apply to the whole test process and stay set after the object is
  // gone.
  if (::mkdtemp(base.data()) != nullptr) {
    m_folder = base;
  }
  m_configPath = m_folder + "/config.json";
  // The client keeps nothing of the user's: no keys, no settings.
  ::setenv("HOME", m_folder.c_str(), 1);
  ::unsetenv("ANDROID_SERIAL");
  ::setenv("ANDROID_ADB_SERVER_ADDRESS", "127.0.0.1", 1);
}

CFakeAdb::~CFakeAdb() {
  // The check matters: kill with -1, the value Start sets after a failure, would signal every
  // process the user may signal.
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    bool ended = false;
    // Gives the server 500 * 10 ms = 5 s to end by itself, then kills it. waitpid also collects
    // the child, so no zombie is left, and the folder is removed only after the server has stopped
    // writing to it.
    for (int i = 0; i < 500 && !ended; ++i) {
      ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
      if (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!ended) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
    }
  }
  if (!m_folder.empty()) {
    std::error_code ignored;
    // The overload with an error code does not throw for a file that cannot be removed, which
    // matters in a destructor.
    std::filesystem::remove_all(m_folder, ignored);
  }
}

std::string CFakeAdb::Storage(const std::string& serial) const { return m_folder + "/phones/" + serial + "/sdcard"; }

// Each call describes the full set of phones, not an addition to it. Folders that exist are kept
// with their files, so a phone's storage survives a second call. Two phones with the same serial
// would share one folder, and the later one's contacts would replace the earlier one's.
void CFakeAdb::SetPhones(const std::vector<SFakePhone>& phones) {
  std::string json = "{\"devices\": [\n";
  bool first = true;
  for (const SFakePhone& phone : phones) {
    const std::string storage = Storage(phone.serial);
    const std::string tmp = m_folder + "/phones/" + phone.serial + "/tmp";
    std::filesystem::create_directories(storage);
    std::filesystem::create_directories(tmp);
    if (!first) {
      json += ",\n";
    }
    first = false;
    json += "{\"serial\": " + Json(phone.serial) + ", \"state\": " + Json(phone.state) +
            ", \"transport_id\": " + std::to_string(phone.transportId) + ", \"product\": " + Json(phone.product) +
            ", \"model\": " + Json(phone.model) + ", \"device\": " + Json(phone.device) +
            ", \"storage\": " + Json(storage) + ", \"tmp\": " + Json(tmp) + ", \"props\": " + JsonMap(phone.props) +
            ", \"settings\": " + JsonMap(phone.settings) + ", \"install\": {\"answer\": " +
            Json(phone.installAnswer) + "}";
    // A phone without features gets no such key at all, not an empty list.
    if (!phone.features.empty()) {
      json += ", \"features\": [";
      for (std::size_t i = 0; i < phone.features.size(); ++i) {
        json += (i == 0 ? "" : ", ") + Json(phone.features[i]);
      }
      json += "]";
    }
    json += ", \"shell\": {";
    bool firstScript = true;
    for (const auto& [command, script] : phone.shell) {
      json += std::string(firstScript ? "" : ", ") + Json(command) + ": {\"stdout\": " + Json(script.out) +
              ", \"stderr\": " + Json(script.err) + ", \"exit\": " + std::to_string(script.exit) + "}";
      firstScript = false;
    }
    json += "}";
    // Large contact lists go to a file of their own.
    const std::string contactsPath = m_folder + "/phones/" + phone.serial + "/contacts.json";
    std::string rows = "[";
    for (std::size_t i = 0; i < phone.contacts.size(); ++i) {
      const SFakeContactRow& row = phone.contacts[i];
      rows += (i == 0 ? "{" : ",\n{");
      rows += "\"_id\": " + std::to_string(row.id) + ", \"raw_contact_id\": " + std::to_string(row.rawContactId) +
              ", \"mimetype\": " + Json(row.mimetype) + ", \"is_primary\": " + std::to_string(row.isPrimary) +
              ", \"is_super_primary\": " + std::to_string(row.isSuperPrimary);
      // Only columns that have a value are written; the others are left out of the row instead of
      // being written as empty texts.
      for (const auto& [number, value] : row.data) {
        rows += ", \"data" + std::to_string(number) + "\": " + Json(value);
      }
      rows += "}";
    }
    rows += "]";
    // Written before the configuration that names it is put in place, so the server does not find
    // a path to a file that is not there yet.
    WriteTextFile(contactsPath, rows);
    json += ", \"contacts_file\": " + Json(contactsPath) + "}";
  }
  json += "\n]}\n";
  // Replaced whole, so the running server never reads half a file.
  const std::string temporary = m_configPath + ".part";
  WriteTextFile(temporary, json);
  // The temporary file lies in the same folder because a rename only works within one file system;
  // there it replaces the old file in one step.
  std::filesystem::rename(temporary, m_configPath);
}

bool CFakeAdb::Start() {
  if (m_pid > 0) {
    return true;
  }
  // The server is always given a configuration, so without an earlier SetPhones it starts with no
  // phones.
  if (!std::filesystem::exists(m_configPath)) {
    SetPhones({});
  }
  const std::string portFile = m_folder + "/port";
  const std::string record = m_folder + "/record.txt";
  const std::string jsonRecord = m_folder + "/record.jsonl";
  std::vector<std::string> arguments = {VORSHELL_PYTHON, VORSHELL_FAKE_ADB, "--config", m_configPath,
                                        "--record", jsonRecord, "--plain-record", record, "--port-file", portFile};
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must not change from here on and has
  // to live until the process is spawned. The null pointer marks the end of the list.
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = m_folder + "/server.log";
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Output and errors share one log. Both are opened for appending, so neither writes over the
  // other, and the text can be shown if the server ends early.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and may leave any value in the process id, so the
  // id is reset before the destructor can use it.
  if (spawned != 0) {
    m_pid = -1;
    ADD_FAILURE() << "cannot start the fake adb server: " << spawned;
    return false;
  }
  for (int i = 0; i < 1000; ++i) {
    if (const std::optional<std::string> port = ReadTextFile(portFile)) {
      m_port = std::atoi(port->c_str());
      // A port file that exists but is still empty gives 0, and the wait goes on.
      if (m_port > 0) {
        ::setenv("ANDROID_ADB_SERVER_PORT", std::to_string(m_port).c_str(), 1);
        return true;
      }
    }
    int status = 0;
    // Once waitpid has collected the child, its id may be given to another process, so it is
    // forgotten at once.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      ADD_FAILURE() << "the fake adb server ended: " << ReadTextFile(log).value_or("");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the fake adb server did not tell its port within 10 s";
  return false;
}

std::vector<SFakeRecord> CFakeAdb::Records() const {
  std::vector<SFakeRecord> records;
  const std::string text = ReadTextFile(m_folder + "/record.txt").value_or("");
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    // Skips the empty piece after the last line end and any line that is still incomplete. A full
    // record has kind, serial, request, text, words and the number of problems.
    if (fields.size() < 6) {
      continue;
    }
    SFakeRecord record;
    record.kind = fields[0];
    record.serial = fields[1];
    record.request = fields[2];
    record.text = FromHex(fields[3]);
    if (!fields[4].empty()) {
      // Text and words are in hex, so tabs, commas and line ends inside them cannot break the
      // record apart: "6d76,2d2d" gives the words "mv" and "--".
      for (const std::string& word : Split(fields[4], ',')) {
        record.words.push_back(FromHex(word));
      }
    }
    record.problems = std::atoi(fields[5].c_str());
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<SFakeRecord> CFakeAdb::ShellRecords(const std::string& serial) const {
  std::vector<SFakeRecord> shell;
  // Records reads the file anew and returns its own copy, so moving records out of it takes
  // nothing from anyone. Their order stays that of the log.
  for (SFakeRecord& record : Records()) {
    if (record.kind == "shell" && record.serial == serial) {
      shell.push_back(std::move(record));
    }
  }
  return shell;
}

// Empties only the plain record that Records reads; record.jsonl keeps its lines.
void CFakeAdb::ClearRecords() const { WriteTextFile(m_folder + "/record.txt", ""); }
