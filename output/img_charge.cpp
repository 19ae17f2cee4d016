// Image descriptors, the picture cache of a client, information records, the
// image layer's start and end, and the binding of the outside image library.
#include <cstring>

#include "core/fic.h"
#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/names.h"
#include "kv/segment.h"
#include "output/img_gdi.h"
#include "output/img_cache.h"
#include "output/img_tramage.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace kv {
namespace {

// Loads pictures by name and shares them among descriptors through a ring of counted records, kept
// for each client. A descriptor is given its name and kind first; bIMG_LitImage then looks for a
// record that serves, and failing that has the file read, dithers it if wanted and links it in.
// nIMG_LibereImage gives one share back and destroys the record with the last one. bIMG_Init makes
// the ring head, without which no load succeeds, and vIMG_Fin empties the ring. Kinds without a
// reader here go to an outside library, bound at the first need.
constexpr std::uint16_t MSG_PALETTE = 1737;
constexpr std::uint16_t MSG_BITMAP = 1738;
constexpr std::uint16_t MSG_INDEX_IMAGE = 2340;
constexpr std::uint16_t MSG_DLL_INFOS = 5000;
constexpr std::uint16_t MSG_DLL_IMAGE = 5001;
constexpr std::uint16_t FLAGS_RUNTIME = 0x28;
// A failed binding is remembered, so a missing library is not looked for at each picture;
// unloading or a new start goes back to not tried.
constexpr std::int16_t DLL_NON_ESSAYEE = 0, DLL_CHARGEE = 1, DLL_ECHEC = -1;

struct ImgGlobals {
  win::FARPTR lpTete;          // ring head
  std::uint16_t hInstance;     // the value given to the start
  IMG_Ecran ecran;
  std::int16_t bTramage;
  IMG_EtatPalettes palettes;
  win::HINSTANCE hDll;
  std::int16_t nEtatDll;
  // The six entries are set together and cleared together: outside the binding itself they are
  // non-null only while nEtatDll is DLL_CHARGEE.
  IMG_LectureImage_t lecture;
  IMG_FormatReconnu_t format;
  IMG_TypeImage_t type;
  IMG_InitInstance_t init;
  IMG_FinInstance_t fin;
  IMG_GetMessage_t message;
};
win::PerClient<ImgGlobals> g(KvSegment());

IMG_Cache* Cache(win::FARPTR fp) { return static_cast<IMG_Cache*>(win::PtrFromFar(fp, IMG_TAILLE_CACHE)); }

IMG_Segment SegmentClient() {
#if KV_WIN32
  return 0;
#else
  return KvSegment().CurrentSelector();
#endif
}

// Switches the box display off for a silent load and back at scope exit.
struct Silence {
  bool actif;
  std::int16_t avant = 0;
  explicit Silence(std::uint16_t flags) : actif(flags & IMG_SILENCE) {
    if (actif) avant = bMSG_FixeAffichage(0);
  }
  ~Silence() {
    if (actif) bMSG_FixeAffichage(avant);
  }
};

// out needs FIC_TAILLE_NOM + 1 bytes: the zero fill ends the text even when a longer name is cut,
// and a null name gives an empty one.
void CopieNom(char* out, const char* name) {
  std::memset(out, 0, FIC_TAILLE_NOM + 1);
  if (name) std::memcpy(out, name, strnlen(name, FIC_TAILLE_NOM));
}

// -1, the value the exported calls pass, becomes key 0; the mask holds the key to the bits of
// wCache that Convient compares.
std::uint16_t CleConteneur(std::int16_t conteneur) {
  return static_cast<std::uint16_t>((conteneur + 1) & IMG_CACHE_CONTENEUR);
}

// Whether a record of the ring serves a load that does (or does not) want
// the 16-colour form.
bool Convient(const IMG_Cache* c, const char* name, std::uint16_t cle, bool trame) {
  if (std::strcmp(c->szNom, name) != 0 || (c->wCache & IMG_CACHE_CONTENEUR) != cle) return false;
  if (c->wCache & IMG_CACHE_TRAME) return trame;
  return !trame || !bIMG_ATramer(c);
}

// The library's failure text becomes the current message when boxes are off.
void NoteMessageDll(std::uint16_t flags, std::uint16_t id) {
  if (!(flags & IMG_SILENCE) || !g->message) return;
  // The library is told 150 but the buffer holds 151 zeroed bytes, so the text is ended even if
  // all 150 are filled.
  char text[IMG_MESSAGE_DLL + 1] = {};
  if (const char* m = g->message(SegmentClient(), text, IMG_MESSAGE_DLL)) nMSG_FixeMessage(m, id);
}

IMG_Cache* LitParType(std::int16_t kind, const char* name, std::int16_t conteneur, std::uint16_t flags,
                      IMG_Handle owner) {
  switch (kind) {
    case IMG_BMP: return pstIMG_LitBmp(name, conteneur, flags);
    case IMG_PCX: return pstIMG_LitPcx(name, conteneur, flags);
    case IMG_ICO: return pstIMG_LitIcone(name, conteneur, flags);
    case IMG_OS2: return pstIMG_LitOs2(name, conteneur, flags);
    case IMG_ZAD: return pstIMG_LitZad(name, conteneur, flags);
    case IMG_WMF: return pstIMG_LitWmf(name, conteneur);
    case IMG_AUCUNE:
    case IMG_INCONNU: return nullptr;  // no file, or none that any reader took
    default: break;
  }
  if (!bIMG_ChargeDllImages(g->hInstance)) return nullptr;
  IMG_Cache* c = g->lecture(SegmentClient(), owner, name, conteneur, flags);
  if (!c) NoteMessageDll(flags, flags & IMG_ENTETE_SEUL ? MSG_DLL_INFOS : MSG_DLL_IMAGE);
  return c;
}

// Inserts right after the head, so the latest picture is found first. The old successor is read
// before the head's link changes. In a ring with the head alone, next is the head itself, and both
// its links end up on c.
void Lie(IMG_Cache* c) {
  IMG_Cache* tete = pstIMG_Tete();
  IMG_Cache* next = Cache(tete->lpSuivant);
  c->lpSuivant = tete->lpSuivant;
  c->lpPrecedent = g->lpTete;
  next->lpPrecedent = win::FarFromPtr(c);
  tete->lpSuivant = win::FarFromPtr(c);
}

void Delie(IMG_Cache* c) {
  Cache(c->lpPrecedent)->lpSuivant = c->lpSuivant;
  Cache(c->lpSuivant)->lpPrecedent = c->lpPrecedent;
  c->lpSuivant = c->lpPrecedent = 0;
}

// Frees a record with the device objects made from it.
void Detruit(IMG_Cache* c, std::int16_t kind) {
  // All ones marks a palette already tried without success, not an object. The cast goes through
  // the field's own type: a 16-bit field would hold 0xFFFF and could never equal 0xFFFFFFFF.
  constexpr std::uint32_t AUCUN = static_cast<decltype(c->hPalette)>(-1);
  if (c->hPalette != 0 && c->hPalette != AUCUN && !bIMG_SupprimeObjet(c->hPalette))
    nMSG_Erreur(MSG_PALETTE, {c->hPalette});
  if (kind == IMG_WMF) {
    if (c->hBitmap != 0 && c->hBitmap != AUCUN) bIMG_SupprimeMetafile(c->hBitmap);
  } else if (c->hBitmap != 0 && c->hBitmap != AUCUN && !bIMG_SupprimeObjet(c->hBitmap)) {
    nMSG_Erreur(MSG_BITMAP, {c->szNom, c->hBitmap});
    win::MessageBeep(0);
  }
  vIMG_LibereCache(c);
}

}  // namespace

void vIMG_FixeEcran(const IMG_Ecran& ecran) { g->ecran = ecran; }
IMG_EtatPalettes* pstIMG_Palettes() { return &g->palettes; }
IMG_Ecran stIMG_Ecran() { return g->ecran; }
void vIMG_FixeTramage(std::int16_t on) { g->bTramage = on ? 1 : 0; }
std::int16_t bIMG_Tramage() { return g->bTramage; }

IMG_Cache* pstIMG_Tete() { return g->lpTete ? Cache(g->lpTete) : nullptr; }

IMG_Cache* pstIMG_Image(const IMG_Image* d) {
  return d && d->lpImage ? Cache(d->lpImage) : nullptr;
}

// Clears d without releasing anything: a descriptor that still holds a picture must go through
// nIMG_LibereImage first, or its share stays counted.
void vIMG_InitDescripteur(IMG_Image* d, const char* name, std::int16_t conteneur) {
  // No window of the window engine exists yet, so no owner is kept.
  std::memset(d, 0, sizeof *d);
  // The kind is taken on the descriptor's copy: the caller's text stays.
  CopieNom(d->szNom, name);
  d->nType = nIMG_TypeFichier(d->szNom, conteneur);
  d->wUn1 = d->nLignes = d->nColonnes = d->wUn2 = 1;
  d->dwTransparence = IMG_SANS_TRANSPARENCE;
}

// Expects szNom and nType to be set, and any former picture released, as lpImage is overwritten at
// once. On failure it stays 0, so a later release finds no share to give back.
std::int16_t bIMG_LitImage(IMG_Image* d, std::int16_t conteneur, std::uint16_t flags) {
  d->lpImage = 0;
  if (!pstIMG_Tete()) return 0;
  const std::uint16_t cle = CleConteneur(conteneur);
  const IMG_Ecran e = g->ecran;
  const bool trame = (flags & IMG_TRAMAGE) && e.nCouleurs == 16 && g->bTramage;
  IMG_Cache* c = nullptr;
  IMG_Cache* tete = pstIMG_Tete();
  for (IMG_Cache* r = Cache(tete->lpSuivant); r && r != tete; r = Cache(r->lpSuivant))
    if (Convient(r, d->szNom, cle, trame)) {
      c = r;
      break;
    }
  if (!c) {
    Silence s(flags);
    c = LitParType(d->nType, d->szNom, conteneur, flags, d->hFenetre);
    if (!c) return 0;
    if (trame && bIMG_ATramer(c)) {
      c = pstIMG_Tramage(c);
      if (!c) return 0;
    }
    c->wCache = cle;
    if (trame) c->wCache |= IMG_CACHE_TRAME;
    CopieNom(c->szNom, d->szNom);
    Lie(c);
  }
  d->lLargeur = c->entete.biWidth;
  d->lHauteur = c->entete.biHeight;
  d->dwTransparence = IMG_SANS_TRANSPARENCE;
  ++c->nUtilisations;
  d->lpImage = win::FarFromPtr(c);
  return 1;
}

// Keeps the flags in the descriptor, where bIMG_ChangeFichier finds them again. A descriptor with
// no file counts as success without a picture, so lpImage may be 0 after a 1.
std::int16_t bIMG_Recharge(IMG_Image* d, std::int16_t conteneur, std::int16_t sansTramage) {
  d->wFlags = sansTramage ? FLAGS_RUNTIME : FLAGS_RUNTIME | IMG_TRAMAGE;
  if (d->nType == IMG_AUCUNE) return 1;
  if (d->nType == IMG_INCONNU) return 0;
  return bIMG_LitImage(d, conteneur, d->wFlags);
}

std::int16_t bIMG_InitEtCharge(IMG_Image* d, const char* name, std::int16_t conteneur) {
  vIMG_InitDescripteur(d, name, conteneur);
  return bIMG_Recharge(d, conteneur, 0);
}

// The new name is judged before the old picture goes: an unknown kind leaves d as it was. Past
// that point the old picture is given up, and a failed read leaves an empty name.
std::int16_t bIMG_ChangeFichier(IMG_Image* d, const char* name, std::int16_t conteneur) {
  char copy[FIC_TAILLE_NOM + 1];
  CopieNom(copy, name);
  std::int16_t kind = nIMG_TypeFichier(copy, conteneur);
  if (kind == IMG_INCONNU) return 0;
  nIMG_LibereImage(d);
  d->nType = kind;
  std::memcpy(d->szNom, copy, sizeof d->szNom);
  if (kind == IMG_AUCUNE) return 1;
  if (!bIMG_LitImage(d, conteneur, static_cast<std::uint16_t>((d->wFlags | FLAGS_RUNTIME) & 0xFF))) {
    d->szNom[0] = 0;
    return 0;
  }
  pstIMG_Image(d)->dwChange = static_cast<decltype(IMG_Cache::dwChange)>(-1);
  return 1;
}

std::int16_t nIMG_LibereImage(IMG_Image* d) {
  if (!d || d->nType == IMG_AUCUNE) return 0;
  if (d->hMasque && !bIMG_SupprimeObjet(d->hMasque)) win::MessageBeep(0);
  d->hMasque = 0;
  IMG_Cache* c = pstIMG_Image(d);
  // The descriptor lets go of its picture whatever the count: a second
  // release of it must not take another user's share.
  d->lpImage = 0;
  if (!c || c->nUtilisations <= 0) return 0;
  // With two descriptors on one record the count goes from 2 to 1 here and the picture stays; the
  // second release brings 0 and goes on to destroy it.
  if (--c->nUtilisations > 0) return 0;
  Delie(c);
  Detruit(c, d->nType);
  d->szNom[0] = 0;
  return 0;
}

// The record read here never enters the ring and is freed before the return. out is written only
// on success.
std::int16_t bIMG_LitInfos(const char* name, std::int16_t conteneur, IMG_Infos* out, std::uint16_t flags) {
  char copy[FIC_TAILLE_NOM + 1];
  CopieNom(copy, name);
  std::int16_t kind = nIMG_TypeFichier(copy, conteneur);
  flags |= IMG_ENTETE_SEUL;
  Silence s(flags);
  IMG_Cache* c = nullptr;
  if (kind == IMG_WMF) {
    c = pstIMG_NouveauCache(24);
  } else {
    c = LitParType(kind, copy, conteneur, flags, 0);
  }
  if (!c) return 0;
  std::memset(out, 0, sizeof *out);
  out->entete = c->entete;
  const std::uint16_t bits = c->entete.biBitCount;
  if (bits == 1 || bits == 4 || bits == 8) std::memcpy(out->palette, c->palette, 4u * nIMG_NbCouleurs(bits));
  vIMG_LibereCache(c);
  return 1;
}

// Returns the former state as the flag bit itself, so test it against 0, not 1.
std::int16_t bIMG_FixeGrise(IMG_Image* d, std::int16_t on) {
  std::int16_t before = static_cast<std::int16_t>(d->wFlags & IMG_GRISE);
  d->wFlags = static_cast<std::uint16_t>(on ? d->wFlags | IMG_GRISE : d->wFlags & ~IMG_GRISE);
  return before;
}

std::int16_t nIMG_FixeTransparence(IMG_Image* d, std::uint32_t colour) {
  if (!d->lpImage) return 0;
  if (d->hMasque && !bIMG_SupprimeObjet(d->hMasque)) win::MessageBeep(0);
  d->hMasque = 0;
  d->dwTransparence = colour;
  if (colour != IMG_SANS_TRANSPARENCE) d->wFlags |= IMG_AVEC_TRANSPARENCE;
  return 1;
}

// Flag 0x200 decides, whatever the colour: black is a colour like another.
std::int16_t bIMG_AvecTransparence(const IMG_Image* d) {
  // nIMG_FixeTransparence never clears the flag, so taking transparency off shows only in the
  // colour; hence both tests. A mask alone is enough.
  return (d->wFlags & IMG_AVEC_TRANSPARENCE && d->dwTransparence != IMG_SANS_TRANSPARENCE) || d->hMasque;
}

std::int16_t bIMG_RetireTransparence(char* name) {
  char* at = name ? std::strstr(name, "\x1BMT") : nullptr;
  if (!at) return 0;
  // The regions overlap, so memmove; the + 1 carries the ending zero. A marker after "a.bmp" is
  // found at 5, and the zero at 8 moves down to 5.
  std::memmove(at, at + 3, std::strlen(at + 3) + 1);
  return 1;
}

// Fills one slot from 0 to 8. A slot in use keeps its descriptor and changes file; a free one gets
// a new descriptor, recorded only after it has loaded, so a failure leaves the slot free.
std::int16_t bIMG_ChargeImageListe(IMG_ImagesFenetre* w, std::int16_t index, const char* name, std::uint16_t rows,
                                   std::uint16_t columns, std::int16_t framed, std::int16_t conteneur) {
  if (index < 0 || index > 8) return nMSG_Erreur(MSG_INDEX_IMAGE, {index});
  char copy[FIC_TAILLE_NOM + 1];
  CopieNom(copy, name);
  const std::uint32_t colour = bIMG_RetireTransparence(copy) ? IMG_MAGENTA : IMG_SANS_TRANSPARENCE;
  const std::uint16_t bit = static_cast<std::uint16_t>(1u << index);
  IMG_Image* d = nullptr;
  if (w->wAllouees & bit) {
    d = static_cast<IMG_Image*>(win::PtrFromFar(w->lpImages[index], sizeof(IMG_Image)));
    if (!d || !bIMG_ChangeFichier(d, copy, conteneur)) return 0;
  } else {
    d = static_cast<IMG_Image*>(pMEM_Alloue(sizeof(IMG_Image)));
    if (!d) return 0;
    if (!bIMG_InitEtCharge(d, copy, conteneur)) {
      bMEM_Libere(d);
      return 0;
    }
    w->lpImages[index] = win::FarFromPtr(d);
  }
  d->nLignes = rows & 0xFF;
  d->nColonnes = columns & 0xFF;
  d->bCadre = framed ? 1 : 0;
  w->wAllouees |= bit;
  // Must follow the load, which resets the colour and supplies the picture this call requires.
  nIMG_FixeTransparence(d, colour);
  return 1;
}

void vIMG_LibereImagesFenetre(IMG_ImagesFenetre* w) {
  for (int i = 0; i < 9; ++i) {
    if (!(w->wAllouees & (1u << i))) continue;
    if (auto* d = static_cast<IMG_Image*>(win::PtrFromFar(w->lpImages[i], sizeof(IMG_Image)))) {
      // The share goes back while the descriptor can still be read; freeing the descriptor first
      // would leave the record counted for good.
      nIMG_LibereImage(d);
      bMEM_Libere(d);
    }
    w->lpImages[i] = 0;
  }
  w->wAllouees = 0;
}

std::int16_t bIMG_Init(std::uint16_t instance) {
  g->hInstance = instance;
  g->palettes.hDerniere = 0xFFFFFFFFu;
  g->nEtatDll = DLL_NON_ESSAYEE;
  vIMG_LieDllImages();
  g->bTramage = 0;
  g->ecran = stIMG_EcranCourant();
  g->palettes.hIdentite = hIMG_PaletteIdentite();
  auto* tete = static_cast<IMG_Cache*>(pMEM_Alloue(IMG_TAILLE_CACHE));
  if (!tete) return 0;
  g->lpTete = win::FarFromPtr(tete);
  // A head linked to itself is the empty ring. It holds no picture: searches start behind it.
  tete->lpSuivant = tete->lpPrecedent = g->lpTete;
  return 1;
}

void vIMG_Fin() {
  IMG_Cache* tete = pstIMG_Tete();
  if (tete) {
    // Pictures whose descriptors were never released go with the layer.
    while (tete->lpSuivant != g->lpTete) {
      IMG_Cache* c = Cache(tete->lpSuivant);
      Delie(c);
      Detruit(c, c->entete.biSize == 0 ? IMG_WMF : IMG_INCONNU);  // a metafile's header is all zero
    }
    bMEM_Libere(tete);
  }
  g->lpTete = 0;
  vIMG_DechargeDllImages();
  vIMG_FinPaletteIdentite();
}

// Leaves the six entries null; the real binding is in bIMG_ChargeDllImages.
void vIMG_LieDllImages() {
  g->lecture = nullptr;
  g->format = nullptr;
  g->type = nullptr;
  g->init = nullptr;
  g->fin = nullptr;
  g->message = nullptr;
}

std::int16_t bIMG_ChargeDllImages(std::uint16_t instance) {
  if (g->nEtatDll != DLL_NON_ESSAYEE) return g->nEtatDll == DLL_CHARGEE;
  // Set ahead of the work, so each early return below leaves the failure recorded.
  g->nEtatDll = DLL_ECHEC;
  win::HINSTANCE h = win::LoadLibrary(pszINS_NomDll(DLL_IMG));
  // LoadLibrary of 16-bit Windows reports errors as values below 32, for example 2 for a file not
  // found.
  if (h < 32) return 0;
  win::FARPROC e[6];
  for (int i = 0; i < 6; ++i) {
    e[i] = win::GetProcAddress(h, kIMG_EntreesDll[i]);
    if (!e[i]) {
      win::FreeLibrary(h);
      return 0;
    }
  }
  g->lecture = reinterpret_cast<IMG_LectureImage_t>(e[0]);
  g->format = reinterpret_cast<IMG_FormatReconnu_t>(e[1]);
  g->type = reinterpret_cast<IMG_TypeImage_t>(e[2]);
  g->init = reinterpret_cast<IMG_InitInstance_t>(e[3]);
  g->fin = reinterpret_cast<IMG_FinInstance_t>(e[4]);
  g->message = reinterpret_cast<IMG_GetMessage_t>(e[5]);
  if (!g->init(SegmentClient(), instance, pstINS_TableVersionsDll())) {
    win::FreeLibrary(h);
    vIMG_LieDllImages();
    return 0;
  }
  g->hDll = h;
  g->nEtatDll = DLL_CHARGEE;
  return 1;
}

void vIMG_DechargeDllImages() {
  if (g->nEtatDll == DLL_CHARGEE) {
    g->fin(SegmentClient());
    win::FreeLibrary(g->hDll);
  }
  g->hDll = 0;
  g->nEtatDll = DLL_NON_ESSAYEE;
  vIMG_LieDllImages();
}

std::int16_t nIMG_TypeImageDll(const char* name, std::int16_t conteneur) {
  if (!bIMG_ChargeDllImages(g->hInstance)) return IMG_INCONNU;
  return g->type(SegmentClient(), name, conteneur);
}

// Without the library, place is left untouched, so the caller must have a valid text in it
// beforehand.
void vIMG_FormatReconnuDll(char* place, std::uint16_t room) {
  if (bIMG_ChargeDllImages(g->hInstance)) g->format(place, room);
}

}  // namespace kv
