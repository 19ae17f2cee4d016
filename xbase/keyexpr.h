// Index key expressions over the fields of a data file: a field name
// (optionally "ALIAS->NAME"), text and number literals, UPPER(c),
// STR(n[, length[, decimals]]), DTOS(d), SUBSTR(c, start[, count]),
// LEFT(c, count), and '+' (texts joined, numbers added).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::xb {

struct Dbf;

struct KeyNode {
  enum Op : std::uint8_t { Field, Text, Number, Upper, Str, Dtos, Substr, Left, Plus } op = Field;
  int field = -1;
  std::string text;
  double number = 0;
  std::vector<KeyNode> args;
  char type = 'C';  // of the value: 'C' text, 'N' number, 'D' date, 'L' logical
};

struct KeyValue {
  char type = 'C';
  std::string text;  // 'C' and 'L'; 'D' as "YYYYMMDD" (blanks when empty)
  double number = 0;
};

// Parses an expression against the data file's fields: false when it does
// not parse or names an unknown field.
bool ParseKeyExpr(const std::string& expr, const Dbf& d, KeyNode* out);
KeyValue EvalKey(const KeyNode& n, const Dbf& d);

// The day number of a "YYYYMMDD" date (2451545 for 20000101), 0 when blank
// or not a date.
double DayNumber(const std::string& yyyymmdd);
// A number as STR() gives it: right-aligned in length, decimals after the
// point, '*' in every place when it does not fit.
std::string StrOf(double v, int length, int decimals);

}  // namespace kv::xb
