// Readable reports of phone images: `list` and `dump`.
#pragma once

#include <ostream>
#include <string>

#include "suite/vormina/images/CPhoneImage.h"

// The images of a folder, one block each: the sources with their unique ids and
// capabilities. Images that cannot be used are named with the reason on `errors`. False
// when the folder cannot be read.
bool ListImages(const std::string& folder, std::ostream& out, std::ostream& errors);
// Everything the image holds.
[[nodiscard]] DWORD DumpImage(CPhoneImage& image, std::ostream& out);
