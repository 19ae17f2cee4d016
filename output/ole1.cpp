// OLE object fields of the 16-bit runtime, over the OLE 1 client library
// loaded by name at the first document (output/ole.h).
//
// Where this differs from the letter of the fields' description, for the
// sake of sound behaviour:
// - a library that cannot be loaded or bound is reported once per client
//   (message 1001 with "OLE INIT") instead of ending the client; documents
//   are then not made, and the fields stay empty;
// - the release wait ends when the library says the object is no longer
//   busy, and the library bounds it (a server silent too long is asked
//   about and given up as busy);
// - a failed load leaves the field empty and answers FALSE;
// - a server that ends while its object is open leaves the field its last
//   picture and is reported (message 3887);
// - the error a release brings is handled as a status of its own (a busy
//   server is reported with 3885, one that could not start with 3886).
#if !KV_WIN32

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/export.h"
#include "kv/segment.h"
#include "output/ole.h"
#include "output/ole_fichier.h"
#include "win/clipboard.h"
#include "win/codepage.h"
#include "win/dc.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/task.h"
#include "win/window.h"

namespace kv {
namespace {

using namespace win;

constexpr const char* kProtocole = "StdFileEditing";
constexpr std::uint16_t MSG_OLE_INIT = 1001;
constexpr std::uint16_t MSG_SERVEUR_ARRETE = 3887;

// The 25 entries, in the table's order.
struct OLE_Points {
  olecli::OleDelete Delete;
  olecli::OleRelease Release;
  olecli::OleSaveToStream SaveToStream;
  olecli::OleCopyToClipboard CopyToClipboard;
  olecli::OleSetHostNames SetHostNames;
  olecli::OleQueryBounds QueryBounds;
  olecli::OleQuerySize QuerySize;
  olecli::OleDraw Draw;
  olecli::OleActivate Activate;
  olecli::OleExecute Execute;
  olecli::OleUpdate Update;
  olecli::OleQueryProtocol QueryProtocol;
  olecli::OleQueryReleaseStatus QueryReleaseStatus;
  olecli::OleQueryReleaseError QueryReleaseError;
  olecli::OleQueryReleaseMethod QueryReleaseMethod;
  olecli::OleQueryType QueryType;
  olecli::OleQueryOutOfDate QueryOutOfDate;
  olecli::OleCreateFromClip CreateFromClip;
  olecli::OleLoadFromStream LoadFromStream;
  olecli::OleCreate Create;
  olecli::OleCreateFromFile CreateFromFile;
  olecli::OleQueryName QueryName;
  olecli::OleRegisterClientDoc RegisterClientDoc;
  olecli::OleRevokeClientDoc RevokeClientDoc;
  olecli::OleQueryCreateFromClip QueryCreateFromClip;
};

constexpr const char* kNoms[25] = {
    "OleDelete",          "OleRelease",          "OleSaveToStream",       "OleCopyToClipboard", "OleSetHostNames",
    "OleQueryBounds",     "OleQuerySize",        "OleDraw",               "OleActivate",        "OleExecute",
    "OleUpdate",          "OleQueryProtocol",    "OleQueryReleaseStatus", "OleQueryReleaseError",
    "OleQueryReleaseMethod", "OleQueryType",     "OleQueryOutOfDate",     "OleCreateFromClip",  "OleLoadFromStream",
    "OleCreate",          "OleCreateFromFile",   "OleQueryName",          "OleRegisterClientDoc",
    "OleRevokeClientDoc", "OleQueryCreateFromClip"};
static_assert(sizeof(OLE_Points) == sizeof kNoms);

struct OLE_Etat {
  HINSTANCE hBibli;        // the library, 0 before it is loaded
  std::int16_t nDocuments; // documents using it
  std::int16_t bCharge;    // loaded and bound
  std::int16_t bEchec;     // its failure was reported
  WNDPROC pfnAncienne;     // the procedure the first OLE field had
  OLE_Points p;
};

PerClient<OLE_Etat> g(KvSegment());

OLE_Points& P() { return g->p; }

int Rappel(OLECLIENT* client, OLE_NOTIFICATION code, LPOLEOBJECT object);
DWORD EcritFlux(OLESTREAM* stream, const void* buffer, DWORD size);

constexpr OLECLIENTVTBL kRappel = {Rappel};
constexpr OLESTREAMVTBL kFlux = {lOLE_LitFlux, EcritFlux};

bool Charge() {
  OLE_Etat& s = *g;
  if (s.bCharge) return true;
  if (s.bEchec) return false;
  HINSTANCE h = LoadLibrary("OLECLI.DLL");
  bool ok = h > 32;
  if (ok) {
    UTI_Liaison table[25];
    void** cells = reinterpret_cast<void**>(&s.p);
    for (int i = 0; i < 25; ++i) table[i] = {kNoms[i], &cells[i]};
    ok = bUTI_LieFonctions(h, table, 25);
    if (!ok) FreeLibrary(h);
  }
  if (!ok) {
    s.bEchec = 1;
    nMSG_Erreur(MSG_OLE_INIT, {"OLE INIT"});
    return false;
  }
  s.hBibli = h;
  s.bCharge = 1;
  return true;
}

void Redessine(HWND hwnd) { vOLE_Redessine(hwnd); }

bool EstObjetDe(const OLE_Document* d, const OLE_Objet* o) {
  return d && std::find(std::begin(d->pstObjets), std::end(d->pstObjets), o) != std::end(d->pstObjets);
}

// The library gives back the object record as the client.
int Rappel(OLECLIENT* client, OLE_NOTIFICATION code, LPOLEOBJECT) {
  auto* o = reinterpret_cast<OLE_Objet*>(client);
  OLE_Document* d = o ? o->pstDocument : nullptr;
  if (!d) return 0;
  SegmentGuard guard{KvSegment()};
  KvSegment().Select(d->wSegment);
  if (!EstObjetDe(d, o)) return 0;
  switch (code) {
    case OLE_CHANGED:
    case OLE_SAVED:
    case OLE_RENAMED:
      Redessine(d->hFenetre);
      Redessine(o->hChamp);
      SendMessage(o->hChamp, static_cast<UINT>(OLE_WM_NOTIFICATION), static_cast<WPARAM>(code),
                  reinterpret_cast<LPARAM>(o));
      return 0;
    case OLE_CLOSED:
      o->bOuvert = 0;
      Redessine(d->hFenetre);
      Redessine(o->hChamp);
      SetFocus(d->hFenetre);
      if (o->pstObjet && P().QueryReleaseError(o->pstObjet) == OLE_ERROR_COMM) nMSG_Erreur(MSG_SERVEUR_ARRETE);
      return 0;
    case OLE_QUERY_PAINT: return 1;
    case OLE_RELEASE:
      o->bLibere = 1;
      if (d->nEnAttente) --d->nEnAttente;
      return 0;
    default: return 0;
  }
}

DWORD EcritFlux(OLESTREAM* stream, const void* buffer, DWORD size) {
  auto* f = reinterpret_cast<OLE_Flux*>(stream);
  if (f->hFichier < 0) return 0;
  DWORD done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < size) {
    auto n = static_cast<std::uint16_t>(std::min<DWORD>(size - done, 32768));
    if (!bFIC_EcritBloc(f->hFichier, p + done, n)) break;
    done += n;
  }
  return done;
}

char* Copie(const char* text) {
  auto* p = static_cast<char*>(pMEM_Alloue(static_cast<std::uint16_t>(std::strlen(text) + 1)));
  if (p) std::strcpy(p, text);
  return p;
}

// An object the library made for a call that failed goes back to it.
void Abandonne(OLE_Objet* o) {
  if (o->pstObjet) P().Release(o->pstObjet);
  o->pstObjet = nullptr;
  o->bOuvert = 0;
}


}  // namespace

std::int16_t bOLE_Init() {
  OLE_Etat& s = *g;
  s.pfnAncienne = nullptr;
  s.nDocuments = 0;
  s.bCharge = 0;
  s.bEchec = 0;
  s.hBibli = 0;
  return 1;
}

OLE_Document* pstOLE_CreeDocument(HWND window, HINSTANCE instance, const char* client, const char* document) {
  if (!Charge()) return nullptr;
  auto* d = static_cast<OLE_Document*>(pMEM_Alloue(sizeof(OLE_Document)));
  if (!d) return nullptr;
  ++g->nDocuments;
  d->hInstance = instance;
  d->hFenetre = window;
  d->wSegment = KvSegment().CurrentSelector();
  d->pstClient = static_cast<OLECLIENT*>(pMEM_Alloue(sizeof(OLECLIENT)));
  d->pstFlux = static_cast<OLE_Flux*>(pMEM_Alloue(sizeof(OLE_Flux)));
  d->pszClient = Copie(client);
  d->pszDocument = Copie(document);
  if (d->pstClient) d->pstClient->lpvtbl = &kRappel;
  if (d->pstFlux) {
    d->pstFlux->stFlux.lpstbl = &kFlux;
    d->pstFlux->hFichier = -1;
  }
  if (!d->pstClient || !d->pstFlux || !d->pszClient || !d->pszDocument ||
      P().RegisterClientDoc(document, client, 0, &d->lhDocument) != OLE_OK) {
    d->lhDocument = 0;
    vOLE_LibereDocument(d);
    return nullptr;
  }
  return d;
}

void vOLE_LibereDocument(OLE_Document* d) {
  if (!d) return;
  for (std::int16_t i = 0; i < OLE_NB_OBJETS; ++i)
    if (d->pstObjets[i]) bOLE_DetruitObjet(d, i);
  if (d->lhDocument && P().RevokeClientDoc(d->lhDocument) != OLE_OK) nMSG_Erreur(3884);
  for (void* p : {static_cast<void*>(d->pszClient), static_cast<void*>(d->pszDocument),
                  static_cast<void*>(d->pstFlux), static_cast<void*>(d->pstClient)})
    if (p) bMEM_Libere(p);
  bMEM_Libere(d);
  OLE_Etat& s = *g;
  if (--s.nDocuments <= 0) {
    s.nDocuments = 0;
    if (s.bCharge) FreeLibrary(s.hBibli);
    s.bCharge = 0;
    s.hBibli = 0;
  }
}

std::int16_t nOLE_NouvelObjet(HWND field, OLE_Document* d, const char* cls, const char* name, const char* file) {
  std::int16_t slot = nOLE_PrendPlace(d, field, cls, name, file);
  if (slot == OLE_AUCUN) return OLE_AUCUN;
  auto* o = static_cast<OLE_Objet*>(pMEM_Alloue(sizeof(OLE_Objet)));
  if (!o) return OLE_AUCUN;
  o->stClient.lpvtbl = &kRappel;
  vOLE_Place(d, slot, o, field, cls, name, file, OLEWNDPROC, &g->pfnAncienne);
  return slot;
}

std::int16_t bOLE_DetruitObjet(OLE_Document* d, std::int16_t slot) {
  if (slot < 0 || slot >= OLE_NB_OBJETS || !d->pstObjets[slot]) return 0;
  OLE_Objet* o = d->pstObjets[slot];
  vOLE_Retire(d, slot);
  if (o->pstObjet) {
    nOLE_TraiteStatut(P().Release(o->pstObjet), d, o, 0);
    // The release took the object: the library refuses it from now on.
    OLESTATUS s = P().Delete(o->pstObjet);
    if (s != OLE_ERROR_OBJECT) nOLE_TraiteStatut(s, d, o, 1);
  }
  bMEM_Libere(o);
  return 1;
}

std::int16_t nOLE_TraiteStatut(OLESTATUS status, OLE_Document* d, OLE_Objet* o, std::int16_t wait) {
  switch (status) {
    case OLE_WAIT_FOR_RELEASE:
      if (!wait) {
        ++d->nEnAttente;
        return 0;
      }
      o->bLibere = 0;
      bOLE_Attend(0, o);
      // The release's error is handled as the call's own would be, so that
      // a busy server or one that could not start is reported too.
      status = o->pstObjet ? P().QueryReleaseError(o->pstObjet) : OLE_OK;
      return status == OLE_WAIT_FOR_RELEASE ? OLE_OK : nOLE_TraiteStatut(status, d, o, 0);
    case OLE_BUSY: nMSG_Erreur(3885); return status;
    case OLE_ERROR_LAUNCH: nMSG_Erreur(3886); return status;
    default: return status;
  }
}

std::int16_t bOLE_Attend(std::int16_t flag, OLE_Objet* o) {
  OLE_Document* d = o->pstDocument;
  auto done = [&] {
    if (flag) return d->nEnAttente == 0;
    return o->bLibere != 0 || !o->pstObjet || P().QueryReleaseStatus(o->pstObjet) != OLE_BUSY;
  };
  MSG m;
  while (!done()) {
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    } else {
      WaitMessage();
    }
  }
  return 1;
}

std::int16_t bOLE_Active(HWND field, UINT verb, OLE_Objet* o) {
  if (!o || !o->pstObjet) return 0;
  OLE_Document* d = o->pstDocument;
  if (nOLE_TraiteStatut(P().QueryReleaseStatus(o->pstObjet), d, o, 1) != OLE_OK) return 0;
  RECT r;
  GetClientRect(field, &r);
  // Open before the wait: a server that closes at once (a verb that does
  // its work and ends) has its closed notification arrive during it.
  bool wasOpen = o->bOuvert != 0;
  o->bOuvert = 1;
  OLESTATUS s = nOLE_TraiteStatut(P().Activate(o->pstObjet, verb, 1, 1, GetParent(field), &r), d, o, 1);
  if (s != OLE_OK) {
    o->bOuvert = wasOpen;
    return 0;
  }
  Redessine(field);
  return 1;
}

std::int16_t bOLE_Dessine(HDC dc, const RECT* rect, OLE_Objet* o) {
  if (!o || !o->pstObjet) return 0;
  return nOLE_TraiteStatut(P().Draw(o->pstObjet, dc, rect, nullptr, 0), o->pstDocument, o, 1) == OLE_OK;
}

std::int16_t bOLE_CreeObjet(OLE_Objet* o, const char* file) {
  OLE_Document* d = o->pstDocument;
  if (!d || !d->hInstance) return 0;
  o->bOuvert = 1;  // before the wait, as for an activation
  OLESTATUS s = file ? P().CreateFromFile(kProtocole, &o->stClient, nullptr, file, d->lhDocument, o->szNom,
                                          &o->pstObjet, olerender_draw, 0)
                     : P().Create(kProtocole, &o->stClient, o->szClasse, d->lhDocument, o->szNom, &o->pstObjet,
                                  olerender_draw, 0);
  if (nOLE_TraiteStatut(s, d, o, 1) != OLE_OK || !o->pstObjet) {
    Abandonne(o);
    return 0;
  }
  if (file) vOLE_Extension(file, o->szClasse);
  nOLE_FixeNomsHote(o);
  if (file) bOLE_Active(o->hChamp, 0, o);
  return 1;
}

std::int16_t nOLE_FixeNomsHote(OLE_Objet* o) {
  OLE_Document* d = o->pstDocument;
  return o->pstObjet && P().SetHostNames(o->pstObjet, d->pszClient, d->pszDocument) == OLE_OK;
}

std::int16_t bOLE_LitFichier(OLE_Objet* o, const char* file) {
  OLE_Document* d = o->pstDocument;
  FIC_Handle h;
  if (!bOLE_OuvreFichier(o, file, &h)) return 0;
  d->pstFlux->hFichier = h;
  OLESTATUS s = P().LoadFromStream(&d->pstFlux->stFlux, kProtocole, &o->stClient, d->lhDocument, d->pszDocument,
                                   &o->pstObjet);
  d->pstFlux->hFichier = -1;
  bool ok = nOLE_TraiteStatut(s, d, o, 1) == OLE_OK && o->pstObjet;
  if (!ok) Abandonne(o);
  bFIC_FermeFic(h);
  return ok;
}

std::int16_t bOLE_SauveFichier(OLE_Objet* o, const char* file) {
  OLE_Document* d = o->pstDocument;
  DWORD size = 0;
  if (!o->pstObjet || P().QuerySize(o->pstObjet, &size) != OLE_OK) return 0;
  FIC_Handle h;
  if (!bFIC_CreeFichier(file, &h, -1)) return 0;
  bool ok = bOLE_EcritEntete(h, o->szClasse, o->szNom, size);
  if (ok) {
    d->pstFlux->hFichier = h;
    ok = P().SaveToStream(o->pstObjet, &d->pstFlux->stFlux) == OLE_OK;
    d->pstFlux->hFichier = -1;
  }
  return bFIC_FermeFic(h) && ok;
}

std::int16_t bOLE_Copie(OLE_Document* d, OLE_Objet* o) {
  if (!OpenClipboard(d->hFenetre)) return 0;
  bool ok = P().CopyToClipboard(o->pstObjet) == OLE_OK;
  CloseClipboard();
  return ok;
}

std::int16_t bOLE_Colle(OLE_Document* d, HWND field) {
  if (!OpenClipboard(d->hFenetre)) return 0;
  if (P().QueryCreateFromClip(kProtocole, olerender_draw, 0) != OLE_OK) {
    CloseClipboard();
    return 0;
  }
  std::int16_t slot = nOLE_NouvelObjet(field, d, "", "", nullptr);
  if (slot == OLE_AUCUN) {
    CloseClipboard();
    return 0;
  }
  OLE_Objet* o = d->pstObjets[slot];
  OLESTATUS s = P().CreateFromClip(kProtocole, &o->stClient, d->lhDocument, d->pszDocument, &o->pstObjet,
                                   olerender_draw, 0);
  s = nOLE_TraiteStatut(s, d, o, 1);
  CloseClipboard();
  if (s != OLE_OK || !o->pstObjet) {
    Abandonne(o);
    return 0;
  }
  nOLE_FixeNomsHote(o);
  if (P().QueryOutOfDate(o->pstObjet) == OLE_ERROR_OUTOFDATE) nOLE_TraiteStatut(P().Update(o->pstObjet), d, o, 1);
  Redessine(field);
  return 1;
}

std::int16_t bOLE_Execute(OLE_Objet* o, const char* command) {
  if (!o || !o->pstObjet) return nMSG_Erreur(3882);
  if (!P().QueryProtocol(o->pstObjet, "StdExecute")) return nMSG_Erreur(3883);
  std::size_t n = std::strlen(command) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(n));
  if (!h) return nMSG_Erreur(1067);
  std::memcpy(GlobalLock(h), command, n);
  GlobalUnlock(h);
  OLESTATUS s = nOLE_TraiteStatut(P().Execute(o->pstObjet, h, 0), o->pstDocument, o, 1);
  GlobalFree(h);
  return s == OLE_OK;
}

}  // namespace kv

KV_EXPORT win::LRESULT OLEWNDPROC(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  using namespace win;
  kv::SegmentGuard guard{KvSegment()};
  bool known = kv::bOLE_FenetreConnue(hwnd);
  WNDPROC old = kv::g->pfnAncienne;
  if (known && msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (kv::OLE_Objet* o = kv::pstOLE_ObjetDuChamp(hwnd); o && o->pstObjet) {
      RECT r;
      GetClientRect(hwnd, &r);
      kv::bOLE_Dessine(dc, &r, o);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return old ? CallWindowProc(old, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

#endif  // !KV_WIN32
