// Module images: accessors of both header formats, and the check that
// refuses damaged modules before they run.
#include <cstring>

#include "core/dyn.h"
#include "sb/etat.h"
#include "sb/module.h"
#include "sbtest.h"

namespace {

using namespace kv;
using sbtest::SbTest;

// Returns the first module of the source and reports assembler errors as test failures. EXPECT_EQ
// does not stop the test, so an empty module stands in when nothing was assembled. Tests that need
// several modules, or expect errors, call SbAssemble themselves.
kvfix::SbModule Asm(const std::string& src) {
  std::string err;
  auto m = kvfix::SbAssemble(src, &err);
  EXPECT_EQ(err, "");
  return m.empty() ? kvfix::SbModule{} : m[0];
}

const char* kLignes = R"(
module LIGNES.PRO version=3 type=7 flags=5
var A int
var B int
code
.line 1
  PUSHI16 1
  PUSHI16 1
  PUSHI16 1
  PUSHI16 1
.line 2
  PUSHI16 2
  PUSHI16 2
  PUSHI16 2
  PUSHI16 2
  PUSHI16 2
  PUSHI16 2
.line 4
  RET
end
)";

using ModuleTest = SbTest;

TEST_F(ModuleTest, AccessorsOfTheCurrentFormat) {
  auto m = Asm(kLignes);
  const void* p = m.image.data();
  ASSERT_EQ(pszWrVerifieModule(p, static_cast<std::uint32_t>(m.image.size()), nullptr), nullptr);
  EXPECT_STREQ(pszWrNomModule(p), "LIGNES.PRO");
  EXPECT_EQ(nWrTypeModule(p), 7);
  EXPECT_EQ(nWrVersionModule(p), 3);
  WR_TableIds t;
  vWrTableIdentificateurs(p, &t);
  // The count is in rows, not bytes: 72 / 36 = 2.
  EXPECT_EQ(t.nNb, 2);  // 72 bytes
  EXPECT_STREQ(t.pId[1].szNom, "B");
  EXPECT_EQ(pWrTableClasses(p), nullptr);
  // Rows {0,-,1} {12,-,2} {30,-,4}.
  EXPECT_EQ(nWrLigneDeCode(p, 0), 1);
  // Offsets 11 and 29 are the last bytes before the next row starts, so they pin the boundaries.
  // 500 lies past the code and still gets the last row.
  EXPECT_EQ(nWrLigneDeCode(p, 11), 1);
  EXPECT_EQ(nWrLigneDeCode(p, 29), 2);
  EXPECT_EQ(nWrLigneDeCode(p, 500), 4);
  EXPECT_EQ(nWrCodeDeLigne(p, 3), 12);
  EXPECT_EQ(nWrCodeDeLigne(p, 4), 30);
  std::uint16_t flags;
  pszWrNomEtFlags(p, &flags);
  EXPECT_EQ(flags, 5);
  // Both flag calls return the word as it was before the change: 5, then 5 | 0x100 = 0x105.
  // Removing 0x101 from that leaves 4.
  EXPECT_EQ(wWrAjouteFlags(m.image.data(), 0x100), 5);
  EXPECT_EQ(wWrRetireFlags(m.image.data(), 0x101), 0x105);
  pszWrNomEtFlags(p, &flags);
  EXPECT_EQ(flags, 4);
  // 30 characters is the longest name accepted; one more traps.
  vWrFixeNomModule(m.image.data(), std::string(30, 'N').c_str());
  EXPECT_EQ(std::strlen(pszWrNomModule(p)), 30u);
  EXPECT_THROW(vWrFixeNomModule(m.image.data(), std::string(31, 'N').c_str()), WR_Trap);
}

TEST_F(ModuleTest, TheOlderFormatReadsTypeZeroAndKeepsItsFlags) {
  auto m = Asm("module VIEUX old type=9 flags=3\nclass C\nendclass\ncode\n RET\nend\n");
  void* p = m.image.data();
  EXPECT_EQ(m.image[0], '_');
  ASSERT_EQ(pszWrVerifieModule(p, static_cast<std::uint32_t>(m.image.size()), nullptr), nullptr);
  EXPECT_STREQ(pszWrNomModule(p), "VIEUX");
  // The source asks for type 9 and declares a class, but neither can be read back from this
  // format.
  EXPECT_EQ(nWrTypeModule(p), 0);
  EXPECT_EQ(pWrTableClasses(p), nullptr);
  // Adding a flag returns 0 and changes nothing here, as the 3 read below shows.
  EXPECT_EQ(wWrAjouteFlags(p, 0x100), 0);
  std::uint16_t flags;
  pszWrNomEtFlags(p, &flags);
  EXPECT_EQ(flags, 3);
  // A one-letter name would fit, so the trap comes from the format and not from the length.
  EXPECT_THROW(vWrFixeNomModule(p, "X"), WR_Trap);
}

TEST_F(ModuleTest, DamagedModulesAreRefused) {
  // One variable means that row #0 is the only valid identifier row, which makes #1 the first one
  // out of range.
  const std::string head = "module M\nvar A int\nconst S \"abc\"\ncode\n";
  // The code is appended to the head above, and why is a fragment of the expected message, whether
  // it comes from the assembler or from the check.
  struct {
    const char* code;
    const char* why;
  } cases[] = {
      {" 118\n RET\n", "unknown opcode"},
      {" PUSHVAL #1\n RET\n", "identifier row"},
      {" JMP 1\n RET\n", "jump target"},
      {" JMP 4\n RET\n", "jump target"},
      {" PUSHSTR 4\n RET\n", "constant"},
      {" PUSHI16\n", "takes"},  // refused by the assembler itself
  };
  for (const auto& c : cases) {
    std::string err;
    auto mods = kvfix::SbAssemble(head + c.code + "end\n", &err);
    if (mods.empty()) {
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
      continue;
    }
    const char* bad = pszWrVerifieModule(mods[0].image.data(), static_cast<std::uint32_t>(mods[0].image.size()), nullptr);
    // Must stop the test on null, because the next line builds a std::string from the pointer.
    ASSERT_NE(bad, nullptr) << c.code;
    EXPECT_NE(std::string(bad).find(c.why), std::string::npos) << bad;
    EXPECT_FALSE(bWrDeclareModule(mods[0].image.data(), static_cast<std::uint32_t>(mods[0].image.size())));
  }
  // Areas and operands past the end of the image.
  auto m = Asm(head + " PUSHI32 7\n RET\nend\n");
  auto size = static_cast<std::uint32_t>(m.image.size());
  ASSERT_EQ(pszWrVerifieModule(m.image.data(), size, nullptr), nullptr);
  // The buffer stays whole and only the stated size shrinks, so the check has to go by the size it
  // is given.
  for (std::uint32_t cut : {45u, 60u, size - 6}) EXPECT_NE(pszWrVerifieModule(m.image.data(), cut, nullptr), nullptr);
  // Images shorter than the name area, each in a block of exactly its size
  // (the check must not read past it looking for the name's end).
  for (std::uint32_t cut : {2u, 9u, 31u}) {
    std::vector<std::uint8_t> shortImage(m.image.begin(), m.image.begin() + cut);
    EXPECT_NE(pszWrVerifieModule(shortImage.data(), cut, nullptr), nullptr) << cut;
  }
  auto bent = m.image;
  // On a little-endian machine the two bytes read as 0xFFF0, or 65520.
  bent[36] = 0xF0;  // code offset far outside
  bent[37] = 0xFF;
  EXPECT_NE(pszWrVerifieModule(bent.data(), size, nullptr), nullptr);
  bent = m.image;
  std::uint16_t idOff;
  std::memcpy(&idOff, bent.data() + 34, 2);
  // The area opens with a two-byte length, 36 for the single variable. Changing its low byte gives
  // 35.
  bent[idOff] = 35;  // identifier length not a multiple of 36
  EXPECT_NE(pszWrVerifieModule(bent.data(), size, nullptr), nullptr);
}

TEST_F(ModuleTest, AnUndeclaredModuleIsARunTimeError) {
  auto m = Asm("module SEUL\ncode\n RET\nend\n");
  std::uint16_t st;
  // The image is sound but was never passed to bWrDeclareModule, and that alone makes the run
  // fail.
  EXPECT_EQ(nWrExecuteTraitement(m.image.data(), 1, 0, false, &st), 2701);
  EXPECT_TRUE(st & ST_ERREUR);
}

TEST_F(ModuleTest, AModuleOfAnObjectSpaceRunsFromACopyOfItsOwn) {
  std::string err;
  auto mods = kvfix::SbAssemble("module UN\ncode\n PUSHI16 1\n SETRES\n RET\nend\n"
                                "module DEUX\ncode\n PUSHI16 2\n SETRES\n RET\nend\n"
                                "module CASSE\ncode\n JMP 1\n RET\nend\n",
                                &err);
  ASSERT_EQ(err, "");
  DYN_Espace* esp = pstDynCreeEspace(1024);
  auto h = kvfix::SbPlace(esp, mods);
  // The integer pushed last matches the number of arguments beneath it: 0 here, 1 in the damage
  // test below.
  auto run = [&](void* m) {
    std::int16_t n = 0;
    PilEmpiler(&n, TYP_ENTIER);
    EXPECT_EQ(nWrExecuteTraitement(m, 1, 1, false, &status_), 0);
    return Int();
  };
  void* un = pWrDeclareObjet(esp, h[0]);
  ASSERT_NE(un, nullptr);
  EXPECT_NE(un, pDynObjet(esp, h[0]));
  EXPECT_EQ(pWrDeclareObjet(esp, h[0]), un);  // same bytes, same copy
  EXPECT_EQ(run(un), 1);
  // Damaged, free or out-of-range objects are refused.
  EXPECT_EQ(pWrDeclareObjet(esp, h[2]), nullptr);
  // Only the object in the space goes away; mods[1] keeps its bytes, which are reused below.
  bDynLibere(esp, h[1]);
  EXPECT_EQ(pWrDeclareObjet(esp, h[1]), nullptr);
  EXPECT_EQ(pWrDeclareObjet(esp, 500), nullptr);
  // Other bytes under the same handle: a new copy in the row of the first,
  // which is not running.
  std::uint16_t row = nWrNumeroModule(un);
  vDynRedimensionne(esp, h[0], mods[1].image.size());
  // The address is asked for again after the resize rather than kept from before it.
  std::memcpy(pDynObjet(esp, h[0]), mods[1].image.data(), mods[1].image.size());
  void* deux = pWrDeclareObjet(esp, h[0]);
  ASSERT_NE(deux, nullptr);
  EXPECT_EQ(nWrNumeroModule(deux), row);
  EXPECT_EQ(run(deux), 2);
  // Copies are reached through their space only, never by name.
  EXPECT_EQ(pWrChercheModule("DEUX"), nullptr);
  // The copy is withdrawn before its space is released; row number 0 then means not declared.
  vWrRetireModule(deux);
  EXPECT_EQ(nWrNumeroModule(deux), 0);
  vDynLibereEspace(esp);
}

TEST_F(ModuleTest, DisassemblyReadsBack) {
  const std::string src =
      "module D.PRO version=2\nvar X int\nvar S dyn\ncode\n.line 3\n PUSHREF_I X\n PUSHI16 -5\n ASSIGN_I\n"
      "l: PUSHSTR \"a\\x22b\"\n";
  auto m = Asm("module D.PRO version=2\nvar X int\nvar S dyn\ncode\n.line 3\n PUSHREF_I X\n PUSHI16 -5\n ASSIGN_I\n"
               " PUSHSTR \"a\\\"b\"\n JMP top\ntop:\n RET\nend\n");
  std::string listing = kvfix::SbDisassemble(m.image);
  EXPECT_NE(listing.find("PUSHREF_I X"), std::string::npos) << listing;
  EXPECT_NE(listing.find("PUSHI16 -5"), std::string::npos);
  EXPECT_NE(listing.find("\\x22"), std::string::npos);
  EXPECT_NE(listing.find(".line 3"), std::string::npos);
  auto again = Asm(listing);
  // Comparing whole images also covers what the searches above do not, such as the jump and its
  // label.
  EXPECT_EQ(again.image, m.image);
  (void)src;
}

}  // namespace

namespace {

using namespace kv;
using sbtest::SbTest;

using DamageTest = SbTest;

// Every byte of the header and the identifier rows of a module that uses
// all kinds of variables is damaged in turn: a module the check accepts
// either runs or ends with a run-time error, never with a crash.
TEST_F(DamageTest, DamagedHeadersAndIdentifierRowsNeverCrash) {
  std::string err;
  auto mods = kvfix::SbAssemble(R"(
module DAMAGE.PRO version=1
var I int
var S dyn
var F chf len=4
var A long dims=2,3
var N numtext len=0x0602
var P int flags=param
var Q dyn flags=opt
var O obj len=1 stock=0xFFFF
var X int flags=ext
var C class flags=ext stock=0
code
  PUSHREF S
  PUSHSTR "abc"
  ASSIGN
  PUSHREF F
  PUSHVAL S
  ASSIGN
  PUSHREF A
  PUSHI16 2
  IDXREF
  PUSHI16 3
  IDXREF
  PUSHVAL I
  ASSIGN
  PUSHREF N
  PUSHVAL F
  ASSIGN
  PUSHVAL N
  PUSHVAL P
  ADD
  SETRES
  RET
end
)", &err);
  ASSERT_EQ(err, "");
  const auto base = mods[0].image;
  std::uint16_t ids;
  std::memcpy(&ids, base.data() + 34, 2);
  // The two length bytes plus ten rows, one for each var above; the 10 must follow that list.
  std::size_t end = ids + 2u + 10 * sizeof(WR_Identificateur);
  int runs = 0;
  for (std::size_t at = 0; at < end; ++at) {
    // The last value always differs from the original byte. The others may equal it, and then the
    // module runs undamaged.
    for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{0x13},
                           static_cast<std::uint8_t>(base[at] ^ 0x41)}) {
      // A fresh copy each time keeps damage to one byte per trial.
      auto img = base;
      img[at] = v;
      if (!bWrDeclareModule(img.data(), static_cast<std::uint32_t>(img.size()))) continue;
      ++runs;
      // The value for parameter P, pushed beneath its count of 1.
      WR_Valeur arg{};
      arg.n = 5;
      WR_Type t{TYP_ENTIER, 0, 0, {}};
      vWrEmpile(&arg, &t);
      std::int16_t n = 1;
      PilEmpiler(&n, TYP_ENTIER);
      std::uint16_t st;
      nWrExecuteTraitement(img.data(), 1, 1, false, &st);
      EXPECT_TRUE(st & (ST_FINI | ST_ERREUR)) << "byte " << at;
      WR_EntreePile* r = pWrResultat();
      // A dynamic result holds a temporary that is released here; clearing the type then leaves no
      // stale result for the next trial.
      if (TypeCode(r->t) == TYP_DYN) vWrLibereTemporaire(r->v.w);
      r->t = {};
      // img dies with this iteration, so its declaration must go first. The new context keeps
      // leftovers of a failed run out of the next trial.
      vWrRetireModule(img.data());
      vWrLibereContexte();
      pstWrCreeContexte(nullptr, false);
    }
  }
  // Without this the test would also pass if the check refused every image and nothing ever ran.
  EXPECT_GT(runs, 100);
}

}  // namespace
