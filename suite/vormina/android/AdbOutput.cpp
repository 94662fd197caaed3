/*
 * Turns text printed by the adb client into structs, maps and strings, keeping no state between
 * calls. The device list is cut into lines and then words by helpers that return views into the
 * caller's text; what is returned to callers is copied into strings of its own. Properties and
 * folder listings are scanned by position instead, because a value or a file name there may itself
 * contain line ends.
 */
#include "suite/vormina/android/AdbOutput.h"

#include <cstdlib>

namespace {

// The views point into `text` and must not outlive it. A final line end adds no empty line, but
// blank lines inside are kept: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t position = 0;
  while (position < line.size()) {
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) {
      ++position;
    }
    const std::size_t start = position;
    while (position < line.size() && line[position] != ' ' && line[position] != '\t') {
      ++position;
    }
    // Blanks at the end of the line leave an empty run here, which is not a token.
    if (position > start) {
      tokens.push_back(line.substr(start, position - start));
    }
  }
  return tokens;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Eight digits fill the 32 bits exactly, so the shifts lose nothing. `*value` is written only on
// success: "000041ed" gives 0x41ed.
bool ParseHex32(std::string_view text, std::uint32_t* value) {
  if (text.size() != 8) {
    return false;
  }
  std::uint32_t result = 0;
  for (const char c : text) {
    result <<= 4;
    if (c >= '0' && c <= '9') {
      result |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      result |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      result |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  *value = result;
  return true;
}

// "%08x %08x %08x " at the start of a line.
bool ParseEntryHead(std::string_view line, SAdbDirEntry* entry) {
  // Three fields of eight digits, each followed by a space, take 27 characters: they start at 0, 9
  // and 18, and the name at 27. The length test comes first because it makes the indexing valid.
  if (line.size() < 27 || line[8] != ' ' || line[17] != ' ' || line[26] != ' ') {
    return false;
  }
  return ParseHex32(line.substr(0, 8), &entry->mode) && ParseHex32(line.substr(9, 8), &entry->size) &&
         ParseHex32(line.substr(18, 8), &entry->modified);
}

}  // namespace

std::vector<SAdbDevice> ParseDeviceList(std::string_view text) {
  std::vector<SAdbDevice> devices;
  for (const std::string_view line : Lines(text)) {
    if (line.empty() || StartsWith(line, "List of devices") || StartsWith(line, "* ") ||
        StartsWith(line, "adb ")) {
      continue;
    }
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.size() < 2) {
      continue;
    }
    SAdbDevice device;
    device.serial = std::string(tokens[0]);
    // The state may have several words ("no permissions (...); see [...]"); the keyed fields
    // follow it, the transport id always last.
    std::size_t index = 1;
    std::string state;
    for (; index < tokens.size(); ++index) {
      const std::string_view token = tokens[index];
      // The colon is part of each prefix, so the state word "device" is not taken for the field
      // "device:NAME".
      if (StartsWith(token, "usb:") || StartsWith(token, "product:") || StartsWith(token, "model:") ||
          StartsWith(token, "device:") || StartsWith(token, "transport_id:")) {
        break;
      }
      if (!state.empty()) {
        state += ' ';
      }
      state += token;
    }
    device.state = state;
    // Goes on at the first keyed field, where the loop above stopped. "usb:" ends the state but is
    // not stored.
    for (; index < tokens.size(); ++index) {
      const std::string_view token = tokens[index];
      if (StartsWith(token, "product:")) {
        device.product = std::string(token.substr(8));
      } else if (StartsWith(token, "model:")) {
        device.model = std::string(token.substr(6));
      } else if (StartsWith(token, "device:")) {
        device.device = std::string(token.substr(7));
      } else if (StartsWith(token, "transport_id:")) {
        // strtoull needs a terminated string, which a view does not promise, hence the copy. Text
        // without a number gives 0.
        device.transportId = std::strtoull(std::string(token.substr(13)).c_str(), nullptr, 10);
      }
    }
    if (!device.state.empty()) {
      devices.push_back(std::move(device));
    }
  }
  return devices;
}

std::map<std::string, std::string> ParseProperties(std::string_view text) {
  std::map<std::string, std::string> properties;
  std::size_t position = 0;
  while (position < text.size()) {
    // "[key]: [value]\n"; keys hold no "]" and no line end.
    const std::size_t open = text.find('[', position);
    if (open == std::string_view::npos) {
      break;
    }
    const std::size_t keyEnd = text.find("]: [", open);
    const std::size_t lineEnd = text.find('\n', open);
    // A "[" whose line ends before "]: [" starts no property; the scan resumes on the next line.
    if (keyEnd == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < keyEnd)) {
      position = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
      continue;
    }
    const std::size_t valueStart = keyEnd + 4;
    // The value ends at the first "]" that ends a line.
    std::size_t valueEnd = valueStart;
    // In "[k]: [a]b]" the first "]" is followed by "b" and so belongs to the value, which becomes
    // "a]b".
    for (;;) {
      valueEnd = text.find(']', valueEnd);
      if (valueEnd == std::string_view::npos) {
        break;
      }
      const std::size_t after = valueEnd + 1;
      if (after == text.size() || text[after] == '\n' || (text[after] == '\r' && after + 1 < text.size() &&
                                                          text[after + 1] == '\n')) {
        break;
      }
      ++valueEnd;
    }
    if (valueEnd == std::string_view::npos) {
      break;
    }
    // A key that appears twice keeps its last value.
    properties[std::string(text.substr(open + 1, keyEnd - open - 1))] =
        std::string(text.substr(valueStart, valueEnd - valueStart));
    position = valueEnd + 1;
  }
  return properties;
}

std::string ParseSingleValue(std::string_view text, bool nullMeansUnset) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  if (nullMeansUnset && text == "null") {
    return std::string();
  }
  return std::string(text);
}

std::vector<SAdbDirEntry> ParseDirListing(std::string_view text) {
  std::vector<SAdbDirEntry> entries;
  bool continuing = false;
  // Line by line, keeping every byte of a name: only the one line end after each entry goes.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) {
      end = text.size();
    }
    const std::string_view line = text.substr(start, end - start);
    SAdbDirEntry entry;
    if (ParseEntryHead(line, &entry)) {
      entry.name = std::string(line.substr(27));
      entries.push_back(std::move(entry));
      // From here on, a line without the three numbers belongs to the name before it: an entry
      // named "a" followed by the line "b" becomes "a\nb". Such lines before the first entry are
      // dropped.
      continuing = true;
    } else if (continuing && !entries.empty()) {
      entries.back().name += '\n';
      entries.back().name += line;
    }
    start = end + 1;
  }
  std::vector<SAdbDirEntry> named;
  named.reserve(entries.size());
  // The filter waits until the names are complete: an entry that begins as "." may still grow into
  // ".\nx", which is a real file.
  for (SAdbDirEntry& entry : entries) {
    if (entry.name != "." && entry.name != ".." && !entry.name.empty()) {
      named.push_back(std::move(entry));
    }
  }
  return named;
}
