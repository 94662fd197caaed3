// Recognising a Java application by its content: an archive (a ZIP file holding
// META-INF/MANIFEST.MF) or its text descriptor (MIDlet-Name and MIDlet-Jar-URL lines).
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// "jar", "jad", or empty when the bytes are neither.
std::string JavaAppKind(const std::vector<BYTE>& content);
