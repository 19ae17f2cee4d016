// The typographic point of the print module: its length in millimetres,
// one per client, from which printing converts font sizes to device units.
#pragma once

namespace kv {

constexpr double IMP_POINT_TYPO = 0.35277;  // 1/72 inch
constexpr double IMP_POINT_DIDOT = 0.3759;

// The current point length; a positive `length` sets it first.
double dIMP_TaillePoint(double length);

}  // namespace kv
