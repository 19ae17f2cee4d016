// Control records: allocation and linking, the modified bit, the effective
// display state and the focus rules.
#include "controls/chp_objet.h"

#include <cstring>

#include "controls/chp_onglet.h"
#include "controls/chp_selecteur.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "vazovar/fen.h"

namespace kv {
namespace {

// Allocates the control records of a window, links them into its circular rings and answers
// questions about their state. A new record is laid out as one block, given self-linked rings and
// then inserted before the window's head, or before the column head of the table being built. The
// modified bit travels upward from a control to its table, group and tab owner. Display state is
// worked out on request from the object, its owner and the option asked for, and the focus rules
// read the same bits.
constexpr std::uint16_t MSG_CADRE_INCONNU = 1356;

// The second half of a table's record: the head of its column ring.
FEN_Objet* TeteColonnes(FEN_Objet* table) { return table + 1; }

// Makes the record a ring of one in each of its lists. Insertion and unlinking rely on this: both
// follow the neighbours of a record without a special case for an object that stands alone.
void Boucle(FEN_Objet* o) {
  o->pSuivant = o->pPrecedent = o;
  o->pTabSuivant = o->pTabPrecedent = o;
  o->pGroupeSuivant = o->pGroupePrecedent = o;
  o->pMembreSuivant = o->pMembrePrecedent = o;
  o->pHomonyme = o;
}

// Inserts `o` just before `head` in the ring given by the two members.
template <Lien<FEN_Objet> FEN_Objet::*Next, Lien<FEN_Objet> FEN_Objet::*Prev>
void InsereAvant(FEN_Objet* head, FEN_Objet* o) {
  // The old tail is read before any link changes. In a ring of one the tail is the head itself, so
  // the four assignments then give a ring of two.
  FEN_Objet* last = (head->*Prev).get();
  o->*Next = head;
  o->*Prev = last;
  last->*Next = o;
  head->*Prev = o;
}

template <Lien<FEN_Objet> FEN_Objet::*Next, Lien<FEN_Objet> FEN_Objet::*Prev>
void Delie(FEN_Objet* o) {
  FEN_Objet* next = (o->*Next).get();
  FEN_Objet* prev = (o->*Prev).get();
  if (next && prev) {
    prev->*Next = next;
    next->*Prev = prev;
  }
  // Left looping on itself, the record can be unlinked a second time without touching its former
  // neighbours.
  o->*Next = o->*Prev = o;
}

// True when a caption holds rich-text escapes.
bool Enrichi(const char* text) { return std::strchr(text, 27) || std::strchr(text, '~'); }

bool Pseudo(const FEN_Objet* o) { return o->wFlags2 & OBJ2_PSEUDO; }

// Whether another member of the ring around `o` is modified.
template <Lien<FEN_Objet> FEN_Objet::*Next>
bool AutreModifie(const FEN_Objet* o) {
  for (const FEN_Objet* m = (o->*Next).get(); m && m != o; m = (m->*Next).get())
    if (m->cEtat & OBJ_MODIFIE) return true;
  return false;
}

}  // namespace

std::uint16_t nCHP_TailleObjet(std::int16_t type) {
  // These two types carry a second record behind the first, the one TeteColonnes returns.
  // Description offsets must therefore come from this function and not from the size of one
  // record.
  return static_cast<std::uint16_t>(type == O_SOUSOBJETS || type == O_TABLEAU ? 2 * sizeof(FEN_Objet) : sizeof(FEN_Objet));
}

// The result is in none of the window's rings yet; linking it is up to the caller. Null when the
// allocation fails.
FEN_Objet* pstCHP_CreeObjetInterne(FEN_Contexte* window) {
  auto* o = static_cast<FEN_Objet*>(pMEM_Alloue(sizeof(FEN_Objet)));
  if (!o) return nullptr;
  o->cEtat = OBJ_HORS_TAB;
  o->wFlags2 = OBJ2_PSEUDO;
  o->pFenetre = window;
  o->wSegment = window->wSegment;
  Boucle(o);
  return o;
}

// Builds one block: record, `length` bytes of description, then the text with its terminator. With
// a 100-byte description and the text "Ok", the text starts at record + 100 and the total is
// record + 103. Null when the block would be too large, memory is short or the frame is refused.
FEN_Objet* pstCHP_AlloueObjet(std::int16_t type, const win::RECT* rect, const void* description,
                              std::uint16_t length, FEN_Contexte* window, std::int16_t textField,
                              const void* frame) {
  std::uint16_t record = nCHP_TailleObjet(type);
  // A multiple selection copies at most 200 bytes, but the full length stays reserved and the text
  // still goes behind it.
  std::uint16_t copied = type == O_MULTISELECT && length > 200 ? 200 : length;
  const char* text = nullptr;
  if (textField >= 0 && description) {
    win::FARPTR fp;
    // Copied by bytes because the pointer may lie at any offset of the description.
    std::memcpy(&fp, static_cast<const std::uint8_t*>(description) + textField, sizeof fp);
    text = static_cast<const char*>(win::PtrFromFar(fp));
  }
  std::uint32_t textBytes = textField >= 0 ? (text ? std::strlen(text) : 0) + 1 : 0;
  // Added in 32 bits, so that a sum past 65535 reaches the limit test instead of wrapping to a
  // small size.
  std::uint32_t total = record + std::uint32_t{length} + textBytes;
  if (total > MEM_TAILLE_MAX) return nullptr;
  // The flags are or-ed in and a missing text is read as an empty string, so this code counts on a
  // zero-filled block.
  auto* o = static_cast<FEN_Objet*>(pMEM_Alloue(static_cast<std::uint16_t>(total)));
  if (!o) return nullptr;
  auto* base = reinterpret_cast<std::uint8_t*>(o);
  o->nType = type;
  o->nX = rect->left;
  o->nY = rect->top;
  o->nLargeur = static_cast<std::int16_t>(rect->right - rect->left);
  o->nHauteur = static_cast<std::int16_t>(rect->bottom - rect->top);
  o->pDesc = base + record;
  if (description && copied) std::memcpy(base + record, description, copied);
  if (textField >= 0) {
    char* copy = reinterpret_cast<char*>(base + record + length);
    if (text) std::memcpy(copy, text, textBytes);
    win::FARPTR fp = win::FarFromPtr(copy);
    // The copied description still holds the caller's text address; it is redirected to the copy
    // in this block, which lives as long as the record.
    std::memcpy(base + record + textField, &fp, sizeof fp);
    if (Enrichi(copy)) o->wFlags |= OBJ_ESCAPES;
    if (type == O_SAISIE && !copy[0]) o->wFlags |= OBJ_SANS_LIBELLE;
  }
  FEN_Objet* head = window->pTete.get();
  if (FEN_Objet* table = window->pTableauEnCours.get()) {
    // While a table is being built, new objects are its columns: they join the ring of its second
    // half, not the window's.
    o->pProprio = table;
    head = TeteColonnes(table);
  }
  if (type == O_ONGLET95 && frame) {
    std::memcpy(&o->stCadre, frame, sizeof o->stCadre);
    o->stCadre.cGenre = DES_CADRE_ONGLET;
  } else if (!bDES_PrepareCadre(&o->stCadre, static_cast<const DES_DescCadre*>(frame), o->nLargeur, o->nHauteur)) {
    // The record is in no ring yet, so freeing the block is enough here. The frame must stay ahead
    // of the linking for that reason.
    bMEM_Libere(o);
    nMSG_Erreur(MSG_CADRE_INCONNU);
    return nullptr;
  }
  // Must come before the insertions, which it would undo. A message bar skips the tab ring and so
  // keeps pointing at itself there.
  Boucle(o);
  if (type != O_BARMESS) InsereAvant<&FEN_Objet::pTabSuivant, &FEN_Objet::pTabPrecedent>(head, o);
  InsereAvant<&FEN_Objet::pSuivant, &FEN_Objet::pPrecedent>(head, o);
  o->pFenetre = window;
  o->wSegment = window->wSegment;
  std::memset(o->nIndices, 0xFF, sizeof o->nIndices);  // every index -1 (packed: no references)
  o->nSelection = -1;
  if (type == O_TABLEAU || type == O_SOUSOBJETS) {
    FEN_Objet* columns = TeteColonnes(o);
    Boucle(columns);
    columns->wFlags2 = OBJ2_PSEUDO;
    columns->cEtat = OBJ_HORS_TAB;
    columns->pFenetre = window;
    columns->pProprio = o;
  }
  return o;
}

// Resizes the part behind the record to `n` bytes and renews pDesc. On failure it returns 0 and
// leaves the caller's pointer as it was.
win::FARPTR lCHP_AgranditObjet(FEN_Objet** object, std::uint16_t n) {
  FEN_Objet* o = *object;
  std::uint16_t record = nCHP_TailleObjet(o->nType);
  if (std::uint32_t{record} + n > MEM_TAILLE_MAX) return 0;
  // The block keeps its selector when it moves: the rings' far pointers hold.
  void* grown = pMEM_RealloueSansErreur(o, static_cast<std::uint16_t>(record + n));
  if (!grown) return 0;
  o = static_cast<FEN_Objet*>(grown);
  o->pDesc = reinterpret_cast<std::uint8_t*>(o) + record;
  *object = o;
  return o->pDesc.fp;
}

// The homonym ring, which has no backward link, is not handled here.
void vCHP_DelieObjet(FEN_Objet* o) {
  Delie<&FEN_Objet::pSuivant, &FEN_Objet::pPrecedent>(o);
  Delie<&FEN_Objet::pTabSuivant, &FEN_Objet::pTabPrecedent>(o);
  Delie<&FEN_Objet::pGroupeSuivant, &FEN_Objet::pGroupePrecedent>(o);
  Delie<&FEN_Objet::pMembreSuivant, &FEN_Objet::pMembrePrecedent>(o);
}

void vCHP_MarqueModifie(FEN_Objet* o, std::int16_t on) {
  if (!o) return;
  // Setting climbs through the owners by recursion, each one marking its own table, group and tab
  // in turn; a null owner ends the climb.
  if (on) {
    o->cEtat |= OBJ_MODIFIE;
    if (o->bDansTableau) vCHP_MarqueModifie(o->pProprio.get(), 1);
    vCHP_MarqueModifie(o->pGroupe.get(), 1);
    vCHP_MarqueModifie(o->pOnglet.get(), 1);
    return;
  }
  o->cEtat &= static_cast<std::uint8_t>(~OBJ_MODIFIE);
  if (o->nType == O_TABLEAU) {
    FEN_Objet* head = TeteColonnes(o);
    for (FEN_Objet* c = head->pSuivant.get(); c && c != head; c = c->pSuivant.get())
      c->cEtat &= static_cast<std::uint8_t>(~OBJ_MODIFIE);
  }
  if (FEN_Objet* g = o->pGroupe.get(); g && !AutreModifie<&FEN_Objet::pGroupeSuivant>(o)) g->cEtat &= static_cast<std::uint8_t>(~OBJ_MODIFIE);
  if (FEN_Objet* t = o->pOnglet.get(); t && !AutreModifie<&FEN_Objet::pMembreSuivant>(o)) t->cEtat &= static_cast<std::uint8_t>(~OBJ_MODIFIE);
}

bool bCHP_TexteEnrichi(const char* text) { return text && Enrichi(text); }

std::int16_t bCHP_EstModifie(const FEN_Objet* o) { return (o->cEtat & OBJ_MODIFIE) != 0; }

// `option` counts from 1; 0 or less asks for the object itself. For a tab control, option 1 is
// pane 0. An option beyond the selector's count gets the state of the object.
std::uint16_t lCHP_EtatObjet(const FEN_Objet* o, std::int16_t option) {
  // The panes of tab controls add their own states with those controls; an
  // owner's display state wins over the object's.
  std::uint16_t own = o->cEtat & OBJ_AFFICHAGE;
  if (o->nType == O_ONGLET95 && option >= 1) return lONG_EtatMembre(o, static_cast<std::int16_t>(option - 1));
  if (const FEN_Objet* owner = o->pOnglet.get()) {
    if (owner->nType == O_ONGLET95) return lONG_EtatOnglet(o);
    if (owner->cEtat & OBJ_AFFICHAGE) own = owner->cEtat & OBJ_AFFICHAGE;
  }
  // An option of a selector: its own bits under the selector's.
  std::int16_t n = 0;
  const CHP_Option* rows = option >= 1 ? pCHP_Options(o, &n) : nullptr;
  if (!rows || option > n) return own;
  std::uint16_t bits = rows[option - 1].cEtat & OBJ_AFFICHAGE;
  // A greyed selector (0x02) keeps a normal or inactive option greyed, while an invisible option
  // (0x01) stays invisible. An inactive selector yields to whatever state the option has.
  switch (own) {
    case 0: return bits;
    case OBJ_INVISIBLE: return OBJ_INVISIBLE;
    case OBJ_GRISE: return bits == 0 || bits == OBJ_INACTIF ? std::uint16_t{OBJ_GRISE} : bits;
    case OBJ_INACTIF: return bits ? bits : std::uint16_t{OBJ_INACTIF};
    default: return own;
  }
}

std::int16_t bCHP_PeutPrendreFocus(const FEN_Objet* o) {
  if (!o || Pseudo(o)) return 0;
  // A member of a tab needs its owner in the normal state and its own pane selected and usable.
  if (const FEN_Objet* owner = o->pOnglet.get())
    if ((owner->cEtat & OBJ_AFFICHAGE) || !bONG_MembreVisible(o)) return 0;
  std::uint8_t state = o->cEtat & OBJ_AFFICHAGE;
  switch (o->nType) {
    case O_SAISIE: case O_BOUTON: case O_LISTE: case O_COMBO: case O_MULTISELECT: case O_ONGLET95:
      return state == 0;
    case O_TABLEAU:
      if (o->cEtat & (OBJ_INVISIBLE | OBJ_GRISE)) return 0;
      // An inactive table is accepted only with OBJ_FOCUS_TABLE: cEtat 0x14 passes, 0x04 does not.
      // Greyed or invisible tables were already refused above.
      return !(state & (OBJ_INACTIF | OBJ_ETAT_40)) || (o->cEtat & OBJ_FOCUS_TABLE);
    default:
      return 0;
  }
}

std::int16_t bCHP_EstObjetFocus(const FEN_Objet* o, win::HWND focus) {
  const FEN_Contexte* w = o->pFenetre.get();
  // The window's current object counts as focused even when the focus handle is null or belongs to
  // another window.
  if (w && w->pCourant == o) return 1;
  if (!focus) return 0;
  if (o->nType == O_COMBO) return focus == o->hControle || focus == o->hPartie || focus == o->hObjet;
  return focus == o->hObjet || focus == o->hControle;
}

}  // namespace kv
