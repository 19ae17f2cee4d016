// Input masks: the regional settings of the client (WIN.INI [intl], read
// at client start), the predefined mask texts, typing through a mask, the
// date check and the conversions between a masked field's screen text and
// its value.
//
// Mask kinds: 1 date, 2 time, 3 text (overwrite mode over a picture whose
// empty input positions show '_'), 4 character filter and 5 numeric text
// (insert mode). Input types of a field: 8 text, 9 and 20 numeric, 10 date,
// 11 time.
#pragma once

#include <cstddef>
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
  bool bNomsLongs;       // the system has long file names (the file-name filter)
};

void vMSQ_LitIntl();
const MSQ_Intl* pstMSQ_Intl();

enum : std::int16_t { MSQ_DATE = 1, MSQ_HEURE = 2, MSQ_TEXTE = 3, MSQ_FILTRE = 4, MSQ_NUMERIQUE = 5 };
enum : std::int16_t { MSQ_TYPE_TEXTE = 8, MSQ_TYPE_NUM = 9, MSQ_TYPE_DATE = 10, MSQ_TYPE_HEURE = 11, MSQ_TYPE_NUM2 = 20 };
constexpr std::int16_t MSQ_NB_FILTRES = 16;
constexpr std::size_t MSQ_TAILLE = 101;  // room of a mask text or a value
// Key codes of typing: Delete and Backspace.
constexpr char MSQ_SUPPR = 7;
constexpr char MSQ_RETOUR = 8;

// The predefined mask `number` of an input type with the regional
// separators; empty out of range, and for a text field after a box.
void vMSQ_TexteMasque(char* out, std::int16_t number, std::int16_t inputType);
void vMSQ_MasqueNumDefaut(char* out);

// One character typed into `text` (room for `maximum` + 1 bytes, and for
// the mask's length + 1) at `*caret`, the selection running to `selEnd`:
// 1 when accepted. The text and the caret are updated; `*full` is set when
// the field became full (or had no room left).
std::int16_t nMSQ_AppliqueTouche(const char* mask, char* text, char character, std::int16_t* caret,
                                 std::int16_t selEnd, std::int16_t* full, std::int16_t maximum,
                                 std::int16_t filter, std::int16_t kind);

// 1 when the date typed through a date mask cannot exist.
std::int16_t bMSQ_DateIncorrecte(const char* text, const char* mask);

// A day used to complete dates typed incompletely.
struct MSQ_Jour {
  std::int16_t nJour, nMois, nAnnee;
};
MSQ_Jour stMSQ_Aujourdhui();

// Screen text -> value. Numeric: sign, digits, point and exponent (empty
// for a lone sign). Date: the mask's fields in its order, completed from
// `today`; mask 7 keeps '-' between them. Time: the fields without
// separators, mask 4 with its colons. In raw-value mode the text is the
// value. `out` holds MSQ_TAILLE bytes.
void vMSQ_ValeurNumerique(const char* text, char* out);
void vMSQ_ValeurDate(const char* text, const char* mask, std::int16_t number, const MSQ_Jour& today, char* out);
void vMSQ_ValeurHeure(const char* text, const char* mask, std::int16_t number, char* out);
// Value -> screen text of a date or time mask: the value's digits in the
// mask's input positions, '_' where none is left.
void vMSQ_TexteDateHeure(const char* value, const char* mask, char* out);
// A numeric value formatted through a numeric mask; "+++" when it does not
// fit.
void vMSQ_FormateReel(const char* mask, const char* text, char* out, bool noGrouping, bool zeroBlank);
// A stored value as a field of mask `kind` shows it: numbers formatted
// through a numeric mask, dates and times put into their mask's picture;
// any other kind, or no mask, shows the value as it is. `out` holds
// MSQ_TAILLE bytes.
void vMSQ_TexteAffiche(std::int16_t kind, const char* mask, const char* value, bool zeroBlank, char* out);

}  // namespace kv
