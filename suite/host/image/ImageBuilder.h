// Writes a described phone image into a new file.
#pragma once

#include <string>

#include "suite/host/image/ImageDescription.h"

// The image appears at `path` whole or not at all: it is built beside it and renamed into
// place. ERROR_FILE_EXISTS when something is at `path` already and replace is false;
// ERROR_BAD_PATHNAME for a file path that is not a device path; ERROR_INVALID_DATA when the
// files make one path both a file and a folder. *error gets a sentence on failure.
[[nodiscard]] DWORD BuildImage(const SImageDescription& description, const std::string& path, bool replace,
                               std::string* error);
