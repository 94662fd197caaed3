// The host with a modem: `vorshell phones` lists it with the images, and `vorshell sms
// --wait-report` sends through it and prints the delivery report the phone sends back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>

#include "tests/suite/vormina/modems/ModemFixture.h"

namespace {

using namespace std::chrono_literals;

// Runs the host with the words given (quoted by the caller) and returns what it printed;
// *status gets its exit status.
std::string RunHost(const std::string& words, int* status) {
  const std::string command = std::string(std::getenv("VORSHELL_BUILD_DIR")) + "/bin/vorshell " + words + " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return output;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int raw = ::pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// The line of `phones` output that lists the modem, empty when none does.
std::string ModemLine(const std::string& listing) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("Simulated Phones SP-1 Voice") != std::string::npos) {
      return line;
    }
  }
  return "";
}

class ModemHost : public ModemFixture {};

TEST_F(ModemHost, PhonesListsTheModemWithItsProviderKindStateAndCapabilities) {
  int status = 0;
  const std::string listing = RunHost("phones", &status);
  EXPECT_EQ(status, 0) << listing;
  const std::string line = ModemLine(listing);
  ASSERT_FALSE(line.empty()) << listing;
  std::istringstream words(line);
  std::string id;
  std::string provider;
  std::string kind;
  std::string state;
  words >> id >> provider >> kind >> state;
  EXPECT_GT(std::stoul(id), 0u);
  EXPECT_EQ(provider, "modem");
  EXPECT_EQ(kind, "phone");
  EXPECT_EQ(state, "available");
  EXPECT_NE(line.find(std::string("(") + CModemTestBed::kOwnNumber + ")"), std::string::npos);
  EXPECT_NE(line.find("SMS, calls, USSD"), std::string::npos) << line;
  EXPECT_EQ(line.find("phonebook"), std::string::npos) << line;
}

TEST_F(ModemHost, SmsWaitsForTheDeliveryReportAndPrintsItsState) {
  int status = 0;
  const std::string line = ModemLine(RunHost("phones", &status));
  ASSERT_FALSE(line.empty());
  const std::string id = line.substr(0, line.find(' '));
  const std::size_t before = Bed().PhoneLines("SUBMIT").size();
  auto host = std::async(std::launch::async, [&] {
    int exit = 0;
    std::string output =
        RunHost("sms --source " + id + " --to '+49 888 88' --text 'Are you there?' --wait-report 20", &exit);
    return std::make_pair(exit, output);
  });
  ASSERT_TRUE(CModemTestBed::WaitFor([&] { return Bed().PhoneLines("SUBMIT").size() > before; }, 20s));
  const std::string submit = Bed().PhoneLines("SUBMIT").back();
  EXPECT_NE(submit.find("srr=1"), std::string::npos) << submit;
  const std::size_t at = submit.find("mr=") + 3;
  const std::string reference = submit.substr(at, submit.find(' ', at) - at);
  ASSERT_TRUE(Bed().Control("report " + reference + " 0"));
  ASSERT_EQ(host.wait_for(30s), std::future_status::ready);
  const auto [exit, output] = host.get();
  EXPECT_EQ(exit, 0) << output;
  EXPECT_NE(output.find("delivery report: +4988888 delivered (status 0x00)"), std::string::npos) << output;
}

}  // namespace
