// Contact pictures for the sample phonebooks, drawn by code so that the samples stay text:
// a square PNG of a head-and-shoulders silhouette in one colour on another.
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr char kAvatarMimeType[] = "image/png";

// The PNG bytes of an avatar `size` pixels wide and high (8 to 256), 8-bit RGB, colours as
// 0xRRGGBB. The image data are stored without compression: the file stays a valid PNG that
// any reader opens, and its size (about 3 x size x size bytes) is predictable, which lets a
// sample choose a picture that fits one phonebook record or one that needs several.
std::vector<BYTE> MakeAvatarPng(unsigned size, DWORD foreground, DWORD background);

// Whether the pixel at (x, y) of an avatar of that size belongs to the silhouette.
bool IsAvatarForeground(unsigned size, unsigned x, unsigned y);
