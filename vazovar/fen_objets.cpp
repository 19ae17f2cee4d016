// Controls of a window by name (the name index, window.control names, the
// self-reference words), the handle that stands for a control, and the
// creation and destruction of objects and window records.
#include <algorithm>
#include <cstring>

#include "controls/bul.h"
#include "controls/chp_barres.h"
#include "controls/chp_combo.h"
#include "controls/chp_creation.h"
#include "controls/chp_desc.h"
#include "controls/chp_liste.h"
#include "controls/tab_colonnes.h"
#include "controls/tab_combo.h"
#include "controls/tab_controle.h"
#include "controls/chp_fenetre.h"
#include "controls/chp_onglet.h"
#include "controls/chp_image.h"
#include "controls/chp_selecteur.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "output/ole.h"
#include "output/vbx.h"
#include "vazovar/chg.h"
#include "vazovar/chg_desc.h"
#include "vazovar/cmd.h"
#include "vazovar/eve_code.h"
#include "vazovar/eve_file.h"
#include "vazovar/fen.h"
#include "vazovar/gdi_libelle.h"
#include "vazovar/fen_interne.h"
#include "vazovar/fen_mdi.h"
#include "vazovar/fen_outils.h"
#include "vazovar/run_etape.h"
#include "vazovar/run_programme.h"
#include "vazovar/run_timer.h"
#include "win/cursor.h"
#include "win/format.h"
#include "win/mdi.h"
#include "win/timer.h"
#include "win/sysmetrics.h"
#include "win/window.h"

namespace kv {
namespace {

// Creates a window's controls, finds them by name and takes them down again with their window. A
// window keeps a sorted array of names, and controls sharing a name form a ring hanging from one
// row. hRUN_CreeObjet calls the creator for the type in the current window, copies the source
// header into the record and indexes its name; pstFEN_ResoudNom goes the other way, from text to
// window, control and element. Destruction withdraws links, names and handles before it frees a
// record, and a context goes only after its controls. Ring heads stay valid until their controls
// are gone, because the loops and fallback pointers rely on them.
constexpr std::uint16_t MSG_MEMOIRE = 1067;
constexpr std::uint16_t MSG_TETE_NULLE = 1070;
constexpr std::uint16_t MSG_OBJET_INCONNU = 1074;
constexpr std::uint16_t MSG_DESTRUCTION_INCONNUE = 1076;
constexpr std::uint16_t MSG_RESSOURCES = 1084;
constexpr std::uint16_t MSG_DEJA_DETRUITE = 1736;
constexpr std::uint16_t MSG_DEJA_CHARGEE = 3841;
constexpr std::uint16_t MSG_GENERIQUE = 1001;
// Rows added to a name array each time it is full.
constexpr std::uint16_t CROISSANCE_NOMS = 20;
// Lower limits for the two halves of dwFEN_TasLibres; falling below either one refuses a new
// window.
constexpr std::uint16_t RESSOURCES_USER = 2000, RESSOURCES_GDI = 1200;

struct ObjetsGlobals {
  // Handed out by pointer, so the next call for the same client overwrites it.
  char szNom[32];  // the full name of the last pszFEN_NomObjet
  win::HWND hPremier;  // the client's first window handle
};
win::PerClient<ObjetsGlobals> g(KvSegment());

// Changes only a to z; accented letters stay as they are. Index entries and search keys both pass
// through here, which is what makes them comparable.
void Majuscules(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

// Cuts the text to size - 1 characters and terminates it. `size` must be at least 1, or the
// subtraction wraps.
void Copie(char* out, std::size_t size, const char* text, std::size_t n) {
  n = std::min(n, size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Depends on both pNoms and nCapNoms, so the pointer must be fetched again after the array has
// grown.
FEN_NomObjet* Noms(const FEN_Contexte* w) {
  return static_cast<FEN_NomObjet*>(win::PtrFromFar(w->pNoms.fp, w->nCapNoms * sizeof(FEN_NomObjet)));
}

// Lower bound of a name in a window's name index.
std::uint16_t PlaceNom(const FEN_Contexte* w, const char* name) {
  // The result is only an insertion place: it can equal nNbNoms or point to a larger name, so
  // callers compare the row before using it.
  FEN_NomObjet* rows = Noms(w);
  auto* end = std::lower_bound(rows, rows + w->nNbNoms, name, [](const FEN_NomObjet& r, const char* n) {
    return std::strncmp(r.szNom, n, FEN_NOM_OBJET) < 0;
  });
  return static_cast<std::uint16_t>(end - rows);
}

// Takes a control out of its homonym ring, and drops the row with the last one. It needs the name
// and ring links intact, so it must run before the record is freed.
void RetireNom(FEN_Objet* o) {
  FEN_Contexte* w = o->pFenetre.get();
  FEN_NomObjet* rows = w ? Noms(w) : nullptr;
  if (!rows || !o->stEntete.szNom[0]) return;
  std::uint16_t i = PlaceNom(w, o->stEntete.szNom);
  if (i >= w->nNbNoms || std::strncmp(rows[i].szNom, o->stEntete.szNom, FEN_NOM_OBJET)) return;
  FEN_NomObjet& row = rows[i];
  // The next homonym takes over as first; a control alone in its ring leaves none.
  if (row.pPremier == o) row.pPremier = o->pHomonyme == o ? nullptr : o->pHomonyme.get();
  // Out of its homonym ring.
  for (FEN_Objet* p = o->pHomonyme.get(); p && p != o; p = p->pHomonyme.get())
    if (p->pHomonyme == o) {
      p->pHomonyme = o->pHomonyme.get();
      break;
    }
  // A ring of one points to itself, the form bFEN_IndexeNomObjet gives a new name.
  o->pHomonyme = o;
  // While homonyms remain the row stays; otherwise the rows behind it close the gap and the order
  // is kept.
  if (--row.nNombre > 0 && row.pPremier) return;
  std::memmove(rows + i, rows + i + 1, (w->nNbNoms - i - 1u) * sizeof(FEN_NomObjet));
  --w->nNbNoms;
}

bool EstPseudo(const FEN_Objet* o) { return o->wFlags2 & OBJ2_PSEUDO; }

// Moves `o` behind `after` in the all-objects and tab-order rings.
void PlaceApres(FEN_Objet* o, FEN_Objet* after) {
  if (!after || after == o) return;
  // Takes the link members as parameters so that one splice serves both rings.
  auto move = [&](Lien<FEN_Objet> FEN_Objet::*next, Lien<FEN_Objet> FEN_Objet::*prev) {
    // An object alone in a ring stays out of it; this keeps '#' controls out of the tab order.
    if ((o->*next) == o) return;
    (o->*prev).get()->*next = (o->*next).get();
    (o->*next).get()->*prev = (o->*prev).get();
    // Read after the unlinking, since `o` itself may have stood right behind `after`.
    FEN_Objet* n = (after->*next).get();
    o->*next = n;
    o->*prev = after;
    after->*next = o;
    n->*prev = o;
  };
  move(&FEN_Objet::pSuivant, &FEN_Objet::pPrecedent);
  move(&FEN_Objet::pTabSuivant, &FEN_Objet::pTabPrecedent);
}

// The control named by a header's "name,rank" place, or the ring head.
FEN_Objet* ObjetNomme(FEN_Contexte* w, const char* place) {
  char name[FEN_NOM_OBJET + 8] = {};
  Copie(name, sizeof name, place, std::strlen(place));
  std::int16_t rank = 0;
  if (char* comma = std::strchr(name, ',')) {
    *comma = 0;
    // The rank counts from 1: "A,2" makes one step to the second homonym. Without a rank, or with
    // 0 or 1, the first is taken; a rank beyond the count stops at the last.
    rank = static_cast<std::int16_t>(std::atoi(comma + 1));
  }
  std::int16_t count = 0;
  FEN_Objet* o = name[0] ? pstFEN_ChercheObjet(w, name, &count) : nullptr;
  for (std::int16_t k = 1; o && k < rank && k < count; ++k) o = o->pHomonyme.get();
  // With the head as anchor, the control becomes the first of its ring.
  return o ? o : w->pTete.get();
}

// Free system resources now (USER and GDI heaps); measured at every window
// creation.
bool RessourcesBasses() {
  std::uint32_t free = dwFEN_TasLibres();
  return win::LOWORD(free) < RESSOURCES_USER || win::HIWORD(free) < RESSOURCES_GDI;
}

using Createur = FEN_Objet* (*)(FEN_Contexte*, const win::RECT*, void*, const void*);

// A label named PDIBARICON is the window's icon bar, at least as high as
// its icons.
constexpr std::int16_t HAUTEUR_BARICONE = 16;
bool EstBarIcone(const void* source) {
  const auto* s = static_cast<const CHG_DescSource*>(source);
  return s && !std::strcmp(s->szNom, "PDIBARICON");
}

// Creators by object type; the types without one answer -1.
Createur CreateurDe(std::int16_t type) {
  // Windows do not come through here, as hRUN_CreeObjet handles them earlier.
  switch (type) {
    case O_LIBELLE: return pstCHP_CreeLibelle;
    case O_SAISIE: return pstCHP_CreeSaisie;
    case O_BOUTON: return pstCHP_CreeBouton;
    case O_ASCENSEUR: return pstCHP_CreeAscenseur;
    case O_IMAGE: return pstCHP_CreeImage;
    case O_BOUTONIMAGE: return pstCHP_CreeBoutonImage;
    case O_LISTE: return pstCHP_CreeListe;
    case O_BARMESS: return pstCHP_CreeBarMess;
    case O_ICONES: return pstCHP_CreeIcones;
    case O_COMBO: return pstCHP_CreeCombo;
    case O_TABLEAU: return pstTAB_CreeTableau;
    case O_FINTABLEAU: return pstTAB_FinTableau;
    case O_SELECTEUR: return pstCHP_CreeSelecteur;
    case O_INTERRUPTEURS: return pstCHP_CreeInterrupteurs;
    case O_ONGLET95: return pstONG_CreeOnglet;
    default: return nullptr;
  }
}

std::int32_t CreeFenetre(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, void* description,
                         const void* source) {
  win::RECT rc{x, y, static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height)};
  auto* block = static_cast<CHG_BlocFenetre*>(description);
  const auto* asked = static_cast<const CHG_DescFenetre*>(source);
  // Checked before anything is made, so a refusal leaves nothing to undo.
  if (!bMDI_VerifieOuverture(block->wMDI, block->pParent.get(), asked ? asked->szNom : nullptr)) return -1;
  FEN_Contexte* w = pstCHP_CreeFenetre(&rc, block, block->pParent.get());
  if (!w) return -1;
  if (source) {
    // The context keeps its own copy of the description; bFEN_DetruitContexte frees it through
    // lpSource.
    auto* copy = static_cast<CHG_DescFenetre*>(pMEM_Alloue(sizeof(CHG_DescFenetre)));
    if (!copy) return -1;
    std::memcpy(copy, source, sizeof *copy);
    w->lpSource = win::FarFromPtr(copy);
    // The description's name serves only when creation left the window unnamed.
    if (!w->szNom[0]) Copie(w->szNom, sizeof w->szNom, copy->szNom, std::strlen(copy->szNom));
    if (!bFEN_EnregistreFenetre(w, block->pParent.get())) {
      // A name registered twice is the opener's error, reported here.
      nMSG_AfficheErreurCommande(MSG_GENERIQUE, pszMSG_Texte(MSG_DEJA_CHARGEE, {w->szNom}), MSG_DEJA_CHARGEE);
      // The loader still owns the spaces the description names: the
      // record must not free them as it goes.
      w->lpSource = 0;
      // Freed here because the context, its lpSource now 0, no longer knows of the copy.
      bMEM_Libere(copy);
      bFEN_DetruitContexte(w);
      return -1;
    }
  }
  // The context number, not a window handle; ObjetOuContexte turns it back into a context.
  return w->nContexte;
}

}  // namespace

// --- the name index ---

std::int16_t bFEN_IndexeNomObjet(FEN_Objet* o) {
  FEN_Contexte* w = o->pFenetre.get();
  if (!w) return 0;
  // Upper-cased in the record itself, so RetireNom later finds the row with the same spelling.
  Majuscules(o->stEntete.szNom);
  const char* name = o->stEntete.szNom;
  FEN_NomObjet* rows = Noms(w);
  std::uint16_t i = PlaceNom(w, name);
  if (i < w->nNbNoms && !std::strncmp(rows[i].szNom, name, FEN_NOM_OBJET) && rows[i].pPremier) {
    FEN_Objet* first = rows[i].pPremier.get();
    FEN_Objet* last = first;
    while (last->pHomonyme.get() && last->pHomonyme != first) last = last->pHomonyme.get();
    // The newcomer closes the ring at its end. Its rank is the count before it: in a row of two it
    // gets rank 2 and the count becomes 3.
    last->pHomonyme = o;
    o->pHomonyme = first;
    o->nRangHomonyme = rows[i].nNombre++;
    return 1;
  }
  if (w->nNbNoms >= w->nCapNoms) {
    std::uint32_t bytes = (w->nCapNoms + CROISSANCE_NOMS) * sizeof(FEN_NomObjet);
    // The size is passed on as 16 bits, so a larger array would be cut short by the cast.
    if (bytes > 65535) return nMSG_Erreur(MSG_MEMOIRE);
    void* grown = pMEM_Realloue(rows, static_cast<std::uint16_t>(bytes));
    if (!grown) return 0;
    // Pointer and capacity change together, because Noms uses both. On failure above, neither has
    // been touched.
    w->pNoms = static_cast<FEN_NomObjet*>(grown);
    w->nCapNoms = static_cast<std::uint16_t>(w->nCapNoms + CROISSANCE_NOMS);
    rows = Noms(w);
  }
  // Opens a gap at the lower bound to keep the array sorted: with five names and place 2, three
  // rows move up.
  std::memmove(rows + i + 1, rows + i, (w->nNbNoms - i) * sizeof(FEN_NomObjet));
  FEN_NomObjet& row = rows[i];
  std::memset(&row, 0, sizeof row);
  Copie(row.szNom, sizeof row.szNom, name, std::strlen(name));
  row.pPremier = o;
  row.nNombre = 1;
  o->pHomonyme = o;
  o->nRangHomonyme = 0;
  ++w->nNbNoms;
  return 1;
}

// A null window means the current one. `count` is 0 whenever no control is found, else the number
// of homonyms.
FEN_Objet* pstFEN_ChercheObjet(FEN_Contexte* window, const char* name, std::int16_t* count) {
  if (count) *count = 0;
  FEN_Contexte* w = window ? window : pstFEN_ContexteCourantValide();
  if (!w || !name || !Noms(w)) return nullptr;
  char key[FEN_NOM_OBJET] = {};
  Copie(key, sizeof key, name, std::strlen(name));
  Majuscules(key);
  std::uint16_t i = PlaceNom(w, key);
  FEN_NomObjet* rows = Noms(w);
  if (i >= w->nNbNoms || std::strncmp(rows[i].szNom, key, FEN_NOM_OBJET)) return nullptr;
  if (count) *count = rows[i].nNombre;
  return rows[i].pPremier.get();
}

// Elements count from 0. An index out of range, a missing instance table or an empty slot gives
// back the control itself, so the answer is null only for a null control.
FEN_Objet* pstFEN_ElementObjet(FEN_Objet* o, std::int16_t n) {
  if (!o || n < 0 || n >= o->nNbInstances || !o->lpInstances) return o;
  auto* rows = static_cast<win::FARPTR*>(win::PtrFromFar(o->lpInstances, o->nNbInstances * sizeof(win::FARPTR)));
  FEN_Objet* e = rows ? Lien<FEN_Objet>{rows[n]}.get() : nullptr;
  return e ? e : o;
}

std::int16_t bFEN_DecoupeNom(const char* name, char* window, char* control, std::int16_t* indices,
                             std::int16_t count) {
  window[0] = control[0] = 0;
  // -1 marks an index that was not written, as distinct from a written 0.
  for (std::int16_t i = 0; i < count; ++i) indices[i] = -1;
  const char* rest = name;
  const char* arrow = std::strstr(name, "->");
  const char* point = std::strchr(name, '.');
  const char* comma = std::strchr(name, ',');
  // Whichever separator comes first wins: "A->B.C" splits at the arrow, leaving "B.C" as the
  // control part.
  const char* sep = arrow && (!point || arrow < point) ? arrow : point;
  if (sep && comma && comma < sep) sep = nullptr;  // a point inside an index is no window part
  if (sep) {
    std::size_t n = static_cast<std::size_t>(sep - name);
    // A window name that is too long is refused, not cut, so it cannot match another window by its
    // beginning.
    if (n > FEN_NOM - 1) return 0;
    Copie(window, FEN_NOM, name, n);
    rest = sep + (sep == arrow ? 2 : 1);
    // Two points in a row make the name invalid.
    if (sep == point && *rest == '.') return 0;
  }
  std::size_t n = std::strcspn(rest, ",");
  char part[64] = {};
  Copie(part, sizeof part, rest, n);
  pszCHN_SupprimeBlancs(part);
  if (std::strlen(part) > FEN_NOM_OBJET - 1) return 0;
  std::memcpy(control, part, std::strlen(part) + 1);
  const char* p = rest + n;
  // "W.C,3" gives indices 3, -1 and so on; an empty place counts as 0, so "C,,3" gives 0 and 3.
  // Indices beyond `count` are ignored.
  for (std::int16_t i = 0; *p == ',' && i < count; ++i) {
    ++p;
    indices[i] = static_cast<std::int16_t>(std::atoi(p));
    p += std::strcspn(p, ",");
  }
  return 1;
}

FEN_Objet* pstFEN_ChercheObjetIndice(FEN_Contexte* window, const char* name, const std::int16_t* indices,
                                     std::int16_t count, std::int16_t* found) {
  FEN_Objet* o = pstFEN_ChercheObjet(window, name, found);
  if (!o) return nullptr;
  // For a single control with elements the index is stored in the control's own record, so it
  // lasts until the next resolution. For other types it selects a separate instance.
  std::int16_t first = count > 0 ? indices[0] : -1;
  switch (o->nType) {
    case O_LISTE: case O_COMBO: case O_MULTISELECT: case O_TABLEAU: case O_ONGLET95:
      // Lists, combo boxes, selectors, tables and tab controls are one
      // control whose element (a tab's pane) the index names.
      o->nIndices[0] = first;
      // A table's second index names its column.
      if (o->nType == O_TABLEAU) o->nIndices[1] = count > 1 ? indices[1] : -1;
      return o;
    default:
      return first >= 0 ? pstFEN_ElementObjet(o, first) : o;
  }
}

// Turns a full text name into a control and leaves the indices in its record for the caller.
// `*window` is written only on success.
FEN_Objet* pstFEN_ResoudNom(const char* name, FEN_Contexte** window) {
  char copy[FEN_NOM + 64] = {};
  Copie(copy, sizeof copy, name, std::strlen(name));
  Majuscules(copy);
  char part[FEN_NOM], control[FEN_NOM_OBJET];
  std::int16_t indices[8];
  if (!bFEN_DecoupeNom(copy, part, control, indices, 8)) return nullptr;
  std::uint16_t given = 0;
  for (int i = 0; i < 8; ++i) {
    if (indices[i] < 0) continue;
    // Bit i records that index i was written, then indices pass from counting from 1 to counting
    // from 0. "T,3,0" gives bits 0 and 1 and the indices 2 and 0; a written 0 and 1 both end as 0.
    given = static_cast<std::uint16_t>(given | (1u << i));
    if (indices[i] > 0) --indices[i];
  }
  FEN_Contexte* w = part[0] ? pstFEN_ChercheFenetre(part) : pstFEN_ContexteCourantValide();
  if (!w) return nullptr;
  FEN_Objet* o = nullptr;
  if (!std::strcmp(control, "ITSELF") || !std::strcmp(control, "LUIMEME") || !std::strcmp(control, "MYSELF") ||
      !std::strcmp(control, "MOIMEME")) {
    // The self-reference words give the object of the event being handled, whatever window part
    // was written.
    std::int16_t event = 0;
    o = pstEVE_TraitementCourant(&event);
  } else {
    std::int16_t count = 0;
    o = pstFEN_ChercheObjetIndice(w, control, indices, 8, &count);
    if (!o && !w->hFenetre) {
      // The root context holds no control: look in the current window.
      if (FEN_Contexte* cur = pstFEN_ContexteCourantValide(); cur && cur != w) {
        w = cur;
        o = pstFEN_ChercheObjetIndice(w, control, indices, 8, &count);
      }
    }
  }
  if (!o) return nullptr;
  // Stored after the lookup, so all eight indices replace those pstFEN_ChercheObjetIndice may have
  // set.
  o->wIndicesDonnes = given;
  std::memcpy(o->nIndices, indices, sizeof o->nIndices);
  // Taken from the control, since it may belong to another window than the one searched.
  if (window) *window = o->pFenetre.get();
  return o;
}

// Chooses among repeated columns of one name. It answers null for a control outside a table, a
// name without homonyms or a rank out of range; in the last case an index may already have been
// consumed.
FEN_Objet* pstFEN_ChoisitInstance(FEN_Objet* o, std::int16_t* indices) {
  if (!o || !o->bDansTableau) return nullptr;
  std::int16_t count = 0;
  FEN_Objet* first = pstFEN_ChercheObjet(o->pFenetre.get(), o->stEntete.szNom, &count);
  if (!first || count < 2) return nullptr;
  // The second index has precedence. {4, 1} gives rank 1 and leaves {4, -1}; {2, -1} gives rank 2
  // and leaves no index.
  int used = indices[1] >= 0 ? 1 : indices[0] >= 0 ? 0 : -1;
  std::int16_t rank = 0;
  if (used >= 0) {
    rank = indices[used];
    // The index used is spent; the others move up for the instance.
    for (int i = used; i < 7; ++i) indices[i] = indices[i + 1];
    indices[7] = -1;
  } else {
    // Repeated columns go in sets: the current column's rank in its own
    // name chooses the same rank in this one.
    const TAB_Tableau* t = pstTAB_Description(o->pProprio.get());
    const TAB_Colonne* c = t ? pTAB_Colonne(t, t->nColonneCourante) : nullptr;
    if (const FEN_Objet* current = c ? c->pObjet.get() : nullptr) rank = current->nRangHomonyme;
  }
  if (rank < 0 || rank >= count) return nullptr;
  FEN_Objet* chosen = first;
  // Compares stored ranks instead of counting steps; arriving back at the first means that no
  // homonym has this rank.
  while (chosen && chosen->nRangHomonyme != rank) {
    chosen = chosen->pHomonyme.get();
    if (chosen == first) return nullptr;
  }
  return chosen;
}

win::HWND hFEN_HandleDeNom(const char* name) {
  FEN_Contexte* w = nullptr;
  FEN_Objet* o = pstFEN_ResoudNom(name, &w);
  if (!o) {
    // An unknown name is reported here, so callers get 0 with the message already signalled.
    nMSG_Signale(1, 2085, {name});
    return 0;
  }
  return hRUN_HandleObjet(o);
}

win::HWND hRUN_HandleObjet(const FEN_Objet* o) {
  if (!o) return 0;
  // Prefers the inner control's handle, whereas hRUN_CreeObjet answers hObjet; the two can differ
  // for the same control.
  return o->hControle ? o->hControle : o->hObjet;
}

FEN_Objet* pstFEN_BoutonValidation(FEN_Contexte* w) {
  constexpr std::uint8_t inutilisable = OBJ_INVISIBLE | OBJ_GRISE | OBJ_INACTIF | OBJ_ETAT_40;
  FEN_Objet* cached = w->pBoutonValidation.get();
  // The stored button is tested again at each call, as it may have been greyed or hidden since.
  if (cached && !EstPseudo(cached) && !(cached->cEtat & inutilisable)) return cached;
  FEN_Objet* head = w->pTete.get();
  FEN_Objet* found = head;
  for (FEN_Objet* o = head ? head->pTabSuivant.get() : nullptr; o && o != head; o = o->pTabSuivant.get()) {
    if (o->nType != O_BOUTON || EstPseudo(o) || (o->cEtat & inutilisable)) continue;
    if (pCHP_Description<CHP_DescBouton>(o)->cGenre == CHP_BOUTON_VALIDATION) {
      found = o;
      break;
    }
  }
  // With no usable button the ring head is stored and returned, so callers must be ready for a
  // record that is no button.
  w->pBoutonValidation = found;
  return found;
}

const char* pszFEN_NomFenetre(const FEN_Contexte* w) { return w ? w->szNom : ""; }

const char* pszFEN_NomObjet(const FEN_Objet* o) {
  char* out = g->szNom;
  if (!o) {
    out[0] = 0;
    return out;
  }
  // Elements are numbered from 1 in text: nElement 2 of "A" gives "A,3", the form pstFEN_ResoudNom
  // reads back.
  if (o->nNbInstances > 1 || o->nElement > 0)
    win::wsprintf(out, sizeof g->szNom, "%s,%d", {o->stEntete.szNom, static_cast<std::int16_t>(o->nElement + 1)});
  else
    Copie(out, sizeof g->szNom, o->stEntete.szNom, std::strlen(o->stEntete.szNom));
  return out;
}

win::HWND hFEN_HandleFenetre(const FEN_Contexte* w) { return w ? w->hFenetre : 0; }

FEN_Objet* pstFEN_FocusPrecedent(const FEN_Contexte* w) { return w->pPrecedent.get(); }

void vFEN_TailleEcran(std::int16_t* width, std::int16_t* height) {
  *width = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CXSCREEN));
  *height = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CYSCREEN));
}

// --- creation ---

std::int32_t hRUN_CreeObjet(std::int16_t type, std::int16_t x, std::int16_t y, std::int16_t width,
                            std::int16_t height, void* description, const void* aspect, const void* source) {
  if (type == O_FENETRE) {
    // Measured and stored before the test, so bFEN_RessourcesBasses answers for the present
    // moment.
    vFEN_FixeRessourcesBasses(RessourcesBasses());
    if (bFEN_RessourcesBasses()) return nMSG_ErreurMoinsUn(MSG_RESSOURCES);
    return CreeFenetre(x, y, width, height, description, source);
  }
  // Controls go into the current window; the caller has to make the right one current first.
  FEN_Contexte* w = pstFEN_ContexteCourantValide();
  Createur create = CreateurDe(type);
  // Input fields and combo boxes made while a table is built are its columns.
  if (w && type == O_SAISIE && w->pTableauEnCours) create = pstTAB_CreeColonne;
  if (w && type == O_COMBO && w->pTableauEnCours) create = pstTAB_CreeColonneCombo;
  if (!w || !create) return -1;
  if (type == O_LIBELLE && EstBarIcone(source)) {
    create = pstCHP_CreeBarIcone;
    if (height < HAUTEUR_BARICONE) height = HAUTEUR_BARICONE;
    // Dropped so that the aspect's height cannot undo the minimum just applied.
    aspect = nullptr;
  }
  if (aspect) {
    const auto* a = static_cast<const CHG_Aspect*>(aspect);
    if (a->cFlags) {
      // A size of zero or less in the aspect keeps the one asked for.
      if (a->nLargeur > 0) width = a->nLargeur;
      if (a->nHauteur > 0) height = a->nHauteur;
    }
  }
  win::RECT rc{x, y, static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height)};
  FEN_Objet* o = create(w, &rc, description, aspect);
  if (!o) return -1;
  if (source) {
    // The creator runs before the header is copied, so it cannot rely on the name or codes in the
    // record.
    std::memcpy(&o->stEntete, source, sizeof o->stEntete);
    std::memcpy(o->nCodes, o->stEntete.nCodes, sizeof o->nCodes);
    if (!bFEN_IndexeNomObjet(o)) return -1;
    if (o->stEntete.szNom[0] == '#') {
      // The neighbours are joined first, while the object's own links still lead to them; then it
      // forms a ring of its own. It stays in the all-objects ring, so bFEN_DetruitObjets still
      // finds it.
      o->pTabPrecedent->pTabSuivant = o->pTabSuivant.get();
      o->pTabSuivant->pTabPrecedent = o->pTabPrecedent.get();
      o->pTabSuivant = o->pTabPrecedent = o;
    }
    // Ordering applies only while the window is loading, and not to table columns.
    if ((w->dwFlags & FEN_CHARGEMENT) && !o->bDansTableau) PlaceApres(o, ObjetNomme(w, o->stEntete.szApres));
  }
  // An object without a window of its own also answers -1, although it exists.
  return o->hObjet ? o->hObjet : -1;
}

// --- destruction ---

void vRUN_DetruitObjet(FEN_Contexte* w, FEN_Objet* o) {
  // Ring heads and other pseudo objects are not freed here. `w` must be the window that holds the
  // object, for its lists and pointers are cleaned below.
  if (!o || EstPseudo(o)) return;
  if (w && w->pObjetMenu == o) w->pObjetMenu = nullptr;
  o->wFlags |= OBJ_SANS_LIAISON;
  // Marked before the dismantling begins, so code reached from the steps below can tell that the
  // object is going.
  o->wFlags2 |= OBJ2_DETRUIT;
  vEVE_LibereLiaisons(&o->stLiaisons);
  vEVE_RetireLiaisonsDe(nullptr, o);
  // The timer is identified by its window, so it is stopped while the handle still stands.
  if (o->stAnimation.wTimer && o->hObjet) win::KillTimer(o->hObjet, o->stAnimation.wTimer);
  if (o->nType == O_BOUTONIMAGE && pCHP_Description<CHP_DescBoutonImage>(o)->cVbx && o->hObjet)
    bVBX_DetruitControle(o->hObjet);
  // An OLE field that goes alone lets its object's slot go with it.
  if (bOLE_EstChampOle(o) && w && o->hObjet)
    if (auto* d = static_cast<OLE_Document*>(win::PtrFromFar(w->lpDocumentOle, sizeof(OLE_Document))))
      if (std::int16_t slot = nOLE_ChercheObjet(d, o->hObjet, nullptr); slot != OLE_AUCUN) bOLE_DetruitObjet(d, slot);
  vCHP_LibereDescription(o);
  vCHP_DelieObjet(o);
  // Needs the name and the homonym links, which are lost with the record.
  RetireNom(o);
  bFEN_RetireObjetListe(w, o);
  if (o->nType == O_MULTISELECT) vCHP_DetruitOptions(o, vFEN_RetireHandleObjet);
  // The record is packed: its handles are taken by value, then cleared.
  const win::HWND handles[] = {o->hPartie, o->hControle, o->hObjet};
  // Cleared before DestroyWindow, which sends its messages before it returns: code they reach
  // finds no handle to a dying window.
  o->hPartie = o->hControle = o->hObjet = 0;
  for (win::HWND h : handles) {
    if (!h) continue;
    vFEN_RetireHandleObjet(w, h);
    // A handle may already be gone, since destroying a window takes its children along.
    if (win::IsWindow(h)) win::DestroyWindow(h);
  }
  vCHP_RetireRaccourcis(w, o);
  if (o->hTas) {
    win::GlobalUnlock(o->hTas);
    // GlobalFree answers null on success; anything else is the block it could not free.
    if (win::GlobalFree(o->hTas)) nMSG_Erreur(1004);
  }
  if (o->lpInstances)
    if (void* p = win::PtrFromFar(o->lpInstances)) bMEM_Libere(p);
  if (o->lpTexteAffecte)
    if (void* p = win::PtrFromFar(o->lpTexteAffecte)) bMEM_Libere(p);
  vGDI_LibereContexteLibelle(o->lpLibelle);
  o->lpLibelle = 0;
  vGDI_LibereCouleurs(&o->stCouleurs, 3);
  vBUL_OublieObjet(o);
  FEN_Objet* head = w->pTete.get();
  // These four fall back to the ring head, the next four to null, so the window keeps no pointer
  // to the freed record.
  for (Lien<FEN_Objet>* p : {&w->pCourant, &w->pPrecedent, &w->pDemande, &w->pAlterne})
    if (*p == o) *p = head;
  for (Lien<FEN_Objet>* p : {&w->pBoutonCourant, &w->pBoutonValidation, &w->pDernierTableau, &w->pClicEnAttente})
    if (*p == o) *p = nullptr;
  // Comes last, because the steps above still read the record.
  bMEM_Libere(o);
}

void vRUN_DetruitObjetComplet(FEN_Objet* o) {
  FEN_Contexte* w = o->pFenetre.get();
  if (!w) return;
  if (o->nType == O_TABLEAU || o->nType == O_SOUSOBJETS) {
    // The head of the inner ring lies directly behind the container's record in memory. Its
    // objects go first, and the loop ends because each destruction unlinks the object from the
    // ring.
    FEN_Objet* head = o + 1;
    while (head->pSuivant.get() && head->pSuivant != head) vRUN_DetruitObjet(w, head->pSuivant.get());
  }
  vRUN_DetruitObjet(w, o);
}

std::int16_t bFEN_DetruitObjets(FEN_Contexte* w) {
  FEN_Objet* head = w->pTete.get();
  if (!head) return nMSG_Erreur(MSG_TETE_NULLE);
  while (head->pSuivant.get() && head->pSuivant != head) vRUN_DetruitObjetComplet(head->pSuivant.get());
  // The heads are freed directly, after the loop above has emptied the ring of controls.
  for (Lien<FEN_Objet>* p : {&w->pTete, &w->pTeteGroupes, &w->pTeteOnglets}) {
    if (FEN_Objet* pseudo = p->get()) bMEM_Libere(pseudo);
    *p = nullptr;
  }
  return 1;
}

// Takes a context down in dependency order: timers and links, OLE objects, controls, the platform
// window, then the tables and images the record owns. The pointer is invalid afterwards.
std::int16_t bFEN_DetruitContexte(FEN_Contexte* w) {
  if (!w) return 0;
  vRUN_RetireTimersFenetre(w);
  vEVE_LibereLiaisons(&w->stLiaisons);
  vEVE_LibereLiaisons(&w->stLiaisonsObjets);
  vEVE_RetireLiaisonsDe(w, nullptr);
  // The focus pointers move to the ring head, so they name no control while the controls are
  // destroyed.
  w->pCourant = w->pDemande = w->pPrecedent = w->pTete.get();
  // The OLE objects go while their fields still stand.
  if (auto* d = static_cast<OLE_Document*>(win::PtrFromFar(w->lpDocumentOle, sizeof(OLE_Document))))
    vOLE_LibereDocument(d);
  w->lpDocumentOle = 0;
  bFEN_DetruitObjets(w);
  // Kept aside because the handle is still needed as a key once the window is gone.
  win::HWND h = w->hFenetre;
  // An external window is left standing, but its handle is still withdrawn below.
  if (h && !(w->dwFlags & FEN_EXTERNE)) {
    if (w->wMDI == 2 && w->pMere.get()) {
      // An MDI child must be closed through its client, which keeps its own list of children;
      // DestroyWindow alone would bypass it.
      win::SendMessage(w->pMere->hClientMDI, win::WM_MDIDESTROY, h, 0);
    } else if (win::IsWindow(h) && !win::DestroyWindow(h)) {
      nMSG_Erreur(MSG_DEJA_DETRUITE, {h});
    }
  }
  if (h) bFEN_RetireHandle(h);
  if (h) vCMD_OublieSortie(h);
  // Lets vFEN_NotePremierHandle record a new first window.
  if (h == g->hPremier) g->hPremier = 0;
  // Runs while lpSource still leads to the description copy, which is freed just below.
  vCHG_LibereFenetre(w);
  // The copies the creation made of the source description and the window
  // block go with the context.
  for (win::FARPTR copy : {w->lpSource, w->lpAspect})
    if (void* p = win::PtrFromFar(copy)) bMEM_Libere(p);
  w->lpSource = w->lpAspect = 0;
  if (void* p = w->pNoms.get()) bMEM_Libere(p);
  if (void* p = w->pHandles.get()) bMEM_Libere(p);
  vRUN_LibereEtapes(w);
  vFEN_LibereLigne(w->nContexte);
  vEVE_AnnuleFenetre(w);
  if (void* p = w->pRecouvrements.get()) bMEM_Libere(p);
  for (win::FARPTR list : {w->lpBarres, w->lpListe, w->lpBarIcones, w->lpCodes})
    if (list)
      if (void* p = win::PtrFromFar(list)) bMEM_Libere(p);
  if (void* p = w->pRaccourcis.get()) bMEM_Libere(p);
  vIMG_LibereImagesFenetre(&w->stImages);
  vGDI_LibereImagesCellules(w);
  nIMG_LibereImage(static_cast<IMG_Image*>(win::PtrFromFar(w->lpImageFond, sizeof(IMG_Image))));
  w->lpImageFond = 0;
  // Only an icon the window owns is destroyed; one merely borrowed stays valid for its other
  // users.
  if ((w->dwFlags & FEN_ICONE_PROPRE) && w->hIcone) win::DestroyIcon(w->hIcone);
  w->hIcone = 0;
  vGDI_LibereCouleurs(&w->stCouleurs, 3);
  vFEN_OublieFenetre(w);
  bMEM_Libere(w);
  return 1;
}

std::int16_t bFEN_DetruitNumero(std::int16_t number) {
  FEN_LigneContexte* row = pstFEN_LigneContexte(number);
  // A number without a row gives 0, as does a row without a context.
  return row ? bFEN_DetruitContexte(row->pContexte.get()) : 0;
}

std::int16_t bFEN_DetruitTous() {
  // Goes from the highest number down, 2, 1, 0 for three rows, and looks the row up again at each
  // step, so a context that has gone meanwhile is skipped.
  for (std::int16_t i = nFEN_HautContextes(); i-- > 0;)
    if (FEN_LigneContexte* row = pstFEN_LigneContexte(i))
      if (FEN_Contexte* w = row->pContexte.get()) bFEN_DetruitContexte(w);
  vFEN_RazContextes();
  return 1;
}

namespace {

// What a creation answered: a control's window handle, else a context number.
FEN_Objet* ObjetOuContexte(std::int32_t handle, FEN_Contexte** window) {
  *window = nullptr;
  // The handle lookup comes first, so a value that fits both a control and a context number means
  // the control.
  if (FEN_Objet* o = pstFEN_ObjetDeHandleGlobal(static_cast<win::HWND>(handle), window)) return o;
  *window = nullptr;
  // The range is checked before the cast to 16 bits; otherwise 65537 would pass for context 1.
  if (handle >= 0 && handle < nFEN_HautContextes())
    if (FEN_LigneContexte* row = pstFEN_LigneContexte(static_cast<std::int16_t>(handle)))
      *window = row->pContexte.get();
  return nullptr;
}

}  // namespace

void vFEN_DetruitParHandle(std::int32_t handle) {
  FEN_Contexte* w = nullptr;
  if (FEN_Objet* o = ObjetOuContexte(handle, &w))
    vRUN_DetruitObjetComplet(o);
  else if (w)
    bFEN_DetruitContexte(w);
  else
    nMSG_Erreur(MSG_DESTRUCTION_INCONNUE, {static_cast<std::uint16_t>(handle)});
}

std::int16_t bFEN_DeplaceParNumero(std::int32_t handle, std::int16_t x, std::int16_t y, std::int16_t width,
                                   std::int16_t height, std::int16_t redraw) {
  FEN_Contexte* w = nullptr;
  if (FEN_Objet* o = ObjetOuContexte(handle, &w)) {
    // The record gets its new place before MoveWindow, whose size and move messages arrive during
    // the call. For a window only the platform window is moved.
    o->nX = x, o->nY = y, o->nLargeur = width, o->nHauteur = height;
    return win::MoveWindow(o->hObjet, x, y, width, height, redraw) ? 1 : 0;
  }
  if (w && w->hFenetre) return win::MoveWindow(w->hFenetre, x, y, width, height, redraw) ? 1 : 0;
  nMSG_Erreur(MSG_OBJET_INCONNU);
  return 0;
}

void vFEN_NotePremierHandle(win::HWND hwnd) {
  // The first handle noted stays until bFEN_DetruitContexte destroys that window; later ones are
  // ignored.
  if (!g->hPremier) g->hPremier = hwnd;
}

win::HWND hFEN_PremierHandle() { return g->hPremier; }

}  // namespace kv
