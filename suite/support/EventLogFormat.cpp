// basFormatList: printf with the Windows meaning of the string conversions.
//
// The C library cannot be handed these formats directly: on Linux %S and %ls expect wchar_t
// (32 bits), while the system's wide texts are UTF-16. So the format is walked here one
// conversion at a time; strings and characters are converted by this file, every numeric
// conversion is rebuilt as a one-conversion format and handed to snprintf.
#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "suite/support/EventLog.h"
#include "platform/win/TextConv.h"

namespace {

// A width or precision larger than this is clamped: no log line needs it, and a mistaken
// "%*s" with a garbage argument must not allocate gigabytes.
constexpr int kMaxFieldSize = 1 << 16;

// va_list is an array type on some ABIs; wrapping it lets helpers share one cursor.
struct ArgCursor {
  va_list ap;
};

enum class Length { None, hh, h, l, ll, L, z, j, t };

struct Directive {
  std::string flags;  // the flag characters as written, for numeric conversions
  bool leftAlign = false;
  int width = -1;
  int precision = -1;
  Length length = Length::None;
  bool wideByW = false;  // Microsoft's 'w' prefix: wide string or character
  char conversion = 0;
};

template <class CharT>
char Narrow(CharT c) {
  const auto v = static_cast<std::uint32_t>(c);
  return v < 0x80 ? static_cast<char>(v) : '\x7F';  // non-ASCII never names a conversion
}

int ClampField(long long v) { return v > kMaxFieldSize ? kMaxFieldSize : static_cast<int>(v); }

// Narrow texts are taken as UTF-8; anything malformed becomes U+FFFD, so a log line is
// always well-formed UTF-8.
void AppendNarrow(std::string& out, const char* text, std::size_t count) {
  out += ToUtf8(FromUtf8(std::string_view(text, count)));
}

void AppendWide(std::string& out, const char16_t* text, std::size_t count) {
  out += ToUtf8(std::u16string_view(text, count));
}

void AppendLiteral(std::string& out, const char* begin, const char* end) {
  AppendNarrow(out, begin, static_cast<std::size_t>(end - begin));
}

void AppendLiteral(std::string& out, const char16_t* begin, const char16_t* end) {
  AppendWide(out, begin, static_cast<std::size_t>(end - begin));
}

// Units before the terminator, reading no more than `limit` of them.
template <class CharT>
std::size_t BoundedLength(const CharT* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

std::size_t CountCodePoints(const std::string& utf8) {
  std::size_t n = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

void Pad(std::string& out, const std::string& field, const Directive& directive) {
  const std::size_t cps = CountCodePoints(field);
  const std::size_t width = directive.width > 0 ? static_cast<std::size_t>(directive.width) : 0;
  const std::size_t fill = width > cps ? width - cps : 0;
  if (!directive.leftAlign) out.append(fill, ' ');
  out += field;
  if (directive.leftAlign) out.append(fill, ' ');
}

std::string NarrowString(const char* s, int precision) {
  if (s == nullptr) return "(null)";
  const std::size_t limit = precision >= 0 ? static_cast<std::size_t>(precision) : SIZE_MAX;
  std::string out;
  AppendNarrow(out, s, BoundedLength(s, limit));
  return out;
}

std::string WideString(const char16_t* s, int precision) {
  if (s == nullptr) return "(null)";
  const std::size_t limit = precision >= 0 ? static_cast<std::size_t>(precision) : SIZE_MAX;
  std::string out;
  AppendWide(out, s, BoundedLength(s, limit));
  return out;
}

// Rebuilds "%<flags><width>.<precision><length><conversion>" for the C library.
std::string CFormat(const Directive& directive, const char* lengthText) {
  std::string f = "%" + directive.flags;
  if (directive.width >= 0) f += std::to_string(directive.width);
  if (directive.precision >= 0) f += "." + std::to_string(directive.precision);
  f += lengthText;
  f += directive.conversion;
  return f;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
void AppendC(std::string& out, const std::string& cformat, T value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, cformat.c_str(), value);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), cformat.c_str(), value);
  big.resize(static_cast<std::size_t>(n));
  out += big;
}
#pragma GCC diagnostic pop

// The C length modifier for an int-sized argument: hh and h still take an int from the list
// (default promotion) but print it narrowed, as C does.
const char* ShortLength(Length length) {
  if (length == Length::hh) return "hh";
  if (length == Length::h) return "h";
  return "";
}

void AppendSigned(std::string& out, const Directive& directive, ArgCursor& args) {
  switch (directive.length) {
    case Length::None:
    case Length::hh:
    case Length::h:
    case Length::L:
      return AppendC(out, CFormat(directive, ShortLength(directive.length)), va_arg(args.ap, int));
    case Length::l:
      return AppendC(out, CFormat(directive, "l"), va_arg(args.ap, long));
    case Length::ll:
      return AppendC(out, CFormat(directive, "ll"), va_arg(args.ap, long long));
    case Length::z:
    case Length::t:
      return AppendC(out, CFormat(directive, "t"), va_arg(args.ap, std::ptrdiff_t));
    case Length::j:
      return AppendC(out, CFormat(directive, "j"), va_arg(args.ap, std::intmax_t));
  }
}

void AppendUnsigned(std::string& out, const Directive& directive, ArgCursor& args) {
  switch (directive.length) {
    case Length::None:
    case Length::hh:
    case Length::h:
    case Length::L:
      return AppendC(out, CFormat(directive, ShortLength(directive.length)), va_arg(args.ap, unsigned int));
    case Length::l:
      return AppendC(out, CFormat(directive, "l"), va_arg(args.ap, unsigned long));
    case Length::ll:
      return AppendC(out, CFormat(directive, "ll"), va_arg(args.ap, unsigned long long));
    case Length::z:
    case Length::t:
      return AppendC(out, CFormat(directive, "z"), va_arg(args.ap, std::size_t));
    case Length::j:
      return AppendC(out, CFormat(directive, "j"), va_arg(args.ap, std::uintmax_t));
  }
}

// Whether a string or character conversion takes the wide form. `nativeWide` is the format's
// own width: in a narrow format plain %s is narrow and %S wide, in a wide format the reverse;
// an explicit h always means narrow and l or w always wide.
bool TakesWide(const Directive& directive, bool nativeWide) {
  if (directive.length == Length::h || directive.length == Length::hh) return false;
  if (directive.length == Length::l || directive.wideByW) return true;
  const bool upper = directive.conversion == 'S' || directive.conversion == 'C';
  return upper ? !nativeWide : nativeWide;
}

void AppendConversion(std::string& out, const Directive& directive, bool nativeWide, ArgCursor& args) {
  switch (directive.conversion) {
    case 'd':
    case 'i':
      return AppendSigned(out, directive, args);
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return AppendUnsigned(out, directive, args);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (directive.length == Length::L) return AppendC(out, CFormat(directive, "L"), va_arg(args.ap, long double));
      return AppendC(out, CFormat(directive, ""), va_arg(args.ap, double));
    case 'p':
      return AppendC(out, CFormat(directive, ""), va_arg(args.ap, void*));
    case 'c':
    case 'C': {
      const int value = va_arg(args.ap, int);
      std::string field;
      if (TakesWide(directive, nativeWide)) {
        const auto unit = static_cast<char16_t>(value);
        if (unit != 0) AppendWide(field, &unit, 1);
      } else {
        const char byte = static_cast<char>(value);
        if (byte != 0) AppendNarrow(field, &byte, 1);
      }
      return Pad(out, field, directive);
    }
    case 's':
    case 'S': {
      if (TakesWide(directive, nativeWide))
        return Pad(out, WideString(va_arg(args.ap, const char16_t*), directive.precision), directive);
      return Pad(out, NarrowString(va_arg(args.ap, const char*), directive.precision), directive);
    }
    case 'n':
      // Writing through a pointer taken from the argument list is never needed for a log
      // line and is the classic format-string attack: the argument is consumed, nothing is
      // written.
      (void)va_arg(args.ap, void*);
      return;
    default:
      return;
  }
}

bool IsConversion(char c) {
  switch (c) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'e': case 'E':
    case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': case 'p': case 'c':
    case 'C': case 's': case 'S': case 'n':
      return true;
    default:
      return false;
  }
}

// Parses the conversion that starts after a '%' at `p`. Returns the position after it and
// fills `directive`; returns nullptr when the text there is no valid conversion (it is then
// printed as it stands).
template <class CharT>
const CharT* ParseDirective(const CharT* p, Directive& directive, ArgCursor& args) {
  for (;; ++p) {
    const char c = Narrow(*p);
    if (c == '-') {
      directive.leftAlign = true;
    } else if (c != '+' && c != ' ' && c != '#' && c != '0') {
      break;
    }
    directive.flags += c;
  }
  if (Narrow(*p) == '*') {
    const int w = va_arg(args.ap, int);
    if (w < 0) {
      directive.leftAlign = true;
      directive.flags += '-';
    }
    directive.width = ClampField(w < 0 ? -static_cast<long long>(w) : w);
    ++p;
  } else {
    if (*p >= '0' && *p <= '9') {
      long long w = 0;
      for (; *p >= '0' && *p <= '9'; ++p) w = ClampField(w * 10 + (*p - '0'));
      directive.width = static_cast<int>(w);
    }
  }
  if (Narrow(*p) == '.') {
    ++p;
    if (Narrow(*p) == '*') {
      const int prec = va_arg(args.ap, int);
      directive.precision = prec < 0 ? -1 : ClampField(prec);
      ++p;
    } else {
      long long prec = 0;
      for (; *p >= '0' && *p <= '9'; ++p) prec = ClampField(prec * 10 + (*p - '0'));
      directive.precision = static_cast<int>(prec);
    }
  }
  switch (Narrow(*p)) {
    case 'h':
      ++p;
      directive.length = Length::h;
      if (Narrow(*p) == 'h') {
        ++p;
        directive.length = Length::hh;
      }
      break;
    case 'l':
      ++p;
      directive.length = Length::l;
      if (Narrow(*p) == 'l') {
        ++p;
        directive.length = Length::ll;
      }
      break;
    case 'L': ++p; directive.length = Length::L; break;
    case 'q': ++p; directive.length = Length::ll; break;
    case 'z': ++p; directive.length = Length::z; break;
    case 'j': ++p; directive.length = Length::j; break;
    case 't': ++p; directive.length = Length::t; break;
    case 'w': ++p; directive.wideByW = true; break;
    case 'I':
      // Microsoft's sizes: I64, I32 and I (pointer sized).
      if (Narrow(p[1]) == '6' && Narrow(p[2]) == '4') {
        p += 3;
        directive.length = Length::ll;
      } else if (Narrow(p[1]) == '3' && Narrow(p[2]) == '2') {
        p += 3;
      } else {
        ++p;
        directive.length = Length::z;
      }
      break;
    default:
      break;
  }
  const char conversion = Narrow(*p);
  if (!IsConversion(conversion)) return nullptr;
  directive.conversion = conversion;
  return p + 1;
}

template <class CharT>
std::string Format(const CharT* format, va_list list) {
  if (format == nullptr) return "(null)";
  std::string out;
  ArgCursor args;
  va_copy(args.ap, list);
  const CharT* p = format;
  while (*p != 0) {
    const CharT* literal = p;
    while (*p != 0 && *p != CharT('%')) ++p;
    AppendLiteral(out, literal, p);
    if (*p == 0) break;
    const CharT* percent = p++;
    if (*p == CharT('%')) {
      out += '%';
      ++p;
      continue;
    }
    Directive directive;
    const CharT* after = ParseDirective(p, directive, args);
    if (after == nullptr) {
      // Not a conversion: print the '%' and carry on with the text after it.
      AppendLiteral(out, percent, p);
      continue;
    }
    AppendConversion(out, directive, sizeof(CharT) == 2, args);
    p = after;
  }
  va_end(args.ap);
  return out;
}

}  // namespace

std::string basFormatList(const char* format, va_list args) { return Format(format, args); }

std::string basFormatList(const WCHAR* format, va_list args) { return Format(format, args); }
