// Error texts and the KV.INI error log.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "gtest/gtest.h"
#include "qfdll/errtext.h"
#include "qfdll/etat.h"
#include "qfdll/exports.h"
#include "support.h"
#include "win/memory.h"
#include "win/profile.h"
#include "win/session.h"
#include "win/task.h"

using namespace qftest;

namespace {

std::string Log(const char* key) {
  char v[512];
  win::GetPrivateProfileString("DURAREDAZ", key, "<none>", v, sizeof v, "KV.INI");
  return v;
}

// Registers an instance whose version table names the runtime `runtime`,
// so that the engine looks for that library.
struct Client {
  const Engine& e;
  win::HGLOBAL h;
  u16 n = 0;
  Client(const Engine& engine, const char* runtime) : e(engine) {
    h = win::GlobalAlloc(win::GMEM_ZEROINIT, 16 + 2 * sizeof(VersionRow));
    auto* base = static_cast<char*>(win::GlobalLock(h));
    auto* rows = reinterpret_cast<VersionRow*>(base + 16);
    std::strcpy(rows[0].szNom, runtime);
    std::strcpy(rows[1].szNom, "KVQF416.DLL");
    auto* table = reinterpret_cast<VersionTable*>(base);
    *table = VersionTable{win::FarFromPtr(rows), 1, 0, 0};
    EXPECT_EQ(e.ZO4(&n, table), 1);
  }
  ~Client() {
    e.WDLLQUIT(n);
    win::GlobalFree(h);
  }
};

TEST(QfErrText, BuiltInTemplatesWhenTheRuntimeCannotBeLoaded) {
  const Engine& e = Qf16();
  Client c(e, "NORUNTIM.DLL");
  char out[kv::qf::QF_TAILLE_TEXTE_ERREUR + 8];
  std::memset(out, '#', sizeof out);
  int n = e.WSIPERR(3, "CLIENT", "", out);
  EXPECT_STREQ(out, "\nErreur: 3, DUVUZ4id.DLL: resource not found\nFichier:CLIENT pour ");
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  e.WSIPERR(150, "CLIENT", "", out);
  EXPECT_EQ(std::string(out).rfind("Le programme ne peut pas bloquer le fichier CLIENT\n", 0), 0u) << out;
  e.WSIPERR(11, "CLIENT", "K1", out);
  EXPECT_STREQ(out, "\nErreur: 11, DUVUZ4id.DLL: resource not found\nFichier:CLIENT, Cl\xE9:K1");
  e.WSIPERR(777, "CLIENT", "", out);
  EXPECT_STREQ(out, "\nErreur: 777, DUVUZ4id.DLL: resource not found");

  // The text stays within the caller's buffer whatever the name's length.
  std::string longName(2000, 'N');
  std::memset(out, '#', sizeof out);
  n = e.WSIPERR(5, longName.c_str(), "", out);
  EXPECT_LT(n, kv::qf::QF_TAILLE_TEXTE_ERREUR);
  EXPECT_EQ(out[n], 0);
  for (std::size_t i = kv::qf::QF_TAILLE_TEXTE_ERREUR; i < sizeof out; ++i) EXPECT_EQ(out[i], '#');
}

TEST(QfErrText, TextsFromTheRuntime) {
  win::HINSTANCE rt = win::LoadLibrary("KVEXE416");
  ASSERT_GE(rt, 32);
  using Recup = const char* (*)(u16);
  auto recup = reinterpret_cast<Recup>(win::GetProcAddress(rt, "KVRECUPDIRECT"));
  ASSERT_NE(recup, nullptr);
  // Status 5 (an unexpected concurrent access) takes the template of a file.
  std::string message = recup(2527), modele = recup(2571);
  win::FreeLibrary(rt);
  ASSERT_FALSE(message.empty());
  ASSERT_FALSE(modele.empty());
  // Not loaded by anyone: the engine loads it for the call.
  const Engine& e = Qf16();
  char out[kv::qf::QF_TAILLE_TEXTE_ERREUR];
  e.WSIPERR(5, "CLIENT", "", out);
  std::string want = win::FormatW(modele.c_str(), {5, message, "CLIENT"});
  EXPECT_EQ(want.rfind("\nErreur: 5, Acc\xE8s concurrentiel", 0), 0u) << want;
  EXPECT_EQ(std::string(out), want);
  EXPECT_EQ(std::string(out).find("resource not found"), std::string::npos);
}

TEST(QfErrText, EveryStatusOfTheEngineAndTheGlueHasItsText) {
  const Engine& e = Qf16();
  char out[kv::qf::QF_TAILLE_TEXTE_ERREUR];
  std::vector<u16> codes;
  for (u16 c = 0; c <= 50; ++c) codes.push_back(c);
  codes.push_back(999);
  for (u16 c : codes) {
    e.WSIPERR(c, "CLIENT", "K1", out);
    EXPECT_EQ(std::string(out).find("resource not found"), std::string::npos) << c << ": " << out;
  }
  e.WSIPERR(3, "CLIENT", "", out);
  EXPECT_NE(std::string(out).find("n'existe pas"), std::string::npos) << out;
}

TEST(QfErrText, SeriousCodes) {
  const Engine& e = Qf16();
  for (u16 code : {4, 5, 6, 10, 11, 12, 13, 14, 15, 18, 19, 20, 23, 25, 26, 31, 33, 38, 45}) {
    i16 flag = 1;
    e.WSIPGRAVE(code, &flag);
    EXPECT_EQ(flag, 0) << code;
  }
  for (u16 code : {0, 1, 2, 3, 7, 8, 9, 100, 150, 200, 999}) {
    i16 flag = 1;
    e.WSIPGRAVE(code, &flag);
    EXPECT_EQ(flag, 1) << code;
  }
}

TEST(QfErrLog, FirstFailureLoggedKeptThenEmptiedBySuccess) {
  using namespace kv::qf;
  kvtest::FreshSession();
  std::string win = win::session::WindowsDirLinux();
  kvtest::WriteFile(win + "/KVQF.ERR",
                    "[12]\r\nMESSAGE=Taille differente\r\nHELP1=Verifiez\r\nHELP2=l'analyse\r\n");
  win::WriteProfileString("KORVAN", "REPEXE", "C:\\NOWHERE");
  u16 n = 0, status = 0;
  WDLLGUSI(&n, &status);
  ASSERT_EQ(WDLLINIT(n), 1);

  nQFF_AppelFichier(n, &status, [] {
    QFF_TRACE(12, "size in kvd=%d size read=%d", {40, 38});
    vQFF_Erreur(28);
  });
  EXPECT_EQ(status, 50);
  EXPECT_EQ(Log("ERROR"), "12");
  EXPECT_EQ(Log("PARAM"), "size in kvd=40 size read=38");
  EXPECT_EQ(Log("MESSAGE"), "Taille differente");
  EXPECT_EQ(Log("HELP1"), "Verifiez");
  EXPECT_EQ(Log("HELP2"), "l'analyse");
  EXPECT_EQ(Log("HELP3"), "<none>");
  EXPECT_EQ(Log("MODULE").rfind("ERRTEXT_TEST.CPP,", 0), 0u) << Log("MODULE");
  EXPECT_EQ(Log("DATE").size(), 24u);

  // A second failure keeps the first.
  nQFF_AppelFichier(n, &status, [] {
    QFF_TRACE(3, "", {});
    vQFF_Erreur(9);
  });
  EXPECT_EQ(status, 109);
  EXPECT_EQ(Log("ERROR"), "12");

  // The next success empties the section; then a failure is logged again.
  nQFF_AppelFichier(n, &status, [] {});
  EXPECT_EQ(Log("ERROR"), "<none>");
  nQFF_AppelFichier(n, &status, [] {
    QFF_TRACE(3, "", {});
    vQFF_Erreur(9);
  });
  EXPECT_EQ(Log("ERROR"), "3");
  EXPECT_EQ(Log("MESSAGE"), "?");
  EXPECT_EQ(Log("PARAM"), "<none>");
  WDLLQUIT(n);
}

TEST(QfErrLog, EachInstanceClearsOnlyTheLogItWrote) {
  using namespace kv::qf;
  kvtest::FreshSession();
  u16 a = 0, b = 0, status = 0;
  WDLLGUSI(&a, &status);
  WDLLGUSI(&b, &status);
  ASSERT_EQ(WDLLINIT(a), 1);
  ASSERT_EQ(WDLLINIT(b), 1);
  nQFF_AppelFichier(a, &status, [] {
    QFF_TRACE(19, "", {});
    vQFF_Erreur(10);
  });
  EXPECT_EQ(status, 4);
  nQFF_AppelFichier(b, &status, [] {});  // b logged nothing: the log stays
  EXPECT_EQ(Log("ERROR"), "19");
  nQFF_AppelFichier(b, &status, [] {
    QFF_TRACE(16, "", {});
    vQFF_Erreur(38);
  });
  EXPECT_EQ(status, 100);
  EXPECT_EQ(Log("ERROR"), "16");  // b's first failure: b writes its own
  nQFF_AppelFichier(a, &status, [] {
    QFF_TRACE(3, "", {});
    vQFF_Erreur(9);
  });
  EXPECT_EQ(Log("ERROR"), "16");  // a had logged already
  nQFF_AppelFichier(a, &status, [] {});
  EXPECT_EQ(Log("ERROR"), "<none>");
  WDLLQUIT(a);
  WDLLQUIT(b);
}

TEST(QfErrLog, EnglishLookupFileFromRepexe) {
  using namespace kv::qf;
  std::string root = kvtest::FreshSession();
  kvtest::WriteFile(root + "/drive_c/KVQF.ERR", "[2]\r\nMESSAGE=Ouverture impossible\r\n");
  kvtest::WriteFile(root + "/drive_c/KVQF.USA", "[2]\r\nMESSAGE=Cannot open\r\n");
  win::WriteProfileString("KORVAN", "REPEXE", "C:");
  win::WriteProfileString("KORVAN", "LANGUAGE", "ENGLISH");
  u16 n = 0, status = 0;
  WDLLGUSI(&n, &status);
  ASSERT_EQ(WDLLINIT(n), 1);
  nQFF_AppelFichier(n, &status, [] {
    QFF_TRACE(2, "file=%s errno=%d", {"C:\\X.FIC", 2});
    vQFF_Erreur(26);
  });
  EXPECT_EQ(Log("MESSAGE"), "Cannot open");
  EXPECT_EQ(Log("PARAM"), "file=C:\\X.FIC errno=2");
  nQFF_AppelFichier(n, &status, [] {});
  win::WriteProfileString("KORVAN", "LANGUAGE", "FRENCH");
  nQFF_AppelFichier(n, &status, [] {
    QFF_TRACE(2, "", {});
    vQFF_Erreur(26);
  });
  EXPECT_EQ(Log("MESSAGE"), "Ouverture impossible");
  WDLLQUIT(n);
}

TEST(QfErrLog, KeysInTheLogAreBoundedHexadecimal) {
  const std::uint8_t key[] = {0x00, 0x0A, 0xFF, 0x10};
  EXPECT_EQ(kv::qf::sQFF_CleHexa(key, sizeof key), "0 a ff 10 ");
  std::string big(400, '\xAB');
  std::string hex = kv::qf::sQFF_CleHexa(reinterpret_cast<const std::uint8_t*>(big.data()), big.size());
  EXPECT_LE(hex.size(), 511u);
  EXPECT_EQ(hex.size() % 3, 0u);
}

TEST(QfErrLog, LibraryStartEmptiesTheLog) {
  std::string root = kvtest::FreshSession();
  win::WritePrivateProfileString("DURAREDAZ", "ERROR", "12", "KV.INI");
  // A copy of the engine of its own, so that its start has not run yet.
  std::filesystem::create_directories(root + "/drive_c/ALT");
  std::filesystem::copy_file(win::ModuleLinuxPath(Qf16().h), root + "/drive_c/ALT/KVQF416.so");
  win::HINSTANCE h = win::LoadLibrary("C:\\ALT\\KVQF416.DLL");
  ASSERT_GE(h, 32);
  ASSERT_NE(h, Qf16().h);
  EXPECT_EQ(Log("ERROR"), "12");
  using LibMain = i16 (*)(win::HINSTANCE, win::WORD, win::WORD, win::LPSTR);
  auto start = reinterpret_cast<LibMain>(win::GetProcAddress(h, "LIBMAIN"));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start(h, 0, 0, nullptr), 1);
  EXPECT_EQ(Log("ERROR"), "<none>");
  win::WritePrivateProfileString("DURAREDAZ", "ERROR", "13", "KV.INI");
  EXPECT_EQ(start(h, 0, 0, nullptr), 1);  // once only
  EXPECT_EQ(Log("ERROR"), "13");
  win::FreeLibrary(h);
}

}  // namespace
