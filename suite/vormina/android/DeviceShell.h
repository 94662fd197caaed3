// Command lines for the phone's shell.
//
// `adb shell` joins its arguments with spaces into one command line that the phone's sh reads
// again, so every argument that comes from outside (a file name, a search value) is quoted
// here for that sh. A quoted argument is one word to sh whatever it holds: spaces, quotes,
// ';', '&', '|', '$(...)', backquotes, globs and newlines lose their meaning.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The argument as one word for sh: unchanged when it holds only characters sh gives no
// meaning (letters, digits and _ - . / : , = + @ %), else in single quotes, each ' written
// as '\''. The empty argument becomes ''.
std::string QuoteForDeviceShell(std::string_view argument);

// The words quoted and joined with spaces: the one argument to pass after `adb shell`.
std::string DeviceCommand(std::initializer_list<std::string_view> words);
