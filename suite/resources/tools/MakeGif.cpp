// Writes the suite's two animated pictures as GIF89a files, drawn here frame by frame:
//   MakeGif <output.gif> sendsms    an envelope flying from the PC to a phone
//   MakeGif <output.gif> transfer   a package travelling along a cable to a phone
// The image data is LZW-coded without compression (a clear code before the code table
// would grow), which every decoder reads and which keeps this tool small.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 64;
constexpr int kFrames = 8;
constexpr int kDelayCs = 12;  // per frame, in 1/100 s

// Palette: index 0 is transparent, so the dialog's background shows through.
enum Color : std::uint8_t {
  kClear, kBlack, kWhite, kGrey, kDarkGrey, kBlue, kLightBlue, kGreen,
  kYellow, kOrange, kRed, kBrown, kScreen, kPaper, kShadow, kCable
};
constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{
    {255, 255, 255}, {20, 20, 20}, {255, 255, 255}, {170, 170, 170}, {90, 90, 100}, {40, 100, 190},
    {150, 200, 245}, {60, 160, 70}, {250, 210, 50}, {235, 140, 40}, {200, 60, 60}, {140, 90, 50},
    {120, 200, 240}, {250, 248, 235}, {200, 200, 200}, {60, 60, 60},
}};

class Canvas {
public:
  Canvas() : m_pixels(kWidth * kHeight, kClear) {}
  void Set(int x, int y, std::uint8_t c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) m_pixels[y * kWidth + x] = c;
  }
  void Fill(int x, int y, int w, int h, std::uint8_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, c);
  }
  void Frame(int x, int y, int w, int h, std::uint8_t c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
  }
  void Line(int x0, int y0, int x1, int y1, std::uint8_t c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
      const double t = steps == 0 ? 0 : static_cast<double>(s) / steps;
      Set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }
  const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }

private:
  std::vector<std::uint8_t> m_pixels;
};

void DrawPhone(Canvas& c, int x, int y, bool lit) {
  c.Fill(x, y, 16, 30, kDarkGrey);
  c.Frame(x, y, 16, 30, kBlack);
  c.Fill(x + 2, y + 3, 12, 11, lit ? kYellow : kScreen);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) c.Fill(x + 3 + col * 4, y + 17 + row * 4, 2, 2, kWhite);
}

void DrawComputer(Canvas& c, int x, int y) {
  c.Fill(x, y, 22, 16, kGrey);
  c.Frame(x, y, 22, 16, kBlack);
  c.Fill(x + 2, y + 2, 18, 12, kLightBlue);
  c.Fill(x + 9, y + 16, 4, 3, kGrey);
  c.Fill(x + 4, y + 19, 14, 2, kDarkGrey);
}

void DrawEnvelope(Canvas& c, int x, int y) {
  c.Fill(x, y, 14, 9, kPaper);
  c.Frame(x, y, 14, 9, kBlue);
  c.Line(x, y, x + 7, y + 5, kBlue);
  c.Line(x + 13, y, x + 7, y + 5, kBlue);
}

void DrawPackage(Canvas& c, int x, int y) {
  c.Fill(x, y, 9, 8, kOrange);
  c.Frame(x, y, 9, 8, kBrown);
  c.Fill(x + 4, y, 1, 8, kBrown);
}

Canvas SendSmsFrame(int frame) {
  Canvas c;
  DrawComputer(c, 2, 24);
  DrawPhone(c, 44, 18, frame == kFrames - 1);
  // The envelope flies in an arc from the screen to the phone.
  const double t = static_cast<double>(frame) / (kFrames - 1);
  const int x = static_cast<int>(std::lround(8 + t * 30));
  const int y = static_cast<int>(std::lround(24 - std::sin(t * 3.14159265) * 16));
  if (frame < kFrames - 1) DrawEnvelope(c, x, y);
  // Signal waves above the phone grow with the frames.
  for (int w = 0; w <= frame % 3; ++w) c.Line(48 - w * 2, 14 - w * 3, 56 + w * 2, 14 - w * 3, kGreen);
  return c;
}

Canvas TransferFrame(int frame) {
  Canvas c;
  DrawComputer(c, 2, 30);
  DrawPhone(c, 44, 24, false);
  // The cable, with a package that moves along it and a dotted flow behind it.
  c.Line(13, 51, 13, 58, kCable);
  c.Line(13, 58, 52, 58, kCable);
  c.Line(52, 58, 52, 54, kCable);
  for (int dot = 0; dot < 5; ++dot) {
    const int x = 16 + ((dot * 8 + frame * 2) % 34);
    c.Set(x, 57, kYellow);
  }
  // The package rides on the cable from the computer to the phone.
  DrawPackage(c, 14 + frame * 4, 50);
  // The phone's screen fills up as the transfer goes on.
  c.Fill(46, 27, 12, 11, kScreen);
  c.Fill(46, 38 - (frame + 1) * 11 / kFrames, 12, (frame + 1) * 11 / kFrames, kGreen);
  return c;
}

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// LZW codes for 4-bit pixels with a 5-bit code width throughout: a clear code before every
// run of 12 literals keeps the decoder's table below 32 entries, so the width never grows.
std::vector<std::uint8_t> EncodeImage(const std::vector<std::uint8_t>& pixels) {
  constexpr int kMinCodeSize = 4;
  constexpr unsigned kClearCode = 1u << kMinCodeSize;
  constexpr unsigned kEndCode = kClearCode + 1;
  constexpr int kCodeBits = kMinCodeSize + 1;
  constexpr int kRun = 12;
  std::vector<std::uint8_t> codes;
  std::uint32_t accumulator = 0;
  int bits = 0;
  const auto emit = [&](unsigned code) {
    accumulator |= code << bits;
    bits += kCodeBits;
    while (bits >= 8) {
      codes.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));
      accumulator >>= 8;
      bits -= 8;
    }
  };
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % kRun == 0) emit(kClearCode);
    emit(pixels[i]);
  }
  emit(kEndCode);
  if (bits > 0) codes.push_back(static_cast<std::uint8_t>(accumulator & 0xFF));

  std::vector<std::uint8_t> out;
  out.push_back(kMinCodeSize);
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(i),
               codes.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);  // block terminator
  return out;
}

std::vector<std::uint8_t> MakeGif(Canvas (*frame)(int)) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(gif, kWidth);
  Put16(gif, kHeight);
  gif.push_back(0xF3);  // global colour table of 16 entries, 8-bit colour resolution
  gif.push_back(0);     // background index
  gif.push_back(0);     // square pixels
  for (const auto& rgb : kPalette) gif.insert(gif.end(), rgb.begin(), rgb.end());
  // Loop forever (the application extension every browser and toolkit understands).
  const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                               0x03, 0x01, 0x00, 0x00, 0x00};
  gif.insert(gif.end(), std::begin(loop), std::end(loop));
  for (int f = 0; f < kFrames; ++f) {
    // Graphic control: restore to background after each frame, index 0 transparent.
    const std::uint8_t control[] = {0x21, 0xF9, 0x04, 0x09, static_cast<std::uint8_t>(kDelayCs), 0x00, 0x00, 0x00};
    gif.insert(gif.end(), std::begin(control), std::end(control));
    gif.push_back(0x2C);
    Put16(gif, 0);
    Put16(gif, 0);
    Put16(gif, kWidth);
    Put16(gif, kHeight);
    gif.push_back(0);  // no local colour table, not interlaced
    const std::vector<std::uint8_t> data = EncodeImage(frame(f).Pixels());
    gif.insert(gif.end(), data.begin(), data.end());
  }
  gif.push_back(0x3B);
  return gif;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <output.gif> sendsms|transfer\n", argv[0]);
    return 2;
  }
  Canvas (*frame)(int) = nullptr;
  if (std::strcmp(argv[2], "sendsms") == 0) frame = SendSmsFrame;
  if (std::strcmp(argv[2], "transfer") == 0) frame = TransferFrame;
  if (frame == nullptr) {
    std::fprintf(stderr, "%s: unknown picture \"%s\"\n", argv[0], argv[2]);
    return 2;
  }
  const std::vector<std::uint8_t> gif = MakeGif(frame);
  // Written beside the target and renamed, so a failed run never leaves half a file.
  const std::string temporary = std::string(argv[1]) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  const bool written = std::fwrite(gif.data(), 1, gif.size(), file) == gif.size();
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
