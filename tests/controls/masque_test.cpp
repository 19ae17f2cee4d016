// Masks: the predefined texts with the French and US regional settings,
// typing through each mask kind key by key, the date check and the
// conversions between screen text and value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/masque/msq.h"
#include "controls/masque/msq_format.h"
#include "win/profile.h"

namespace kv {
namespace {

// Regional settings as the strings written to the profile. An order of "1" makes date mask 12 come
// out day first and "0" month first; digits is the number of decimals in the default numeric mask,
// so "0" also removes its decimal separator.
struct Intl {
  const char *decimal, *thousand, *date, *time, *order, *digits;
};
const Intl kFrance{",", ".", "/", ":", "1", "2"};
const Intl kUsa{".", ",", "/", ":", "0", "2"};

// The profile entries must be written before vMSQ_LitIntl, which takes up the new settings. They
// stay in force after the call, so each test starts by setting its own, and a test that leaves the
// French ones puts them back.
void Regle(const Intl& s) {
  win::WriteProfileString("intl", "sDecimal", s.decimal);
  win::WriteProfileString("intl", "sThousand", s.thousand);
  win::WriteProfileString("intl", "sDate", s.date);
  win::WriteProfileString("intl", "sTime", s.time);
  win::WriteProfileString("intl", "iDate", s.order);
  win::WriteProfileString("intl", "iCurrDigits", s.digits);
  vMSQ_LitIntl();
}

std::string Masque(std::int16_t number, std::int16_t type) {
  char out[MSQ_TAILLE];
  vMSQ_TexteMasque(out, number, type);
  return out;
}

TEST(Masques, PredefinedTextsTakeTheRegionalSeparators) {
  Regle(kFrance);
  EXPECT_EQ(Masque(31, MSQ_TYPE_NUM), "999.999,99");
  EXPECT_EQ(Masque(30, MSQ_TYPE_NUM2), "+9.999,99");
  // A number with no predefined text gives an empty mask, as time mask 5 does below.
  EXPECT_EQ(Masque(40, MSQ_TYPE_NUM), "");
  EXPECT_EQ(Masque(2, MSQ_TYPE_DATE), "JJ/MM/AAAA");
  EXPECT_EQ(Masque(7, MSQ_TYPE_DATE), "AAAA-MM-JJ");
  EXPECT_EQ(Masque(12, MSQ_TYPE_DATE), "JJ/MM/AAAA");
  EXPECT_EQ(Masque(3, MSQ_TYPE_HEURE), "HH:MM:SS:CC");
  EXPECT_EQ(Masque(5, MSQ_TYPE_HEURE), "");
  char dflt[MSQ_TAILLE];
  vMSQ_MasqueNumDefaut(dflt);
  // Seventeen integer digits, with as many decimals as the settings ask for: two here, none
  // further down where digits is "0".
  EXPECT_STREQ(dflt, "+99.999.999.999.999.999,99");

  Regle({".", ",", "-", ".", "0", "0"});
  EXPECT_EQ(Masque(31, MSQ_TYPE_NUM), "999,999.99");
  EXPECT_EQ(Masque(12, MSQ_TYPE_DATE), "MM-JJ-AAAA");
  EXPECT_EQ(Masque(2, MSQ_TYPE_HEURE), "HH.MM.SS");
  // Mask 4 keeps its colons although the time separator is now a point, while mask 2 follows the
  // setting. Date mask 7 likewise keeps its dashes under the French settings.
  EXPECT_EQ(Masque(4, MSQ_TYPE_HEURE), "HH:MM:SS");
  vMSQ_MasqueNumDefaut(dflt);
  EXPECT_STREQ(dflt, "+99,999,999,999,999,999");
  Regle(kFrance);
}

// Keys typed one after the other at the caret: which were taken, the text,
// whether the field is full.
struct Frappe {
  // The filter number matters for MSQ_FILTRE cases, which have no mask; the other kinds pass 0 and
  // are led by their mask.
  std::int16_t kind, filter, maximum;
  const char* mask;
  const char* keys;
  const char* taken;  // '1' accepted, '0' refused, per key
  const char* text;
  bool full;
};

// Plays the keys of one case on an initially empty text, the caret and text left by one key being
// the start of the next. A refused key does not stop the run, so the keys after it show what state
// it left.
void Tape(const Frappe& f) {
  char text[MSQ_TAILLE] = {};
  std::int16_t caret = 0, full = 0;
  std::string taken;
  for (const char* k = f.keys; *k; ++k) {
    // Cleared before each key, so the flag checked at the end speaks of the last key alone: "1,23"
    // is reported full after its 3, but no longer once a further 4 has been refused.
    full = 0;
    // The caret goes in twice, by address to be moved and by value as the other end of the
    // selection; equal ends mean that nothing is selected.
    taken += nMSQ_AppliqueTouche(f.mask, text, *k, &caret, caret, &full, f.maximum, f.filter, f.kind) ? '1' : '0';
  }
  EXPECT_EQ(taken, f.taken) << f.mask << " keys " << f.keys;
  EXPECT_STREQ(text, f.text) << f.mask << " keys " << f.keys;
  EXPECT_EQ(full != 0, f.full) << f.mask << " keys " << f.keys;
}

TEST(Masques, TypingThroughEachKind) {
  Regle(kFrance);
  // A date is checked as a whole once its last digit comes: 29021900 loses only the final 0, since
  // 1900 is not a leap year, and 29/02/190 stays. Unshifted keys of a French keyboard count as
  // digits, so & gives 1 and \xE9 gives 2. The minus key is a sign where the mask has one, but
  // with "999" it gives 6, hence "&-a9" ends as 169. A point typed under the French settings
  // becomes the decimal comma.
  const Frappe cases[] = {
      // Dates: the day's second digit out of range empties it, the caret back.
      {MSQ_DATE, 0, 10, "JJ/MM/AAAA", "35", "10", "3_", false},
      {MSQ_DATE, 0, 10, "JJ/MM/AAAA", "31121999", "11111111", "31/12/1999", true},
      {MSQ_DATE, 0, 10, "JJ/MM/AAAA", "0113", "1110", "01/1", false},
      {MSQ_DATE, 0, 10, "JJ/MM/AAAA", "0120", "1101", "01/0", false},
      {MSQ_DATE, 0, 10, "JJ/MM/AAAA", "29021900", "11111110", "29/02/190", false},
      {MSQ_DATE, 0, 10, "JJ/MM/AAAA", "29022000", "11111111", "29/02/2000", true},
      {MSQ_DATE, 0, 8, "JJ/MM/AA", "310426", "111110", "31/04/2", false},
      {MSQ_DATE, 0, 8, "JJ/MM/AA", "&\xE9x", "110", "12/", false},
      // Times.
      {MSQ_HEURE, 0, 5, "HH:MM", "25", "10", "2_", false},
      {MSQ_HEURE, 0, 5, "HH:MM", "23605", "11011", "23:05", true},
      {MSQ_HEURE, 0, 5, "HH:MM", "3", "0", "", false},
      // Text masks: capitals, small letters, accents, digits, literals.
      {MSQ_TEXTE, 0, 6, "LL-999", "a\xE9" "1b23", "111011", "AE-123", true},
      {MSQ_TEXTE, 0, 4, "ll9C", "AB1 ", "1111", "ab1 ", true},
      {MSQ_TEXTE, 0, 3, "A?a", "\xE7!Q", "111", "C!q", true},
      {MSQ_TEXTE, 0, 2, "99", "\x01" "12" "3", "0110", "12", true},
      // Character filters, in insert mode up to the maximum length.
      {MSQ_FILTRE, 1, 20, nullptr, "bonjour", "1111111", "Bonjour", false},
      {MSQ_FILTRE, 2, 20, nullptr, "a1\xE9", "111", "A1E", false},
      {MSQ_FILTRE, 4, 20, nullptr, "a b1", "1110", "a b", false},
      {MSQ_FILTRE, 6, 20, nullptr, "1 \xE9x", "1110", "1 2", false},
      {MSQ_FILTRE, 7, 20, nullptr, "ab 1", "1110", "AB ", false},
      {MSQ_FILTRE, 9, 20, nullptr, "(1)-2/x", "1111110", "(1)-2/", false},
      {MSQ_FILTRE, 10, 20, nullptr, "A:\\b~1.t*", "11111111" "0", "A:\\b~1.t", false},
      {MSQ_FILTRE, 13, 20, nullptr, "1a1_", "0111", "a1_", false},
      {MSQ_FILTRE, 14, 20, nullptr, "_ab9", "0111", "AB9", false},
      {MSQ_FILTRE, 15, 20, nullptr, "-1,5 x", "111110", "-1,5 ", false},
      {MSQ_FILTRE, 3, 3, nullptr, "abcd", "1110", "abc", true},
      {MSQ_FILTRE, 0, 3, nullptr, "abcd", "1111", "", false},  // the control types it
      {MSQ_FILTRE, 16, 20, nullptr, "a", "0", "", false},
      // Numeric texts: sign, integer and decimal room, the separator once.
      {MSQ_NUMERIQUE, 0, 20, "+9.999,99", "-12,5", "11111", "-12,5", false},
      {MSQ_NUMERIQUE, 0, 20, "+9.999,99", "12345", "11110", "1234", false},
      {MSQ_NUMERIQUE, 0, 20, "+9.999,99", "1.23", "1111", "1,23", true},
      {MSQ_NUMERIQUE, 0, 20, "+9.999,99", "1,234", "11110", "1,23", false},
      {MSQ_NUMERIQUE, 0, 20, "+9.999,99", "1-,,", "1010", "1,", false},
      {MSQ_NUMERIQUE, 0, 20, "999", "&-a9", "1101", "169", true},
      {MSQ_NUMERIQUE, 0, 20, "+9,99E+99", "1e-5E", "11110", "1e-5", false},
  };
  for (const Frappe& f : cases) Tape(f);

  Regle(kUsa);
  // The point is itself the decimal separator here, so it is kept as typed, and the comma after
  // 12.5 is refused.
  const Frappe us[] = {
      {MSQ_NUMERIQUE, 0, 20, "+9,999.99", "12.5,", "11110", "12.5", false},
  };
  for (const Frappe& f : us) Tape(f);
  Regle(kFrance);
}

TEST(Masques, DeletingAndSelectionsInBothModes) {
  Regle(kFrance);
  std::int16_t full = 0;
  // A picture: Backspace steps back over the separator and blanks the digit.
  char date[MSQ_TAILLE] = "12/05/";
  // The caret stands after the second slash. Backspace passes over that slash at index 5 and
  // blanks the 5 at index 4, which leaves "12/0_" with the caret at 4.
  std::int16_t caret = 6;
  EXPECT_EQ(nMSQ_AppliqueTouche("JJ/MM/AA", date, MSQ_RETOUR, &caret, caret, &full, 8, 0, MSQ_DATE), 1);
  EXPECT_STREQ(date, "12/0_");
  EXPECT_EQ(caret, 4);
  // Typing over a selection empties its positions first.
  caret = 0;
  // The selection runs from 0 to 2: both day digits become underscores, then the 3 takes the first
  // place. The separator and the month do not move, as they would in insert mode.
  EXPECT_EQ(nMSQ_AppliqueTouche("JJ/MM/AA", date, '3', &caret, 2, &full, 8, 0, MSQ_DATE), 1);
  EXPECT_STREQ(date, "3_/0_");
  EXPECT_EQ(caret, 1);
  // Delete cuts a picture at the caret.
  EXPECT_EQ(nMSQ_AppliqueTouche("JJ/MM/AA", date, MSQ_SUPPR, &caret, caret, &full, 8, 0, MSQ_DATE), 1);
  EXPECT_STREQ(date, "3");

  // Insert mode: a CR-LF pair goes at once; a selection is removed.
  char text[MSQ_TAILLE] = "ab\r\ncd";
  // Just after the line feed. Both characters of the pair go, so the caret drops by two; removing
  // one would leave half a line end in the text.
  caret = 4;
  EXPECT_EQ(nMSQ_AppliqueTouche(nullptr, text, MSQ_RETOUR, &caret, caret, &full, 20, 3, MSQ_FILTRE), 1);
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(caret, 2);
  caret = 1;
  // Positions 1 to 3 hold "bc", which the x replaces, and the rest of the text closes up.
  EXPECT_EQ(nMSQ_AppliqueTouche(nullptr, text, 'x', &caret, 3, &full, 20, 3, MSQ_FILTRE), 1);
  EXPECT_STREQ(text, "axd");
  caret = 0;
  EXPECT_EQ(nMSQ_AppliqueTouche(nullptr, text, MSQ_SUPPR, &caret, caret, &full, 20, 3, MSQ_FILTRE), 1);
  EXPECT_STREQ(text, "xd");
}

TEST(Masques, DateCheck) {
  Regle(kFrance);  // two-digit years in the current century
  // The mask decides which digits are the day: 02/30/99 is read month first and fails on day 30. A
  // blank picture is accepted, and so is 29/02 under a mask without a year. The leap year rule is
  // the full one: 2000 has a 29 February, 2100 has not.
  struct {
    const char *text, *mask;
    int wrong;
  } cases[] = {
      {"31/04/2026", "JJ/MM/AAAA", 1}, {"30/04/26", "JJ/MM/AA", 0},   {"29/02/00", "JJ/MM/AA", 0},
      {"29/02/01", "JJ/MM/AA", 1},
      {"29/02/2000", "JJ/MM/AAAA", 0}, {"29/02/2100", "JJ/MM/AAAA", 1}, {"00/01/2000", "JJ/MM/AAAA", 1},
      {"15/13/2000", "JJ/MM/AAAA", 1}, {"02/30/99", "MM/JJ/AA", 1},   {"__/__/____", "JJ/MM/AAAA", 0},
      {"29/02", "JJ/MM", 0},           {"2026-02-29", "AAAA-MM-JJ", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(bMSQ_DateIncorrecte(c.text, c.mask), c.wrong) << c.text;
}

TEST(Masques, DatesAndTimesBetweenTextAndValue) {
  Regle(kFrance);
  // A fixed day, so that the parts filled in from today do not depend on the clock.
  const MSQ_Jour today{27, 12, 2026};
  // Missing parts come from today: "12/__/____" gives 12122026. A lone digit is padded on the
  // left, so "1_" is day 01, but a wholly blank date stays empty instead of becoming today. The
  // value keeps the order of its mask (06/05/99 month first gives 060599), and mask 7 keeps its
  // dashes too.
  struct {
    const char *text, *mask;
    std::int16_t number;
    const char* value;
  } dates[] = {
      {"12/__/____", "JJ/MM/AAAA", 2, "12122026"}, {"1_/__/____", "JJ/MM/AAAA", 2, "01122026"},
      {"__/03/____", "JJ/MM/AAAA", 2, "27032026"}, {"__/__/1999", "JJ/MM/AAAA", 2, "27121999"},
      {"05/06/26__", "JJ/MM/AAAA", 2, "05062026"}, {"05/06/2_26", "JJ/MM/AAAA", 2, "05062026"},
      {"05/06/__", "JJ/MM/AA", 1, "050626"},       {"2026-12-05", "AAAA-MM-JJ", 7, "2026-12-05"},
      {"__/__/____", "JJ/MM/AAAA", 2, ""},         {"06/05/99", "MM/JJ/AA", 3, "060599"},
  };
  char out[MSQ_TAILLE];
  for (const auto& d : dates) {
    vMSQ_ValeurDate(d.text, d.mask, d.number, today, out);
    EXPECT_STREQ(out, d.value) << d.text;
  }
  // The way back: bare digits are spread between the mask's separators, a value that already has
  // its dashes does not get them twice, and an empty value shows the blank picture.
  vMSQ_TexteDateHeure("05062026", "JJ/MM/AAAA", out);
  EXPECT_STREQ(out, "05/06/2026");
  vMSQ_TexteDateHeure("2026-12-05", "AAAA-MM-JJ", out);
  EXPECT_STREQ(out, "2026-12-05");
  vMSQ_TexteDateHeure("", "JJ/MM/AA", out);
  EXPECT_STREQ(out, "__/__/__");

  // A missing last digit counts as 0, so 3_ minutes are 30, unlike the day "1_" above, which
  // becomes 01.
  vMSQ_ValeurHeure("12:3_", "HH:MM", 1, out);
  EXPECT_STREQ(out, "1230");
  vMSQ_ValeurHeure("12:30:05", "HH:MM:SS", 4, out);
  EXPECT_STREQ(out, "12:30:05");
  vMSQ_ValeurHeure("__:__", "HH:MM", 1, out);
  EXPECT_STREQ(out, "");

  // In raw-value mode the text is the value.
  vMSQ_FixeSansFormat(true);
  vMSQ_ValeurDate("1_/__/____", "JJ/MM/AAAA", 2, today, out);
  EXPECT_STREQ(out, "1_/__/____");
  // The mode outlasts the call; left on, it would make later conversions return the screen text
  // unchanged.
  vMSQ_FixeSansFormat(false);
}

TEST(Masques, NumbersBetweenTextAndValue) {
  Regle(kFrance);
  char out[MSQ_TAILLE];
  // The grouping points go and the decimal comma becomes a point, whereas a sign without digits
  // gives an empty value.
  vMSQ_ValeurNumerique("-1.234,50", out);
  EXPECT_STREQ(out, "-1234.50");
  vMSQ_ValeurNumerique(" + ", out);
  EXPECT_STREQ(out, "");

  // The value has a decimal point under either setting. 123456 does not fit four integer digits
  // and shows as "+++", not cut short; 2.346 is rounded to 2,35. A 0 in the mask forces leading
  // zeros (005), a 9 drops them (007 shows 7) but still shows a plain zero, unless zeroBlank is
  // set. The mask's plus sign admits a minus and shows nothing for a positive number.
  struct {
    const Intl* intl;
    const char *mask, *text;
    bool noGrouping, zeroBlank;
    const char* shown;
  } cases[] = {
      {&kFrance, "+9.999,99", "1234.5", false, false, "1.234,50"},
      {&kFrance, "+9.999,99", "-12", false, false, "-12,00"},
      {&kFrance, "+9.999,99", "123456", false, false, "+++"},
      {&kFrance, "+9.999,99", "0", false, true, ""},
      {&kFrance, "+9.999,99", "1234.5", true, false, "1234,50"},
      {&kFrance, "+999.999", "-123456", false, false, "-123.456"},
      {&kFrance, "9,99", "2.346", false, false, "2,35"},
      {&kFrance, "000", "5", false, false, "005"},
      {&kFrance, "999", "007", false, false, "7"},
      {&kFrance, "999", "0", false, false, "0"},
      {&kUsa, "9,999.99", "1234.5", false, false, "1,234.50"},
      {&kUsa, "+99,999,999", "  42  ", false, false, "42"},
  };
  for (const auto& c : cases) {
    // Set again for each case, since the table mixes French and US settings.
    Regle(*c.intl);
    vMSQ_FormateReel(c.mask, c.text, out, c.noGrouping, c.zeroBlank);
    EXPECT_STREQ(out, c.shown) << c.mask << " " << c.text;
  }
  Regle(kFrance);
}

}  // namespace
}  // namespace kv
