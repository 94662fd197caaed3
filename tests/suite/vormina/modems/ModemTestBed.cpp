/*
 * Brings up a message bus, a phone script and ModemManager as child processes and drives them over
 * D-Bus and a unix socket. StartBus must come first, because it sets the folder and bus address
 * the other steps build on; StartPhone comes next, since StartDaemon succeeds only once a modem
 * with the phone's identifier has been exported and registered. Each start step launches its
 * process through Spawn, then polls for proof that it is ready. Control and the log readers reach
 * the phone through files in the same folder. Stop undoes it all in reverse and may be called
 * again.
 */
#include "tests/suite/vormina/modems/ModemTestBed.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
const char* const kService = "org.freedesktop.ModemManager1";

std::string TestData() {
  const char* data = std::getenv("VORSHELL_TEST_DATA");
  return data != nullptr ? data : "tests";
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

CModemTestBed::~CModemTestBed() { Stop(); }

// The condition is tested before the clock, so it runs at least once even with a zero limit. The
// deadline is checked only between tests: a condition that blocks for 2 s can overrun a 20 s limit
// by about that much.
bool CModemTestBed::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True means only that the fork worked. A failed chdir or exec shows up as exit status 127 in the
// child, so callers must wait for a sign of life of their own.
bool CModemTestBed::Spawn(const std::vector<std::string>& argv, const std::string& directory,
                          const std::vector<std::string>& env, int stdoutFd, bool keepStdin, SProcess* process,
                          std::string* error) {
  // Everything the child needs is made before the fork: after it only exec-safe calls run.
  std::vector<char*> args;
  // These pointers borrow the strings in argv, which must stay alive and unchanged until the exec.
  for (const std::string& word : argv) {
    args.push_back(const_cast<char*>(word.c_str()));
  }
  args.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // Pointers are taken only after the last string is in place, since growing the vector could move
  // the strings and leave envp dangling.
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  int input[2] = {-1, -1};
  // Close-on-exec keeps the write end out of children spawned later. If one of them inherited it,
  // closing stdinFd in End would not give the phone an end of input.
  if (::pipe2(input, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return false;
  }
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = "fork failed";
    ::close(input[0]);
    ::close(input[1]);
    ::close(devNull);
    return false;
  }
  // dup2 clears close-on-exec on its target, so descriptors 0, 1 and 2 survive the exec while the
  // originals, opened with O_CLOEXEC, disappear.
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(keepStdin ? input[0] : devNull, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : devNull, 1);
    ::dup2(stdoutFd >= 0 && stdoutFd != 1 ? devNull : devNull, 2);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here: the child may not have run yet when we signal it
  ::close(input[0]);
  ::close(devNull);
  if (keepStdin) {
    process->stdinFd = input[1];
  } else {
    ::close(input[1]);
  }
  process->pid = pid;
  return true;
}

// Asks the group to finish with SIGTERM, allows its leader 5 seconds, then kills it. The waitpid
// calls also reap the child, so no zombie stays behind.
void CModemTestBed::End(SProcess& process) {
  if (process.stdinFd >= 0) {
    ::close(process.stdinFd);
    process.stdinFd = -1;
  }
  // A pid of 0 marks a process not started or already ended. Going on would be harmful: kill with
  // -0 signals the caller's own process group, which is the test itself.
  if (process.pid <= 0) {
    return;
  }
  ::kill(-process.pid, SIGTERM);
  int status = 0;
  const bool ended = WaitFor([&] { return ::waitpid(process.pid, &status, WNOHANG) == process.pid; },
                             std::chrono::seconds(5));
  if (!ended) {
    ::kill(-process.pid, SIGKILL);
    ::waitpid(process.pid, &status, 0);
  }
  // Whatever the group started is ended with it.
  ::kill(-process.pid, SIGKILL);
  process.pid = 0;
}

QDBusConnection CModemTestBed::Bus() {
  // Connects on first use; later calls look up the same connection by name. Stop clears the name,
  // so the next call after it connects afresh to the current address.
  if (m_connectionName.isEmpty()) {
    m_connectionName = QStringLiteral("vorshell-testbed-%1").arg(::getpid());
    QDBusConnection::connectToBus(QString::fromStdString(m_address), m_connectionName);
  }
  return QDBusConnection(m_connectionName);
}

bool CModemTestBed::StartBus(std::string* error) {
  // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/vmodemXXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    *error = "cannot make the folder";
    return false;
  }
  m_folder = pattern;
  const std::string config =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:dir=" + m_folder + "</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  if (!WriteFile(m_folder + "/bus.conf", config)) {
    *error = "cannot write the bus configuration";
    return false;
  }
  int output[2] = {-1, -1};
  if (::pipe2(output, O_CLOEXEC) != 0) {
    *error = "pipe failed";
    return false;
  }
  // The daemon prints its address to descriptor 1, which is the pipe. The parent closes its copy
  // of the write end straight afterwards; otherwise a daemon that dies early would not produce an
  // end of file below.
  const bool spawned = Spawn({"dbus-daemon", "--config-file=" + m_folder + "/bus.conf", "--nofork", "--print-address=1"},
                             m_folder, {}, output[1], false, &m_bus, error);
  ::close(output[1]);
  if (!spawned) {
    ::close(output[0]);
    return false;
  }
  std::string line;
  const auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd ready{output[0], POLLIN, 0};
    // The short poll timeout brings control back to the deadline check even when the daemon prints
    // nothing.
    if (::poll(&ready, 1, 100) <= 0) {
      continue;
    }
    char buffer[512];
    const ssize_t count = ::read(output[0], buffer, sizeof buffer);
    // Zero means the write end is closed, typically because the daemon has exited, so waiting
    // longer is pointless.
    if (count <= 0) {
      break;
    }
    line.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(output[0]);
  // The loop can end by newline, deadline or end of file. Only a newline proves the address is
  // whole, as it may arrive in several reads.
  if (line.find('\n') == std::string::npos) {
    *error = "the bus told no address";
    return false;
  }
  m_address = line.substr(0, line.find('\n'));
  // The comma expression stores the message and then yields false, so a failed connection sets
  // *error and returns false in one step.
  return Bus().isConnected() || (*error = "cannot connect to the private bus", false);
}

bool CModemTestBed::StartPhone(std::string* error) {
  const int log = ::open((m_folder + "/phone.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const bool spawned = Spawn({"python3", TestData() + "/suite/vormina/modems/at_phone.py", m_folder}, m_folder, {},
                             log, true, &m_phone, error);
  ::close(log);
  if (!spawned) {
    return false;
  }
  // Readiness is read from at.log, which PhoneLines opens anew on each poll; phone.out only
  // collects the script's standard output. A log that does not exist yet counts as empty and the
  // wait goes on.
  if (!WaitFor([&] { return !PhoneLines("READY").empty(); }, kStartLimit)) {
    *error = "the simulated phone did not start";
    return false;
  }
  return true;
}

bool CModemTestBed::StartDaemon(std::string* error) {
  // The run number gives each start its own log: mm1.log, then mm2.log after StopDaemon and a
  // second StartDaemon. mm.out is shared and appended to.
  ++m_daemonRuns;
  const std::string logFile = m_folder + "/mm" + std::to_string(m_daemonRuns) + ".log";
  const int out = ::open((m_folder + "/mm.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // --test-session puts the daemon on the session bus instead of the system bus, hence the address
  // in its environment. --test-enable exposes the Test interface that SetProfile needs below.
  const bool spawned = Spawn({"ModemManager", "--test-session", "--test-enable", "--test-no-udev",
                              "--test-no-suspend-resume", "--log-level=DEBUG", "--log-file=" + logFile},
                             m_folder, {"DBUS_SESSION_BUS_ADDRESS=" + m_address}, out, false, &m_daemon, error);
  ::close(out);
  if (!spawned) {
    return false;
  }
  QDBusConnection bus = Bus();
  const auto call = [&](const QString& path, const QString& interface, const QString& method,
                        const QList<QVariant>& arguments, int timeoutMs) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, timeoutMs);
  };
  // The question goes to the bus itself, which can answer before the daemon has claimed its name.
  const bool named = WaitFor(
      [&] {
        QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                              "org.freedesktop.DBus", "NameHasOwner");
        message.setArguments({QString::fromLatin1(kService)});
        const QDBusMessage reply = bus.call(message, QDBus::Block, 1000);
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
      },
      kStartLimit);
  if (!named) {
    *error = "ModemManager did not come on the bus (see " + logFile + ")";
    return false;
  }
  const QDBusMessage profile = call("/org/freedesktop/ModemManager1", "org.freedesktop.ModemManager1.Test",
                                    "SetProfile", {QStringLiteral("sim0"), QStringLiteral("generic"),
                                                   QStringList{QStringLiteral("modem.sock")}},
                                    5000);
  if (profile.type() != QDBusMessage::ReplyMessage) {
    *error = "SetProfile failed: " + profile.errorMessage().toStdString();
    return false;
  }
  QString modem;
  const bool exported = WaitFor(
      [&] {
        const QDBusMessage reply = call("/org/freedesktop/ModemManager1", "org.freedesktop.DBus.ObjectManager",
                                        "GetManagedObjects", {}, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
          return false;
        }
        const auto objects = qdbus_cast<QMap<QDBusObjectPath, QMap<QString, QVariantMap>>>(reply.arguments().first());
        // The map runs from object path to interface to properties. An object without the Modem
        // interface, or whose identifier is not filled in yet, gives an empty string and is passed
        // over until a later poll.
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
          const QVariantMap properties = it.value().value("org.freedesktop.ModemManager1.Modem");
          if (properties.value("EquipmentIdentifier").toString() == kImei) {
            modem = it.key().path();
            return true;
          }
        }
        return false;
      },
      kStartLimit);
  if (!exported) {
    *error = "the modem was not exported (see " + logFile + ")";
    return false;
  }
  const QDBusMessage enabled = call(modem, "org.freedesktop.ModemManager1.Modem", "Enable", {true}, 20000);
  if (enabled.type() != QDBusMessage::ReplyMessage) {
    *error = "Enable failed: " + enabled.errorMessage().toStdString();
    return false;
  }
  // Enable returning is not taken as proof of registration, so State is polled. In ModemManager's
  // state numbers 7 is searching, which keeps waiting, and 8 is registered; higher values pass
  // too. Get wraps its result in a variant, hence the extra unwrapping.
  const bool registered = WaitFor(
      [&] {
        const QDBusMessage reply = call(modem, "org.freedesktop.DBus.Properties", "Get",
                                        {QStringLiteral("org.freedesktop.ModemManager1.Modem"), QStringLiteral("State")},
                                        1000);
        return reply.type() == QDBusMessage::ReplyMessage &&
               qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toInt() >= 8;
      },
      kStartLimit);
  if (!registered) {
    *error = "the modem did not register in the network";
    return false;
  }
  return true;
}

void CModemTestBed::StopDaemon() { End(m_daemon); }

// Clients go before the bus they use, and the folder goes last because sockets and logs live in
// it. Clearing the name and folder makes the destructor's call harmless after an explicit Stop.
void CModemTestBed::Stop() {
  End(m_daemon);
  End(m_phone);
  if (!m_connectionName.isEmpty()) {
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_connectionName.clear();
  }
  End(m_bus);
  if (!m_folder.empty() && std::getenv("VORSHELL_KEEP_MODEM_FOLDER") == nullptr) {
    // The error_code overload reports failure without throwing, which matters because this also
    // runs from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  m_folder.clear();
}

bool CModemTestBed::Control(const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = m_folder + "/control.sock";
  // Copying one byte less than the array holds keeps the final zero of the cleared struct as
  // terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // A phone that stays silent for 5 seconds makes the read fail; the answer then stays empty and
  // the result is false.
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string sent = line + "\n";
    if (::write(fd, sent.data(), sent.size()) == static_cast<ssize_t>(sent.size())) {
      char buffer[256];
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count > 0) {
        answer.assign(buffer, static_cast<std::size_t>(count));
      }
    }
  }
  ::close(fd);
  // A prefix test, so "ok\n" passes and an empty answer does not.
  return answer.rfind("ok", 0) == 0;
}

std::vector<std::string> CModemTestBed::PhoneLog() const {
  std::vector<std::string> lines;
  std::ifstream in(m_folder + "/at.log");
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> CModemTestBed::PhoneLines(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const std::string& line : PhoneLog()) {
    // rfind with start position 0 can match only at the beginning of the line, so a prefix
    // occurring further along does not count.
    if (line.rfind(prefix, 0) == 0) {
      matching.push_back(line);
    }
  }
  return matching;
}
