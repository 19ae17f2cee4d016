// wsprintf and wvsprintf with the 16-bit system's semantics.
//
// The output goes straight into the caller's buffer, cut at its size or at
// WSPRINTF_MAX, whichever is smaller; nothing is allocated.
#include "win/format.h"

#include <algorithm>
#include <cstring>

namespace win {
namespace {

constexpr int kMaxField = static_cast<int>(WSPRINTF_MAX);

// One directive: %[-][#][0][width][.precision][l]type.
struct Directive {
  bool left = false;
  bool hash = false;
  bool zero = false;
  bool isLong = false;
  int width = 0;
  int precision = -1;  // -1: none given
  char type = '\0';    // '\0': the format ended inside the directive
};

int Number(const char*& f) {
  int v = 0;
  while (*f >= '0' && *f <= '9') {
    v = std::min(v * 10 + (*f - '0'), kMaxField);  // wider fields cannot show
    ++f;
  }
  return v;
}

// Parses the directive after its '%'; returns the text behind it.
const char* Parse(const char* f, Directive* s) {
  // The flags come in this order only, as the system reads them.
  if (*f == '-') s->left = true, ++f;
  if (*f == '#') s->hash = true, ++f;
  if (*f == '0') s->zero = true, ++f;
  s->width = Number(f);
  if (*f == '.') {
    ++f;
    s->precision = Number(f);
  }
  if (*f == 'l') s->isLong = true, ++f;
  s->type = *f;
  return *f ? f + 1 : f;
}

bool IsType(char t) { return t && std::strchr("cdiuxXs", t) != nullptr; }

// The output buffer: characters past the capacity are dropped.
struct Sink {
  char* p;
  std::size_t n;
  std::size_t cap;

  void Put(char c) {
    if (n < cap) p[n++] = c;
  }
  void Fill(char c, int count) {
    for (; count > 0 && n < cap; --count) p[n++] = c;
  }
  void Text(const char* s, std::size_t len) {
    len = std::min(len, cap - n);
    std::memcpy(p + n, s, len);
    n += len;
  }
};

void Padded(Sink& out, const Directive& s, const char* body, std::size_t len) {
  int pad = s.width - static_cast<int>(len);
  if (!s.left) out.Fill(' ', pad);
  out.Text(body, len);
  if (s.left) out.Fill(' ', pad);
}

void FormatNumber(Sink& out, const Directive& s, const FmtArg* a) {
  std::int64_t v = a && a->kind == FmtArg::Int ? a->i : 0;
  std::uint32_t mag;
  bool neg = false;
  if (s.type == 'd' || s.type == 'i') {
    // Without 'l' the argument is a 16-bit int, with it a 32-bit long.
    std::int32_t n = s.isLong ? static_cast<std::int32_t>(v) : static_cast<std::int16_t>(v);
    neg = n < 0;
    mag = neg ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  } else {
    mag = s.isLong ? static_cast<std::uint32_t>(v) : static_cast<std::uint16_t>(v);
  }
  const bool hex = s.type == 'x' || s.type == 'X';
  const char* digitSet = s.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[12];
  int nd = 0;
  do {
    digits[nd++] = digitSet[hex ? mag % 16 : mag % 10];
    mag = hex ? mag / 16 : mag / 10;
  } while (mag);

  const char* prefix = neg ? "-" : hex && s.hash ? (s.type == 'X' ? "0X" : "0x") : "";
  const int prefixLen = static_cast<int>(std::strlen(prefix));
  // A precision of 0, or none, means at least one digit.
  int zeros = std::max(s.precision, 1) - nd;
  if (zeros < 0) zeros = 0;
  int len = prefixLen + zeros + nd;
  if (s.zero && !s.left && s.width > len) {
    zeros += s.width - len;
    len = s.width;
  }
  if (!s.left) out.Fill(' ', s.width - len);
  out.Text(prefix, static_cast<std::size_t>(prefixLen));
  out.Fill('0', zeros);
  while (nd > 0) out.Put(digits[--nd]);
  if (s.left) out.Fill(' ', s.width - len);
}

void FormatText(Sink& out, const Directive& s, const FmtArg* a) {
  const char* t = "";
  if (a && a->kind == FmtArg::Text) t = a->s ? a->s : "(null)";
  std::size_t limit = s.precision >= 0 ? static_cast<std::size_t>(s.precision) : WSPRINTF_MAX;
  Padded(out, s, t, strnlen(t, limit));
}

void FormatChar(Sink& out, const Directive& s, const FmtArg* a) {
  // A NUL would end the text early: a character 0 (also a missing or
  // mistyped argument) formats as nothing.
  char c = a && a->kind == FmtArg::Int ? static_cast<char>(a->i & 0xFF) : '\0';
  Padded(out, s, &c, c ? 1 : 0);
}

}  // namespace

int wvsprintf(LPSTR out, std::size_t size, LPCSTR fmt, const FmtArg* args, std::size_t count) {
  const std::size_t limit = std::min(size, WSPRINTF_MAX);
  if (!out || limit == 0) return 0;
  Sink sink{out, 0, limit - 1};
  std::size_t next = 0;
  for (const char* f = fmt ? fmt : ""; *f && sink.n < sink.cap;) {
    if (*f != '%') {
      sink.Put(*f++);
      continue;
    }
    Directive s;
    f = Parse(f + 1, &s);
    if (!IsType(s.type)) {
      // Not a directive: the character is copied ("%%" gives '%').
      if (s.type) sink.Put(s.type);
      continue;
    }
    const FmtArg* a = next < count && args ? &args[next] : nullptr;
    ++next;
    if (s.type == 's') {
      FormatText(sink, s, a);
    } else if (s.type == 'c') {
      FormatChar(sink, s, a);
    } else {
      FormatNumber(sink, s, a);
    }
  }
  out[sink.n] = '\0';
  return static_cast<int>(sink.n);
}

int wsprintf(LPSTR out, std::size_t size, LPCSTR fmt, std::initializer_list<FmtArg> args) {
  return wvsprintf(out, size, fmt, args.begin(), args.size());
}

std::string FormatW(LPCSTR fmt, std::initializer_list<FmtArg> args) {
  char buf[WSPRINTF_MAX];
  int n = wvsprintf(buf, sizeof buf, fmt, args.begin(), args.size());
  return std::string(buf, static_cast<std::size_t>(n));
}

bool FormatIsValid(LPCSTR fmt) {
  if (!fmt) return false;
  for (const char* f = fmt; *f;) {
    if (*f++ != '%') continue;
    if (*f == '%') {
      ++f;
      continue;
    }
    Directive s;
    f = Parse(f, &s);
    if (!IsType(s.type)) return false;
  }
  return true;
}

}  // namespace win
