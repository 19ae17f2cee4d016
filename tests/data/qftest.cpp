#include "qftest.h"

#include <cstring>

#include "core/dyn.h"
#include "lib/kvd.h"
#include "sb/etat.h"
#include "sb/sb.h"
#include "support.h"
#include "win/dos.h"
#include "win/memory.h"
#include "win/msgbox.h"

namespace qfdt {

using namespace kv;

const char* kGestion = R"(
analysis GESTION language 2 ident AB12
file CLIENT prefix CL
item CODE type 5 size 4 unique
item NOM type 2 size 21 dup
item NOTE type 15 size 4
link CODE flags 1 file COMMANDE item CLIENT
file COMMANDE prefix CO
item NUMERO type 5 size 4 unique
item CLIENT type 5 size 4 dup
item LIBELLE type 2 size 21 dup
link CLIENT flags 2 file CLIENT item CODE
)";

Arg T(const std::string& s) { return {TYP_CHZ, s + std::string(1, '\0')}; }
Arg I16(std::int16_t v) { return {TYP_ENTIER, std::string(reinterpret_cast<char*>(&v), 2)}; }
Arg I32(std::int32_t v) { return {TYP_LONG, std::string(reinterpret_cast<char*>(&v), 4)}; }
Arg R8(double v) { return {TYP_REEL8, std::string(reinterpret_cast<char*>(&v), 8)}; }

void QfTest::SetUp() {
  root_ = kvtest::FreshSession();
  vDynInit();
  ASSERT_TRUE(bWrDemarre());
  ASSERT_NE(pstWrCreeContexte(nullptr, false), nullptr);
  vQF_InitGlue();
  win::MsgBoxClearJournal();
  win::MsgBoxClearScript();
  bloc_ = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 8192);
}

void QfTest::TearDown() {
  vQF_Termine();
  win::GlobalFree(bloc_);
  vWrLibereContexte();
  nWrArrete();
  vDynTermine();
}

void QfTest::Analyse(const std::string& dosPath, const std::string& text) {
  kvfix::KvdAnalysis a;
  ASSERT_EQ(kvfix::ParseKvd(text, &a), "");
  std::string dir = dosPath.substr(0, dosPath.rfind('\\'));
  win::dos::MakeDir(dir.c_str());
  std::string linux;
  ASSERT_EQ(win::dos::LinuxPath(dosPath.c_str(), &linux), 0) << dosPath;
  ASSERT_EQ(kvfix::WriteKvd(linux, a), "");
}

std::int16_t QfTest::Ouvre(const std::string& name) { return nQF_OuvreAnalyse(name.c_str(), ""); }

void QfTest::Prepare() {
  Analyse("C:\\QSF\\GESTION.KVD");
  ASSERT_EQ(Ouvre(), 0);
  Ok(3, {T("CLIENT")});
  Ok(3, {T("COMMANDE")});
}

Reponse QfTest::Appel(std::uint8_t index, std::vector<Arg> args) {
  auto* base = static_cast<std::uint8_t*>(win::GlobalLock(bloc_));
  std::memset(base, 0, 8192);
  win::FARPTR values[51] = {};
  std::uint8_t types[51] = {};
  std::uint16_t sizes[51] = {};
  char flags[51];
  std::memset(flags, 'N', sizeof flags);
  std::size_t at = 64;
  values[0] = win::FarFromPtr(base);
  sizes[0] = 64;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::memcpy(base + at, args[i].bytes.data(), args[i].bytes.size());
    values[i + 1] = win::FarFromPtr(base + at);
    types[i + 1] = args[i].type;
    sizes[i + 1] = static_cast<std::uint16_t>(args[i].bytes.size());
    at += args[i].bytes.size() + 8;
  }
  Reponse r{};
  r.kind = nQF_AppelFonction(static_cast<std::int16_t>(args.size()), values, types, sizes, flags, index, &r.status);
  if (flags[0] == 'O' && types[0] == TYP_ENTIER) std::memcpy(&r.resultat, base, 2);
  for (std::size_t i = 1; i <= args.size(); ++i)
    if (flags[i] == 'O') {
      auto* p = static_cast<const char*>(win::PtrFromFar(values[i], sizes[i]));
      r.sorties.emplace_back(p, strnlen(p, sizes[i]));
    }
  return r;
}

void QfTest::Ok(std::uint8_t index, std::vector<Arg> args) {
  Reponse r = Appel(index, std::move(args));
  EXPECT_EQ(r.kind, 0) << "statement " << int(index) << ": " << pszQF_TexteErreur();
  EXPECT_EQ(r.status, 0) << "statement " << int(index) << ": " << pszQF_TexteErreur();
}

void* QfTest::Donnee(const char* file, const char* item) {
  WR_RefVariable ref{};
  if (nQF_ResoutRubrique(file, item, &ref)) return nullptr;
  return win::PtrFromFar(ref.pAdresse, 1);
}

std::string QfTest::Texte(const char* file, const char* item) {
  auto* p = static_cast<const char*>(Donnee(file, item));
  return p ? std::string(p) : std::string("<none>");
}

void QfTest::FixeTexte(const char* file, const char* item, const std::string& v) {
  auto* p = static_cast<char*>(Donnee(file, item));
  ASSERT_NE(p, nullptr) << file << "." << item;
  std::strcpy(p, v.c_str());
}

std::int32_t QfTest::Long(const char* file, const char* item) {
  std::int32_t v = 0;
  if (void* p = Donnee(file, item)) std::memcpy(&v, p, 4);
  return v;
}

void QfTest::FixeLong(const char* file, const char* item, std::int32_t v) {
  void* p = Donnee(file, item);
  ASSERT_NE(p, nullptr) << file << "." << item;
  std::memcpy(p, &v, 4);
}

void QfTest::Client(std::int32_t code, const std::string& nom) {
  FixeLong("CL", "CODE", code);
  FixeTexte("CL", "NOM", nom);
  Ok(1, {T("CLIENT")});
}

std::uint16_t QfTest::Programme(const std::string& src) {
  std::string err;
  auto mods = kvfix::SbAssemble(src, &err);
  EXPECT_EQ(err, "");
  if (mods.empty()) return 0xFFFF;
  void* first = nullptr;
  for (auto& m : mods) {
    mods_.push_back(std::move(m));
    if (!first) first = mods_.back().image.data();
    EXPECT_TRUE(bWrDeclareModule(mods_.back().image.data(), static_cast<std::uint32_t>(mods_.back().image.size())));
  }
  std::int16_t n = 0;
  PilEmpiler(&n, TYP_ENTIER);
  std::uint16_t status = 0;
  return nWrExecuteTraitement(first, 1, 1, false, &status);
}

std::vector<std::string> QfTest::Boites() {
  std::vector<std::string> out;
  for (const auto& b : win::MsgBoxJournal()) out.push_back(b.text);
  return out;
}

}  // namespace qfdt
