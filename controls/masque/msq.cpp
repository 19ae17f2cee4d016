// The regional settings of the masks and the predefined mask texts.
#include "controls/masque/msq.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/dosprim.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "win/msgbox.h"
#include "win/profile.h"

namespace kv {
namespace {

constexpr unsigned char INSECABLE = 160;
constexpr std::int16_t NB_NUMERIQUES = 39, NB_DATES = 7, NB_HEURES = 4;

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

// Message of predefined mask `n` of its kind, without its severity digit.
std::uint16_t MessageNumerique(std::int16_t n) {
  if (n <= 22) return static_cast<std::uint16_t>(1276 + n);
  if (n <= 30) return static_cast<std::uint16_t>(1719 + n - 23);
  return static_cast<std::uint16_t>(1299 + n - 31);
}

void Copie(char* out, std::uint16_t id) {
  const char* raw = pszMSG_TexteBrut(id);
  std::snprintf(out, MSQ_TAILLE, "%s", raw[0] ? raw + 1 : "");
}

void Remplace(char* s, char from, char to) {
  for (; *s; ++s)
    if (*s == from) *s = to;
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
  s.bNomsLongs = bFIC_SystemeNomsLongs() != 0;
}

const MSQ_Intl* pstMSQ_Intl() { return &*g; }

void vMSQ_TexteMasque(char* out, std::int16_t number, std::int16_t inputType) {
  const MSQ_Intl& s = *g;
  out[0] = 0;
  switch (inputType) {
    case MSQ_TYPE_NUM:
    case MSQ_TYPE_NUM2:
      if (number < 1 || number > NB_NUMERIQUES) return;
      Copie(out, MessageNumerique(number));
      if (s.cDecimal == ',' && s.cMilliers == '.') return;
      // A byte no mask holds keeps the two replacements apart.
      Remplace(out, '.', '\x01');
      Remplace(out, ',', s.cDecimal);
      Remplace(out, '\x01', s.cMilliers);
      return;
    case MSQ_TYPE_DATE:
      if (number < 1 || number > NB_DATES) number = s.cOrdre == '0' ? 4 : 2;
      Copie(out, static_cast<std::uint16_t>(1314 + (number == NB_DATES ? 5 : number - 1)));
      Remplace(out, ':', number == NB_DATES ? '-' : s.cDate);
      return;
    case MSQ_TYPE_HEURE: {
      if (number < 1 || number > NB_HEURES) return;
      static constexpr std::uint16_t kIds[] = {1326, 1327, 1715, 1327};
      Copie(out, kIds[number - 1]);
      if (number != 4) Remplace(out, ':', s.cHeure);
      return;
    }
    case MSQ_TYPE_TEXTE:
      nUTI_BoiteMessage("CS: Erreur Masque, Appel inapropri\xE9", "", win::MB_OK | win::MB_ICONINFORMATION);
      return;
    default: return;
  }
}

void vMSQ_MasqueNumDefaut(char* out) {
  const MSQ_Intl& s = *g;
  char m = s.cMilliers;
  int decimals = s.cDecimales >= '1' && s.cDecimales <= '9' ? s.cDecimales - '0' : 0;
  int n = std::snprintf(out, MSQ_TAILLE, "+99%c999%c999%c999%c999%c999", m, m, m, m, m);
  if (decimals) {
    out[n++] = s.cDecimal;
    for (int k = 0; k < decimals; ++k) out[n++] = '9';
  }
  out[n] = 0;
}

}  // namespace kv
