// The OLE 2 container of the Win32 runtime against the same object server
// as the 16-bit fields: objects made and edited in the server, drawn,
// saved to the object files both runtimes read (the 16-bit runtime's file
// of tests/output/ole_test.cpp loaded here, and written here byte for
// byte), copied and pasted, a static picture pasted; the container's data
// object and format enumerator; damaged files refused.
#include <cstring>
#include <string>

#include "../output/ole_outils.h"
#include "output/ole.h"
#include "vazovar/fen_boucle.h"
#include "win/clipboard.h"
#include "win/controls.h"
#include "win/draw.h"
#include "win/dos.h"
#include "win/mapping.h"
#include "win/memory.h"
#include "win/metafile.h"
#include "win/msgbox.h"
#include "win/ole2.h"
#include "win/syscolor.h"

namespace {

using namespace kv;
using namespace oletest;

class Ole2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Session();
    ASSERT_FALSE(HasFatalFailure());
    f_.Ouvre();
    ASSERT_FALSE(HasFatalFailure());
    window_ = f_.window;
    fields_[0] = f_.fields[0];
    fields_[1] = f_.fields[1];
    doc_ = f_.Document();
  }
  void TearDown() override { f_.Ferme(); }
  win::gfx::Surface Field(int i) {
    bRUN_BoucleMessages();
    return FieldPixels(fields_[i]);
  }
  OLE_Objet* Object(int i) { return pstOLE_ObjetDuChamp(fields_[i]); }
  std::string File(const char* dos) {
    std::string linux;
    win::dos::LinuxPath(dos, &linux);
    return linux;
  }
  // An object made empty in field 1 and drawn in the server by a person.
  void Draw() {
    Script(DrawingScript(""));
    std::int16_t slot = nOLE_NouvelObjet(fields_[0], doc_, "KvDessin", "CHAMP1", nullptr);
    ASSERT_NE(slot, OLE_AUCUN);
    ASSERT_TRUE(bOLE_CreeObjet(doc_->pstObjets[slot], nullptr));
    for (int n = 0; n < 2000 && !bOLE_ChampLibre(fields_[0]); ++n) {
      bRUN_BoucleMessages();
      if (!bOLE_ChampLibre(fields_[0])) win::WaitMessage();
    }
    ASSERT_TRUE(bOLE_ChampLibre(fields_[0]));
    unsetenv("KVDESSIN_SCRIPT");
    for (int n = 0; n < 500 && !Servers().empty(); ++n) usleep(10000);
  }
  win::IDataObject* DataObject(int i) {
    void* d = nullptr;
    EXPECT_EQ(win::QueryInterfaceOf(&Object(i)->stSite, win::IID_IDataObject, &d), win::S_OK);
    return static_cast<win::IDataObject*>(d);
  }

  Fenetre f_;
  win::HWND window_ = 0;
  win::HWND fields_[2] = {};
  OLE_Document* doc_ = nullptr;
};

TEST_F(Ole2Test, TheServerIsReachedAndTheObjectFilesAreThe16BitRuntimes) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(CheckGolden(Field(0), "champ_dessine"), "") << "the same picture as the 16-bit field's";

  // Saved: the 16-bit runtime's bytes for the same object.
  ASSERT_TRUE(bOLE_SauveFichier(Object(0), "C:\\OBJET32.OLE"));
  const std::string fixture = kvtest::ReadFile(std::string(KV_OLE_GOLDEN_DIR) + "/objet.ole");
  ASSERT_FALSE(fixture.empty());
  EXPECT_EQ(kvtest::ReadFile(File("C:\\OBJET32.OLE")), fixture);

  // The 16-bit runtime's file loads and draws the same.
  ASSERT_TRUE(kvtest::WriteFile(File("C:\\OBJET16.OLE"), fixture));
  ASSERT_TRUE(nOLE_ChargeObjet(fields_[1], doc_, "C:\\OBJET16.OLE"));
  EXPECT_STREQ(Object(1)->szClasse, "KvDessin");
  EXPECT_STREQ(Object(1)->szNom, "CHAMP1");
  EXPECT_EQ(Field(1).pixels, Field(0).pixels);
  // A file of the earlier Win32 writer left its size field and reserved
  // bytes unset: the reserved bytes are ignored.
  std::string older = fixture;
  std::memset(older.data() + 2, 0x5A, 8);
  ASSERT_TRUE(kvtest::WriteFile(File("C:\\ANCIEN.OLE"), older));
  EXPECT_TRUE(nOLE_ChargeObjet(fields_[1], doc_, "C:\\ANCIEN.OLE"));

  // Copied and pasted through the clipboard: the storage goes with it.
  ASSERT_TRUE(nOLE_ChargeObjet(fields_[1], doc_, ""));
  ASSERT_TRUE(bOLE_Copie(doc_, Object(0)));
  ASSERT_TRUE(bOLE_Colle(doc_, fields_[1]));
  EXPECT_EQ(Field(1).pixels, Field(0).pixels);
  EXPECT_FALSE(bOLE_Execute(Object(1), "[Trait(0,0,1,1)]")) << "OLEExecute is never sent";

  // The verb "Miroir" runs in the server.
  ASSERT_TRUE(bOLE_Active(fields_[0], 1, Object(0)));
  for (int n = 0; n < 2000 && !bOLE_ChampLibre(fields_[0]); ++n) {
    bRUN_BoucleMessages();
    if (!bOLE_ChampLibre(fields_[0])) win::WaitMessage();
  }
  EXPECT_EQ(CheckGolden(Field(0), "champ_miroir"), "");
  EXPECT_FALSE(bOLE_Active(fields_[0], 7, Object(0))) << "a verb the server does not have";
}

TEST_F(Ole2Test, AStaticPicturePastedIsDrawnAndNotEdited) {
  win::HDC mdc = win::CreateMetaFile(nullptr);
  win::SetMapMode(mdc, win::MM_ANISOTROPIC);
  win::SetWindowExt(mdc, 10, 10);
  win::Rectangle(mdc, 2, 2, 8, 8);
  win::HMETAFILE mf = win::CloseMetaFile(mdc);
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, sizeof(win::METAFILEPICT));
  win::METAFILEPICT mfp{win::MM_ANISOTROPIC, 1000, 1000, mf};
  std::memcpy(win::GlobalLock(block), &mfp, sizeof mfp);
  win::GlobalUnlock(block);
  ASSERT_TRUE(win::OleSetClipboard(nullptr) == win::S_OK);
  ASSERT_TRUE(win::OpenClipboard(window_));
  win::EmptyClipboard();
  win::SetClipboardData(win::CF_METAFILEPICT, block);
  win::CloseClipboard();

  ASSERT_TRUE(bOLE_Colle(doc_, fields_[0]));
  win::gfx::Surface s = Field(0);
  EXPECT_EQ(s.Row(50)[80], 0xFFFFFFu) << "inside the square";
  EXPECT_EQ(s.Row(20)[80], 0x000000u) << "its top side";
  win::CLSID clsid{};
  Object(0)->pstObjet->lpVtbl->GetUserClassID(Object(0)->pstObjet, &clsid);
  EXPECT_TRUE(win::IsEqualGUID(clsid, win::CLSID_StaticMetafile));
  EXPECT_FALSE(bOLE_Active(fields_[0], 0, Object(0)));
}

TEST_F(Ole2Test, TheDataObjectOffersFourFormatsAndItsEnumeratorCounts) {
  Draw();
  ASSERT_FALSE(HasFatalFailure());
  win::IDataObject* data = DataObject(0);
  ASSERT_NE(data, nullptr);
  win::IEnumFORMATETC* e = nullptr;
  EXPECT_EQ(data->lpVtbl->EnumFormatEtc(data, win::DATADIR_SET, &e), win::E_FAIL);
  ASSERT_EQ(data->lpVtbl->EnumFormatEtc(data, win::DATADIR_GET, &e), win::S_OK);
  win::FORMATETC f[10];
  win::ULONG got = 0;
  ASSERT_EQ(e->lpVtbl->Next(e, 10, f, &got), win::S_FALSE);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(f[0].cfFormat, win::RegisterClipboardFormat("Embedded Object"));
  EXPECT_EQ(f[0].tymed, win::TYMED_ISTORAGE);
  EXPECT_EQ(f[1].cfFormat, win::RegisterClipboardFormat("Object Descriptor"));
  EXPECT_EQ(f[2].cfFormat, win::CF_METAFILEPICT);
  EXPECT_EQ(f[2].tymed, win::TYMED_MFPICT);
  EXPECT_EQ(f[3].cfFormat, win::CF_TEXT);
  EXPECT_EQ(f[3].lindex, -1);
  // Ten asked from position 2 of the four: two come, S_FALSE.
  e->lpVtbl->Reset(e);
  EXPECT_EQ(e->lpVtbl->Skip(e, 2), win::S_OK);
  win::IEnumFORMATETC* c = nullptr;
  ASSERT_EQ(e->lpVtbl->Clone(e, &c), win::S_OK);
  EXPECT_EQ(c->lpVtbl->Next(c, 10, f, &got), win::S_FALSE);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(f[0].cfFormat, win::CF_METAFILEPICT);
  EXPECT_EQ(c->lpVtbl->Next(c, 1, nullptr, &got), win::E_INVALIDARG);
  EXPECT_EQ(e->lpVtbl->Skip(e, 5), win::S_FALSE);
  EXPECT_EQ(e->lpVtbl->Clone(e, nullptr), win::E_INVALIDARG);
  c->lpVtbl->Release(c);
  e->lpVtbl->Release(e);

  // Text: the user type; a block of the caller's too small is refused.
  win::FORMATETC text{win::CF_TEXT, nullptr, win::DVASPECT_CONTENT, -1, win::TYMED_HGLOBAL};
  win::STGMEDIUM m{};
  ASSERT_EQ(data->lpVtbl->GetData(data, &text, &m), win::S_OK);
  EXPECT_STREQ(static_cast<const char*>(win::GlobalLock(m.hGlobal)), "Dessin Korvan");
  win::GlobalUnlock(m.hGlobal);
  win::ReleaseStgMedium(&m);
  m.tymed = win::TYMED_HGLOBAL;
  m.hGlobal = win::GlobalAlloc(win::GMEM_MOVEABLE, 4);
  EXPECT_NE(data->lpVtbl->GetDataHere(data, &text, &m), win::S_OK);
  win::ReleaseStgMedium(&m);
  void* none = &m;
  EXPECT_EQ(data->lpVtbl->EnumDAdvise(data, &none), win::OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(none, nullptr);
  win::FORMATETC other{win::CF_BITMAP, nullptr, win::DVASPECT_CONTENT, -1, win::TYMED_GDI};
  EXPECT_EQ(data->lpVtbl->QueryGetData(data, &other), win::DV_E_FORMATETC);

  // The record outlives its slot while the data object is held.
  ASSERT_TRUE(nOLE_ChargeObjet(fields_[0], doc_, ""));
  EXPECT_EQ(data->lpVtbl->QueryGetData(data, &text), win::S_OK);
  win::FORMATETC embedded{static_cast<win::CLIPFORMAT>(win::RegisterClipboardFormat("Embedded Object")), nullptr,
                          win::DVASPECT_CONTENT, -1, win::TYMED_ISTORAGE};
  EXPECT_EQ(data->lpVtbl->GetData(data, &embedded, &m), win::DV_E_FORMATETC) << "its object and storage are gone";
  data->lpVtbl->Release(data);
}

TEST_F(Ole2Test, DamagedFilesAreRefusedAndLeaveTheFieldEmpty) {
  const std::string good = kvtest::ReadFile(std::string(KV_OLE_GOLDEN_DIR) + "/objet.ole");
  ASSERT_FALSE(good.empty());
  struct Cas {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"a whole file", good, true},
      {"a header of 273 bytes", std::string("\x11\x01", 2) + good.substr(2), false},
      {"a stream cut short", good.substr(0, good.size() - 30), false},
      {"no stream", good.substr(0, 272), false},
  };
  for (const Cas& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(kvtest::WriteFile(File("C:\\CAS.OLE"), c.bytes));
    EXPECT_EQ(nOLE_ChargeObjet(fields_[1], doc_, "C:\\CAS.OLE") != 0, c.loads);
    EXPECT_EQ(Object(1) != nullptr, c.loads);
  }
}

}  // namespace
