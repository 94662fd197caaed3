#include "src/phonebook/tools/AvatarPicture.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

std::array<DWORD, 256> MakeCrcTable() {
  std::array<DWORD, 256> table{};
  for (DWORD n = 0; n < 256; ++n) {
    DWORD c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

DWORD Crc32(const BYTE* data, std::size_t size, DWORD crc = 0) {
  static const std::array<DWORD, 256> table = MakeCrcTable();
  crc ^= 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

DWORD Adler32(const std::vector<BYTE>& data) {
  DWORD a = 1;
  DWORD b = 0;
  for (const BYTE byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void AppendU32BE(std::vector<BYTE>& out, DWORD value) {
  out.push_back(static_cast<BYTE>(value >> 24));
  out.push_back(static_cast<BYTE>(value >> 16));
  out.push_back(static_cast<BYTE>(value >> 8));
  out.push_back(static_cast<BYTE>(value));
}

// A PNG chunk: length, type, data, and the CRC over type and data.
void AppendChunk(std::vector<BYTE>& out, std::string_view type, const std::vector<BYTE>& data) {
  AppendU32BE(out, static_cast<DWORD>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  AppendU32BE(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored (uncompressed) deflate blocks, at most 65535 bytes each.
std::vector<BYTE> StoredZlib(const std::vector<BYTE>& raw) {
  std::vector<BYTE> out{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t count = std::min<std::size_t>(raw.size() - at, 0xFFFF);
    const bool last = at + count == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<BYTE>(count));
    out.push_back(static_cast<BYTE>(count >> 8));
    out.push_back(static_cast<BYTE>(~count));
    out.push_back(static_cast<BYTE>(~count >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
  } while (at < raw.size());
  AppendU32BE(out, Adler32(raw));
  return out;
}

}  // namespace

bool IsAvatarForeground(unsigned size, unsigned x, unsigned y) {
  // In units of the picture's side, sampled at the pixel's centre: a head (a circle above
  // the middle) and shoulders (an ellipse cut by the lower edge).
  const double px = (x + 0.5) / size;
  const double py = (y + 0.5) / size;
  const double hx = px - 0.5;
  const double hy = py - 0.4;
  if (hx * hx + hy * hy <= 0.19 * 0.19) {
    return true;
  }
  const double sx = (px - 0.5) / 0.4;
  const double sy = (py - 1.02) / 0.34;
  return sx * sx + sy * sy <= 1.0;
}

std::vector<BYTE> MakeAvatarPng(unsigned size, DWORD foreground, DWORD background) {
  std::vector<BYTE> raw;
  raw.reserve(static_cast<std::size_t>(size) * (1 + 3 * size));
  for (unsigned y = 0; y < size; ++y) {
    raw.push_back(0);  // filter type None: the rows are stored as they are
    for (unsigned x = 0; x < size; ++x) {
      const DWORD colour = IsAvatarForeground(size, x, y) ? foreground : background;
      raw.push_back(static_cast<BYTE>(colour >> 16));
      raw.push_back(static_cast<BYTE>(colour >> 8));
      raw.push_back(static_cast<BYTE>(colour));
    }
  }

  std::vector<BYTE> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> header;
  AppendU32BE(header, size);
  AppendU32BE(header, size);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", StoredZlib(raw));
  AppendChunk(png, "IEND", {});
  return png;
}
