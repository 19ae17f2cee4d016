// Conversions between value types and the stores into text places.
#include <cstring>

#include "sb/decimal.h"
#include "sb/etat.h"
#include "sbtest.h"

namespace {

using namespace kv;
using namespace sbtest;

using ConvertTest = SbTest;

// Every field but the type starts at zero. The caller fills the member of v that matches the type,
// and bWrTransformeType then rewrites both v and t in place, so the result is read from the same
// entry.
WR_EntreePile Val(std::uint8_t type) {
  WR_EntreePile e{};
  e.t.cType = type;
  return e;
}

// The text is copied out before its handle is released; the entry's handle must not be used
// afterwards.
std::string Chaine(WR_EntreePile& e) {
  std::string s(pWrTexteChaine(e.v.w), wWrLongueurChaine(e.v.w));
  vWrLibereTemporaire(e.v.w);
  return s;
}

TEST_F(ConvertTest, NumbersBetweenTypes) {
  WR_EntreePile c = Val(TYP_CAR);
  c.v.b = '7';
  bWrTransformeType(&c.v, &c.t, TYP_ENTIER);
  EXPECT_EQ(c.v.n, 7);
  c = Val(TYP_CAR);
  // A character that is no digit converts to 0 without raising an error.
  c.v.b = 'A';
  bWrTransformeType(&c.v, &c.t, TYP_ENTIER);
  EXPECT_EQ(c.v.n, 0);
  // Reals are cut toward zero, so -2.9 gives -2 and not -3, whereas the decimal 2.5 below rounds
  // to 3.
  for (float f : {2.9f, -2.9f}) {
    WR_EntreePile r = Val(TYP_REEL4);
    r.v.r4 = f;
    bWrTransformeType(&r.v, &r.t, TYP_ENTIER);
    EXPECT_EQ(r.v.n, f > 0 ? 2 : -2);
  }
  WR_EntreePile d = Val(TYP_DECIMAL);
  bWrTexteVersDecimal("2.5", d.v.dec);
  bWrTransformeType(&d.v, &d.t, TYP_LONG);
  EXPECT_EQ(d.v.l, 3);
  WR_EntreePile b = Val(TYP_OCTET);
  // 200 has its top bit set: read as a signed byte it would come out as -56.
  b.v.b = 200;
  bWrTransformeType(&b.v, &b.t, TYP_REEL8);
  EXPECT_EQ(b.v.r8, 200.0);
  EXPECT_EQ(b.t.cType, TYP_REEL8);
}

TEST_F(ConvertTest, NarrowingThatLosesTheValueIsReported) {
  // Truncating 40,000 to -25,536 (or 1e10 to a wrapped 32-bit value) would
  // be a wrong number: it is error 4221 whatever the debug mode.
  WR_EntreePile l = Val(TYP_LONG);
  l.v.l = 40000;
  EXPECT_THROW(bWrTransformeType(&l.v, &l.t, TYP_ENTIER), WR_Trap);
  EXPECT_EQ(wWrDerniereErreur(), 4221);
  WR_EntreePile r = Val(TYP_REEL8);
  r.v.r8 = 1e10;
  EXPECT_THROW(bWrTransformeType(&r.v, &r.t, TYP_LONG), WR_Trap);
  r = Val(TYP_REEL4);
  r.v.r4 = 2147483648.0f;  // one past the largest 32-bit integer
  EXPECT_THROW(bWrTransformeType(&r.v, &r.t, TYP_LONG), WR_Trap);
  WR_EntreePile d = Val(TYP_DECIMAL);
  bWrTexteVersDecimal("70000", d.v.dec);
  EXPECT_THROW(bWrTransformeType(&d.v, &d.t, TYP_ENTIER), WR_Trap);
  // Fifty digits fit no long. This failure reports error 1 instead of 4221 and has already freed
  // the string, so the test must not free it again.
  WR_EntreePile s = Str(std::string(50, '1'));
  EXPECT_THROW(bWrTransformeType(&s.v, &s.t, TYP_LONG), WR_Trap);
  EXPECT_EQ(wWrDerniereErreur(), 1);
  EXPECT_EQ(wWrNbChaines(), 0);
}

TEST_F(ConvertTest, NumbersToText) {
  struct {
    std::uint8_t type;
    double v;
    const char* text;
  } cases[] = {
      {TYP_ENTIER, -5, "-5"},      {TYP_ENTIERNS, 65535, "65535"}, {TYP_LONG, -2147483647.0, "-2147483647"},
      {TYP_REEL8, 0.1, "0.1"},     {TYP_REEL4, 0.1, "0.1"},        {TYP_REEL8, 1234567.5, "1234567.5"},
      {TYP_REEL8, 1e20, "1e+20"},  {TYP_REEL8, -0.0, "0"},         {TYP_OCTET, 255, "255"},
  };
  // 0.1 held in four bytes is about 0.10000000149, yet must print as "0.1"; negative zero loses
  // its sign.
  for (const auto& c : cases) {
    WR_EntreePile e = Val(c.type);
    switch (c.type) {
      case TYP_ENTIER: e.v.n = static_cast<std::int16_t>(c.v); break;
      case TYP_ENTIERNS: e.v.w = static_cast<std::uint16_t>(c.v); break;
      case TYP_LONG: e.v.l = static_cast<std::int32_t>(c.v); break;
      case TYP_REEL4: e.v.r4 = static_cast<float>(c.v); break;
      case TYP_OCTET: e.v.b = static_cast<std::uint8_t>(c.v); break;
      default: e.v.r8 = c.v;
    }
    bWrTransformeType(&e.v, &e.t, TYP_DYN);
    EXPECT_EQ(Chaine(e), c.text);
  }
}

TEST_F(ConvertTest, TextsIntoTextPlaces) {
  char place[16];
  const char* src = "ABCDEF";
  // The size of 4 includes the count byte, leaving room for three characters.
  WrCvtCh(place, TYP_CHL, 4, src, TYP_CHZ, 7);
  EXPECT_EQ(place[0], 3);
  EXPECT_EQ(std::string(place + 1, 3), "ABC");
  // The fill shows that the two trailing blanks are really written by the store.
  std::memset(place, 'x', sizeof place);
  WrCvtCh(place, TYP_CHF, 8, src, TYP_CHZ, 7);
  EXPECT_EQ(std::string(place, 8), "ABCDEF  ");
  WrCvtCh(place, TYP_CHZ, 4, src, TYP_CHZ, 7);
  EXPECT_STREQ(place, "ABC");
  WR_EntreePile s = Str("3.14159");
  WrCvtCh(place, TYP_NUMTEXTE, 0x0502, &s.v, TYP_DYN, 0);
  EXPECT_EQ(std::string(place, 5), " 3.14");
  vWrLibereTemporaire(s.v.w);
  // Six digits cannot fit the five-character place. Here the source string outlives the error and
  // the test frees it.
  s = Str("123456");
  EXPECT_THROW(WrCvtCh(place, TYP_NUMTEXTE, 0x0502, &s.v, TYP_DYN, 0), WR_Trap);
  EXPECT_EQ(wWrDerniereErreur(), 2722);
  vWrLibereTemporaire(s.v.w);
  // A counted place of 300 bytes never stores a count that wrapped.
  std::string big(280, 'z');
  char wide[300];
  // 280 cut to one byte would read as 24; the count stops at 255 instead.
  WrCvtCh(wide, TYP_CHL, 300, big.c_str(), TYP_CHZ, 281);
  EXPECT_EQ(static_cast<std::uint8_t>(wide[0]), 255);
  std::uint16_t h = 0;
  WrCvtCh(&h, TYP_DYN, 2, src, TYP_CHZ, 7);
  EXPECT_EQ(std::string(pWrTexteChaine(h), wWrLongueurChaine(h)), "ABCDEF");
  vWrLibereChaine(h);
}

TEST_F(ConvertTest, LoadingVariablesNormalisesTheirValues) {
  // O and U hold values whose top bit is set, so signed loads would append -56 and -1. F is padded
  // to ten characters, and Z, never assigned, adds nothing.
  Issue r = Run(R"(
module LOADS
var O octet
var U uint
var F chf len=10
var Z chz len=4
code
  PUSHREF O
  PUSHI16 200
  ASSIGN
  PUSHREF U
  PUSHI32 65535
  ASSIGN
  PUSHREF F
  PUSHSTR "AB"
  ASSIGN
  PUSHVAL F
  PUSHVAL Z
  ADD
  PUSHVAL O
  ADD
  PUSHVAL U
  ADD
  SETRES
  RET
end
)");
  ASSERT_EQ(r.err, 0);
  EXPECT_EQ(Text(), "AB        20065535");
  EXPECT_EQ(wWrNbChaines(), 0);
}

}  // namespace
