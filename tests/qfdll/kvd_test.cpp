// The analysis reader on analyses written by the fixture toolkit, layouts 1
// to 5, and on truncated and damaged ones.
#include <cstring>
#include <string>

#include "engine.h"
#include "gtest/gtest.h"
#include "lib/kvd.h"
#include "support.h"
#include "win/session.h"

using namespace qftest;
using kv::qf::ANA_InfoRubrique;
using kv::qf::ANA_Reference;
using kv::qf::QF_Fichier;

namespace {

// The expected values below are derived from this text. CODE is read back at position 2, NOM at 2
// + 4 = 6 and SOLDE at 6 + 31 = 37, so changing a size shifts the later ones.
const char* kGestion = R"(
analysis GESTION language 2 ident AB12 password SESAME
file CLIENT prefix CL label "Les clients" physical CLIPHYS dir C:\DATA ext FIC gen 3 path2 C:\LONG\CLIENTS autoid journal 1 jdir 4 jpath C:\JNL cipher 2
item CODE type 5 size 4 unique label "Code"
item NOM type 2 size 31 dup label "Nom du client"
item SOLDE type 7 size 8 label "Solde"
key NOMCODE parts NOM,CODE unique label "Nom+code"
link CODE word 0
link NOM word 5
file ARTICLE prefix AR label "Articles" noindex
item REF type 3 size 2 label "Ref"
)";

kvfix::KvdAnalysis Parse(const std::string& text, int version) {
  kvfix::KvdAnalysis a;
  // ParseKvd answers an error text, empty on success, so a mistake in a fixture shows here and not
  // as a puzzling reader failure.
  EXPECT_EQ(kvfix::ParseKvd(text, &a), "");
  a.version = version;
  return a;
}

// Writes under the session's drive_c folder and returns the DOS name of the same file. With the
// default name each call replaces the previous analysis, so a path obtained earlier then leads to
// the new bytes.
std::string Write(const std::string& bytes, const char* name = "GESTION.KVD") {
  EXPECT_TRUE(kvtest::WriteFile(win::session::Root() + "/drive_c/" + name, bytes));
  return std::string("C:\\") + name;
}

// What BQFKVDFICHIER answers, as one comparable text (empty for FALSE).
std::string Describe(const Engine& e, const std::string& path, const char* name) {
  // A new reference and a zeroed description are used for each call, so nothing from an earlier
  // answer can appear in the text.
  ANA_Reference ref = Reference(path);
  QF_Fichier f{};
  std::strcpy(f.szNom, name);
  u16 language = 0;
  char ident[5] = {};
  if (!e.FICHIER(&ref, &f, &language, ident, 0, 0)) return {};
  std::string out = std::string(f.szNom) + "|" + f.szPrefixe + "|" + f.szPhysique + "|" + f.szRepertoire +
                    "|" + f.szExtension + "|" + std::to_string(f.wGeneration) + "|" +
                    std::to_string(f.wTailleEnreg) + "|" + f.szDescription + "|" + f.szCreation + "|" +
                    f.szModeleCles + "|" + std::to_string(f.wLongueurCles) + "|" + f.szRepJournal + "|" +
                    std::to_string(f.wNbRubriques) + "|" + ident + "|" + std::to_string(language);
  for (int r = 0; r < f.wNbRubriques; ++r)
    out += "|" + std::string(f.pRubriques[r].szNom) + ":" + std::to_string(f.pRubriques[r].wPosition) + ":" +
           std::to_string(f.pRubriques[r].bTypeValeur) + ":" + std::to_string(f.pRubriques[r].wTaille);
  // Links form a chained list, unlike the items, which are an array of wNbRubriques entries.
  for (auto* l = f.pLiens; l; l = l->pSuivant)
    out += "|L" + std::to_string(l->wPositionCle) + ":" + std::to_string(l->wTailleCle) + ":" +
           std::to_string(l->abEntree[12]);
  // The text must be complete before this call, since it releases the lists that the loops above
  // walk.
  kv::qf::vANA_LibereFichier(f);
  return out;
}

class QfKvd : public testing::TestWithParam<int> {};

TEST_P(QfKvd, EveryReaderReadsBackWhatTheToolkitWrote) {
  const int v = GetParam();
  const Engine& e = Qf16();
  std::string path = Write(kvfix::KvdBytes(Parse(kGestion, v)));
  ANA_Reference ref = Reference(path);
  // older starts at 9 so that the 0 expected below proves that the reader wrote it.
  i16 older = 9, count = 0, version = 0;
  ASSERT_EQ(e.NQFINITKVD(&ref, &older, &count, &version, "SESAME"), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(version, v);
  EXPECT_EQ(older, 0);
  EXPECT_EQ(static_cast<int>(ref.hFichier), -1);
  // For layouts 1 and 2 the call still answers 1 with the right count and version, but it damages
  // the path. The reference has to be rebuilt before any further use.
  if (v <= 2) {
    EXPECT_EQ(ref.szChemin[0], '*');  // refused layouts are marked for the caller
    ref = Reference(path);
  }
  // NQFINITKVD answers 2 for a wrong password where OCTOBRE answers 0. Layouts 1 and 2 accept any
  // password in both calls.
  EXPECT_EQ(e.NQFINITKVD(&ref, &older, &count, &version, "WRONG"), v >= 3 ? 2 : 1);
  ref = Reference(path);
  EXPECT_EQ(e.OCTOBRE(&ref, "SESAME"), 1);
  EXPECT_EQ(e.OCTOBRE(&ref, "SESAMO"), v >= 3 ? 0 : 1);

  char prefix[3], name[9], label[31], path2[261];
  // The lower-case name finds CLIENT, so the lookup ignores case.
  EXPECT_EQ(e.PREFIXE(&ref, "client", prefix), 1);
  EXPECT_STREQ(prefix, "CL");
  EXPECT_EQ(e.PREFIXE(&ref, "NOBODY", prefix), 0);
  ASSERT_EQ(e.INFOFICHIER(&ref, 1, prefix, name, label, path2), 1);
  EXPECT_STREQ(name, "ARTICLE");
  EXPECT_STREQ(label, "Articles");
  ASSERT_EQ(e.INFOFICHIER(&ref, 0, prefix, name, label, path2), 1);
  // The second path is only read back from layout 5; for the others the buffer must come back as
  // an empty string.
  EXPECT_STREQ(path2, v == 5 ? "C:\\LONG\\CLIENTS" : "");
  // Indexes start at 0, so 2, the number of files, is the first one refused. The item and key
  // readers follow the same rule below.
  EXPECT_EQ(e.INFOFICHIER(&ref, 2, prefix, name, label, path2), 0);

  i16 items = 0, keys = 0;
  ASSERT_EQ(e.NOMBRERUBRIQUE(&ref, "CLIENT", &items), 1);
  EXPECT_EQ(items, 4);
  ANA_InfoRubrique info{};
  ASSERT_EQ(e.INFORUBRIQUE(&ref, "CLIENT", 1, &info), 1);
  EXPECT_STREQ(info.szNom, "NOM");
  EXPECT_STREQ(info.szLibelle, "Nom du client");
  EXPECT_EQ(info.wTypeAnalyse, 2);
  EXPECT_EQ(info.wTypeValeur, 15);
  EXPECT_EQ(info.wCle, 2);
  EXPECT_EQ(e.INFORUBRIQUE(&ref, "CLIENT", 4, &info), 0);
  ASSERT_EQ(e.NOMBRECLE(&ref, "CLIENT", &keys), 1);
  // Three keys come from two keyed items, CODE and NOM, followed by the composite NOMCODE at index
  // 2. SOLDE has neither unique nor dup and does not count.
  EXPECT_EQ(keys, 3);
  char item[11], kind[2], unique[2], keyName[11];
  u16 size = 0;
  ASSERT_EQ(e.INFOCLE(&ref, "CLIENT", 2, item, kind, &size, unique, label, keyName), 1);
  EXPECT_STREQ(item, "NOMCODE");
  EXPECT_STREQ(kind, "T");
  EXPECT_STREQ(unique, "1");
  EXPECT_STREQ(keyName, "NOM+CODE");
  ASSERT_EQ(e.INFOCLE(&ref, "CLIENT", 0, item, kind, &size, unique, label, keyName), 1);
  EXPECT_STREQ(kind, "N");
  EXPECT_EQ(size, 4);
  EXPECT_EQ(e.INFOCLE(&ref, "CLIENT", 3, item, kind, &size, unique, label, keyName), 0);

  std::string d = Describe(e, path, "CLIENT");
  // For layouts 1 and 2 the call succeeds but fills only the name, prefix, ident and language; the
  // remaining fields keep their zeros.
  if (v <= 2) {
    EXPECT_EQ(d, "CLIENT|CL||||0|0||||0||0|AB12|2");
    return;
  }
  std::string jdir = v == 3 ? "" : "C:\\JNL";
  // The literal is split after \xE7 because a hex escape would otherwise swallow the digits that
  // follow. In "3-4,30,-34;" the first 3 is the number of keys and the sizes are 4, 30 and 34, the
  // composite being 30 + 4. The key length is therefore 2 + 5 + 31 + 35 = 73, and the second link
  // starts at 1 + 4 + 1 = 6.
  EXPECT_EQ(d, "CLIENT|CL|CLIPHYS|C:\\DATA|FIC|3|46|103! \xE7" "0046AB12|3-4,30,-34; \xE7|INO" +
                   std::string(20, 'N') + "|73|" + jdir + "|3|AB12|2|CODE:2:5:4|NOM:6:15:31|SOLDE:37:9:8|L1:4:1|L6:30:5");
  // Only the first 40 characters are compared. They show the defaults for what ARTICLE leaves out:
  // the physical name repeats the file name, the extension is FIC and the generation 1.
  EXPECT_EQ(Describe(e, path, "ARTICLE").substr(0, 40), "ARTICLE|AR|ARTICLE||FIC|1|5|101!  0005AB");
  EXPECT_EQ(Describe(e, path, "NOBODY"), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, QfKvd, testing::Values(1, 2, 3, 4, 5));

TEST(QfKvdCheck, OlderEngineMarkDoesNotSwitchThePasswordCheckOff) {
  const Engine& e = Qf16();
  kvfix::KvdAnalysis a = Parse(kGestion, 4);
  a.older = true;
  ANA_Reference ref = Reference(Write(kvfix::KvdBytes(a)));
  i16 older = 0, count = 0, version = 0;
  // The mark is reported through older, yet the wrong password is still refused with 2.
  EXPECT_EQ(e.NQFINITKVD(&ref, &older, &count, &version, "WRONG"), 2);
  EXPECT_EQ(older, 1);
  EXPECT_EQ(e.NQFINITKVD(&ref, &older, &count, &version, "SESAME"), 1);
  // Without a stored password everything is accepted.
  a.password.clear();
  ref = Reference(Write(kvfix::KvdBytes(a)));
  EXPECT_EQ(e.NQFINITKVD(&ref, &older, &count, &version, "ANY"), 1);
  EXPECT_EQ(e.OCTOBRE(&ref, nullptr), 1);
}

TEST(QfKvdCheck, TwentyThreeKeysAndAnAnalysisInsideAnExecutable) {
  const Engine& e = Qf16();
  std::string text = "analysis BIG\nfile WIDE prefix WI\n";
  // 23 unique keys fill the whole key model, which is why 23 letters O are expected below with no
  // N left at the end, as GESTION has.
  for (int k = 0; k < 23; ++k) text += "item K" + std::to_string(k) + " type 3 size 2 unique\n";
  std::string bytes = kvfix::KvdBytes(Parse(text, 5));
  std::string path = Write(std::string(1000, 'Z') + bytes, "APPLI.EXE");
  ANA_Reference ref = Reference(path);
  // The analysis starts after 1000 filler bytes, and dwBase tells the reader where. Offsets inside
  // the analysis stay relative to that point.
  ref.dwBase = 1000;
  QF_Fichier f{};
  // szNom is left empty, so the file is found by its prefix, again ignoring case.
  std::strcpy(f.szPrefixe, "wi");
  ASSERT_EQ(e.FICHIER(&ref, &f, nullptr, nullptr, 0, 0), 1);
  // The number of keys is one character counted up from '0': 48 + 23 = 71, which is 'G'.
  EXPECT_EQ(f.szCreation[0], 'G');
  EXPECT_STREQ(f.szNom, "WIDE");
  EXPECT_STREQ(f.szModeleCles, std::string(23, 'O').c_str());
  // Each 2-byte key takes three bytes with its separator, so the length is 2 + 69 = 71.
  EXPECT_EQ(f.wLongueurCles, 2 + 23 * 3);
  kv::qf::vANA_LibereFichier(f);
  ref.dwBase = 999;  // a wrong base finds no analysis
  EXPECT_EQ(e.FICHIER(&ref, &f, nullptr, nullptr, 0, 0), 0);
}

TEST(QfKvdCheck, TruncatedAnalysesNeverGiveAnotherDescription) {
  const Engine& e = Qf16();
  // An instance served last lends its work area (and its started file
  // layer) to the readers.
  u16 n = 0, status = 0;
  e.WDLLGUSI(&n, &status);
  ASSERT_EQ(e.WDLLINIT(n), 1);
  for (int v : {1, 3, 4, 5}) {
    std::string full = kvfix::KvdBytes(Parse(kGestion, v));
    std::string path = Write(full);
    std::string want = Describe(e, path, "CLIENT");
    ASSERT_FALSE(want.empty());
    // Another analysis at the same path first, so that a stale answer shows.
    std::string other = kGestion;
    other.replace(other.find("gen 3"), 5, "gen 7 recsize 99");
    Write(kvfix::KvdBytes(Parse(other, v)));
    // Layouts 1 and 2 are left out because their description carries neither generation nor record
    // size, so both analyses give the same text.
    if (v >= 3) {
      ASSERT_NE(Describe(e, path, "CLIENT"), want);
    }
    int refused = 0;
    // A cut may fall behind everything CLIENT needs, so the full description is a valid answer as
    // well as a refusal. Anything in between means that bytes were used which the file no longer
    // holds.
    for (std::size_t cut = 0; cut < full.size(); cut += 13) {  // 13: co-prime with the record sizes
      Write(full.substr(0, cut));
      std::string got = Describe(e, path, "CLIENT");
      if (got.empty()) ++refused;
      else EXPECT_EQ(got, want) << "layout " << v << " cut at " << cut;
    }
    EXPECT_GT(refused, 0);
    Write(full.substr(0, 20));
    ANA_Reference ref = Reference(path);
    // count and version start at 5 so that the zeros expected below prove that a failed call
    // clears them.
    i16 older = 0, count = 5, version = 5;
    EXPECT_EQ(e.NQFINITKVD(&ref, &older, &count, &version, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(version, 0);
  }
  // Ends the instance started above, so that later tests do not run with its work area.
  e.WDLLQUIT(n);
}

TEST(QfKvdCheck, DamagedAnalysesAreRefused) {
  const Engine& e = Qf16();
  const std::string good = kvfix::KvdBytes(Parse(kGestion, 5));
  // The analysis is taken by value, so each case damages its own copy and good stays intact. The
  // bytes are written one after the other from at.
  auto put = [](std::string b, std::size_t at, std::initializer_list<int> bytes) {
    for (int x : bytes) b[at++] = static_cast<char>(x);
    return b;
  };
  // Reads the low three bytes, least significant first, so it is right for offsets below
  // 0x1000000. It always reads from good, never from a damaged copy.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(good[at]) |
                                      (static_cast<unsigned char>(good[at + 1]) << 8) |
                                      (static_cast<unsigned char>(good[at + 2]) << 16));
  };
  // The header holds the offset of the index at 60 and of the description table at 56. The table's
  // first entry leads to CLIENT, and the link and composite offsets used below are relative to
  // that description.
  const std::uint32_t index = u32(60), table = u32(56);
  const std::uint32_t client = u32(table);  // CLIENT's description
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 0", put(good, 13, {0})},
      {"version 6", put(good, 13, {6})},
      {"file entry 1", put(good, index, {1, 0})},
      {"index without end", [&] {
         std::string b = good;
         // Entries take two bytes, low byte first, so 500 of them fill 1000 bytes. The cut right
         // behind them leaves no other value that could end the list.
         for (std::uint32_t i = 0; i < 500; ++i) b[index + 2 * i] = 2, b[index + 2 * i + 1] = 0;
         return b.substr(0, index + 1000);
       }()},
      {"description past the end", put(good, table, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"items past the end", [&] {
         // The count byte claims 255 items while the cut leaves only 40 bytes from offset 606 on,
         // so the reader has to compare the count with the file size.
         std::string b = put(good, client + 539, {255});
         return b.substr(0, client + 606 + 5 * 8);
       }()},
      {"link count", put(good, client + u32(client + 586), {0x60, 0xEA})},
      {"composite part", put(good, client + u32(client + 596), {200})},
  };
  for (const Case& c : cases) {
    std::string path = Write(c.bytes);
    EXPECT_EQ(Describe(e, path, "CLIENT"), "") << c.what;
  }
  // The undamaged analysis must still be read, which shows that the refusals above come from the
  // damage alone.
  EXPECT_NE(Describe(e, Write(good), "CLIENT"), "");
}

}  // namespace
