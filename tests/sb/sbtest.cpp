/*
 * Runs assembled interpreter modules inside a test and hands back typed results. Load declares the
 * modules, Call pushes arguments and executes one, and a reader such as Int or Text then takes the
 * pending result through Result. The free functions at the end build the tagged stack entries that
 * Call takes as arguments.
 */
#include "sbtest.h"

#include <cstring>

#include "core/dyn.h"
#include "win/msgbox.h"

namespace sbtest {

using namespace kv;

void SbTest::SetUp() {
  vDynInit();
  ASSERT_TRUE(bWrDemarre());
  ASSERT_NE(pstWrCreeContexte(nullptr, false), nullptr);
  win::MsgBoxClearJournal();
  win::MsgBoxClearScript();
}

void SbTest::TearDown() {
  vWrLibereContexte();
  nWrArrete();
  vDynTermine();
}

void SbTest::Load(const std::string& src) {
  std::string err;
  auto mods = kvfix::SbAssemble(src, &err);
  ASSERT_EQ(err, "");
  // Modules of earlier loads stay in mods_, but an empty name in Call now means this source's
  // first module.
  first_ = nullptr;
  for (auto& m : mods) {
    mods_.push_back(std::move(m));
    auto& k = mods_.back();
    if (!first_) first_ = k.image.data();
    ASSERT_TRUE(bWrDeclareModule(k.image.data(), static_cast<std::uint32_t>(k.image.size()))) << k.name;
  }
}

void* SbTest::Module(const std::string& name) {
  void* found = nullptr;  // the last loaded of that name
  for (auto& m : mods_)
    if (m.name == name) found = m.image.data();
  return found;
}

Issue SbTest::Call(const std::string& name, std::vector<WR_EntreePile> args) {
  void* m = name.empty() ? first_ : Module(name);
  for (auto& a : args) vWrEmpile(&a.v, &a.t);
  // The count goes on top of the arguments: for {I16(3), I16(4)} the pushes are 3, 4, then 2.
  std::int16_t n = static_cast<std::int16_t>(args.size());
  PilEmpiler(&n, TYP_ENTIER);
  std::uint16_t err = nWrExecuteTraitement(m, 1, 1, false, &status_);
  return {err, status_};
}

WR_EntreePile SbTest::Result() {
  WR_EntreePile r = *pWrResultat();
  // Only the type tag is cleared; the copy in r keeps the value for the caller.
  pWrResultat()->t = {};
  return r;
}

std::int16_t SbTest::Int() {
  WR_EntreePile r = Result();
  EXPECT_EQ(r.t.cType, TYP_ENTIER);
  return r.v.n;
}

std::int32_t SbTest::Long() {
  WR_EntreePile r = Result();
  EXPECT_EQ(r.t.cType, TYP_LONG);
  return r.v.l;
}

double SbTest::Real() {
  WR_EntreePile r = Result();
  EXPECT_EQ(r.t.cType, TYP_REEL8);
  return r.v.r8;
}

std::string SbTest::Text() {
  WR_EntreePile r = Result();
  EXPECT_EQ(r.t.cType, TYP_DYN);
  // The text is copied out first, since the next call frees the temporary that holds it.
  std::string s(pWrTexteChaine(r.v.w), wWrLongueurChaine(r.v.w));
  vWrLibereTemporaire(r.v.w);
  return s;
}

std::vector<std::string> SbTest::Boxes() {
  std::vector<std::string> out;
  for (const auto& b : win::MsgBoxJournal()) out.push_back(b.text);
  return out;
}

WR_EntreePile I16(std::int16_t v) {
  WR_EntreePile e{};
  e.t.cType = TYP_ENTIER;
  e.v.n = v;
  return e;
}

WR_EntreePile I32(std::int32_t v) {
  WR_EntreePile e{};
  e.t.cType = TYP_LONG;
  e.v.l = v;
  return e;
}

WR_EntreePile R8(double v) {
  WR_EntreePile e{};
  e.t.cType = TYP_REEL8;
  e.v.r8 = v;
  return e;
}

WR_EntreePile Str(const std::string& s) {
  WR_EntreePile e{};
  e.t.cType = TYP_DYN;
  // The length is passed in 16 bits, so keep s to 65,535 bytes.
  e.v.w = hWrNouvelleChaine(s.data(), static_cast<std::uint16_t>(s.size()), 0);
  return e;
}

}  // namespace sbtest
