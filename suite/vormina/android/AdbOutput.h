// Reading what the adb client prints: the device list, the phone's properties and folder
// listings. Every parser takes any text and never fails on it: what does not have the
// expected form is left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One line of `adb devices -l`.
struct SAdbDevice {
  std::string serial;
  std::string state;  // "device", "unauthorized", "offline", "no permissions (...)", ...
  std::string product;
  std::string model;  // as the server prints it: characters other than letters and digits are '_'
  std::string device;
  std::uint64_t transportId = 0;
  bool operator==(const SAdbDevice&) const = default;
};

// The devices of `adb devices -l`, in the order listed. The header line and the server's
// start-up lines ("* daemon ...") are skipped.
std::vector<SAdbDevice> ParseDeviceList(std::string_view text);

// The properties of `getprop` without arguments ("[key]: [value]" lines; a value may run over
// several lines until its closing "]").
std::map<std::string, std::string> ParseProperties(std::string_view text);

// The one value `getprop KEY` or `settings get NAMESPACE KEY` prints: the text without its
// line end. `settings` prints "null" for a value that is not set, which gives "".
std::string ParseSingleValue(std::string_view text, bool nullMeansUnset);

// One entry of a folder as `adb ls` prints it.
struct SAdbDirEntry {
  std::string name;
  std::uint32_t mode = 0;  // st_mode
  std::uint32_t size = 0;  // the low 32 bits of the size
  std::uint32_t modified = 0;  // seconds since 1970
};

// The entries of `adb ls FOLDER` without "." and "..". Each entry is a line
// "%08x %08x %08x NAME"; a name that holds a line end continues on the next line, which then
// does not have that form.
std::vector<SAdbDirEntry> ParseDirListing(std::string_view text);
