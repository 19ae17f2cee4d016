// Column ring operations of tables.
#include "controls/tab_colonnes.h"

#include <algorithm>

#include "controls/chp_objet.h"
#include "win/memory.h"
#include "win/scroll.h"

namespace kv {
namespace {

// Keeps a table's columns in a circular doubly linked list laid over their array, so that
// reordering, freezing and scrolling change links and leave array indexes alone. The slot just
// past the last column is the ring head, which is no column but closes the list. Scrolling, moving
// and freezing share one path: find the first scrolled column, relink, set the fixed block just
// before that column, store the first column shown, then recompute positions. vTAB_AnneauInitial
// must have built the ring before the other operations follow its links.
TAB_Colonne* Tete(const TAB_Tableau* t) { return pTAB_Colonne(t, t->nColonnes); }

// The subtraction is an index only if c lies in this table's own array; the ring head yields
// nColonnes.
std::int16_t Numero(const TAB_Tableau* t, const TAB_Colonne* c) {
  return static_cast<std::int16_t>(c - pTAB_Colonne(t, 0));
}

bool Fixe(const TAB_Colonne* c) { return c->cFlags & TAB_COL_FIXE; }

// Leaves c's own links as they were, so they are stale until InsereApres sets them again.
void Delie(TAB_Colonne* c) {
  TAB_Colonne* p = c->pPrecedent.get();
  TAB_Colonne* n = c->pSuivant.get();
  p->pSuivant = n;
  n->pPrecedent = p;
}

// In an empty ring the head is both neighbours, so the same four writes serve without a special
// case.
void InsereApres(TAB_Colonne* c, TAB_Colonne* after) {
  TAB_Colonne* n = after->pSuivant.get();
  c->pPrecedent = after;
  c->pSuivant = n;
  after->pSuivant = c;
  n->pPrecedent = c;
}

// The first and last fixed columns in ring order; null when none.
TAB_Colonne* PremiereFixe(const TAB_Tableau* t) {
  TAB_Colonne* head = Tete(t);
  for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get())
    if (Fixe(c)) return c;
  return nullptr;
}

// Moves the fixed block to stand just before `column` (a non-fixed column
// or the ring head).
void PlaceBlocFixe(const TAB_Tableau* t, TAB_Colonne* column) {
  // Collects the block before relinking, because moving columns during the walk would change the
  // path being followed. Ring order within the block is kept.
  TAB_Colonne* head = Tete(t);
  TAB_Colonne* block[TAB_NB_COLONNES_MAX];
  int n = 0;
  for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get())
    if (Fixe(c) && n < TAB_NB_COLONNES_MAX) block[n++] = c;
  for (int i = 0; i < n; ++i) Delie(block[i]);
  // Read only after the block is unlinked: before that, the predecessor could itself be a fixed
  // column about to move. This is also why `column` must not be fixed, as its own links would then
  // be stale.
  TAB_Colonne* after = column->pPrecedent.get();
  for (int i = 0; i < n; ++i) {
    InsereApres(block[i], after);
    after = block[i];
  }
}

// The first column shown: the first fixed column, else `scrolled`.
void PremiereMontree(TAB_Tableau* t, TAB_Colonne* scrolled) {
  TAB_Colonne* f = PremiereFixe(t);
  // With no fixed column and `scrolled` at the head, this stores nColonnes, which PremiereDefilee
  // resolves back to the head.
  t->nPremiereColonne = Numero(t, f ? f : scrolled);
}

// The first non-fixed column that stands after the fixed block (the
// first scrolled column), or the head.
TAB_Colonne* PremiereDefilee(const TAB_Tableau* t) {
  TAB_Colonne* head = Tete(t);
  TAB_Colonne* c = pTAB_Colonne(t, t->nPremiereColonne);
  while (c && c != head && Fixe(c)) c = c->pSuivant.get();
  return c ? c : head;
}

// The non-fixed visible columns in ring order from the head, with their
// offsets among them.
struct Defilees {
  TAB_Colonne* col[TAB_NB_COLONNES_MAX];
  // One entry more than the columns, so that debut[n] is the total width. Widths 50 and 30 with a
  // separator of 2 after the first give 0, 52, 82.
  std::int32_t debut[TAB_NB_COLONNES_MAX + 1];
  int n = 0;
};
void Liste(const TAB_Tableau* t, std::int16_t separator, Defilees* d) {
  TAB_Colonne* head = Tete(t);
  d->n = 0;
  d->debut[0] = 0;
  for (TAB_Colonne* c = head->pSuivant.get(); c != head && d->n < TAB_NB_COLONNES_MAX; c = c->pSuivant.get()) {
    if (Fixe(c) || bTAB_ObjetCache(c)) continue;
    d->col[d->n] = c;
    d->debut[d->n + 1] = d->debut[d->n] + c->nLargeur + (c->cFlags & TAB_COL_SEPARATEUR ? separator : 0);
    ++d->n;
  }
}

// Place in display order (from 1) from the first column of the ring.
std::int16_t Rang(const TAB_Tableau* t, const TAB_Colonne* column) {
  TAB_Colonne* head = Tete(t);
  std::int16_t r = 1;
  for (TAB_Colonne* c = head->pSuivant.get(); c != head; c = c->pSuivant.get(), ++r)
    if (c == column) return r;
  return -1;
}

}  // namespace

// Accepts number == nColonnes, since that slot is the ring head; the length requested covers it
// too. Callers that want a real column must exclude the head themselves.
TAB_Colonne* pTAB_Colonne(const TAB_Tableau* t, std::int16_t number) {
  if (number < 0 || number > t->nColonnes) return nullptr;
  auto* cols = static_cast<TAB_Colonne*>(
      win::PtrFromFar(t->lpColonnes, static_cast<win::DWORD>(sizeof(TAB_Colonne) * (t->nColonnes + 1u))));
  return cols ? cols + number : nullptr;
}

// Gives 0 when the first scrolled column is hidden or is the head, as neither appears in the list.
std::int32_t lTAB_DecalageHoriz(const TAB_Tableau* t, std::int16_t separator, std::int32_t* total) {
  Defilees d;
  Liste(t, separator, &d);
  *total = d.debut[d.n];
  TAB_Colonne* first = PremiereDefilee(t);
  for (int i = 0; i < d.n; ++i)
    if (d.col[i] == first) return d.debut[i];
  return 0;
}

// Turns the scroll code into a wanted offset, clamps it, then picks the column that starts there.
// Scrolling thus stops on column boundaries, and false means that nothing was changed.
bool bTAB_DefilementHoriz(TAB_Tableau* t, std::uint16_t code, std::int32_t offset, std::int16_t separator) {
  if (!Tete(t)) return false;
  Defilees d;
  Liste(t, separator, &d);
  if (!d.n) return false;
  std::int32_t total = d.debut[d.n];
  // Width left for the scrolled columns beside the fixed ones, 0 when those fill the row.
  std::int32_t u = std::max<std::int32_t>(0, t->nLargeurLignes - t->lLargeurFixes);
  TAB_Colonne* first = PremiereDefilee(t);
  int k = 0;
  while (k < d.n && d.col[k] != first) ++k;
  // k reaches d.n when the first scrolled column is not listed; the offset then starts from the
  // total.
  std::int32_t now = d.debut[std::min(k, d.n)];
  switch (code) {
    case win::SB_LINELEFT: now = k > 0 ? d.debut[k - 1] : 0; break;
    case win::SB_LINERIGHT: now = d.debut[std::min(k + 1, d.n)]; break;
    case win::SB_PAGELEFT: now -= u; break;
    case win::SB_PAGERIGHT: now += u; break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK: now = offset; break;
    case win::SB_TOP: now = 0; break;
    case win::SB_BOTTOM: now = total - u; break;
    default: return false;
  }
  // Past total - u there would be empty space after the last column. If everything fits, the upper
  // bound is 0.
  now = std::clamp<std::int32_t>(now, 0, std::max<std::int32_t>(0, total - u));
  // The column holding the offset, or the next one when the offset falls
  // inside it (page left keeps the one it falls in).
  int c = 0;
  while (c + 1 < d.n && d.debut[c + 1] <= now) ++c;
  // Four columns of 100 without separators and u = 250: SB_BOTTOM gives 400 - 250 = 150, inside
  // column 1, so column 2 at 200 comes first and the last one fits whole.
  if (d.debut[c] < now && code != win::SB_PAGELEFT && c + 1 < d.n) ++c;
  if (d.col[c] == first) return false;
  PlaceBlocFixe(t, d.col[c]);
  PremiereMontree(t, d.col[c]);
  vTAB_CalculePositions(t, separator);
  return true;
}

// Puts the column right after `target`, or at the front of its own group when `target` is null.
// Returns its place before the move, -1 for a column outside the table, -2 when fixed and scrolled
// columns would mix, -3 when nothing would move. Any mode but 1 only reports the place, after the
// argument checks.
std::int16_t nTAB_DeplaceColonne(TAB_Tableau* t, TAB_Colonne* column, TAB_Colonne* target, std::int16_t mode,
                                 std::int16_t separator) {
  TAB_Colonne* head = Tete(t);
  if (!head || !column || column < pTAB_Colonne(t, 0) || column >= head) return -1;
  if (target && (target < pTAB_Colonne(t, 0) || target >= head)) return -1;
  if (target && Fixe(target) != Fixe(column)) return -2;
  if (target == column) return -3;
  std::int16_t place = Rang(t, column);
  if (mode != 1) return place;
  TAB_Colonne* scrolled = PremiereDefilee(t);
  TAB_Colonne* after;
  if (target) {
    if (column->pPrecedent.get() == target) return -3;
    after = target;
  } else if (Fixe(column)) {
    // PremiereFixe cannot be null here, since `column` itself is fixed.
    after = PremiereFixe(t)->pPrecedent.get();
  } else {
    // Behind the fixed columns, at the front of the others.
    after = head;
    for (TAB_Colonne* c = head->pSuivant.get(); c != head && Fixe(c); c = c->pSuivant.get()) after = c;
  }
  if (after == column || after->pSuivant.get() == column) return -3;
  // The view needs a new anchor that stays in place, so the following column takes over before the
  // links change.
  if (scrolled == column) scrolled = column->pSuivant.get();
  Delie(column);
  InsereApres(column, after);
  // A column sent to the front is also scrolled to, and the fixed block then settles before it.
  if (!Fixe(column) && !target) scrolled = column;
  PlaceBlocFixe(t, scrolled);
  PremiereMontree(t, scrolled);
  vTAB_CalculePositions(t, separator);
  return place;
}

// Mode 1 fixes the column, mode 2 frees it, and other modes only query. Returns 1 or 0 for the
// state before the call, or -1 for a column outside the table.
std::int16_t nTAB_FigeColonne(TAB_Tableau* t, TAB_Colonne* column, std::int16_t mode, std::int16_t separator) {
  TAB_Colonne* head = Tete(t);
  if (!head || !column || column < pTAB_Colonne(t, 0) || column >= head) return -1;
  std::int16_t was = Fixe(column) ? 1 : 0;
  if ((mode == 1 && was) || (mode == 2 && !was) || (mode != 1 && mode != 2)) return was;
  // Must be found before the flag changes, because the search skips columns by that flag.
  TAB_Colonne* scrolled = PremiereDefilee(t);
  if (scrolled == column) scrolled = column->pSuivant.get();
  Delie(column);
  if (mode == 1) {
    column->cFlags |= TAB_COL_FIXE;
  } else {
    column->cFlags = static_cast<std::uint8_t>(column->cFlags & ~TAB_COL_FIXE);
  }
  // The fixed block is rebuilt before the first scrolled column: a newly
  // fixed column at its end, a freed one at the front of the others.
  InsereApres(column, scrolled->pPrecedent.get());
  if (mode == 2) scrolled = column;
  // From the ring F1 F2 A B, fixing B gives F1 F2 B A, while freeing F1 gives F2 F1 A B with F1 as
  // the first scrolled column.
  PlaceBlocFixe(t, scrolled);
  PremiereMontree(t, scrolled);
  vTAB_CalculePositions(t, separator);
  return was;
}

void vTAB_AnneauInitial(TAB_Tableau* t, std::int16_t separator) {
  TAB_Colonne* head = Tete(t);
  if (!head) return;
  // Linked to itself, the head is a valid empty ring to which columns can be appended.
  head->pSuivant = head;
  head->pPrecedent = head;
  head->cFlags |= TAB_COL_HORS_VUE;
  head->lPosition = 0;
  // Two passes put the fixed columns first, each group in array order: if 1 and 3 of four columns
  // are fixed, the ring runs 1, 3, 0, 2.
  for (bool fixed : {true, false}) {
    for (std::int16_t i = 0; i < t->nColonnes; ++i) {
      TAB_Colonne* c = pTAB_Colonne(t, i);
      if (((c->wOptions & TAB_OPT_FIXE) != 0) != fixed) continue;
      c->cFlags = static_cast<std::uint8_t>(fixed ? c->cFlags | TAB_COL_FIXE : c->cFlags & ~TAB_COL_FIXE);
      InsereApres(c, head->pPrecedent.get());
    }
  }
  t->nPremiereColonne = Numero(t, head->pSuivant.get());
  vTAB_CalculePositions(t, separator);
}

namespace {

// A column cut by the edge of the view has a cell narrower than its nominal width and is refused.
bool EnVueEntiere(const TAB_Colonne* c) {
  return !(c->cFlags & TAB_COL_HORS_VUE) && c->rcCellule.right - c->rcCellule.left == c->nLargeur;
}

// A column without an object is judged on its hidden state alone.
bool Utilisable(const TAB_Colonne* c) {
  const FEN_Objet* o = c->pObjet.get();
  return !bTAB_ObjetCache(c) && !(o && (o->cEtat & OBJ_AFFICHAGE));
}

// The first column after (or before) `from` in the ring, the head skipped,
// that `ok` takes; null when none but `from`.
template <typename Ok>
TAB_Colonne* Voisine(const TAB_Tableau* t, TAB_Colonne* from, bool forward, Ok ok) {
  TAB_Colonne* head = Tete(t);
  for (TAB_Colonne* c = forward ? from->pSuivant.get() : from->pPrecedent.get(); c && c != from;
       c = forward ? c->pSuivant.get() : c->pPrecedent.get())
    if (c != head && ok(c)) return c;
  return nullptr;
}

}  // namespace

// Repairs the current, focus and first column numbers when a column is shown or hidden. Returns 0
// if hiding leaves no replacement for one of them, else 1. It relies on the view flags and cell
// rectangles already stored and does not recompute positions.
std::int16_t nTAB_ColonneVisibleAjustee(TAB_Tableau* t, TAB_Colonne* column, bool shown) {
  TAB_Colonne* head = Tete(t);
  std::int16_t number = Numero(t, column);
  if (shown) {
    // With no other column wholly in view, the shown one takes the current position and the focus.
    if (!Voisine(t, column, true, EnVueEntiere)) t->nColonneCourante = t->nColonneFocus = number;
    TAB_Colonne* first = pTAB_Colonne(t, t->nPremiereColonne);
    TAB_Colonne* previous = column->pPrecedent.get();
    // True when the column leads the fixed block, which has to be the first thing displayed.
    bool fixedHead = Fixe(column) && (previous == head || !Fixe(previous));
    bool before = false;
    // Notes whether the column stands in the ring ahead of the first one displayed.
    for (TAB_Colonne* c = head->pSuivant.get(); c != head && c != first; c = c->pSuivant.get()) before |= c == column;
    if (fixedHead || (!Fixe(column) && before && !(t->wFlags & TAB_DEBORDE))) t->nPremiereColonne = number;
    return 1;
  }
  std::int16_t result = 1;
  auto other = [&](const TAB_Colonne* c) { return c != column && Utilisable(c); };
  if (t->nColonneCourante == number) {
    // The search wraps round the ring, so hiding the last column can pass the current position to
    // one at the front.
    TAB_Colonne* next = Voisine(t, column, true, other);
    if (next) t->nColonneCourante = t->nColonneFocus = Numero(t, next);
    else result = 0;
  }
  if (t->nPremiereColonne == number) {
    auto whole = [&](const TAB_Colonne* c) { return c != column && EnVueEntiere(c); };
    TAB_Colonne* next = Voisine(t, column, true, whole);
    if (!next) next = Voisine(t, column, false, whole);
    // Falls back to index 0 so that the field still holds a number in range.
    t->nPremiereColonne = next ? Numero(t, next) : std::int16_t{0};
    if (!next) result = 0;
  }
  return result;
}

}  // namespace kv
