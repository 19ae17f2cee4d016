// The record and description exports, as an outside program calls them.
#include "qftest.h"

#include <cstring>

#include "data/qf_exports.h"
#include "win/memory.h"

namespace qfdt {
namespace {

using kv::H;

template <class T>
T Lu(const std::uint8_t* b, std::size_t at) {
  T v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}
template <class T>
void Pose(std::uint8_t* b, std::size_t at, T v) {
  std::memcpy(b + at, &v, sizeof v);
}

class QfExports : public QfTest {
 public:
  void SetUp() override {
    QfTest::SetUp();
    Prepare();
    hb_ = win::GlobalAlloc(win::GMEM_FIXED | win::GMEM_ZEROINIT, 4096);
    b_ = static_cast<std::uint8_t*>(win::GlobalLock(hb_));
  }
  void TearDown() override {
    win::GlobalFree(hb_);
    QfTest::TearDown();
  }
  // A record of CLIENT laid out by the caller.
  std::vector<std::uint8_t> Enreg(std::int32_t code, const char* nom) {
    kv::QF_Fichier* f = kv::Ctx()->pCourant;
    std::vector<std::uint8_t> r(f->wTailleEnreg, 0);
    r[0] = ' ';
    std::memcpy(r.data() + 1, &code, 4);
    std::strcpy(reinterpret_cast<char*>(r.data() + 5), nom);
    return r;
  }
  win::HGLOBAL hb_ = 0;
  std::uint8_t* b_ = nullptr;
};

TEST_F(QfExports, RecordsAreWrittenReadAndDeletedByAnOutsideCaller) {
  ASSERT_TRUE(kv::bQF_Fichier("CLIENT"));
  win::HGLOBAL hr = win::GlobalAlloc(win::GMEM_FIXED, 256);
  auto* rec = static_cast<std::uint8_t*>(win::GlobalLock(hr));
  for (auto [code, nom] : {std::pair{2, "DUPONT"}, std::pair{1, "MARTIN"}}) {
    auto r = Enreg(code, nom);
    std::memcpy(rec, r.data(), r.size());
    Pose<win::FARPTR>(b_, 3690, win::FarFromPtr(rec));
    WECRIREENREG("CLIENT", 0, b_);
    EXPECT_EQ(Lu<std::int16_t>(b_, 3716), 0);
  }
  EXPECT_EQ(WINFOGENE("CLIENT", b_), 0);
  EXPECT_EQ(Lu<std::int32_t>(b_, 3698), 2);

  b_[3777] = 'L';
  WLIREENREG("CLIENT", 2, b_);
  EXPECT_EQ(Lu<std::int32_t>(b_, 3712), 2);
  auto* lu = static_cast<const char*>(win::PtrFromFar(Lu<win::FARPTR>(b_, 3690), 30));
  ASSERT_NE(lu, nullptr);
  EXPECT_STREQ(lu + 5, "MARTIN");
  std::strcpy(reinterpret_cast<char*>(b_ + 3730), "CODE");
  b_[3777] = 'P';
  WLIREENREG("CLIENT", 0, b_);
  EXPECT_STREQ(lu + 5, "MARTIN");
  b_[3777] = 'S';
  WLIREENREG("CLIENT", 0, b_);
  EXPECT_STREQ(lu + 5, "DUPONT");
  WLIREENREG("CLIENT", 0, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 3706), 1);  // out of the file

  // -1 deletes the current record without copying anything.
  b_[3777] = 'L';
  WLIREENREG("CLIENT", 1, b_);
  Pose<win::FARPTR>(b_, 3690, 0);
  WECRIREENREG("CLIENT", -1, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 3716), 0);
  WINFOGENE("CLIENT", b_);
  EXPECT_EQ(Lu<std::int32_t>(b_, 3698), 1);
  // A caller's record shorter than a record is refused.
  Pose<win::FARPTR>(b_, 3690, win::FarFromPtr(rec + 250));
  WECRIREENREG("CLIENT", 0, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 3716), 998);
  win::GlobalFree(hr);
}

TEST_F(QfExports, DescriptionsOfFilesAndItems) {
  std::uint8_t info[64] = {};
  std::strcpy(reinterpret_cast<char*>(info), "CLIENT");
  EXPECT_EQ(WGETINFOSKVD(0, info), 0);
  EXPECT_EQ(Lu<std::uint16_t>(info, 11), 3);
  EXPECT_EQ(Lu<std::uint16_t>(info, 15), kv::Ctx()->pCourant->wTailleEnreg);
  Pose<std::int16_t>(info, 9, 1);
  EXPECT_EQ(WGETINFOSKVD(1, info), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(info + 33), "NOM");
  EXPECT_EQ(Lu<std::uint16_t>(info, 19), 20);
  EXPECT_EQ(Lu<std::uint16_t>(info, 29), 2);  // a key with duplicates
  Pose<std::int16_t>(info, 9, 3);
  EXPECT_EQ(WGETINFOSKVD(1, info), 5);
  EXPECT_EQ(WGETINFOSKVD(2, info), 999);
  std::strcpy(reinterpret_cast<char*>(info), "AUCUN");
  EXPECT_EQ(WGETINFOSKVD(0, info), 4);
}

TEST_F(QfExports, AFileIsDescribedAndCreatedByAnOutsideCaller) {
  std::strcpy(reinterpret_cast<char*>(b_), "EXTERNE");
  std::strcpy(reinterpret_cast<char*>(b_ + 9), "EX");
  WDECRITFICHIER(0, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 282), 0) << (b_ + 284);
  std::strcpy(reinterpret_cast<char*>(b_ + 12), "LIBELLE");
  b_[277] = 'T';
  Pose<std::uint16_t>(b_, 278, 40);
  WDECRITFICHIER(1, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 282), 0) << (b_ + 284);
  Pose<std::uint16_t>(b_, 280, 2);
  WDECRITFICHIER(2, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 282), 0) << (b_ + 284);
  WDECRITFICHIER(3, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 282), 0) << (b_ + 284);
  Ok(9, {T("EXTERNE")});
  EXPECT_EQ(H().NbEnr, 0);
  // An unknown type: 999, with the composed text when none was set.
  WDECRITFICHIER(7, b_);
  EXPECT_EQ(Lu<std::int16_t>(b_, 282), 999);
  std::string t(reinterpret_cast<char*>(b_ + 284));
  EXPECT_NE(t.find("999"), std::string::npos) << t;
  EXPECT_NE(t.find("EXTERNE"), std::string::npos) << t;
}

TEST_F(QfExports, ABufferIsSharedOnlyWhenItHoldsARecordAndTheInstanceIsOwn) {
  ASSERT_TRUE(kv::bQF_Fichier("CLIENT"));
  kv::QF_Fichier* f = kv::Ctx()->pCourant;
  auto* names = b_;
  std::strcpy(reinterpret_cast<char*>(names), "GESTION");
  std::strcpy(reinterpret_cast<char*>(names + 16), "CLIENT");
  std::uint8_t* erreur = b_ + 32;
  std::uint8_t* buffer = b_ + 4096 - f->wTailleEnreg;
  auto far = [](const void* p) { return win::FarFromPtr(p); };
  auto partage = [&](std::uint16_t inst, const void* buf) {
    win::FARPTR a = far(names), fi = far(names + 16), bu = far(buf), er = far(erreur);
    const std::uint16_t w[11] = {std::uint16_t(a),  std::uint16_t(a >> 16),  inst,
                                 std::uint16_t(fi), std::uint16_t(fi >> 16), std::uint16_t(bu),
                                 std::uint16_t(bu >> 16), f->wGeneration,   std::uint16_t(f->wEchange ? 1 : 0),
                                 std::uint16_t(er), std::uint16_t(er >> 16)};
    return kv::nQF_PartageBuffer(w);
  };
  EXPECT_EQ(partage(static_cast<std::uint16_t>(kv::G().wInstance + 1), buffer), 4);
  EXPECT_EQ(partage(kv::G().wInstance, buffer + 1), 6);  // one byte short
  EXPECT_EQ(partage(kv::G().wInstance, buffer), 0);
  Client(4, "BERNARD");
  Ok(10, {T("CLIENT"), I32(1)});
  EXPECT_STREQ(reinterpret_cast<char*>(buffer + 5), "BERNARD");
}

}  // namespace
}  // namespace qfdt
