// Window loading: the window file read into object spaces, the window
// created from its description, its controls from their entries, styles
// and code; the client's list of loaded descriptions and its application
// libraries.
#include "vazovar/chg.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "controls/chp_desc.h"
#include "controls/chp_objet.h"
#include "controls/chp_onglet.h"
#include "controls/chp_onglet_ancien.h"
#include "core/dosprim.h"
#include "core/fic.h"
#include "core/ins.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/mtf.h"
#include "core/prj.h"
#include "kv/segment.h"
#include "output/ole.h"
#include "output/vbx.h"
#include "sb/module.h"
#include "vazovar/chg_ancien.h"
#include "vazovar/chg_barres.h"
#include "vazovar/chg_champs.h"
#include "vazovar/chg_liste.h"
#include "vazovar/chg_combo.h"
#include "vazovar/chg_tableau.h"
#include "vazovar/chg_desc.h"
#include "vazovar/chg_format.h"
#include "vazovar/chg_image.h"
#include "vazovar/chg_masque.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/chg_selecteur.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_menus.h"
#include "vazovar/mnu.h"
#include "vazovar/sty.h"
#include "win/profile.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace kv {
namespace {

// Container kinds as nPRJ_TypeConteneur returns them; it gives -2 when there is no container.
// Window loading accepts 13 and 14 for an ordinary window file, but only 15 when the file was
// found as a ".KVE".
constexpr std::int16_t TYPE_FENETRE = 13, TYPE_PROJET = 14, TYPE_KVE = 15;
constexpr std::uint16_t MSG_RESSOURCES = 2218;
constexpr std::uint16_t MSG_MENU_ABSENT = 1107, MSG_MENU_INVALIDE = 1108, MSG_MENU_FENETRE = 1109;
constexpr std::uint16_t MSG_MENU_VERSION = 1392;
constexpr std::uint16_t MSG_BIBLIOTHEQUE = 1080, MSG_BIBLIOTHEQUE_ABSENTE = 2219;
// CreeChamps compares nFEN_RessourcesLibres with this floor before it makes a control; below it
// the pass stops with MSG_RESSOURCES and the controls already made stay.
constexpr std::uint16_t RESSOURCES_MIN = 3000;
// Counts the terminating zero, so a text holds at most 260 characters. Masque also uses it as an
// offset: the mask text starts where a full caption would end in the client's short buffer.
constexpr std::size_t TEXTE = 261;
constexpr int NB_BIBLIOTHEQUES = 16;
constexpr std::uint16_t ESPACE_VIDE = 10;

// A row of the client's list of loaded descriptions.
#pragma pack(push, 1)
struct LigneDescription {
  char szNom[TEXTE];           // window file name (".KVW" added when it has none)
  std::uint32_t dwTable;       // the FENETRE space
  std::uint16_t hRacine;       // its root
  std::int16_t bKve;           // a ".KVE"
};
#pragma pack(pop)
// 261 + 4 + 2 + 2 bytes with no padding. Enregistre sizes the shared row object by this figure and
// Retire indexes into it, so a change of layout shifts every row after the first.
static_assert(sizeof(LigneDescription) == 269);

struct ChgGlobals {
  FIC_Handle hBibliotheques[NB_BIBLIOTHEQUES];  // the open application libraries
  // The first nBibliotheques handles are the open ones, so the count is both the next free slot
  // and the limit of the closing loop.
  std::int16_t nBibliotheques;
};
win::PerClient<ChgGlobals> g(KvSegment());

// --- reading records within their object ---

struct Objet {
  const std::uint8_t* p = nullptr;
  std::uint16_t n = 0;
};

// A null space, a zero handle or an invalid handle gives an empty Objet. Champ then reads zeros
// from it and Texte an empty string, so callers can follow a chain of handles without testing each
// link.
Objet Lit(dyn::Espace e, DYN_HandleObjet h) {
  if (!e || !h || !bCHG_HandleValide(e, h)) return {};
  return {static_cast<const std::uint8_t*>(dyn::pDynObjet(e, h)), dyn::nDynTaille(e, h)};
}

// A field past the object's end reads as zero.
template <class T>
T Champ(const Objet& o, std::uint16_t at) {
  T v{};
  // The whole field must fit: a two-byte field at offset n - 1 reads as zero, not as half a value.
  // The copy by memcpy is needed because record fields lie at odd offsets.
  if (o.p && at + sizeof(T) <= o.n) std::memcpy(&v, o.p + at, sizeof v);
  return v;
}

// The text may fill its field without a terminator, so its length is bounded three times: by the
// field width, by what is left of the object and by the output. A 21-byte field read into a
// 21-byte buffer keeps at most 20 characters. `size` must be at least 1.
void Texte(const Objet& o, std::uint16_t at, std::size_t width, char* out, std::size_t size) {
  out[0] = 0;
  if (!o.p || at >= o.n) return;
  std::size_t room = static_cast<std::size_t>(o.n - at);
  std::size_t n = strnlen(reinterpret_cast<const char*>(o.p + at), width < room ? width : room);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, o.p + at, n);
  out[n] = 0;
}

void Majuscules(char* s) {
  // The cast to unsigned char is needed for accented letters: toupper is undefined for the
  // negative values a signed char would give.
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// Cuts the text to size - 1 characters and terminates it. `size` must be at least 1 and `text`
// must not be null.
void CopieTexte(char* out, std::size_t size, const char* text) {
  std::size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// --- the loaded window ---

// The spaces of one window file while it loads and once it is loaded.
struct Fichier {
  // A plain holder with no destructor: copies share the same spaces, and LibereFichier must run
  // once for the set. After a successful load the window's source description keeps the
  // references, and FichierDe rebuilds this struct from them.
  dyn::Espace fenetre{}, champ{}, libelle{}, menu{}, pcode{}, pcodeInt{}, message{}, comment{}, source{};
  DYN_HandleObjet hFenetre = 0, hChamp = 0, hLibelle = 0, hMenu = 0, hPcode = 0, hPcodeInt = 0;
  DYN_HandleObjet hMessage = 0, hComment = 0, hSource = 0;
};

void Libere(dyn::Espace e) {
  if (e) dyn::vDynLibereEspace(e);
}

// Null spaces are skipped, so this also cleans up after a load that stopped halfway. The struct
// itself is not cleared; its spaces must not be used afterwards.
void LibereFichier(const Fichier& f) {
  for (dyn::Espace e : {f.fenetre, f.champ, f.libelle, f.menu, f.pcode, f.pcodeInt, f.message, f.comment, f.source})
    Libere(e);
}

// Spaces whose root object is empty are dropped.
void SansVide(dyn::Espace* e, DYN_HandleObjet* root) {
  // Turns "present but empty" into "absent", so later code needs one test only: ChercheCode, for
  // example, answers -1 as soon as the PCODE space is null.
  if (*e && dyn::nDynTaille(*e, *root) == 0) {
    Libere(*e);
    *e = {};
    *root = 0;
  }
}

dyn::Espace Membre(const char* name, FIC_Handle h, DYN_HandleObjet* root, const std::uint16_t* sizes) {
  return pstPRJ_ChargeMembre(name, h, root, sizes);
}

// Reads the members of an open container; false when one that must be
// there could not be read.
bool LitMembres(FIC_Handle h, bool kve, Fichier* f) {
  const std::uint16_t* projet = pwPRJ_TaillesProjet();
  f->fenetre = Membre("FENETRE", h, &f->hFenetre, projet);
  // CHAMP is read with the window size table, while the other members use the project one.
  f->champ = Membre("CHAMP", h, &f->hChamp, pwPRJ_TaillesFenetre());
  f->libelle = Membre("LIBELLE", h, &f->hLibelle, projet);
  if (kve) {
    // A ".KVE" gets an empty menu space in place of a MENU member. It satisfies the final test
    // below, and hMenu stays 0, so EntreeMenu reports no options.
    f->menu = dyn::pstDynCreeEspace(ESPACE_VIDE);
  } else {
    f->menu = Membre("MENU", h, &f->hMenu, projet);
    // The root becomes the handle of a wrapping entry. From here hMenu must go through
    // nMNU_EntreeReelle, as EntreeMenu does, before its options are read.
    vMNU_EncapsuleEntree(f->menu, &f->hMenu);
  }
  f->pcode = Membre("PCODE", h, &f->hPcode, projet);
  SansVide(&f->pcode, &f->hPcode);
  f->pcodeInt = Membre("PCODEINT", h, &f->hPcodeInt, projet);
  SansVide(&f->pcodeInt, &f->hPcodeInt);
  // bPRJ_MembreExiste takes no container handle, so the caller must have made this container
  // current with bMTF_RendCourant before calling.
  if (bPRJ_MembreExiste("MESSAGE")) f->message = Membre("MESSAGE", h, &f->hMessage, projet);
  f->comment = Membre("COMMENT", h, &f->hComment, projet);
  const char* source = kve ? "CODEINTE" : "SOURCEIN";
  // Source text is read in test mode only; otherwise the space stays null, which is not a failure.
  if (bINS_ModeTest() && bPRJ_MembreExiste(source)) f->source = Membre(source, h, &f->hSource, projet);
  // PCODE, PCODEINT, MESSAGE and the source may be missing. On false, the members already read are
  // still in `f` and the caller must release them.
  return f->fenetre && f->champ && f->libelle && f->menu && f->comment;
}

// The window description record, writable (the loader fills its run fields).
std::uint8_t* Description(const Fichier& f) { return static_cast<std::uint8_t*>(dyn::pDynObjet(f.fenetre, f.hFenetre)); }

// The text goes through a local copy because the old and new places lie in the same record and may
// overlap. Up to `width` characters are taken, then n + 1 bytes written, so the terminator lands
// even when the old field was full.
void CopieChamp(std::uint8_t* d, std::uint16_t to, std::uint16_t from, std::size_t width) {
  char t[TEXTE];
  std::size_t n = strnlen(reinterpret_cast<const char*>(d + from), width);
  if (n > TEXTE - 1) n = TEXTE - 1;
  std::memcpy(t, d + from, n);
  t[n] = 0;
  std::memcpy(d + to, t, n + 1);
}

// Older layouts keep their names at other places.
void CopieNoms(std::uint8_t* d) {
  namespace F = chg::fen;
  CopieChamp(d, F::NOM, F::NOM_ANCIEN, 27);
  // The old fields follow one another: the icon name starts at 69 and is 81 bytes wide, so the
  // picture name starts at 69 + 81 = 150.
  CopieChamp(d, F::ICONE, 69, 81);
  CopieChamp(d, F::IMAGE, 150, 81);
  CopieChamp(d, F::FICHIER, 512, 81);
  CopieChamp(d, F::NOM_1723, 453, 21);
}

// The index of a procedure "NAME.SUFFIX" of the window's code in its code
// table (rows counted from 1), -1 when there is none.
std::int16_t ChercheCode(const Fichier& f, const char* name, const char* suffix) {
  // The procedure name is built in upper case before the search: control "btnOk" with suffix "ACC"
  // looks for "BTNOK.ACC". The row found is the index TableCodes gives that procedure, so the two
  // must read the same PCODE list.
  if (!f.pcode) return -1;
  char full[TEXTE];
  std::snprintf(full, sizeof full, "%s.%s", name, suffix);
  Majuscules(full);
  DYN_HandleObjet h = 0;
  // The row is counted from 1, as the code table.
  std::int16_t row = nCHG_ChercheNomTrie(full, f.pcode, f.hPcode, &h);
  return row > 0 ? row : -1;
}

// The code table of a window: every procedure of its PCODE list declared
// to the interpreter (which runs its own copy), by far address, indexed
// from 1.
void TableCodes(FEN_Contexte* w, const Fichier& f) {
  Objet list = Lit(f.pcode, f.hPcode);
  // A partial row at the end of the list is ignored by the division. With no rows the function
  // leaves lpCodes and nNbCodes as they were.
  std::uint16_t rows = static_cast<std::uint16_t>(list.n / sizeof(CHG_LigneNom));
  if (!rows) return;
  auto* table = static_cast<win::FARPTR*>(pMEM_Alloue(static_cast<std::uint16_t>((rows + 1u) * sizeof(win::FARPTR))));
  if (!table) return;
  // Slot 0 is a filler, which lets a code number index the table directly; hence rows + 1 slots
  // are allocated.
  table[0] = 0;
  for (std::uint16_t r = 0; r < rows; ++r) {
    CHG_LigneNom row;
    std::memcpy(&row, list.p + r * sizeof row, sizeof row);
    void* code = pWrDeclareObjet(f.pcode, row.hObjet);
    // A procedure that could not be declared leaves a zero in its slot instead of being dropped,
    // so the numbers of the following ones do not shift.
    table[r + 1] = code ? win::FarFromPtr(code) : 0;
  }
  // The block now belongs to the window context; it is not released here. If its allocation
  // failed, the function has already returned and the window has no code table from this call.
  w->lpCodes = win::FarFromPtr(table);
  w->nNbCodes = rows;
}

const char* Libelle(const Fichier& f, std::uint16_t h) { return pszPRJ_TexteLangueObjet(f.libelle, h); }

// --- the window block ---

// The menu's real root entry, 0 when it has no options.
DYN_HandleObjet EntreeMenu(const Fichier& f) {
  if (!f.menu || !f.hMenu) return 0;
  // Options are looked for behind the wrapper that vMNU_EncapsuleEntree added. A real entry that
  // is invalid or of size zero counts as no menu.
  DYN_HandleObjet real = nMNU_EntreeReelle(f.menu, f.hMenu);
  return bCHG_HandleValide(f.menu, real) && dyn::nDynTaille(f.menu, real) ? real : 0;
}

bool MenuDimensionne(const Fichier& f) { return EntreeMenu(f) != 0; }

// Translates the description record into the block the window creator takes. Position, size and
// parent are left at zero here; nCHG_ChargeDescription fills them once Cadre and Place have run on
// this result.
void DecritFenetre(const Fichier& f, const std::uint8_t* d, CHG_BlocFenetre* b) {
  namespace F = chg::fen;
  // The record is read with the fixed size TAILLE, not its real one, so the caller must have
  // checked that the root object is at least that long.
  Objet o{d, F::TAILLE};
  std::memset(b, 0, sizeof *b);
  b->cCadre = static_cast<std::uint8_t>(Champ<std::int16_t>(o, F::CADRE));
  std::uint16_t style = 0;
  if (Champ<std::int16_t>(o, F::SYSTEME)) style |= CHG_STYLE_SYSTEME;
  if (Champ<std::int16_t>(o, F::LEGENDE)) style |= CHG_STYLE_TITRE;
  if (Champ<std::int16_t>(o, F::REDUIRE)) style |= CHG_STYLE_REDUIRE;
  if (Champ<std::int16_t>(o, F::AGRANDIR)) style |= CHG_STYLE_AGRANDIR;
  if (Champ<std::int16_t>(o, F::STYLE_465)) style |= CHG_STYLE_465;
  if (Champ<std::uint8_t>(o, F::STYLE_1772)) style |= CHG_STYLE_1772;
  // A dialog frame (2) gets no menu bit even when the file has options, in step with ChargeMenu,
  // which loads no bar for it. Cadre adds the height of the menu bar from this same bit, so the
  // two must agree.
  if (b->cCadre != 2 && MenuDimensionne(f)) style |= CHG_STYLE_MENU;
  b->wStyle = style;
  // A title the host set for what shows next (WINDOWS,TITRE) goes to this window.
  if (!bFEN_PrendTitreBoite(b->szTitre, sizeof b->szTitre))
    CopieTexte(b->szTitre, sizeof b->szTitre, Libelle(f, Champ<std::uint16_t>(o, F::TITRE)));
  Texte(o, F::ICONE, TEXTE, b->szIcone, sizeof b->szIcone);
  std::int16_t found = 0;
  vCHG_CompleteNomFichier(b->szIcone, &found);
  // An icon file that could not be found is dropped, leaving an empty name in the block rather
  // than a path that leads nowhere.
  if (!found) b->szIcone[0] = 0;
  char picture[TEXTE];
  Texte(o, F::IMAGE, TEXTE, picture, sizeof picture);
  if (picture[0]) b->bImageFond = static_cast<std::uint8_t>(bCHG_ImageFond(picture, Champ<std::int16_t>(o, F::FOND_MAGENTA), &b->stImage));
  std::int16_t fond = Champ<std::int16_t>(o, F::FOND);
  // Background: -1 leaves an index in nFond (16 or 6), -2 takes the record's own colour, and other
  // values go through the standard palette. The last two both end as nFond = -2 with the colour in
  // dwFond; a stored 7 gives -2 and 0xC0C0C0.
  if (fond == -1) {
    b->nFond = Champ<std::uint8_t>(o, F::FOND_BOUTON) ? 16 : 6;
  } else if (fond == -2) {
    b->nFond = -2;
    b->dwFond = Champ<std::uint32_t>(o, F::RVB);
  } else {
    b->nFond = -2;
    b->dwFond = lPRJ_CouleurStandard(fond);
  }
  b->wMDI = Champ<std::int16_t>(o, F::MDI);
  // The parent's name is read for MDI value 2 only; otherwise it stays empty from the memset.
  if (b->wMDI == 2) Texte(o, F::MERE, 32, b->szMere, sizeof b->szMere);
}

// The frame around a client area: horizontal (both sides) and vertical
// extra (both sides, the caption and the menu bar).
void Cadre(const CHG_BlocFenetre& b, std::int16_t* horizontal, std::int16_t* vertical) {
  int fx = 0, fy = 0;
  // The three frame kinds take their thickness from the system metrics; another value means no
  // frame, so only the caption and the menu bar can add to the height.
  switch (b.cCadre) {
    case 0: fx = win::GetSystemMetrics(win::SM_CXFRAME); fy = win::GetSystemMetrics(win::SM_CYFRAME); break;
    case 1: fx = win::GetSystemMetrics(win::SM_CXBORDER); fy = win::GetSystemMetrics(win::SM_CYBORDER); break;
    case 2: fx = win::GetSystemMetrics(win::SM_CXDLGFRAME); fy = win::GetSystemMetrics(win::SM_CYDLGFRAME); break;
    default: break;
  }
  // With a border of 1, a caption of 18 and a menu of 18, a bordered window with both gets 2
  // horizontally and 2 + (18 + 1) + (18 + 1) = 40 vertically.
  int v = 2 * fy;
  // Any of the four low style bits is enough to count a caption, since the boxes they ask for sit
  // in it.
  if (b.wStyle & 0x000F) v += win::GetSystemMetrics(win::SM_CYSIZE) + win::GetSystemMetrics(win::SM_CYBORDER);
  if (b.wStyle & CHG_STYLE_MENU) v += win::GetSystemMetrics(win::SM_CYMENU) + win::GetSystemMetrics(win::SM_CYBORDER);
  *horizontal = static_cast<std::int16_t>(2 * fx);
  *vertical = static_cast<std::int16_t>(v);
}

// Placement: relative to the parent, centred, off-screen; then kept on the
// screen.
void Place(std::int16_t placement, const FEN_Contexte* parent, std::int16_t width, std::int16_t height,
           std::int16_t fx, std::int16_t fy, std::int16_t* x, std::int16_t* y) {
  std::int16_t sw = 0, sh = 0;
  vFEN_TailleEcran(&sw, &sh);
  // Placement 1 shifts the position by the parent's corner, but each axis only if the window still
  // fits. On a screen 640 wide, x = 100 and width 300 move to 300 for a parent at 200; for a
  // parent at 300 the sum is 700, so x stays 100.
  if (placement == 1 && parent && parent->hFenetre) {
    win::RECT r{};
    win::GetWindowRect(parent->hFenetre, &r);
    if (*x + width + r.left <= sw) *x = static_cast<std::int16_t>(*x + r.left);
    if (*y + height + r.top <= sh) *y = static_cast<std::int16_t>(*y + r.top);
    // A parent partly off the left or top edge can make the sum negative; the window is then
    // brought back to 0.
    if (*x < 0) *x = 0;
    if (*y < 0) *y = 0;
  } else if (placement == 2) {
    *x = static_cast<std::int16_t>((sw - (width + fx) - 1) / 2);
    *y = static_cast<std::int16_t>((sh - (height + fy) - 1) / 2);
  }
  // The frame counts in this limit. On a screen 640 wide, x = 50 with width 600 and a frame of 8
  // ends at 658, so x becomes 32. A window larger than the screen goes to 0, which keeps its top
  // left corner visible.
  if (*x + width + fx > sw) *x = static_cast<std::int16_t>(sw - fx - width < 0 ? 0 : sw - fx - width);
  if (*y + height + fy > sh) *y = static_cast<std::int16_t>(sh - fy - height < 0 ? 0 : sh - fy - height);
  // Off-screen: a width of 200 gives x = -240, so the client area ends 40 pixels left of the
  // screen. The vertical position keeps the value computed above.
  if (placement == 3) *x = static_cast<std::int16_t>(-(width + 40));
}

// --- controls ---

constexpr std::int16_t AUCUN = -1;

// One control of the file: its own object, and the two objects it refers to by handle, common
// fields and type fields. A missing one is an empty Objet whose fields read as zero. nType keeps
// the entry type because several types share one object kind.
struct Entree {
  Objet e, commun, type;
  std::int16_t nType;
};

// The object kind created for an entry type, 0 for the types without a
// routine yet (docs/architecture.md, "Waiting for their issue").
std::int16_t Genre(std::int16_t entry) {
  switch (entry) {
    case chg::E_LIBELLE: return O_LIBELLE;
    case chg::E_BOUTON: case chg::E_BOUTON2: return O_BOUTON;
    case chg::E_TEXTE: case chg::E_NUMERIQUE: case chg::E_DATE: case chg::E_HEURE: case chg::E_MONETAIRE:
      return O_SAISIE;
    case chg::E_ASCENSEUR: return O_ASCENSEUR;
    case chg::E_IMAGE: return O_IMAGE;
    // These three types share one kind, so code that must tell them apart has to look at nType:
    // Decrit for the OLE and VBX marks, CodesSource for the procedure names, CreeChamps for the
    // step after creation.
    case chg::E_GRAPHIQUE: case chg::E_OLE: case chg::E_VBX: return O_BOUTONIMAGE;
    case chg::E_LISTE: return O_LISTE;
    case chg::E_COMBO: return O_COMBO;
    case chg::E_TABLEAU: return O_TABLEAU;
    case chg::E_SELECTEUR: return O_SELECTEUR;
    case chg::E_INTERRUPTEURS: return O_INTERRUPTEURS;
    case chg::E_ONGLET: return O_ONGLET95;
    // Zero makes CreeChamps skip the entry; a new type needs a case here as well as one in Decrit.
    default: return 0;
  }
}

std::uint8_t Attribut(const Objet& commun) {
  auto a = Champ<std::uint8_t>(commun, chg::commun::ATTRIBUT);
  // Bit 0x20 is added when the LETTRE field is zero, which includes an entry with no common
  // object, since its fields read as zero.
  if (!Champ<std::int16_t>(commun, chg::commun::LETTRE)) a = static_cast<std::uint8_t>(a | 0x20);
  return a;
}

std::uint16_t Raccourci(const Fichier& f, const Objet& commun, const char* caption) {
  char second[TEXTE];
  CopieTexte(second, sizeof second, Libelle(f, Champ<std::uint16_t>(commun, chg::commun::LIBELLE_ESC)));
  return wPRJ_CodeRaccourci(Champ<std::int16_t>(commun, chg::commun::RACCOURCI), caption, second);
}

// The caption in a block of the client (the creator copies it behind the
// description).
win::FARPTR Legende(const char* caption) {
  // There is one short buffer, so the next call overwrites the caption. The control must be
  // created before another entry is described. Without a buffer the control simply gets no caption
  // pointer.
  char* buffer = pszINS_TamponCourt();
  if (!buffer) return 0;
  CopieTexte(buffer, TEXTE, caption);
  return win::FarFromPtr(buffer);
}

// The mask text in the client's short buffer behind the caption, where it
// stays until the creator copies it.
void Masque(const Fichier& f, const Entree& en, std::int16_t number, CHP_DescSaisie* d) {
  // Needs at least TEXTE bytes of the short buffer left free for the caption: Legende runs after
  // this and writes no further than that, so the mask text survives.
  char* buffer = pszINS_TamponCourt();
  if (!buffer) return;
  namespace S = chg::saisie;
  char text[MSQ_TAILLE] = {};
  // Mask number -1 means a mask written out in the file's texts; for other numbers `text` is
  // passed empty.
  if (number == -1) CopieTexte(text, sizeof text, Libelle(f, Champ<std::uint16_t>(en.type, S::MASQUE_LIBELLE)));
  bool intl = Champ<std::int16_t>(en.type, S::INTL) != 0;
  vCHG_DonneMasque(static_cast<std::int16_t>(en.nType), number, text, intl, buffer + TEXTE, d);
}

// Fills the procedure number of each event of a control. With `stored` the numbers come from the
// record; otherwise each is looked up by name in the window's PCODE. Events the kind does not have
// keep AUCUN.
void CodesSource(const Fichier& f, const Entree& en, const char* name, bool stored, CHG_DescSource* s) {
  namespace C = chg::commun;
  // The description is packed: its slots are set one by one.
  for (std::size_t i = 0; i < sizeof s->nCodes / sizeof s->nCodes[0]; ++i) s->nCodes[i] = AUCUN;
  bool button = en.nType == chg::E_BOUTON || en.nType == chg::E_BOUTON2 || en.nType == chg::E_GRAPHIQUE;
  auto code = [&](std::uint16_t at, const char* suffix) {
    return stored ? Champ<std::int16_t>(en.commun, at) : ChercheCode(f, name, suffix);
  };
  s->nCodes[CHG_INI] = code(C::CODE_INI, "INI");
  if (en.nType == chg::E_OLE || en.nType == chg::E_VBX) {
    // For OLE and VBX fields the click procedure carries the suffix "ACC", which plain controls
    // use for the change event.
    s->nCodes[CHG_CLI] = code(C::CODE_CLIC, "ACC");
    return;
  }
  if (button) {
    // For buttons and graphics the click procedure is the one named "SOR", the suffix that means
    // exit elsewhere. Changing the suffix here would lose the code of windows whose numbers are
    // not stored.
    s->nCodes[CHG_CLI] = stored ? Champ<std::int16_t>(en.commun, C::CODE_CLIC) : ChercheCode(f, name, "SOR");
    return;
  }
  s->nCodes[CHG_ENT] = code(C::CODE_ENT, "ENT");
  s->nCodes[CHG_SOR] = code(C::CODE_SOR, "SOR");
  // A table leaves the change slot at AUCUN: its "ACC" procedure is the row exit, taken below.
  if (en.nType != chg::E_TABLEAU) {
    s->nCodes[CHG_MOD] = code(C::CODE_ACC, "ACC");
    return;
  }
  // A table's row entry, row exit, row display and reading of the previous
  // and next records, stored in that order.
  s->nCodes[CHG_LEN] = code(C::CODES_TABLE, "ENL");
  s->nCodes[CHG_LSO] = code(C::CODES_TABLE + 2, "ACC");
  s->nCodes[CHG_AFF] = code(C::CODES_TABLE + 4, "VIS");
  s->nCodes[CHG_PRE] = code(C::CODES_TABLE + 6, "LIA");
  s->nCodes[CHG_SUI] = code(C::CODES_TABLE + 8, "LAC");
}

// The source description: the header copied into the control record.
void Source(const Fichier& f, const Entree& en, const char* name, const char* after, bool stored,
            CHG_DescSource* s) {
  namespace C = chg::commun;
  // Zeroed first because some fields are set conditionally: the pane names, and the byte block
  // when the common object is long enough to hold it.
  std::memset(s, 0, sizeof *s);
  CopieTexte(s->szNom, sizeof s->szNom, name);
  Majuscules(s->szNom);
  s->wMot4 = Champ<std::uint16_t>(en.commun, C::MOT4);
  Texte(en.commun, C::LIE, 21, s->szLie, sizeof s->szLie);
  // A linked name starting with '<' stands for no link and is emptied.
  if (s->szLie[0] == '<') s->szLie[0] = 0;
  Texte(en.commun, C::TEXTE192, 21, s->szTexte192, sizeof s->szTexte192);
  Texte(en.commun, C::TEXTE213, 21, s->szTexte213, sizeof s->szTexte213);
  Texte(en.commun, C::TEXTE120, 3, s->szTexte120, sizeof s->szTexte120);
  if (en.commun.p && C::OCTETS63 + sizeof s->cOctets63 <= en.commun.n)
    std::memcpy(s->cOctets63, en.commun.p + C::OCTETS63, sizeof s->cOctets63);
  s->wMot49 = Champ<std::uint16_t>(en.commun, 49);
  s->wMot123 = Champ<std::uint16_t>(en.commun, 123);
  s->wMot125 = Champ<std::uint16_t>(en.commun, 125);
  s->wMot129 = Champ<std::uint16_t>(en.commun, 129);
  s->wMot131 = Champ<std::uint16_t>(en.commun, 131);
  s->dwMot137 = Champ<std::uint32_t>(en.commun, 137);
  s->wTypeEntree = static_cast<std::uint16_t>(en.nType);
  s->wMot141 = Champ<std::uint16_t>(en.commun, 141);
  s->wMot143 = Champ<std::uint16_t>(en.commun, 143);
  s->wMot145 = Champ<std::uint16_t>(en.commun, 145);
  // The pane that shows it: "tab,page" of a tab control, or a page number
  // of the older tabs.
  char place[33];
  Texte(en.commun, C::ONGLET_PAGE, 32, place, sizeof place);
  // "Tabs,first" gives szOnglet "TABS" and szPage "first": only the tab's name is put in upper
  // case. Without a comma, page 2 of the older tabs gives "_ONGLET2", and page 0 leaves both names
  // empty.
  if (char* comma = std::strchr(place, ',')) {
    *comma = 0;
    CopieTexte(s->szOnglet, sizeof s->szOnglet, place);
    CopieTexte(s->szPage, sizeof s->szPage, comma + 1);
    Majuscules(s->szOnglet);
  } else if (std::int16_t page = Champ<std::int16_t>(en.commun, C::PAGE); page > 0) {
    std::snprintf(s->szOnglet, sizeof s->szOnglet, "_ONGLET%d", page);
  }
  // The control made before this one, as "name,number"; it sets the place in the tab order. It is
  // empty for the first control of a pass.
  CopieTexte(s->szApres, sizeof s->szApres, after);
  s->hLibelle = Champ<std::uint16_t>(en.commun, C::LIBELLE);
  CopieTexte(s->szBulle, sizeof s->szBulle, Libelle(f, Champ<std::uint16_t>(en.commun, C::BULLE)));
  CodesSource(f, en, name, stored, s);
}

// The description block of an entry, filled by its kind's routine; the
// entry's size in and out.
struct Blocs {
  CHP_DescLibelle libelle;
  CHP_DescSaisie saisie;
  CHP_DescBouton bouton;
  CHP_DescAscenseur ascenseur;
  CHP_DescImage image;
  CHP_DescBoutonImage boutonImage;
  CHP_DescListe liste;
  CHP_DescCombo combo;
  TAB_Tableau tableau;
  CHP_DescSelecteur selecteur;
  ONG_Desc onglet;
  char* pOptions = nullptr;  // a selector's labels or a tab's panes, in a block of the client until it is made
  TAB_Style* pStyle = nullptr;  // a table's built-in look, likewise
  Blocs() = default;
  // Copying is forbidden because the destructor releases pOptions and pStyle; a copy would release
  // them a second time. The descriptions start uninitialised, so each case of Decrit must fill the
  // one it returns.
  Blocs(const Blocs&) = delete;
  Blocs& operator=(const Blocs&) = delete;
  ~Blocs() {
    if (pOptions) bMEM_Libere(pOptions);
    if (pStyle) bMEM_Libere(pStyle);
  }
};

// A text of the file in a block of the client (false when memory is short).
bool CopieClient(const char* text, char** out) {
  // A null text becomes an empty string, and a long one is cut so that its terminator still fits
  // in the largest block the client can allocate.
  std::size_t n = text ? strnlen(text, MEM_TAILLE_MAX - 1) : 0;
  *out = static_cast<char*>(pMEM_Alloue(static_cast<std::uint16_t>(n + 1)));
  if (!*out) return false;
  std::memcpy(*out, text ? text : "", n);
  (*out)[n] = 0;
  return true;
}

// Returns a pointer into `b`, which must therefore live until the control is made, or null when
// the entry has to be skipped (unknown kind, no memory). Width and height go in as stored and may
// come out changed by the style routines, so the caller must use the values after the call.
void* Decrit(const Fichier& f, const Entree& en, std::int16_t kind, std::int16_t* width, std::int16_t* height,
             Blocs* b) {
  namespace C = chg::commun;
  char caption[TEXTE];
  CopieTexte(caption, sizeof caption, Libelle(f, Champ<std::uint16_t>(en.commun, C::LIBELLE)));
  std::uint16_t style = Champ<std::uint16_t>(en.commun, C::STYLE);
  std::uint8_t attribute = Attribut(en.commun);
  std::uint16_t shortcut = Raccourci(f, en.commun, caption);
  switch (kind) {
    case O_LIBELLE: {
      CHP_DescLibelle& d = b->libelle;
      std::memset(&d, 0, sizeof d);
      d.cAttribut = attribute;
      d.wRaccourci = shortcut;
      // A label without a type object gets style 8 instead of the zero that a missing field would
      // read as.
      d.wGenre = en.type.p ? Champ<std::uint16_t>(en.type, chg::libelle::GENRE) : 8;
      if (Champ<std::int16_t>(en.type, chg::libelle::LIGNES)) d.wGenre |= 0x100;
      if (Champ<std::int16_t>(en.type, chg::libelle::CADRE)) d.cCadre = 0x01;
      vSTY_DecritLibelle(caption, style, width, height, &d);
      d.lpTexte = Legende(caption);
      return &d;
    }
    case O_SAISIE: {
      namespace S = chg::saisie;
      CHP_DescSaisie& d = b->saisie;
      std::memset(&d, 0, sizeof d);
      d.cAttribut = attribute;
      d.wRaccourci = shortcut;
      bool text = en.nType == chg::E_TEXTE;
      // A flag of the type object: any non-zero word counts as set, and a missing object reads as
      // not set.
      auto on = [&](std::uint16_t at) { return Champ<std::int16_t>(en.type, at) != 0; };
      std::uint16_t w = 0;
      if (on(S::OBLIGATOIRE)) w |= 0x8000;
      if (on(S::CACHEE)) w |= CHP_SAISIE_CACHEE;
      if (on(S::DEUX_LIGNES)) w |= CHP_SAISIE_AUTOH;
      if (on(S::HSCROLL)) w |= CHP_SAISIE_HSCROLL;
      if (on(S::MAJUSCULES)) w |= 0x0800;
      if (on(S::TOUT)) w |= 0x0040;
      if (on(4)) w |= 0x1000;
      if (Champ<std::int16_t>(en.commun, C::STYLE_SAISIE)) w |= 0x0400;
      std::int16_t mask = Champ<std::int16_t>(en.type, S::MASQUE);
      if (text) {
        if (on(S::VSCROLL)) w |= CHP_SAISIE_AUTOV;
        if (on(S::AUTOH)) w |= CHP_SAISIE_VSCROLL;
        // Only text entries take their letter case from the mask number: 2, 7, 8 and 14 force
        // capitals, 3 small letters. For numbers, dates and the like the same mask number has no
        // such effect.
        if (mask == 2 || mask == 7 || mask == 8 || mask == 14) w |= CHP_SAISIE_MAJUSCULES;
        if (mask == 3) w |= CHP_SAISIE_MINUSCULES;
      }
      d.wStyle = w;
      // The checks of the focus machine read the description flags.
      d.wFlags = static_cast<std::uint16_t>((on(S::OBLIGATOIRE) ? CHP_SAISIE_OBLIGATOIRE : 0) |
                                            (on(S::TOUT) ? CHP_SAISIE_TOUT : 0));
      d.wTypeValeur = Champ<std::uint16_t>(en.type, S::TYPE_VALEUR);
      std::int16_t length = Champ<std::int16_t>(en.type, S::LONGUEUR);
      bool twoLines = text && on(S::DEUX_LIGNES);
      // Two-line text gets one position more than its stored length: 40 becomes 41, with nLignes
      // at 2. Only text entries can have two lines; the flag on another type changes neither
      // value.
      d.nLongueurMax = static_cast<std::uint16_t>(length + (twoLines ? 1 : 0));
      d.nLignes = twoLines ? 2 : 1;
      d.nMasque = mask;
      // Runs before Legende below; both write to the client's short buffer, the mask after the
      // first TEXTE bytes and the caption within them.
      Masque(f, en, mask, &d);
      if (w & CHP_SAISIE_CACHEE) d.cMotDePasse = 'X';
      vSTY_DecritSaisie(caption, style, width, height, static_cast<std::int16_t>(d.nLongueurMax), d.nLignes,
                        text ? 1 : 0, &d);
      // A table column's options, the alignment of its cells and its
      // initial state (a column is no window of its own).
      if (Champ<std::uint8_t>(en.e, chg::entree::COLONNE)) {
        d.cEtat = attribute & OBJ_AFFICHAGE;
        d.wOptionsColonne = Champ<std::uint16_t>(en.type, S::OPTIONS_COLONNE);
        d.wAlignement = Champ<std::uint16_t>(en.type, S::ALIGNEMENT) & (DES_CENTRE | DES_DROITE);
      }
      d.lpTexte = Legende(caption);
      return &d;
    }
    case O_BOUTON: {
      namespace B = chg::bouton;
      CHP_DescBouton& d = b->bouton;
      std::memset(&d, 0, sizeof d);
      // Button kind 7 is drawn from the style with its caption; other kinds are described from
      // their type object. The role, attribute, shortcut and default mark are set afterwards, so
      // they hold the entry's values whatever the routine wrote.
      if (Champ<std::int16_t>(en.type, B::GENRE) == 7) vSTY_DecritBouton(caption, style, width, height, &d);
      else vCHG_DecritBoutonImage(en.type.p, en.type.n, caption, style, width, height, &d);
      d.cGenre = Champ<std::uint8_t>(en.type, B::ROLE);
      d.cAttribut = attribute;
      d.wRaccourci = shortcut;
      d.bDefaut = Champ<std::int16_t>(en.type, B::DEFAUT) ? 1 : 0;
      d.lpTexte = Legende(caption);
      return &d;
    }
    case O_ASCENSEUR: {
      CHP_DescAscenseur& d = b->ascenseur;
      vCHG_DecritAscenseur(en.type.p, en.type.n, attribute, shortcut, width, height, &d);
      d.lpTexte = Legende(caption);
      return &d;
    }
    case O_IMAGE:
      vCHG_DecritImage(en.type.p, en.type.n, style, attribute, shortcut, width, height, &b->image);
      return &b->image;
    case O_BOUTONIMAGE: {
      // Graphics, OLE and VBX fields are described as a picture plus two marks. The control or
      // object itself is added by CreateVbx's counterpart calls in CreeChamps, once the field
      // exists.
      CHP_DescBoutonImage& d = b->boutonImage;
      vCHG_DecritImage(en.type.p, en.type.n, style, attribute, shortcut, width, height, &d.stImage);
      d.cOle = en.nType == chg::E_OLE ? 1 : 0;
      d.cVbx = en.nType == chg::E_VBX ? 1 : 0;
      std::memset(d.cLibre, 0, sizeof d.cLibre);
      return &d;
    }
    case O_LISTE: {
      CHP_DescListe& d = b->liste;
      vCHG_DecritListe(en.type.p, en.type.n, caption, style, attribute, shortcut, width, height, &d);
      d.lpTexte = Legende(caption);
      return &d;
    }
    case O_COMBO: {
      // The initial elements wait in the client's long buffer until the
      // creator copies them behind the caption.
      char* contents = pszINS_Tampon();
      // The long buffer belongs to the client and is shared, so the combo must be created before
      // it is used again. Without a buffer the routine is passed a null contents pointer.
      if (contents) CopieTexte(contents, 32768, Libelle(f, Champ<std::uint16_t>(en.type, chg::combo::CONTENU)));
      vCHG_DecritCombo(en.type.p, en.type.n, attribute, shortcut, caption, style, contents, width, height, &b->combo);
      b->combo.lpTexte = Legende(caption);
      return &b->combo;
    }
    case O_TABLEAU: {
      // A built-in look needs a TAB_Style of its own, which Blocs releases after the table is
      // made. For other tables pStyle stays null and is passed as such.
      if (bCHG_TableauPredefini(en.type.p, en.type.n)) {
        b->pStyle = static_cast<TAB_Style*>(pMEM_Alloue(sizeof(TAB_Style)));
        if (!b->pStyle) return nullptr;
      }
      vCHG_DecritTableau(en.type.p, en.type.n, Legende(caption), shortcut, b->pStyle, width, &b->tableau);
      return &b->tableau;
    }
    case O_SELECTEUR: case O_INTERRUPTEURS: {
      // The option texts can be longer than the short buffer, so they get a block of their own,
      // released with Blocs.
      if (!CopieClient(Libelle(f, Champ<std::uint16_t>(en.type, chg::selecteur::OPTIONS)), &b->pOptions))
        return nullptr;
      CHP_DescSelecteur& d = b->selecteur;
      vCHG_DecritSelecteur(en.type.p, en.type.n, kind == O_INTERRUPTEURS, caption, b->pOptions, style, attribute,
                           shortcut, width, height, &d);
      d.lpTexte = Legende(caption);
      return &d;
    }
    case O_ONGLET95: {
      namespace T = chg::onglet;
      if (!CopieClient(Libelle(f, Champ<std::uint16_t>(en.type, T::PAGES)), &b->pOptions)) return nullptr;
      ONG_Desc& d = b->onglet;
      lONG_DescDefaut(&d);
      d.wStyle = Champ<std::uint16_t>(en.type, T::STYLE);
      // Zero tabs per row means no fixed number: neither the style bit nor the count is set, and
      // the defaults from lONG_DescDefaut stay.
      if (std::int16_t n = Champ<std::int16_t>(en.type, T::PAR_RANGEE)) {
        d.wStyle |= ONG_PAR_RANGEE;
        d.nParRangee = n;
      }
      if (Champ<std::int16_t>(en.type, T::EGALES)) d.wStyle |= ONG_SANS_ETIREMENT;
      d.cEtat = attribute & OBJ_AFFICHAGE;
      // Points into pOptions, not a copy: the description is valid only as long as its Blocs.
      d.lpDefinitions = win::FarFromPtr(b->pOptions);
      return &d;
    }
    default:
      return nullptr;
  }
}

// The entries of the CHAMP space: their handles.
Objet Entrees(const Fichier& f, std::uint16_t* count) {
  // In the root of the CHAMP space, the word at 2 is the handle of the list and the word at 4 the
  // number of entries.
  Objet root = Lit(f.champ, f.hChamp);
  *count = Champ<std::uint16_t>(root, 4);
  Objet list = Lit(f.champ, Champ<std::uint16_t>(root, 2));
  // The stored count is limited to the handles present: a count of 50 with a list of 60 bytes
  // becomes 30.
  if (*count > list.n / 2) *count = static_cast<std::uint16_t>(list.n / 2);
  return list;
}

// CreeChamps writes the control number, position and size back into the record, so an object
// shorter than TAILLE is refused with null and its entry skipped.
std::uint8_t* EntreeModifiable(const Fichier& f, DYN_HandleObjet h) {
  return bCHG_HandleValide(f.champ, h) && dyn::nDynTaille(f.champ, h) >= chg::entree::TAILLE
             ? static_cast<std::uint8_t*>(dyn::pDynObjet(f.champ, h))
             : nullptr;
}

// A VBX field's control, made by the VBX host for the field's own object
// once its file is found.
void CreeVbx(const Fichier& f, const Entree& en, win::HWND field, const char* name, std::int16_t width,
             std::int16_t height) {
  namespace I = chg::image;
  char file[TEXTE], found[TEXTE], vbxClass[21];
  Texte(en.type, I::FICHIER, TEXTE, file, sizeof file);
  Texte(en.type, I::CLASSE_VBX, 21, vbxClass, sizeof vbxClass);
  vPRJ_VaDansRepertoire(found, file);
  // With no file name, or a file that is not there, the field stays on the window without a
  // control inside it; the load goes on.
  if (!file[0] || !bFIC_ExisteFic(found)) return;
  const char* text = Libelle(f, Champ<std::uint16_t>(en.type, 2));
  bVBX_CreeControle(field, file, vbxClass, name, 0, 0, width, height, text ? text : "");
}

// An OLE field's object, loaded from its file when that is found.
void ChargeOle(const FEN_Contexte* w, const Entree& en, win::HWND field) {
  auto* document = static_cast<OLE_Document*>(win::PtrFromFar(w->lpDocumentOle, sizeof(OLE_Document)));
  char file[TEXTE], found[TEXTE];
  Texte(en.type, chg::image::FICHIER, TEXTE, file, sizeof file);
  vPRJ_VaDansRepertoire(found, file);
  // The document exists only when the window's description asked for OLE and its creation
  // succeeded. Without it the field stays empty, as with a missing file.
  if (document && file[0] && bFIC_ExisteFic(found)) nOLE_ChargeObjet(field, document, found);
}

// The page of the older tabs an entry lies on (0: none; an entry on a tab
// control's pane names it by text instead).
std::int16_t PageAncienne(const Entree& en) {
  return Champ<std::uint8_t>(en.commun, chg::commun::ONGLET_PAGE) ? std::int16_t{0}
                                                                  : Champ<std::int16_t>(en.commun, chg::commun::PAGE);
}

// True when the entry lies on a pane of a tab control ("tab,page") that
// is not the selected one; an entry whose tab is not made yet counts as
// on its selected pane.
bool HorsPaneCourant(FEN_Contexte* w, const Entree& en) {
  char place[33];
  Texte(en.commun, chg::commun::ONGLET_PAGE, 32, place, sizeof place);
  char* comma = std::strchr(place, ',');
  // An entry without "tab,page" lies directly on the window or on an older tab, so it is never
  // held back here.
  if (!comma) return false;
  *comma = 0;
  const FEN_Objet* tab = pstFEN_ChercheObjet(w, place, nullptr);
  char selected[sizeof ONG_Page::szNom];
  if (!tab || tab->nType != O_ONGLET95 || !nONG_NomPageSelectionnee(tab, selected)) return false;
  // Compares without regard to case, terminators included: "Sale" against "SALES" differs at the
  // fifth character, and two equal names end together on their zeros.
  for (const char *a = comma + 1, *b = selected;; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return true;
    if (!*a) return false;
  }
}

// The control pass: the controls of the kinds built so far, in entry
// order, each placed in the tab order after the one made before it. Page
// -1: every entry, but those of the older tabs' pages past the first, made
// when their pane is first shown, and, when the loading builds panes when
// first shown, those of tab controls' panes not selected; a page: its
// entries not made yet, and those of the tab controls' selected panes. The
// number made.
std::int16_t CreeChamps(FEN_Contexte* w, const Fichier& f, const std::uint8_t* d, std::int16_t page) {
  namespace E = chg::entree;
  std::uint16_t count = 0;
  Objet list = Entrees(f, &count);
  // One flag of the window decides for all its controls whether procedure numbers come from the
  // records or are searched by name.
  bool stored = Champ<std::int16_t>(Objet{d, chg::fen::TAILLE}, chg::fen::CODES_STOCKES) != 0;
  char previous[FEN_NOM_OBJET + 8] = {};
  std::int16_t done = 0;
  // A table is built from its entry through its columns (the entries that
  // follow it with their column byte set) and closed by the end marker.
  bool table = false;
  // Sends the end marker if a table is open and does nothing otherwise, so it can be called at
  // every point where a table might end.
  auto closeTable = [&] {
    if (table) hRUN_CreeObjet(O_FINTABLEAU, 0, 0, 0, 0, nullptr, nullptr, nullptr);
    table = false;
  };
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t h = Champ<std::uint16_t>(list, static_cast<std::uint16_t>(2 * i));
    std::uint8_t* raw = EntreeModifiable(f, h);
    if (!raw) continue;
    Entree en{Lit(f.champ, h), {}, {}, 0};
    en.nType = Champ<std::int16_t>(en.e, E::TYPE);
    en.commun = Lit(f.champ, Champ<std::uint16_t>(en.e, E::COMMUN));
    en.type = Lit(f.champ, Champ<std::uint16_t>(en.e, E::TYPAGE));
    std::int32_t none = -1;
    if (page < 0) {
      // A full pass first marks each usable entry as not made, even the ones skipped on the next
      // line. The page passes rely on that -1 to know what is left to create.
      std::memcpy(raw + E::OBJET, &none, sizeof none);
      // Page 1 of the older tabs is made at once, later pages wait. Panes of tab controls are held
      // back only when the window was opened with FEN_VOLETS.
      if (PageAncienne(en) > 1 || ((w->wOuverture & FEN_VOLETS) && HorsPaneCourant(w, en))) continue;
    } else {
      std::int32_t made = 0;
      std::memcpy(&made, raw + E::OBJET, sizeof made);
      // A page pass takes an entry only if it is not made, lies on this page and is not on a
      // hidden pane. Entries on tab controls count as page 0, so page 0 is the call that completes
      // a newly selected pane.
      if (made != -1 || PageAncienne(en) != page || HorsPaneCourant(w, en)) continue;
    }
    std::int16_t kind = Genre(en.nType);
    bool column = Champ<std::uint8_t>(en.e, E::COLONNE) != 0;
    // Done before the tests that can skip the entry: an entry that is not a column ends the table
    // even if it is not created itself.
    if (!column) closeTable();
    // A column needs an open table and must be an edit or a combo. If the table could not be made,
    // its columns are passed over instead of landing on the window.
    if (!kind || (column && (!table || (kind != O_SAISIE && kind != O_COMBO)))) continue;
    if (nFEN_RessourcesLibres() < RESSOURCES_MIN) {
      nMSG_Erreur(MSG_RESSOURCES);
      // The table must get its end marker on this early exit too; the count returned covers the
      // controls made so far.
      closeTable();
      return done;
    }
    char name[FEN_NOM_OBJET];
    Texte(en.e, E::NOM, 21, name, sizeof name);
    std::int16_t x = Champ<std::int16_t>(en.e, E::X), y = Champ<std::int16_t>(en.e, E::Y);
    std::int16_t width = Champ<std::int16_t>(en.e, E::LARGEUR), height = Champ<std::int16_t>(en.e, E::HAUTEUR);
    // Declared inside the loop so that its blocks live through hRUN_CreeObjet and are released at
    // the end of this entry.
    Blocs blocks;
    void* block = Decrit(f, en, kind, &width, &height, &blocks);
    if (!block) continue;
    CHG_Aspect aspect{};
    bool withAspect = false;
    if (en.commun.p && chg::commun::ASPECT + sizeof aspect <= en.commun.n) {
      std::memcpy(&aspect, en.commun.p + chg::commun::ASPECT, sizeof aspect);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&aspect);
      // An aspect made of zeros only counts as none, and the creator receives null instead; a
      // single non-zero byte is enough to pass it.
      for (std::size_t k = 0; k < sizeof aspect && !withAspect; ++k) withAspect = bytes[k] != 0;
    }
    CHG_DescSource source;
    Source(f, en, name, previous, stored, &source);
    std::int32_t made = hRUN_CreeObjet(kind, x, y, width, height, block, withAspect ? &aspect : nullptr, &source);
    // The result is stored even on failure, replacing the mark in the record. The other run fields
    // and `previous` change only for a control that was made.
    std::memcpy(raw + E::OBJET, &made, sizeof made);
    // Opens the table for the columns that follow, on success only.
    if (kind == O_TABLEAU) table = made >= 0;
    if (made < 0) continue;
    // The field window must exist first, since the VBX control and the OLE object are attached to
    // it by its handle.
    if (en.nType == chg::E_VBX) CreeVbx(f, en, static_cast<win::HWND>(made), name, width, height);
    if (en.nType == chg::E_OLE) ChargeOle(w, en, static_cast<win::HWND>(made));
    ++done;
    // The record now shows the control as made; width and height may differ from the file's after
    // Decrit.
    std::memcpy(raw + E::X, &x, 2);
    std::memcpy(raw + E::Y, &y, 2);
    std::memcpy(raw + E::LARGEUR, &width, 2);
    std::memcpy(raw + E::HAUTEUR, &height, 2);
    std::int16_t homonyms = 0;
    pstFEN_ChercheObjet(w, name, &homonyms);
    // The number tells controls of the same name apart, giving for example "PRICE,2". Columns do
    // not count, so the control that follows a table is placed after the table and not after its
    // last column.
    if (!column) std::snprintf(previous, sizeof previous, "%s,%d", name, homonyms);
  }
  // A table that is the last entry has no successor to close it in the loop.
  closeTable();
  vONG_LieMembres(w);
  // The first page of the older tabs shows; the others wait for theirs.
  if (page < 0)
    if (FEN_Objet* first = pstFEN_ChercheObjet(w, "_ONGLET1", nullptr); first && first->nType == O_ONGLET)
      nONG_ChangeOngletAncien(first, 0);
  return done;
}

// Where the window's source description keeps each space and its root, by
// byte offset: the description is packed.
struct RangeEspace {
  dyn::Espace Fichier::*espace;
  DYN_HandleObjet Fichier::*racine;
  std::size_t reference;  // its far reference
  std::size_t handle;     // its root; SANS_RACINE: not kept
};
// The largest possible offset, which no field of the description can have. Labels and comments are
// kept without a root, so FichierDe gives 0 for these two.
constexpr std::size_t SANS_RACINE = ~std::size_t{0};
// Both directions, FichierDe and DecritEspaces, walk this one table, so they cannot disagree. A
// space added to Fichier needs a row here, or it is lost after loading; LibereFichier has its own
// list.
constexpr RangeEspace kRanges[] = {
    {&Fichier::fenetre, &Fichier::hFenetre, offsetof(CHG_DescFenetre, lpTable), offsetof(CHG_DescFenetre, hRacine)},
    {&Fichier::champ, &Fichier::hChamp, offsetof(CHG_DescFenetre, lpChamp), offsetof(CHG_DescFenetre, hChamp)},
    {&Fichier::libelle, &Fichier::hLibelle, offsetof(CHG_DescFenetre, lpLibelles), SANS_RACINE},
    {&Fichier::menu, &Fichier::hMenu, offsetof(CHG_DescFenetre, lpMenu), offsetof(CHG_DescFenetre, hMenu)},
    {&Fichier::pcode, &Fichier::hPcode, offsetof(CHG_DescFenetre, lpPcode), offsetof(CHG_DescFenetre, hPcode)},
    {&Fichier::pcodeInt, &Fichier::hPcodeInt, offsetof(CHG_DescFenetre, lpPcodeInt),
     offsetof(CHG_DescFenetre, hPcodeInt)},
    {&Fichier::message, &Fichier::hMessage, offsetof(CHG_DescFenetre, lpMessage), offsetof(CHG_DescFenetre, hMessage)},
    {&Fichier::comment, &Fichier::hComment, offsetof(CHG_DescFenetre, lpComment), SANS_RACINE},
    {&Fichier::source, &Fichier::hSource, offsetof(CHG_DescFenetre, lpSource), offsetof(CHG_DescFenetre, hSource)},
};

template <class T>
T LitA(const CHG_DescFenetre* s, std::size_t at) {
  T v;
  // The description is packed, so a field may not be aligned for its type; the copy avoids reading
  // through a misaligned pointer. T must have the size of the field.
  std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(s) + at, sizeof v);
  return v;
}

template <class T>
void EcritA(CHG_DescFenetre* s, std::size_t at, T v) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(s) + at, &v, sizeof v);
}

// The spaces of a loaded window, from its source description, and back.
Fichier FichierDe(const CHG_DescFenetre* s) {
  // The result refers to the window's own spaces and does not own new ones: releasing them leaves
  // the description with dead references.
  Fichier f;
  for (const RangeEspace& p : kRanges) {
    f.*p.espace = dyn::espDynReference(LitA<win::FARPTR>(s, p.reference));
    if (p.handle != SANS_RACINE) f.*p.racine = LitA<std::uint16_t>(s, p.handle);
  }
  return f;
}

// Must run after a space or root in `f` has changed, as both menu loaders do; otherwise the window
// keeps the reference to what was released.
void DecritEspaces(const Fichier& f, CHG_DescFenetre* s) {
  for (const RangeEspace& p : kRanges) {
    EcritA(s, p.reference, dyn::dwDynReference(f.*p.espace));
    if (p.handle != SANS_RACINE) EcritA(s, p.handle, static_cast<std::uint16_t>(f.*p.racine));
  }
}

CHG_DescFenetre* SourceFenetre(const FEN_Contexte* w) {
  return static_cast<CHG_DescFenetre*>(win::PtrFromFar(w->lpSource, sizeof(CHG_DescFenetre)));
}

// --- the list of loaded descriptions ---

void Enregistre(const char* fileName, const Fichier& f, bool kve, std::int16_t* index) {
  DYN_HandleObjet root = 0;
  dyn::Espace e = pstPRJ_TableFenetres(&root);
  *index = -1;
  if (!e) return;
  auto* w = static_cast<std::uint16_t*>(dyn::pDynObjet(e, root));
  // The root holds two words: the number of rows and the handle of the object that contains them.
  std::uint16_t count = w[0];
  DYN_HandleObjet rows = w[1];
  dyn::vDynRedimensionne(e, rows, (count + 1u) * sizeof(LigneDescription));
  // If the list cannot grow, the index stays -1 and the count is unchanged. The window still
  // loads, unlisted, and Retire ignores the -1.
  if (dyn::bDynEchec()) return;
  // The pointer is fetched again because resizing an object may move others in the space.
  w = static_cast<std::uint16_t*>(dyn::pDynObjet(e, root));
  LigneDescription row{};
  CopieTexte(row.szNom, sizeof row.szNom, fileName);
  Majuscules(row.szNom);
  // "SALES" becomes "SALES.KVW"; a name that already contains a dot is kept. The suffix is added
  // only if its four characters and the terminator fit.
  if (!std::strchr(row.szNom, '.') && std::strlen(row.szNom) + 4 < sizeof row.szNom) std::strcat(row.szNom, ".KVW");
  row.dwTable = dyn::dwDynReference(f.fenetre);
  row.hRacine = f.hFenetre;
  row.bKve = kve ? 1 : 0;
  std::memcpy(static_cast<LigneDescription*>(dyn::pDynObjet(e, rows)) + count, &row, sizeof row);
  // The count rises only once the row is written.
  w[0] = static_cast<std::uint16_t>(count + 1);
  *index = static_cast<std::int16_t>(count);
}

// Clears a row; trailing empty rows are dropped.
void Retire(std::int16_t index) {
  DYN_HandleObjet root = 0;
  dyn::Espace e = pstPRJ_TableFenetres(&root);
  if (!e || index < 0) return;
  auto* w = static_cast<std::uint16_t*>(dyn::pDynObjet(e, root));
  auto* rows = static_cast<LigneDescription*>(dyn::pDynObjet(e, w[1]));
  if (index >= w[0] || !rows) return;
  // Rows in the middle are emptied, not removed, because windows remember their row by index. With
  // A, B, C: retiring B leaves three rows, and retiring C then drops two, leaving A alone.
  rows[index] = LigneDescription{};
  while (w[0] && !rows[w[0] - 1].szNom[0]) --w[0];
}

// --- finding the file ---

enum : std::int16_t { CHARGE = 0, ABSENT = 1, INVALIDE = 2, VERSION = 3, REFUSE = 4, ECHEC = 5 };

// For failures that come before the container is opened: notes the file name under KORVAN in the
// Windows profile, restores the directory saved at the start and hands back the code. Later
// failures return their code directly, the directory being restored by then.
std::int16_t Echec(std::int16_t code, const char* key, const char* name) {
  win::WriteProfileString("KORVAN", key, name);
  bPRJ_RestaureRepertoire();
  return code;
}

// The file to open (in `found`) and whether it is a ".KVE"; the kind of the
// container found, -2 none.
std::int16_t Trouve(const char* file, char* found, bool* kve) {
  char name[TEXTE], tried[TEXTE];
  CopieTexte(name, sizeof name, file);
  const char* ext = pszFIC_Extension(name);
  *kve = false;
  if (ext && *ext) {
    // A name with an extension is first tried as given. If no container is there, the search goes
    // on with the built names like any other: the window file name, then the ".KVE" one.
    std::int16_t t = nPRJ_TypeConteneur(name);
    if (t != -2) {
      std::strcpy(found, name);
      *kve = t == TYPE_KVE;
      return t;
    }
  }
  char copy[TEXTE];
  CopieTexte(copy, sizeof copy, name);
  vPRJ_NomFichierFenetre(copy, tried);
  vPRJ_VaDansRepertoire(found, tried);
  std::int16_t t = nPRJ_TypeConteneur(found);
  if (t != -2) return t;
  CopieTexte(copy, sizeof copy, name);
  vPRJ_NomFichierFenetreKVE(copy, tried);
  vPRJ_VaDansRepertoire(found, tried);
  t = nPRJ_TypeConteneur(found);
  *kve = t != -2;
  return t;
}

void ChargeStylesDepart() {
  // Styles are loaded once, while they are still pending. A KV.STY in the current directory wins
  // over the one in the runtime folder.
  if (!bSTY_ACharger()) return;
  if (bFIC_ExisteFic("KV.STY")) {
    vSTY_ChargeStyles("", "KV.STY");
    return;
  }
  char folder[TEXTE];
  vSTY_ChargeStyles(pszPRJ_CheminRuntime(folder, sizeof folder), "KV.STY");
}

}  // namespace

// Loads a window's description and creates the window, but not its controls or its menu bar:
// vCHG_RecreeFenetre makes those from the spaces kept here. On failure the spaces are released,
// pContexte stays null and the code tells which step refused.
std::int16_t nCHG_ChargeDescription(const char* file, CHG_Demande* request) {
  namespace F = chg::fen;
  bPRJ_SauveRepertoire();
  request->pContexte = nullptr;
  request->bKve = 0;
  char name[TEXTE];
  bool kve = false;
  std::int16_t kind = Trouve(file, name, &kve);
  if (kind == -2) return Echec(ABSENT, "ERRORE1", name);
  if (!kve && kind != TYPE_FENETRE && kind != TYPE_PROJET) return Echec(INVALIDE, "ERRORE2", name);
  if (kve && kind != TYPE_KVE) return Echec(INVALIDE, "ERRORE3", name);
  if (bPRJ_CheminLecteurSeul(name)) return Echec(REFUSE, "ERRORE4", name);
  ChargeStylesDepart();

  FIC_Handle h = FIC_AUCUN;
  // The kind is left open (-1) for an ordinary file because windows and projects are both
  // accepted; it was checked just above.
  if (!bMTF_OuvreExistant(name, &h, kve ? TYPE_KVE : -1)) return Echec(INVALIDE, "ERRORE2", name);
  // Must precede LitMembres, whose tests for optional members look at the current container.
  bMTF_RendCourant(h);
  Fichier f;
  bool ok = LitMembres(h, kve, &f);
  // The members are in memory by now, so the file can be closed whether or not reading succeeded.
  bMTF_Ferme(h);
  bPRJ_RestaureRepertoire();
  std::uint8_t* d = ok ? Description(f) : nullptr;
  // Later reads use fixed offsets up to TAILLE, so a shorter record is refused here. LibereFichier
  // also covers the case where only some members were read.
  if (!d || dyn::nDynTaille(f.fenetre, f.hFenetre) < F::TAILLE) {
    LibereFichier(f);
    return INVALIDE;
  }
  // A file whose version is above PRJ_VERSION_PCODE is refused, with its own code, before anything
  // in it is converted.
  if (Champ<std::uint16_t>(Objet{d, F::TAILLE}, F::VERSION) > PRJ_VERSION_PCODE) {
    LibereFichier(f);
    return VERSION;
  }
  // An older window's names, entries and texts go to their current places.
  if (bCHG_DescriptionAncienne(d, F::TAILLE)) {
    CopieNoms(d);
    if (!kve) vCHG_ConvertitEntrees(d, f.champ, f.hChamp);
    vCHG_PrepareEntrees(d, f.champ, f.hChamp);
  }
  // -1 for both keeps the position of the file. If just one differs, both are written, so -1 and
  // 50 place the window at x = -1, y = 50 before Place corrects it.
  if (request->nX != -1 || request->nY != -1) {
    std::memcpy(d + F::X, &request->nX, 2);
    std::memcpy(d + F::Y, &request->nY, 2);
  }
  CHG_BlocFenetre block;
  DecritFenetre(f, d, &block);
  Objet o{d, F::TAILLE};
  std::int16_t x = Champ<std::int16_t>(o, F::X), y = Champ<std::int16_t>(o, F::Y);
  std::int16_t width = Champ<std::int16_t>(o, F::LARGEUR), height = Champ<std::int16_t>(o, F::HAUTEUR);
  std::int16_t fx = 0, fy = 0;
  // Cadre needs the frame and style set by DecritFenetre, and Place needs the frame sizes, so
  // these three run in this order.
  Cadre(block, &fx, &fy);
  Place(Champ<std::int16_t>(o, F::PLACEMENT), request->pParent, width, height, fx, fy, &x, &y);
  block.nX = x;
  block.nY = y;
  block.nLargeur = width;
  block.nHauteur = height;
  block.pParent = request->pParent;

  CHG_DescFenetre source{};
  Texte(o, F::FICHIER, TEXTE, source.szFichier, sizeof source.szFichier);
  if (!source.szFichier[0]) CopieTexte(source.szFichier, sizeof source.szFichier, name);
  Majuscules(source.szFichier);
  char windowName[TEXTE];
  Texte(o, F::NOM, TEXTE, windowName, sizeof windowName);
  // An alias from the request replaces the window's own name, which lets one file be opened under
  // several names.
  CopieTexte(source.szNom, sizeof source.szNom, request->szAlias[0] ? request->szAlias : windowName);
  Majuscules(source.szNom);
  Texte(o, 9, 27, source.szNom9, sizeof source.szNom9);
  Texte(o, 285, 21, source.szNom285, sizeof source.szNom285);
  Texte(o, F::NOM_1723, 21, source.szNom1723, sizeof source.szNom1723);
  DecritEspaces(f, &source);
  bool stored = Champ<std::int16_t>(o, F::CODES_STOCKES) != 0;
  // The order is that of nCodes and of the stored numbers at CODES, two bytes each. Without stored
  // numbers, the first slot is the procedure "FENETRE.INF".
  static constexpr const char* kSuffixes[CHG_NB_CODES_FENETRE] = {"INF", "FEF", "PRF", "PEF", "MOD"};
  for (int i = 0; i < CHG_NB_CODES_FENETRE; ++i)
    source.nCodes[i] = stored ? Champ<std::int16_t>(o, static_cast<std::uint16_t>(F::CODES + 2 * i))
                              : ChercheCode(f, "FENETRE", kSuffixes[i]);
  source.c1771 = Champ<std::uint8_t>(o, 1771);
  source.bKve = kve ? 1 : 0;
  // Before the creation, because the row index is part of the source description given to the
  // creator.
  Enregistre(source.szFichier, f, kve, &source.nIndex);

  // A refused MDI combination gives -1 like a failed creation, so both go through the same
  // cleanup.
  std::int32_t number = bMDI_VerifieDrapeaux(block.wMDI, request->wOuverture, source.szNom)
                            ? hRUN_CreeObjet(O_FENETRE, x, y, width, height, &block, nullptr, &source)
                            : -1;
  if (number < 0) {
    // Undoes the registration first, then releases the FENETRE space that the row refers to.
    Retire(source.nIndex);
    LibereFichier(f);
    return ECHEC;
  }
  std::int16_t context = static_cast<std::int16_t>(number);
  // The record keeps the number of the window made from it.
  std::memcpy(d + F::CONTEXTE, &context, 2);
  FEN_Contexte* w = pstFEN_ContexteDeNumero(context);
  if (w) {
    // Set before the controls are made, since CreeChamps reads this flag to decide which panes to
    // hold back.
    if (request->bVolets) w->wOuverture |= FEN_VOLETS;
    std::memcpy(w->nCodes, source.nCodes, sizeof w->nCodes);
    TableCodes(w, f);
    vCHG_CreeBarreMessage(w, d, F::TAILLE);
    if (Champ<std::uint8_t>(o, F::OLE)) {
      // The fields' objects go into one document of the window.
      OLE_Document* document = pstOLE_CreeDocument(w->hFenetre, w->hInstance, "Korvan", "Ole");
      w->lpDocumentOle = document ? win::FarFromPtr(document) : 0;
      const win::FARPTR fp = w->lpDocumentOle;
      std::memcpy(d + F::DOCUMENT_OLE, &fp, sizeof fp);
    }
  }
  request->pContexte = w;
  request->bKve = kve ? 1 : 0;
  return CHARGE;
}

namespace {

// The menu bar of a window that is no dialog and has options; otherwise
// the wrapper goes and the window keeps no menu root.
void ChargeMenu(FEN_Contexte* w, Fichier& f, const std::uint8_t* d) {
  // The old bar goes first, so this can run on a window that already shows a menu.
  bMNU_DetruitMenu(w->hFenetre);
  DYN_HandleObjet real = EntreeMenu(f);
  bool dialog = Champ<std::int16_t>(Objet{d, chg::fen::TAILLE}, chg::fen::CADRE) == 2;
  if (!dialog && real && bMNU_ChargeOptions(f.menu, real, w->hFenetre, 0)) {
    vMNU_ActiveBarre(w->hFenetre);
    vFEN_CreeObjetMenu(w);
    return;
  }
  // Frees the wrapper only when it is distinct from the real entry, then clears the root and
  // writes it back, so that the description does not keep the handle of a freed object.
  if (f.hMenu && f.hMenu != real) dyn::bDynLibere(f.menu, f.hMenu);
  f.hMenu = 0;
  if (CHG_DescFenetre* s = SourceFenetre(w)) DecritEspaces(f, s);
}

}  // namespace

// Replaces the menu of an open window by that of another window file. The checks come before the
// current menu is touched, so each refusal (codes 1 to 5) leaves the window as it was.
std::int16_t nPRJ_ChargeMenuFenetre(const char* file, FEN_Contexte* w, std::int16_t quiet) {
  namespace F = chg::fen;
  bPRJ_SauveRepertoire();
  // The one way out: restores the directory saved above and shows the message for a non-zero code
  // unless the caller asked for silence.
  auto fin = [quiet](std::int16_t code, std::uint16_t message) {
    bPRJ_RestaureRepertoire();
    if (code && !quiet) nMSG_Erreur(message);
    return code;
  };
  char name[TEXTE];
  bool kve = false;
  std::int16_t kind = Trouve(file, name, &kve);
  if (kind == -2) return fin(1, MSG_MENU_ABSENT);
  if (kind != TYPE_FENETRE && kind != TYPE_PROJET) return fin(2, MSG_MENU_INVALIDE);
  CHG_DescFenetre* s = w && w->hFenetre ? SourceFenetre(w) : nullptr;
  Fichier f = s ? FichierDe(s) : Fichier{};
  const std::uint8_t* d = s ? Description(f) : nullptr;
  if (!d) return fin(3, MSG_MENU_FENETRE);
  // Dialogs have no menu bar, so they are refused rather than given a menu that would not show.
  if (Champ<std::int16_t>(Objet{d, F::TAILLE}, F::CADRE) == 2) return fin(5, MSG_MENU_FENETRE);

  FIC_Handle h = FIC_AUCUN;
  if (!bMTF_OuvreExistant(name, &h, TYPE_FENETRE)) return fin(2, MSG_MENU_INVALIDE);
  bMTF_RendCourant(h);
  const std::uint16_t* projet = pwPRJ_TaillesProjet();
  DYN_HandleObjet root = 0;
  // The other window's description is read for its size and version only and released at once;
  // just its MENU member is taken over.
  dyn::Espace fenetre = Membre("FENETRE", h, &root, projet);
  const std::uint8_t* other = fenetre ? static_cast<const std::uint8_t*>(dyn::pDynObjet(fenetre, root)) : nullptr;
  bool newer = !other || dyn::nDynTaille(fenetre, root) < F::TAILLE ||
               Champ<std::uint16_t>(Objet{other, F::TAILLE}, F::VERSION) > PRJ_VERSION_PCODE;
  Libere(fenetre);
  if (newer) {
    bMTF_Ferme(h);
    return fin(4, MSG_MENU_VERSION);
  }
  // The bar is destroyed before the space it was built from is released.
  bMNU_DetruitMenu(w->hFenetre);
  Libere(f.menu);
  f.menu = Membre("MENU", h, &f.hMenu, projet);
  vMNU_EncapsuleEntree(f.menu, &f.hMenu);
  bMTF_Ferme(h);
  DYN_HandleObjet real = EntreeMenu(f);
  if (real && bMNU_ChargeOptions(f.menu, real, w->hFenetre, 0)) {
    vMNU_ActiveBarre(w->hFenetre);
    vFEN_CreeObjetMenu(w);
  } else {
    // A file without options leaves the window with no menu root; the new space is still recorded
    // below.
    f.hMenu = 0;
  }
  // The old menu space has been released, so the window's description must receive the new
  // reference on both branches.
  DecritEspaces(f, s);
  return fin(0, 0);
}

// Builds the menu, the controls and the bars of a window from its kept description, without
// reading the file again. It does nothing for a window that has no source description.
void vCHG_RecreeFenetre(FEN_Contexte* w) {
  const CHG_DescFenetre* s = w ? SourceFenetre(w) : nullptr;
  if (!s) return;
  Fichier f = FichierDe(s);
  const std::uint8_t* d = Description(f);
  if (!d) return;
  FEN_Contexte* before = pstFEN_ContexteCourantValide();
  // hRUN_CreeObjet takes no window, so the controls go to the active context: this window must be
  // active during the pass, and the earlier one is restored at the end.
  bFEN_ActiveContexte(w, 0);
  ChargeMenu(w, f, d);
  vMDI_SuitMenu(w);
  CreeChamps(w, f, d, -1);
  vCHG_FinBarres(w);
  if (before && before != w) bFEN_ActiveContexte(before, 0);
}

// Makes the controls left aside by the full pass, for a page of the older tabs or, with page 0,
// for the selected panes of tab controls. Returns how many were made, 0 when the window has no
// description.
std::int16_t nCHG_CreeObjetsDecrits(FEN_Contexte* w, std::int16_t page) {
  const CHG_DescFenetre* s = w ? SourceFenetre(w) : nullptr;
  if (!s) return 0;
  Fichier f = FichierDe(s);
  const std::uint8_t* d = Description(f);
  if (!d) return 0;
  FEN_Contexte* before = pstFEN_ContexteCourantValide();
  bFEN_ActiveContexte(w, 0);
  std::int16_t made = CreeChamps(w, f, d, page);
  if (before && before != w) bFEN_ActiveContexte(before, 0);
  return made;
}

// The menu is destroyed while its space still exists, and the row index and references are read
// before the description is cleared.
void vCHG_LibereFenetre(FEN_Contexte* w) {
  CHG_DescFenetre* s = w ? SourceFenetre(w) : nullptr;
  if (!s) return;
  bMNU_DetruitMenu(w->hFenetre);
  Retire(s->nIndex);
  LibereFichier(FichierDe(s));
  std::memset(s, 0, sizeof *s);
}

std::int16_t nCHG_Bibliotheque(const char* name, std::int16_t, std::int16_t quiet) {
  ChgGlobals& c = *g;
  // A null name means the end of use: closes the open libraries, and releases the styles as well.
  if (!name) {
    for (std::int16_t i = 0; i < c.nBibliotheques; ++i) bMTF_FermeBibliotheque(c.hBibliotheques[i]);
    c.nBibliotheques = 0;
    vSTY_LibereStyles();
    return 0;
  }
  char file[TEXTE];
  CopieTexte(file, sizeof file, name);
  std::uint32_t offset = 0;
  char exe[TEXTE];
  if (bMTF_NomBibliothequeExe(file, exe)) {
    std::int32_t at = lMTF_RessourceBibliotheque(exe);
    // A library can be carried inside an executable. A positive position replaces the file name by
    // the executable's and is passed as the offset to open at; otherwise the given file is opened
    // from 0.
    if (at > 0) {
      std::memcpy(file, exe, sizeof file);
      offset = static_cast<std::uint32_t>(at);
    }
  }
  FIC_Handle h = FIC_AUCUN;
  // With 16 libraries open the call is not attempted, and code 3 takes the same failure path as an
  // opening error.
  std::int16_t r = c.nBibliotheques < NB_BIBLIOTHEQUES ? nMTF_OuvreBibliotheque(file, &h, offset) : 3;
  if (r) {
    win::WriteProfileString("KORVAN", "ERRORB1", name);
    if (!quiet) nMSG_Erreur(MSG_BIBLIOTHEQUE, {pszMSG_Texte(MSG_BIBLIOTHEQUE_ABSENTE)});
    return r;
  }
  c.hBibliotheques[c.nBibliotheques++] = h;
  return 0;
}

std::uint16_t wPRJ_CodeRaccourci(std::int16_t index, const char* caption, const char* second) {
  for (const char* text : {caption, second}) {
    // Only the first '&' of each text counts, and the caption goes before the second text. "&Save"
    // gives 0x2000 + 0x53 = 0x2053. In "A && B" the next character is no letter or digit, so the
    // second text is tried.
    const char* amp = text ? std::strchr(text, '&') : nullptr;
    if (!amp) continue;
    unsigned char ch = static_cast<unsigned char>(amp[1]);
    if (std::isalpha(ch)) return static_cast<std::uint16_t>(0x2000 + std::toupper(ch));
    if (std::isdigit(ch)) return static_cast<std::uint16_t>(0x2000 + ch);
  }
  // Without a usable '&', the stored index decides: 1 to 26 are A to Z, 27 to 36 the digits. 3
  // gives 0x2043 and 27 gives 0x2030. Other values, 0 included, are returned unchanged.
  if (index >= 1 && index <= 26) return static_cast<std::uint16_t>(0x2000 + 'A' + index - 1);
  if (index >= 27 && index <= 36) return static_cast<std::uint16_t>(0x2000 + '0' + index - 27);
  return static_cast<std::uint16_t>(index);
}

std::uint32_t lPRJ_CouleurStandard(std::int16_t index) {
  static constexpr std::uint32_t kCouleurs[16] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // An index outside 0 to 15 gives the same light grey as index 7, so the table is never read
  // beyond its end.
  return index >= 0 && index < 16 ? kCouleurs[index] : 0xC0C0C0;
}

// Resets the list without closing anything, so it belongs before the first library is opened.
void vCHG_Init() {
  *g = ChgGlobals{};
  vSTY_RazStyles();
}

// The null name takes the closing branch, which shows no message and releases libraries and styles
// together.
void vCHG_Fin() { nCHG_Bibliotheque(nullptr, 0, 1); }

}  // namespace kv
