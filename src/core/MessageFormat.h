// Filling texts from the resource module into messages.
//
// The resource strings are printf-style formats that take texts only ("%s"). They are filled
// here without a variable argument list, so a string whose conversions do not match what the
// caller passes can never read past the arguments: "%s" and "%ls" take the next text (an empty
// one when none is left), "%%" gives "%", and every other sequence is kept as it stands.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

std::u16string FormatTextMessage(std::u16string_view format, std::initializer_list<std::u16string_view> texts);

// Every "%APPNAME%" replaced by the application's display name.
std::u16string ReplaceAppName(std::u16string text, std::u16string_view appName);
