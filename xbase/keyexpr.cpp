// Index key expressions: a small recursive-descent parser and evaluator.
#include "xbase/keyexpr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xbase/dbf.h"
#include "xbase/xb_io.h"

namespace kv::xb {
namespace {

KeyNode Make(KeyNode::Op op) {
  KeyNode n;
  n.op = op;
  return n;
}

struct Parser {
  const std::string& s;
  const Dbf& d;
  std::size_t at = 0;
  int depth = 0;

  void Skip() {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  }
  bool Eat(char c) {
    Skip();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  std::string Ident() {
    Skip();
    std::size_t b = at;
    while (at < s.size() && (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_')) ++at;
    return Upper(s.substr(b, at - b));
  }

  bool Expr(KeyNode* out) {
    if (++depth > 32) return false;
    if (!Term(out)) return false;
    while (Eat('+')) {
      KeyNode rhs{};
      if (!Term(&rhs)) return false;
      bool texts = out->type != 'N' && rhs.type != 'N';
      bool numbers = out->type == 'N' && rhs.type == 'N';
      if (!texts && !numbers) return false;
      KeyNode sum = Make(KeyNode::Plus);
      sum.type = numbers ? 'N' : 'C';
      sum.args.push_back(std::move(*out));
      sum.args.push_back(std::move(rhs));
      *out = std::move(sum);
    }
    --depth;
    return true;
  }

  bool Term(KeyNode* out) {
    Skip();
    if (at >= s.size()) return false;
    char c = s[at];
    if (c == '"' || c == '\'') {
      std::size_t e = s.find(c, at + 1);
      if (e == std::string::npos) return false;
      *out = Make(KeyNode::Text);
      out->text = s.substr(at + 1, e - at - 1);
      at = e + 1;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      char* end = nullptr;
      double v = std::strtod(s.c_str() + at, &end);
      if (end == s.c_str() + at) return false;
      at = static_cast<std::size_t>(end - s.c_str());
      *out = Make(KeyNode::Number);
      out->number = v;
      out->type = 'N';
      return true;
    }
    if (Eat('(')) return Expr(out) && Eat(')');
    std::string name = Ident();
    if (name.empty()) return false;
    Skip();
    if (at + 1 < s.size() && s[at] == '-' && s[at + 1] == '>') {  // an alias before the field
      at += 2;
      name = Ident();
    }
    if (Eat('(')) return Call(name, out);
    int f = d.FieldIndex(name);
    if (f < 0) return false;
    *out = Make(KeyNode::Field);
    out->field = f;
    char t = d.fields[static_cast<std::size_t>(f)].type;
    out->type = t == 'F' ? 'N' : t;
    return t != 'M';
  }

  bool Call(const std::string& name, KeyNode* out) {
    std::vector<KeyNode> args;
    if (!Eat(')')) {
      do {
        args.emplace_back();
        if (!Expr(&args.back())) return false;
      } while (Eat(','));
      if (!Eat(')')) return false;
    }
    auto isNum = [&](std::size_t i) { return args.size() > i && args[i].type == 'N'; };
    std::size_t n = args.size();
    KeyNode r{};
    if (name == "UPPER" && n == 1 && args[0].type != 'N') {
      r.op = KeyNode::Upper;
    } else if (name == "STR" && n >= 1 && n <= 3 && isNum(0) && (n < 2 || isNum(1)) && (n < 3 || isNum(2))) {
      r.op = KeyNode::Str;
    } else if (name == "DTOS" && n == 1 && args[0].type == 'D') {
      r.op = KeyNode::Dtos;
    } else if (name == "SUBSTR" && (n == 2 || n == 3) && args[0].type != 'N' && isNum(1) && (n < 3 || isNum(2))) {
      r.op = KeyNode::Substr;
    } else if (name == "LEFT" && n == 2 && args[0].type != 'N' && isNum(1)) {
      r.op = KeyNode::Left;
    } else {
      return false;
    }
    r.type = 'C';
    r.args = std::move(args);
    *out = std::move(r);
    return true;
  }
};

double Num(const KeyNode& n, const Dbf& d) { return EvalKey(n, d).number; }

int Count(double v) { return std::isfinite(v) && v > 0 && v < 1000 ? static_cast<int>(v) : 0; }

}  // namespace

bool ParseKeyExpr(const std::string& expr, const Dbf& d, KeyNode* out) {
  Parser p{expr, d};
  if (!p.Expr(out)) return false;
  p.Skip();
  return p.at == expr.size();
}

KeyValue EvalKey(const KeyNode& n, const Dbf& d) {
  KeyValue v;
  v.type = n.type;
  switch (n.op) {
    case KeyNode::Field: {
      const DbfField& f = d.fields[static_cast<std::size_t>(n.field)];
      v.text = FieldText(d, f);
      if (v.type == 'N') v.number = std::strtod(v.text.c_str(), nullptr);
      break;
    }
    case KeyNode::Text: v.text = n.text; break;
    case KeyNode::Number: v.number = n.number; break;
    case KeyNode::Upper:
      v.text = Upper(EvalKey(n.args[0], d).text);
      break;
    case KeyNode::Str: {
      int length = n.args.size() > 1 ? Count(Num(n.args[1], d)) : 10;
      int decimals = n.args.size() > 2 ? Count(Num(n.args[2], d)) : 0;
      v.text = StrOf(Num(n.args[0], d), length ? length : 10, decimals);
      break;
    }
    case KeyNode::Dtos: v.text = EvalKey(n.args[0], d).text; break;
    case KeyNode::Substr:
    case KeyNode::Left: {
      std::string t = EvalKey(n.args[0], d).text;
      int start = n.op == KeyNode::Left ? 1 : Count(Num(n.args[1], d));
      std::size_t arg = n.op == KeyNode::Left ? 1 : 2;
      std::size_t from = start > 0 ? static_cast<std::size_t>(start - 1) : 0;
      std::size_t count = n.args.size() > arg ? static_cast<std::size_t>(Count(Num(n.args[arg], d))) : t.size();
      v.text = from < t.size() ? t.substr(from, count) : "";
      break;
    }
    case KeyNode::Plus: {
      KeyValue a = EvalKey(n.args[0], d), b = EvalKey(n.args[1], d);
      if (v.type == 'N')
        v.number = a.number + b.number;
      else
        v.text = a.text + b.text;
      break;
    }
  }
  return v;
}

double DayNumber(const std::string& s) {
  if (s.size() < 8) return 0;
  int y = 0, m = 0, dd = 0;
  for (int i = 0; i < 8; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[static_cast<std::size_t>(i)]))) return 0;
  y = std::atoi(s.substr(0, 4).c_str());
  m = std::atoi(s.substr(4, 2).c_str());
  dd = std::atoi(s.substr(6, 2).c_str());
  if (m < 1 || m > 12 || dd < 1 || dd > 31) return 0;
  // The Julian day number of a Gregorian date.
  int a = (14 - m) / 12;
  long yy = y + 4800 - a;
  long mm = m + 12 * a - 3;
  return static_cast<double>(dd + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

std::string StrOf(double v, int length, int decimals) {
  if (length < 1) length = 10;
  if (decimals < 0 || decimals >= length) decimals = 0;
  char buf[1100];
  int n = std::snprintf(buf, sizeof buf, "%*.*f", length, decimals, std::isfinite(v) ? v : 0.0);
  if (n < 0 || n > length) return std::string(static_cast<std::size_t>(length), '*');
  return buf;
}

}  // namespace kv::xb
