// Input masks: the regional settings of the client, read from WIN.INI
// [intl] at client start, and the predefined mask texts. The masks
// themselves (typing through them, the date check, the conversions) come
// with the masked fields.
#pragma once

#include <cstdint>

namespace kv {

struct MSQ_Intl {
  char cDecimales;   // iCurrDigits: decimals of the default numeric mask ('0')
  char cDecimal;     // sDecimal (',')
  char cMilliers;    // sThousand ('.')
  char cDate;        // sDate ('/')
  char cHeure;       // sTime (':')
  char cOrdre;       // iDate ('1')
  std::int16_t nSiecle;  // the current century, for two-digit years
};

void vMSQ_LitIntl();
const MSQ_Intl* pstMSQ_Intl();

}  // namespace kv
