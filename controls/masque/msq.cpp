// The regional settings of the masks.
#include "controls/masque/msq.h"

#include <ctime>

#include "kv/segment.h"
#include "win/profile.h"

namespace kv {
namespace {

constexpr unsigned char INSECABLE = 160;

win::PerClient<MSQ_Intl> g(KvSegment());

// The first character of a value; an empty value is a blank, and a
// non-breaking space in a separator too.
char Premier(const char* key, const char* dflt, bool separator) {
  char v[8] = {};
  win::GetProfileString("intl", key, dflt, v, sizeof v);
  unsigned char c = static_cast<unsigned char>(v[0]);
  if (!c || (separator && c == INSECABLE)) return ' ';
  return static_cast<char>(c);
}

}  // namespace

void vMSQ_LitIntl() {
  MSQ_Intl& s = *g;
  s.cDecimales = Premier("iCurrDigits", "0", false);
  s.cDecimal = Premier("sDecimal", ",", true);
  s.cMilliers = Premier("sThousand", ".", true);
  s.cDate = Premier("sDate", "/", true);
  s.cHeure = Premier("sTime", ":", true);
  s.cOrdre = Premier("iDate", "1", false);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  s.nSiecle = static_cast<std::int16_t>((local.tm_year + 1900) / 100);
}

const MSQ_Intl* pstMSQ_Intl() { return &*g; }

}  // namespace kv
