// Selectors of radio options and of check boxes: layout, creation,
// drawing, their buttons' messages, keys and field operations.
#include "controls/chp_selecteur.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/bul.h"
#include "controls/chp_clavier.h"
#include "controls/chp_creation.h"
#include "controls/chp_manip.h"
#include "controls/chp_objet.h"
#include "controls/chp_procedures.h"
#include "core/cmd.h"
#include "core/msg.h"
#include "vazovar/fen.h"
#include "vazovar/fen_ouverture.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/paint.h"
#include "win/syscolor.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

// Builds, paints and operates a group of radio options or check boxes held by one field object,
// each option being an owner-drawn button. A single record holds the description, the caption, the
// CHP_Option rows and the labels: Options() writes and measures them, then Place() computes
// positions, then Boutons() creates the windows, in that order. Mouse, keys and program operations
// end in the same helpers, Choisit() for radio and Coche() for boxes, which change cCoche and
// repaint. nChoix holds the radio choice, while nCourant and hControle follow the focus. Growing
// the record may replace the object, so pointers are fetched again afterwards.
constexpr std::uint16_t MSG_SELECTEURS = 1058, NOM_SELECTEUR = 2657;

CHP_DescSelecteur* Desc(const FEN_Objet* o) { return pCHP_Description<CHP_DescSelecteur>(o); }

// byType picks the behaviour throughout: true means independent boxes, where several or none may
// be checked; false means radio, where Choisit() unchecks the old option before checking the new
// one.
bool Cases(const FEN_Objet* o) { return Desc(o)->byType == CHP_INTERRUPTEURS; }

// The option of a button, -1 none.
std::int16_t Indice(const FEN_Objet* o, win::HWND h) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  // The search compares window handles, so a handle that belongs to no option gives -1.
  // Courante(), Choisit() and Bascule() accept that -1 and do nothing.
  for (std::int16_t i = 0; rows && i < n; ++i)
    if (rows[i].hBouton == h) return i;
  return -1;
}

// The labels of a text, one a line (a CR before a LF dropped).
std::vector<std::string> Lignes(const char* text) {
  std::vector<std::string> out;
  if (!text || !*text) return out;
  for (const char* p = text;;) {
    std::size_t n = std::strcspn(p, "\n");
    std::string line(p, n);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (!p[n]) break;
    p += n + 1;
  }
  // A final line feed leaves one empty piece, which is dropped: "A\r\nB\n" gives "A" and "B".
  // Empty lines in the middle stay, because they count as labels and keep the later ones at their
  // index.
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// An option may be reached when neither it nor its selector is unusable.
bool Utilisable(const FEN_Objet* o, std::int16_t i) { return lCHP_EtatObjet(o, static_cast<std::int16_t>(i + 1)) == 0; }

void Redessine(const CHP_Option& row) {
  // No erase is requested because nCHP_DessineOption() fills the whole item itself, which avoids a
  // flash. The handle test matters: InvalidateRect on a null window would repaint far more than
  // this option.
  if (row.hBouton) win::InvalidateRect(row.hBouton, nullptr, 0);
}

// The option's button becomes the one the selector's focus goes to.
void Courante(FEN_Objet* o, std::int16_t i) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  // An index out of range leaves the current option as it was, so callers may pass the result of
  // Indice() or Voisine() unchecked.
  if (!rows || i < 0 || i >= n) return;
  // nCourant and hControle change together: keys start from the first, and focus is given to the
  // second.
  Desc(o)->nCourant = i;
  o->hControle = rows[i].hBouton;
}

void Focus(FEN_Objet* o, std::int16_t i) {
  // The option is recorded first because the focus is then given to hControle, which Courante()
  // has just set.
  Courante(o, i);
  FEN_Contexte* w = o->pFenetre.get();
  if (w && o->hControle) nFEN_DonneFocus(w, o->hControle);
}

// A radio selector chooses an option; FALSE when it was the choice.
bool Choisit(FEN_Objet* o, std::int16_t i) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  CHP_DescSelecteur* d = Desc(o);
  std::int16_t old = d->nChoix;
  // Choosing the option already chosen returns false, as does a bad index. Callers rely on it to
  // signal a modification only when the choice really moved.
  if (!rows || i < 0 || i >= n || old == i) return false;
  // nChoix is -1 when nothing is chosen; there is then no row to uncheck.
  if (old >= 0 && old < n) {
    rows[old].cCoche = 0;
    Redessine(rows[old]);
  }
  rows[i].cCoche = 1;
  d->nChoix = i;
  Redessine(rows[i]);
  return true;
}

void Coche(FEN_Objet* o, std::int16_t i, bool on) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  // A box already in the wanted state is left alone and not repainted. No modification is
  // signalled here: program operations come this way too, and Bascule() adds the signal for a
  // person's toggle.
  if (!rows || i < 0 || i >= n || (rows[i].cCoche != 0) == on) return;
  rows[i].cCoche = on ? 1 : 0;
  Redessine(rows[i]);
}

// A person's toggle of a check box: it becomes current and the field is
// modified.
void Bascule(FEN_Objet* o, std::int16_t i) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  if (!rows || i < 0 || i >= n) return;
  Coche(o, i, !rows[i].cCoche);
  Courante(o, i);
  nCHP_SignaleModif(o);
}

// The next usable option from `from` in the direction `step`, -1 none.
std::int16_t Voisine(const FEN_Objet* o, std::int16_t from, int step) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  // The scan starts one step past `from` and does not wrap. With options 0 to 3 and 2 unusable,
  // going from 1 by +1 returns 3, and going from 3 by +1 returns -1. Starting at -1 or at the
  // count makes it examine the first or the last option too.
  for (int i = from + step; rows && i >= 0 && i < n; i += step)
    if (Utilisable(o, static_cast<std::int16_t>(i))) return static_cast<std::int16_t>(i);
  return -1;
}

// The colour of a cell, the system's when it names none.
std::uint32_t Texte(const GDI_Couleur& c, int system) {
  // Both fields must be zero for the cell to count as unset; one non-zero field is enough to hand
  // it to lDES_CouleurSys().
  return !c.cCode && !c.dwRgb ? win::GetSysColor(system) : lDES_CouleurSys(&c);
}

// The selector's own background, else its window's.
win::HBRUSH Fond(const FEN_Objet* o) {
  // The brush alone is not enough: the background cell must also be marked present, otherwise the
  // window's brush is tried and then the system window colour.
  if (o->stCouleurs.hFond && o->stCouleurs.stFond.cPresent) return o->stCouleurs.hFond;
  const FEN_Contexte* w = o->pFenetre.get();
  if (w && w->stCouleurs.hFond) return w->stCouleurs.hFond;
  return hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW));
}

win::HFONT Police(const Lien<const GDI_Police>& font) {
  const GDI_Police* p = font.get();
  // A missing font link means the default font. MesureOption() makes the same choice, so the drawn
  // text matches the measured size.
  return p ? hGDI_Police(p) : hGDI_PoliceDefaut();
}

// The label's size in the options' font, measured as the style layer
// measured it when it sized the control.
void MesureOption(const FEN_Objet* o, const char* label, std::int16_t* width, std::int16_t* height) {
  if (const GDI_Police* font = Desc(o)->pPoliceOptions.get()) {
    *width = nGDI_LargeurLibelle(font, label);
    *height = nGDI_HauteurLigne(font);
    return;
  }
  // Without a font of its own the label is measured on a screen DC with the default font selected.
  // The previous object goes back before the DC is released.
  win::HDC dc = win::GetDC(0);
  win::HGDIOBJ old = win::SelectObject(dc, hGDI_PoliceDefaut());
  vGDI_TailleTexte(dc, label, -1, width, height);
  win::SelectObject(dc, old);
  win::ReleaseDC(0, dc);
  // The plain measure would count the codes of a rich label as visible text, so its width is taken
  // again from the caption renderer. The height stays the plain one.
  if (bGDI_LibelleRiche(label, 0)) *width = nGDI_LargeurLibelle(nullptr, label);
}

// A caption or label in its area: through the caption renderer when it
// holds codes, else as plain text with its mnemonic.
void DessineTexte(const FEN_Objet* o, win::HDC dc, const char* text, win::RECT r, std::uint32_t colour, bool centre) {
  if (bGDI_LibelleRiche(text, 0)) {
    nGDI_DessineLibelleAligne(o->pFenetre.get(), dc, text, r, static_cast<std::int32_t>(colour), GDI_COUL_TRANSPARENT,
                              centre ? GDI_ALIGNE_CENTRE : 0, GDI_LIB_DESSINE);
    return;
  }
  // Options are not centred vertically here because nCHP_DessineOption() has already centred their
  // rectangle. DT_NOCLIP lets a label run past its measured box instead of being cut.
  win::UINT format = win::DT_SINGLELINE | (centre ? win::DT_CENTER | win::DT_VCENTER : win::DT_LEFT | win::DT_NOCLIP);
  win::DrawText(dc, text, static_cast<int>(std::strlen(text)), &r, format);
}

// Every option placed from its label's size.
void Place(FEN_Objet* o) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  if (!rows || n <= 0) return;
  const CHP_DescSelecteur* d = Desc(o);
  std::vector<std::int16_t> widths(static_cast<std::size_t>(n));
  std::int16_t line = 0;
  for (std::int16_t i = 0; i < n; ++i) {
    widths[static_cast<std::size_t>(i)] = rows[i].nLargeur;
    std::int16_t height = rows[i].nHauteur;  // packed: read by value
    // The tallest label sets the row height for the whole grid, so that options side by side in
    // different columns line up.
    line = std::max(line, height);
  }
  std::vector<CHP_PlaceOption> places(static_cast<std::size_t>(n));
  std::int16_t w = 0, h = 0;
  vCHP_DisposeOptions(d, widths.data(), n, line, places.data(), &w, &h);
  for (std::int16_t i = 0; i < n; ++i) {
    const CHP_PlaceOption& p = places[static_cast<std::size_t>(i)];
    // Places come relative to the options' area and are stored relative to the selector; Boutons()
    // and Replace() add the selector's own position. With nXOptions 10 and a column at 60, nX is
    // 70; a selector at 200 puts the button at 270.
    rows[i].nX = static_cast<std::int16_t>(d->nXOptions + p.nX);
    rows[i].nY = static_cast<std::int16_t>(d->nYOptions + p.nY);
    rows[i].nLargeurBouton = p.nLargeur;
    rows[i].nEcart = p.nEcart;
    rows[i].cColonne = p.cColonne;
  }
}

// The record's tail rewritten: the caption, one row per label (the rows of
// `keep` kept but for their labels), the labels, each measured.
bool Options(FEN_Objet** object, const std::string& caption, const std::vector<std::string>& labels,
             const std::vector<CHP_Option>& keep = {}) {
  FEN_Objet* o = *object;
  // The record is laid out as description, caption, rows, then labels, each text with its closing
  // zero. For the caption "Mode" and the labels "A" and "BC", the rows start 5 bytes after the
  // description, and the labels take 2 + 3 bytes after two rows.
  std::size_t rowsAt = sizeof(CHP_DescSelecteur) + caption.size() + 1;
  std::size_t textAt = rowsAt + labels.size() * sizeof(CHP_Option);
  std::size_t total = textAt;
  for (const std::string& s : labels) total += s.size() + 1;
  // The record's size is passed as 16 bits, so a larger total is refused before the cast could
  // truncate it. Growing works through the double pointer and may replace the object, hence the
  // new read of *object below.
  if (total > 0xFFFF || !lCHP_AgranditObjet(object, static_cast<std::uint16_t>(total))) return false;
  o = *object;
  std::uint8_t* tail = o->pDesc.get();
  char* copy = reinterpret_cast<char*>(tail + sizeof(CHP_DescSelecteur));
  std::memcpy(copy, caption.c_str(), caption.size() + 1);
  auto* rows = reinterpret_cast<CHP_Option*>(tail + rowsAt);
  std::memset(rows, 0, labels.size() * sizeof(CHP_Option));
  // Kept rows carry over the button handles, check marks, state bits and places. Rows beyond those
  // kept stay zeroed, and surplus old rows are not copied.
  if (!keep.empty()) std::memcpy(rows, keep.data(), std::min(keep.size(), labels.size()) * sizeof(CHP_Option));
  char* text = reinterpret_cast<char*>(tail + textAt);
  CHP_DescSelecteur* d = Desc(o);
  // The far pointers are set again because the sizes of the caption and of the labels shift what
  // follows them, and the record itself may have moved.
  d->lpTexte = win::FarFromPtr(copy);
  d->lpRangs = win::FarFromPtr(rows);
  d->lpOptions = win::FarFromPtr(text);
  d->nOptions = static_cast<std::int16_t>(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::memcpy(text, labels[i].c_str(), labels[i].size() + 1);
    // This also replaces the label pointer copied from a kept row, which still refers to the old
    // text.
    rows[i].lpTexte = win::FarFromPtr(text);
    std::int16_t w = 0, h = 0;
    MesureOption(o, text, &w, &h);
    rows[i].nLargeur = w;
    rows[i].nHauteur = h;
    text += labels[i].size() + 1;
  }
  return true;
}

// The caption, the labels and the option rows as they stand.
std::string Legende(const FEN_Objet* o) {
  // Texts and rows are returned as copies, here and in the next two functions, because Options()
  // overwrites the record they live in while it is still reading its arguments.
  const char* caption = static_cast<const char*>(win::PtrFromFar(Desc(o)->lpTexte));
  return caption ? caption : "";
}
std::vector<std::string> Etiquettes(const FEN_Objet* o) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  std::vector<std::string> out;
  for (std::int16_t i = 0; rows && i < n; ++i) {
    const char* label = static_cast<const char*>(win::PtrFromFar(rows[i].lpTexte));
    out.emplace_back(label ? label : "");
  }
  return out;
}
std::vector<CHP_Option> Rangs(const FEN_Objet* o) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  return rows ? std::vector<CHP_Option>(rows, rows + n) : std::vector<CHP_Option>{};
}

// One owner-drawn button per option, over the caption's STATIC.
bool Boutons(FEN_Objet* o) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  FEN_Contexte* w = o->pFenetre.get();
  for (std::int16_t i = 0; rows && i < n; ++i) {
    std::uint16_t id = nCHP_NouvelId(w);
    // Place() must have run: position and width come from the row. The height depends on the
    // option's own label, so a button can be lower than the grid's row.
    CHP_CreeCtrl p{CHP_CTRL_OPTION, id, static_cast<std::int16_t>(o->nX + rows[i].nX),
                   static_cast<std::int16_t>(o->nY + rows[i].nY), rows[i].nLargeurBouton,
                   nCHP_HauteurOption(Desc(o), rows[i].nHauteur), dwCHP_StyleControle(o) | win::BS_OWNERDRAW,
                   NOM_SELECTEUR, 0};
    std::int32_t h = nCHP_CreeControle(o, &p);
    if (h < 0) return false;
    // The rows are looked up again after the control is created, so no pointer is carried across
    // that call.
    rows = pCHP_Options(o, &n);
    rows[i].hBouton = static_cast<win::HWND>(h);
    rows[i].wId = id;
    win::SetWindowText(rows[i].hBouton, static_cast<const char*>(win::PtrFromFar(rows[i].lpTexte)));
    // Putting the button on top keeps the caption's STATIC, created earlier over the same area,
    // from covering it. Size, place and activation are untouched.
    win::SetWindowPos(rows[i].hBouton, win::HWND_TOP, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  }
  // A selector without options counts as a failure, since pCHP_Options() then returns null.
  return rows != nullptr;
}

FEN_Objet* Cree(FEN_Contexte* w, const win::RECT* rect, void* description, std::uint8_t kind) {
  auto* given = static_cast<CHP_DescSelecteur*>(description);
  // The kind is set before the description is handed to the allocation, because Cases() reads it
  // back from the object's own description.
  given->byType = kind;
  // Here lpOptions is one text with a label per line. After Options() it points to separate
  // zero-terminated labels, so this parsing applies to the incoming description only.
  std::vector<std::string> labels = Lignes(static_cast<const char*>(win::PtrFromFar(given->lpOptions)));
  std::int16_t count = given->nOptions;
  // Without a record the fonts the style layer shared for it go back.
  auto abandon = [&](bool report) -> FEN_Objet* {
    vGDI_LiberePolice(given->pPoliceLibelle.get());
    vGDI_LiberePolice(given->pPoliceOptions.get());
    if (report) nMSG_Erreur(MSG_SELECTEURS);
    return nullptr;
  };
  if (count <= 0) return abandon(false);
  // nOptions decides the count: three options with five lines keep the first three labels, while
  // three options with two lines fail with a message.
  if (labels.size() < static_cast<std::size_t>(count)) return abandon(true);
  labels.resize(static_cast<std::size_t>(count));
  FEN_Objet* o = pstCHP_AlloueObjet(O_MULTISELECT, rect, given, sizeof *given, w,
                                    offsetof(CHP_DescSelecteur, lpTexte), &given->stCadre);
  if (!o) return abandon(false);
  const char* caption = static_cast<const char*>(win::PtrFromFar(Desc(o)->lpTexte));
  if (!Options(&o, caption ? caption : "", labels)) {
    // The object exists by now, so it is destroyed as a whole; abandon() serves the failures
    // before that.
    vRUN_DetruitObjet(w, o);
    nMSG_Erreur(MSG_SELECTEURS);
    return nullptr;
  }
  // Fetched only now because Options() may have moved the record.
  CHP_DescSelecteur* d = Desc(o);
  o->cEtat = d->cEtat;
  o->cTaille = d->cTaille;
  // Check boxes have no single choice and keep -1; a radio selector starts on its first option,
  // whose mark is set below once the rows are in place.
  d->nChoix = kind == CHP_INTERRUPTEURS ? std::int16_t{-1} : std::int16_t{0};
  d->nAppuye = -1;
  vCHP_CouleursZone(o, d->stCouleurs);
  if (!bCHP_AjouteRaccourci(o, d->wRaccourci, 0)) return nullptr;
  if (nCHP_CreeLegende(o, 0) < 0) return nullptr;
  // The frame lies under the options' buttons: painted after them, it must
  // not draw over them.
  win::SetWindowLong(o->hObjet, win::GWL_STYLE,
                     win::GetWindowLong(o->hObjet, win::GWL_STYLE) | static_cast<win::LONG>(win::WS_CLIPSIBLINGS));
  // Places come before buttons, since each button is created at its row's position and width.
  Place(o);
  if (!Boutons(o)) return nullptr;
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  if (kind != CHP_INTERRUPTEURS) rows[0].cCoche = 1;
  Courante(o, 0);
  return o;
}

// The options of an operation: its index (the current option when
// negative), or every option for the whole selector.
bool HorsBornes(const FEN_Objet* o, CHP_Operation* op, std::int16_t i) {
  // A negative index is refused as well, so callers that accept -1 for the whole selector or the
  // caption must test for it first. True means the operation is marked refused and the caller
  // should stop.
  if (i >= 0 && i < Desc(o)->nOptions) return false;
  op->wControle |= CHP_REFUSE;
  return true;
}

// A read: into the operation's buffer, to the host's result block, or as
// the built-in's result (a number as an integer).
std::int16_t Resultat(const CHP_Operation* op, const char* text, std::int16_t host, bool number) {
  if (op->nCode == CHP_TEXTE || op->nCode == CHP_BRUT) {
    // The length passed includes the closing zero, so the whole copy is covered. If no pointer
    // comes back, nothing is written and the operation still counts as handled.
    if (char* out = static_cast<char*>(win::PtrFromFar(op->lpValeur, std::strlen(text) + 1))) std::strcpy(out, text);
  } else if (host) {
    vINS_ResultatTexteLong(text, 0);
  } else if (number) {
    nCHP_ResultatEntier(static_cast<std::int16_t>(std::atoi(text)));
  } else {
    nCHP_ResultatTexte(text, static_cast<std::uint16_t>(std::strlen(text)));
  }
  // A result that is not negative tells nCHP_ManipSelecteur() that the operation is done and need
  // not go to nCHP_ManipCommune().
  return 3;
}

const char* Valeur(const CHP_Operation* op) {
  const char* v = static_cast<const char*>(win::PtrFromFar(op->lpValeur, 1));
  // A missing value reads as an empty text: for a radio selector it becomes index -1 and is
  // refused, for a check box it unchecks.
  return v ? v : "";
}

// The windows of the selector and of its options follow the display
// state: an option shows its own bits over the selector's.
void Fenetres(FEN_Objet* o) {
  // State index 0 stands for the selector and i + 1 for option i.
  std::uint16_t own = lCHP_EtatObjet(o, 0);
  if (o->hObjet) {
    win::ShowWindow(o->hObjet, (own & OBJ_INVISIBLE) ? win::SW_HIDE : win::SW_SHOWNA);
    win::InvalidateRect(o->hObjet, nullptr, 1);
  }
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  for (std::int16_t i = 0; rows && i < n; ++i) {
    std::uint16_t bits = lCHP_EtatObjet(o, static_cast<std::int16_t>(i + 1));
    win::ShowWindow(rows[i].hBouton, (bits & OBJ_INVISIBLE) ? win::SW_HIDE : win::SW_SHOWNA);
    // A hidden option is disabled as well as a greyed or inactive one, so its button takes no
    // input.
    win::EnableWindow(rows[i].hBouton, !(bits & (OBJ_INVISIBLE | OBJ_GRISE | OBJ_INACTIF)));
    Redessine(rows[i]);
  }
}

// Operation 11: the whole selector (index -1) or one option's bits. A
// radio choice that becomes unusable moves to the next usable option, else
// the nearest one before it.
std::int16_t Etat(FEN_Objet* o, CHP_Operation* op) {
  std::uint8_t bits = static_cast<std::uint8_t>(op->wOptions & OBJ_AFFICHAGE);
  std::int16_t i = op->nIndice;
  if (i < 0) {
    // The selector's display bits are replaced while its other bits stay, and only when bit 0x02
    // is set. An option's bits, below, are stored without that test.
    if (op->wControle & 0x02) o->cEtat = static_cast<std::uint8_t>(bits | (o->cEtat & ~OBJ_AFFICHAGE));
  } else {
    if (HorsBornes(o, op, i)) return 3;
    std::int16_t n = 0;
    CHP_Option* rows = pCHP_Options(o, &n);
    // Stored before the search for a neighbour, and replacing the option's former state entirely.
    rows[i].cEtat = bits;
    CHP_DescSelecteur* d = Desc(o);
    if (!Cases(o) && d->nChoix == i && (bits & OBJ_AFFICHAGE)) {
      // With options 0 to 3, the choice on 1 and option 2 greyed, greying 1 moves the choice to 3;
      // if 3 is unusable too, it falls back to 0. When no usable option is left, the choice stays
      // where it is.
      std::int16_t next = Voisine(o, i, 1);
      if (next < 0) next = Voisine(o, i, -1);
      if (next >= 0) Choisit(o, next);
    }
  }
  // Without either bit the new state is only stored, and the windows keep their present look.
  if (op->wControle & (0x01 | 0x04)) Fenetres(o);
  return 3;
}

// Operation 50: the caption (index -1) or an option's label.
std::int16_t Libelle(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  std::int16_t i = op->nIndice;
  const char* text = nullptr;
  // Index -1 reads the caption. An index past the last option marks the operation refused and
  // returns an empty text.
  if (i < 0) text = static_cast<const char*>(win::PtrFromFar(Desc(o)->lpTexte));
  else if (!HorsBornes(o, op, i)) text = static_cast<const char*>(win::PtrFromFar(rows[i].lpTexte));
  return Resultat(op, text ? text : "", host, false);
}

std::int16_t Radio(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  switch (op->nCode) {
    case CHP_AFFECTE: case CHP_MODIFIE: case CHP_AJOUTE: case CHP_INSERE: case CHP_CACHE: case CHP_RAZ: {
      // Clearing a radio selector means going back to its first option, since one option is meant
      // to stay chosen.
      const char* v = op->nCode == CHP_CACHE || op->nCode == CHP_RAZ ? "1" : Valeur(op);
      // Values count from 1 and indexes from 0: "3" chooses index 2. An empty or non-numeric text
      // gives 0, hence index -1, which is refused.
      std::int16_t i = static_cast<std::int16_t>(std::atoi(v) - 1);
      if (HorsBornes(o, op, i)) return 3;
      std::int16_t n = 0;
      CHP_Option* rows = pCHP_Options(o, &n);
      std::int16_t old = Desc(o)->nChoix;
      // Tested before the choice moves, while the old button is still known. If it had the focus,
      // the focus follows the choice; otherwise only the current option is recorded and the focus
      // elsewhere is not disturbed.
      bool focused = old >= 0 && old < n && win::GetFocus() == rows[old].hBouton;
      Choisit(o, i);
      if (focused) Focus(o, i);
      else Courante(o, i);
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      char text[8];
      // The index goes back to a value counted from 1: index 0 reads "1", and no choice reads
      // "-1". The largest 16-bit index gives five digits, which fit the buffer.
      std::snprintf(text, sizeof text, "%d", nRUN_ValeurSelecteur(o) < 0 ? -1 : nRUN_ValeurSelecteur(o) + 1);
      return Resultat(op, text, host, true);
    }
    default:
      return -1;
  }
}

std::int16_t Interrupteurs(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  std::int16_t i = op->nIndice;
  switch (op->nCode) {
    case CHP_AFFECTE: case CHP_MODIFIE: case CHP_AJOUTE: case CHP_INSERE: case CHP_SUPPRIME: {
      if (HorsBornes(o, op, i)) return 3;
      char c = op->nCode == CHP_SUPPRIME ? '\0' : Valeur(op)[0];
      // The first character alone decides: the byte 1, '1', 'O' or 'o' checks the box, and
      // anything else, an empty value included, unchecks it.
      Coche(o, i, c == 1 || c == '1' || c == 'O' || c == 'o');
      return 3;
    }
    case CHP_LIT: case CHP_TEXTE: case CHP_BRUT: {
      // Reading an index out of range answers "-1" without marking the operation refused, unlike
      // an assignment.
      if (i < 0 || i >= n) return Resultat(op, "-1", host, true);
      bool on = rows[i].cCoche != 0;
      if (host && op->nCode == CHP_LIT) {
        // The host gets both forms at once: "1" with "O" when checked, "0" with "N" when not.
        vINS_ResultatNumeroContenu(on ? "1" : "0", on ? "O" : "N");
        return 3;
      }
      return Resultat(op, on ? "1" : "0", host, true);
    }
    // These codes ignore the index and uncheck the whole group.
    case CHP_VIDE: case CHP_CACHE: case CHP_RAZ:
      for (std::int16_t k = 0; k < n; ++k) Coche(o, k, false);
      return 3;
    default:
      return -1;
  }
}

}  // namespace

// Fills columns from top to bottom, then left to right, and returns the size of the whole grid.
// Positions are relative to the options' area. `out` may be null when only the size is wanted, and
// a count of zero or less gives a size of 0 by 0 and writes no place.
void vCHP_DisposeOptions(const CHP_DescSelecteur* d, const std::int16_t* widths, std::int16_t count,
                         std::int16_t line, CHP_PlaceOption* out, std::int16_t* width, std::int16_t* height) {
  *width = *height = 0;
  if (count <= 0) return;
  // The early return above guarantees a count of at least 1, which keeps the clamp's bounds in
  // order.
  int columns = std::clamp<int>(d->nColonnes, 1, count);
  int perColumn = (count + columns - 1) / columns;
  // Rounding up the rows can leave a column empty, so the columns are counted again: 4 options in
  // 3 columns need 2 rows each, which fills only 2 columns.
  columns = (count + perColumn - 1) / perColumn;
  int mark = d->nMarque, gap = d->nEcart, between = d->nEcartColonnes, rowGap = d->nEcartLignes;
  int cell = nCHP_HauteurOption(d, line);
  std::vector<int> columnWidth(static_cast<std::size_t>(columns), 0);
  // The extra 2 leaves room for the focus rectangle, which goes one pixel past the label. A mark
  // of 13, a gap of 4 and a label of 50 make a button of 69.
  auto buttonWidth = [&](int i) { return mark + gap + widths[i] + 2; };
  for (int i = 0; i < count; ++i) {
    int& c = columnWidth[static_cast<std::size_t>(i / perColumn)];
    c = std::max(c, buttonWidth(i));
  }
  // The surplus is split evenly and the remainder dropped: 10 over 3 columns adds 3 to each, the
  // last one included.
  int share = d->nSurplus > 0 ? d->nSurplus / columns : 0;
  std::vector<int> x(static_cast<std::size_t>(columns), 0);
  int at = 0;
  for (int c = 0; c < columns; ++c) {
    x[static_cast<std::size_t>(c)] = at;
    // With columns 60 and 40 wide, no share and 8 between them, the second starts at 68 and the
    // total is 108; nothing is added between after the last.
    at += columnWidth[static_cast<std::size_t>(c)] + share + (c + 1 < columns ? between : 0);
  }
  for (int i = 0; out && i < count; ++i) {
    int c = i / perColumn, r = i % perColumn;
    // The free space runs from the button's right edge to the next column: in a first column whose
    // neighbour starts at 68, a button of 45 leaves 23. The last column has none.
    int free = c + 1 < columns ? x[static_cast<std::size_t>(c + 1)] - x[static_cast<std::size_t>(c)] - buttonWidth(i) : 0;
    out[i] = CHP_PlaceOption{static_cast<std::int16_t>(x[static_cast<std::size_t>(c)]),
                             static_cast<std::int16_t>(r * (cell + rowGap)), static_cast<std::int16_t>(buttonWidth(i)),
                             static_cast<std::int16_t>(std::max(free, 0)), static_cast<std::uint8_t>(c)};
  }
  *width = static_cast<std::int16_t>(at);
  *height = static_cast<std::int16_t>(perColumn * cell + (perColumn - 1) * rowGap);
}

std::int16_t nCHP_HauteurOption(const CHP_DescSelecteur* d, std::int16_t line) {
  // The taller of mark and label decides, plus 2: a mark of 13 beside a label of 16 gives 18.
  return static_cast<std::int16_t>(std::max<int>(d->nMarque, line) + 2);
}

FEN_Objet* pstCHP_CreeSelecteur(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  return Cree(w, rect, description, CHP_OPTIONS_RADIO);
}

FEN_Objet* pstCHP_CreeInterrupteurs(FEN_Contexte* w, const win::RECT* rect, void* description, const void*) {
  return Cree(w, rect, description, CHP_INTERRUPTEURS);
}

// Returns the rows with their count, or null with a count of 0 for a null object, another type of
// object, or a selector without options. The rows lie inside the record, so the pointer must be
// fetched again after Options() has rebuilt it.
CHP_Option* pCHP_Options(const FEN_Objet* o, std::int16_t* count) {
  *count = 0;
  if (!o || o->nType != O_MULTISELECT) return nullptr;
  const CHP_DescSelecteur* d = Desc(o);
  std::int16_t n = d->nOptions;
  auto* rows = n > 0 ? static_cast<CHP_Option*>(win::PtrFromFar(d->lpRangs, n * sizeof(CHP_Option))) : nullptr;
  if (rows) *count = n;
  return rows;
}

// Gives the radio choice counted from 0. Check boxes also read -1, because their nChoix is set so
// at creation and on each rebuild.
std::int16_t nRUN_ValeurSelecteur(const FEN_Objet* o) {
  return o && o->nType == O_MULTISELECT ? Desc(o)->nChoix : std::int16_t{-1};
}

void vCHP_DessineSelecteur(win::HDC dc, FEN_Objet* o) {
  const CHP_DescSelecteur* d = Desc(o);
  win::RECT all{0, 0, o->nLargeur, o->nHauteur};
  win::HBRUSH back = Fond(o);
  win::FillRect(dc, &all, back);
  win::RECT frame = d->rcCadre;
  vDES_DessineCadre(dc, &d->stCadre, &frame);
  const char* caption = static_cast<const char*>(win::PtrFromFar(d->lpTexte));
  win::RECT r = d->rcLibelle;
  if (!caption || !*caption || r.right <= r.left) return;
  // The frame is drawn first and the caption's area is then filled over it, so the frame's line
  // does not run through the text.
  win::FillRect(dc, &r, back);
  win::HGDIOBJ old = win::SelectObject(dc, Police(d->pPoliceLibelle));
  win::SetBkMode(dc, win::TRANSPARENT);
  bool greyed = (o->cEtat & (OBJ_GRISE | OBJ_INACTIF)) != 0;
  std::uint32_t ink = greyed ? win::GetSysColor(win::COLOR_GRAYTEXT) : Texte(d->stCouleurs.stTexte, win::COLOR_WINDOWTEXT);
  win::SetTextColor(dc, ink);
  DessineTexte(o, dc, caption, r, ink, true);
  win::SelectObject(dc, old);
}

std::int16_t nCHP_DessineOption(FEN_Objet* o, const void* item) {
  const auto* di = static_cast<const win::DRAWITEMSTRUCT*>(item);
  std::int16_t i = Indice(o, di->hwndItem);
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  // A window that is not one of the option buttons is reported as not drawn, before a row is used.
  if (i < 0) return 0;
  const CHP_DescSelecteur* d = Desc(o);
  win::HDC dc = di->hDC;
  win::RECT r = di->rcItem;
  win::FillRect(dc, &r, Fond(o));
  bool disabled = (di->itemState & win::ODS_DISABLED) || (rows[i].cEtat & (OBJ_GRISE | OBJ_INACTIF));
  bool pushed = (di->itemState & win::ODS_SELECTED) != 0;
  int mark = d->nMarque;
  // Centres the mark in the button: in a height of 18, a mark of 13 starts 2 below the top.
  int top = r.top + (r.bottom - r.top - mark) / 2;
  std::uint32_t ink = win::GetSysColor(disabled ? win::COLOR_GRAYTEXT : win::COLOR_WINDOWFRAME);
  // The outline thickens while the button is pressed, the sole sign of the press.
  win::HGDIOBJ oldPen = win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, pushed ? 2 : 1, ink));
  win::HGDIOBJ oldBrush = win::SelectObject(dc, hGDI_BrosseUnie(win::GetSysColor(win::COLOR_WINDOW)));
  bool on = rows[i].cCoche != 0;
  if (Cases(o)) {
    win::Rectangle(dc, r.left, top, r.left + mark, top + mark);
    if (on) {
      // The cross goes back to a thin pen even while the outline is thick. The object replaced
      // here is ours, so oldPen still holds the one to restore.
      win::SelectObject(dc, hGDI_Crayon(win::PS_SOLID, 1, ink));
      win::MoveTo(dc, r.left + 2, top + 2);
      win::LineTo(dc, r.left + mark - 2, top + mark - 2);
      win::MoveTo(dc, r.left + mark - 3, top + 2);
      win::LineTo(dc, r.left + 1, top + mark - 2);
    }
  } else {
    win::Ellipse(dc, r.left, top, r.left + mark, top + mark);
    if (on) {
      win::SelectObject(dc, hGDI_BrosseUnie(ink));
      // Inset by 3 on each side, so a mark of 13 gets a dot of 7.
      win::Ellipse(dc, r.left + 3, top + 3, r.left + mark - 3, top + mark - 3);
    }
  }
  win::SelectObject(dc, oldBrush);
  win::SelectObject(dc, oldPen);
  const char* label = static_cast<const char*>(win::PtrFromFar(rows[i].lpTexte));
  if (!label) label = "";
  win::HGDIOBJ oldFont = win::SelectObject(dc, Police(d->pPoliceOptions));
  win::SetBkMode(dc, win::TRANSPARENT);
  std::uint32_t text = disabled ? Texte(d->stGrise, win::COLOR_GRAYTEXT) : Texte(d->stCouleurs.stTexte, win::COLOR_WINDOWTEXT);
  win::SetTextColor(dc, text);
  int x = r.left + mark + d->nEcart;
  int h = rows[i].nHauteur;
  // The box has the size stored by Options(), centred by the label's own height, so labels and
  // marks share a middle line.
  win::RECT t{static_cast<std::int16_t>(x), static_cast<std::int16_t>(r.top + (r.bottom - r.top - h) / 2),
              static_cast<std::int16_t>(x + rows[i].nLargeur), 0};
  t.bottom = static_cast<std::int16_t>(t.top + h);
  DessineTexte(o, dc, label, t, text, false);
  // An empty label shows no focus rectangle, since there is no text to surround.
  if ((di->itemState & win::ODS_FOCUS) && *label) {
    win::RECT f{static_cast<std::int16_t>(t.left - 1), t.top, static_cast<std::int16_t>(t.right + 1), t.bottom};
    win::DrawFocusRect(dc, &f);
  }
  win::SelectObject(dc, oldFont);
  return 1;
}

bool bCHP_ProcSelecteur(win::HWND h, FEN_Objet* o, FEN_Contexte* w, fen::UINT m, fen::WPARAM wp, win::LPARAM l,
                        win::LRESULT* out) {
  std::int16_t i = Indice(o, h);
  CHP_DescSelecteur* d = Desc(o);
  // Read as signed: under capture the pointer can be left of or above the button, and -5 taken as
  // unsigned would be 65531.
  auto x = static_cast<std::int16_t>(win::LOWORD(static_cast<win::DWORD>(l)));
  auto y = static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(l)));
  switch (m) {
    case win::WM_SETFOCUS:
      // Focus that arrives by any route updates the current option here, so the next key starts
      // from the right button.
      Courante(o, i);
      bCHP_TraitePriseFocus(w, o);
      return false;
    case win::WM_ERASEBKGND:
      *out = 0;
      return true;
    case win::WM_MOUSEMOVE:
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    case win::WM_LBUTTONDOWN:
      vCHP_NoteClicSouris(w, win::POINT{x, y});
      // The pressed option is remembered so that a later release toggles a box only if the press
      // began on the same one.
      d->nAppuye = i;
      Courante(o, i);
      nBUL_TraiteSouris(static_cast<win::UINT>(m), o);
      return false;
    case win::WM_LBUTTONDBLCLK:
      // A second press: pushed and captured by the runtime itself.
      vCHP_NoteClicSouris(w, win::POINT{x, y});
      d->nAppuye = i;
      Courante(o, i);
      fen::Envoie(h, fen::BM_SETSTATE_, 1, 0);
      win::SetCapture(h);
      d->bPousse = 1;
      *out = 0;
      return true;
    case win::WM_LBUTTONUP: {
      win::RECT c;
      win::GetClientRect(h, &c);
      bool inside = x >= 0 && x < c.right && y >= 0 && y < c.bottom;
      // A box toggles on release, not on press, and sliding off the button before releasing
      // cancels it.
      if (i >= 0 && d->nAppuye == i && inside && Cases(o)) Bascule(o, i);
      // Fetched again because Bascule() signals a modification in between.
      d = Desc(o);
      d->nAppuye = -1;
      // This branch undoes what the double click set up: pushed state and capture. An ordinary
      // press skips it and leaves the release to the caller.
      if (d->bPousse) {
        d->bPousse = 0;
        fen::Envoie(h, fen::BM_SETSTATE_, 0, 0);
        win::ReleaseCapture();
        // A radio option released inside after a double click is chosen.
        if (inside && !Cases(o)) vCHP_ClicOption(o, h);
        *out = 0;
        return true;
      }
      return false;
    }
    case win::WM_RBUTTONDOWN: case win::WM_RBUTTONDBLCLK:
      nCHP_PosteValidation(w, o, 1);
      return false;
    case win::WM_KEYDOWN: case win::WM_KEYUP: case win::WM_CHAR: case win::WM_SYSKEYDOWN: case win::WM_SYSKEYUP:
    case win::WM_SYSCHAR:
      if (!bCHP_TraiteClavier(w, o, h, m, wp)) return false;
      *out = 0;
      return true;
    default:
      return false;
  }
}

void vCHP_ClicOption(FEN_Objet* o, win::HWND button) {
  // Boxes are left out because bCHP_ProcSelecteur() already toggles them on release.
  if (Cases(o)) return;
  std::int16_t i = Indice(o, button);
  Courante(o, i);
  if (Choisit(o, i)) nCHP_SignaleModif(o);
}

std::int16_t bCHP_EspaceSelecteur(FEN_Objet* o) {
  // The 0 for a radio selector says the key was not used here.
  if (!Cases(o)) return 0;
  Bascule(o, Desc(o)->nCourant);
  return 1;
}

std::int16_t bCHP_TabSelecteur(FEN_Contexte*, FEN_Objet* o, bool backwards) {
  // Tab steps between boxes only. For a radio selector, or when no usable box is left in that
  // direction, 0 is returned so that the caller can deal with the key.
  if (!Cases(o)) return 0;
  std::int16_t next = Voisine(o, Desc(o)->nCourant, backwards ? -1 : 1);
  if (next < 0) return 0;
  Focus(o, next);
  return 1;
}

std::int16_t bCHP_DirectionSelecteur(FEN_Contexte*, FEN_Objet* o, fen::WPARAM key) {
  int step = key == win::VK_LEFT || key == win::VK_UP ? -1 : key == win::VK_RIGHT || key == win::VK_DOWN ? 1 : 0;
  if (!step) return 0;
  std::int16_t next = Voisine(o, Desc(o)->nCourant, step);
  // At either end the arrow counts as used but nothing moves; there is no wrap.
  if (next < 0) return 1;
  // In a radio selector the arrow moves the choice together with the focus; among boxes it moves
  // the focus and leaves the marks alone.
  if (!Cases(o) && Choisit(o, next)) nCHP_SignaleModif(o);
  Focus(o, next);
  return 1;
}

void vCHP_PremiereCaseLibre(FEN_Objet* o, bool forward) {
  if (!o || o->nType != O_MULTISELECT || !Cases(o)) return;
  // The start lies just outside the list, -1 or the count, so the first or last box is itself a
  // candidate. The current option is recorded but no focus is given here.
  std::int16_t i = Voisine(o, forward ? std::int16_t{-1} : Desc(o)->nOptions, forward ? 1 : -1);
  if (i >= 0) Courante(o, i);
}

std::int16_t nCHP_OptionCourante(const FEN_Objet* o) {
  const CHP_DescSelecteur* d = Desc(o);
  return d->byType == CHP_INTERRUPTEURS ? d->nCourant : d->nChoix;
}

std::int16_t nCHP_ManipSelecteur(FEN_Objet* o, CHP_Operation* op, std::int16_t host) {
  // Operations common to both kinds are settled first; what the kind's own function answers with
  // -1 goes on to the operations shared with other fields.
  switch (op->nCode) {
    case CHP_ETAT: return Etat(o, op);
    case CHP_COMPTE: return Resultat(op, std::to_string(Desc(o)->nOptions).c_str(), host, true);
    case CHP_LIBELLE: return Libelle(o, op, host);
    case CHP_REMPLIT: return 3;
    default: break;
  }
  std::int16_t r = Cases(o) ? Interrupteurs(o, op, host) : Radio(o, op, host);
  return r >= 0 ? r : nCHP_ManipCommune(o, op, host);
}

namespace {

// The depth of the options' area: down to its lowest button.
std::int16_t Profondeur(const FEN_Objet* o) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  int bottom = 0;
  for (std::int16_t i = 0; rows && i < n; ++i) {
    std::int16_t y = rows[i].nY, h = rows[i].nHauteur;  // packed: read by value
    // A button at 44 with a height of 18 gives a depth of 62. The maximum is taken because columns
    // may be of unequal length.
    bottom = std::max(bottom, y + nCHP_HauteurOption(Desc(o), h));
  }
  return static_cast<std::int16_t>(bottom);
}

// The selector and each option's button repainted.
void Invalide(const FEN_Objet* o) {
  if (o->hObjet) win::InvalidateRect(o->hObjet, nullptr, 1);
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  for (std::int16_t i = 0; rows && i < n; ++i) Redessine(rows[i]);
}

// Each option's button moved and sized to its place.
void Replace(const FEN_Objet* o) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  // The stacking order is kept, so the buttons stay above the caption's STATIC.
  for (std::int16_t i = 0; rows && i < n; ++i)
    win::SetWindowPos(rows[i].hBouton, 0, static_cast<std::int16_t>(o->nX + rows[i].nX),
                      static_cast<std::int16_t>(o->nY + rows[i].nY), rows[i].nLargeurBouton,
                      nCHP_HauteurOption(Desc(o), rows[i].nHauteur), win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Pieces of a text cut at TAB (and at LF when `lines`).
std::vector<std::string> Morceaux(const std::string& text, bool lines) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    // Unlike Lignes(), this keeps empty pieces, the last one included: "A\t\tB" gives "A", "" and
    // "B", and an empty text gives one empty piece.
    std::size_t end = text.find_first_of(lines ? "\t\n" : "\t", at);
    std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (lines && !piece.empty() && piece.back() == '\r') piece.pop_back();
    out.push_back(piece);
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

// A caption's colour codes: the labels take the text colour too.
bool Couleurs(FEN_Objet* o, const char* codes) {
  bool fore = false;
  if (!bCHP_CouleursLibelle(o, codes, &fore)) return false;
  // The options are drawn with the description's colours, not the object's, so the new text colour
  // must be copied there to reach them.
  if (fore) Desc(o)->stCouleurs.stTexte = o->stCouleurs.stTexte;
  Invalide(o);
  return true;
}

}  // namespace

// The text's first or last byte selects the action: 0x1F then 'C' brings colour codes, a leading
// byte 4 a new caption, a trailing byte 4 a new set of options; otherwise it is a list of labels
// cut at TAB. The tests run in that order, so a text with byte 4 at both ends is a caption.
// Returns 1 on success and 0 on failure.
std::int16_t bRUN_FixeLibelleSelecteur(FEN_Objet** object, const char* text) {
  FEN_Objet* o = *object;
  std::string t = text ? text : "";
  if (t.size() >= 2 && t[0] == 0x1F && t[1] == 'C') return Couleurs(o, t.c_str() + 2) ? 1 : 0;
  if (!t.empty() && t[0] == 4) {
    std::string caption = t.substr(1);
    if (caption.empty()) return 1;
    // Labels and rows are copied out before the record is rewritten, so marks and buttons survive
    // a change of caption.
    if (!Options(object, caption, Etiquettes(o), Rangs(o))) return 0;
    o = *object;
    bRUN_RaccourciLibelle(o, 0, caption.c_str());
    if (bCHP_TexteEnrichi(caption.c_str())) o->wFlags |= OBJ_ESCAPES;
    else o->wFlags &= static_cast<std::uint16_t>(~OBJ_ESCAPES);
    Invalide(o);
    return 1;
  }
  if (!t.empty() && t.back() == 4) {
    t.pop_back();
    return bRUN_RefaitOptions(object, t.c_str());
  }
  std::vector<std::string> labels = Etiquettes(o);
  std::vector<std::string> pieces = Morceaux(t, false);
  // An empty piece keeps its label: with "Red", "Green", "Blue", the text "\tLime" changes the
  // second alone. Pieces beyond the last option are ignored.
  for (std::size_t k = 0; k < pieces.size() && k < labels.size(); ++k)
    if (!pieces[k].empty()) labels[k] = pieces[k];
  if (!Options(object, Legende(o), labels, Rangs(o))) return 0;
  o = *object;
  std::string joined;
  for (const std::string& l : labels) joined += l + "\t";
  if (bCHP_TexteEnrichi(joined.c_str())) o->wFlags |= OBJ_ESCAPES_OPTIONS;
  else o->wFlags &= static_cast<std::uint16_t>(~OBJ_ESCAPES_OPTIONS);
  // New labels have new widths, so places are computed first, then the buttons moved, then
  // repainted.
  Place(o);
  Replace(o);
  Invalide(o);
  return 1;
}

std::int16_t bRUN_RefaitOptions(FEN_Objet** object, const char* text) {
  FEN_Objet* o = *object;
  std::vector<std::string> labels = Morceaux(text ? text : "", true);
  // Without text the number of options stays, at least one, with blank labels.
  if (!text || !*text) labels.assign(static_cast<std::size_t>(std::max<std::int16_t>(Desc(o)->nOptions, 1)), "");
  // The old depth and the focus must be read now, before the old buttons and rows disappear.
  std::int16_t before = Profondeur(o);
  bool focused = false;
  for (const CHP_Option& row : Rangs(o)) focused = focused || (row.hBouton && win::GetFocus() == row.hBouton);
  // The buttons go before Options() runs without kept rows, since that zeroes their handles and
  // nothing could then destroy them.
  vCHP_DetruitOptions(o, vFEN_RetireHandleObjet);
  if (!Options(object, Legende(o), labels)) return 0;
  o = *object;
  Place(o);
  CHP_DescSelecteur* d = Desc(o);
  d->nChoix = Cases(o) ? std::int16_t{-1} : std::int16_t{0};
  d->nAppuye = -1;
  if (!Boutons(o)) {
    nMSG_Erreur(NOM_SELECTEUR);
    return 0;
  }
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  if (!Cases(o)) rows[0].cCoche = 1;
  if (focused) Focus(o, 0);
  else Courante(o, 0);
  // The selector and its frame follow the options' new depth.
  std::int16_t delta = static_cast<std::int16_t>(Profondeur(o) - before);
  d = Desc(o);
  d->rcCadre.bottom = static_cast<std::int16_t>(d->rcCadre.bottom + delta);
  win::HWND parent = o->hObjet ? win::GetParent(o->hObjet) : 0;
  // The former area is kept so that the parent repaints what a shorter selector no longer covers.
  win::RECT old{o->nX, o->nY, static_cast<std::int16_t>(o->nX + o->nLargeur), static_cast<std::int16_t>(o->nY + o->nHauteur)};
  o->nHauteur = static_cast<std::int16_t>(o->nHauteur + delta);
  if (o->hObjet) win::SetWindowPos(o->hObjet, 0, 0, 0, o->nLargeur, o->nHauteur, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  if (parent) win::InvalidateRect(parent, &old, 1);
  Invalide(o);
  return 1;
}

void vCHP_DetruitOptions(FEN_Objet* o, void (*forget)(FEN_Contexte*, win::HWND)) {
  std::int16_t n = 0;
  CHP_Option* rows = pCHP_Options(o, &n);
  FEN_Contexte* w = o->pFenetre.get();
  for (std::int16_t i = 0; rows && i < n; ++i) {
    win::HWND h = rows[i].hBouton;
    // Cleared before the window is destroyed, so messages sent meanwhile no longer match this
    // option in Indice().
    rows[i].hBouton = 0;
    if (!h) continue;
    // The window context drops the handle while it is still valid; without a context there is
    // nothing to tell.
    if (w) forget(w, h);
    if (win::IsWindow(h)) win::DestroyWindow(h);
  }
  // It pointed to one of the destroyed buttons; Courante() sets it again once new ones exist.
  o->hControle = 0;
}

}  // namespace kv
