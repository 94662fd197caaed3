/*
 * Turns hand-written hex text into bytes for tests. LoadHexFixture finds the file under
 * TestDataFolder, reads it whole and passes the text to ParseHex, so text from disk and text
 * written inside a test follow the same rules.
 */
#include "tests/src/streams/support/HexFixture.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace streams_test {

std::vector<BYTE> ParseHex(const std::string& text) {
  std::vector<BYTE> bytes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) {
      line.erase(comment);
    }
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      // Bytes must stand apart: "0A 1F" gives two bytes, while "0A1F" or a lone "A" throws.
      if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
          !std::isxdigit(static_cast<unsigned char>(word[1]))) {
        throw std::invalid_argument("not a hex byte: " + word);
      }
      bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

std::string TestDataFolder() {
  // An empty variable counts as unset, otherwise the path would start at the file system root.
  if (const char* root = std::getenv("VORSHELL_TEST_DATA"); root != nullptr && *root != '\0') {
    return std::string(root) + "/src/streams/testdata";
  }
  return VORSHELL_STREAMS_TESTDATA;
}

std::vector<BYTE> LoadHexFixture(const std::string& name) {
  const std::string path = TestDataFolder() + "/" + name;
  std::ifstream file(path);
  if (!file) {
    throw std::runtime_error("missing fixture " + path);
  }
  std::stringstream text;
  text << file.rdbuf();
  return ParseHex(text.str());
}

}  // namespace streams_test
