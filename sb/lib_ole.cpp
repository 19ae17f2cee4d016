// The OLE functions of Sarbo (family 1, 0x1C1 to 0x1CB): each names an OLE
// field of the current window and works on its object (output/ole.h).
#include <cstring>
#include <iterator>
#include <string>

#include "core/fic.h"
#include "core/mem.h"
#include "core/msg.h"
#include "output/ole.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "vazovar/fen_boucle.h"
#include "win/codepage.h"
#include "win/input.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

// The field named by argument 1 and the current window's document; FALSE
// when either is missing (2085 for an unknown name).
bool ChampOle(const char* name, win::HWND* field, OLE_Document** document) {
  // AnsiUpper writes into the text it is given, so it works on a copy and the argument keeps its
  // spelling.
  std::string n = name;
  win::AnsiUpper(n.data());
  *field = hOLE_ChampNomme(n.c_str(), document);
  return *field && *document;
}

// Argument 1 as a text even when it is not one (OLECopie and OLEJoue do
// not check it): empty then.
const char* TexteLibre(std::int16_t i) {
  return bLIB_TypeTexte(cLIB_Type(i)) ? static_cast<const char*>(pLIB_Valeur(i)) : "";
}

// Waiting is the default: a missing or non-numeric argument gives 1, and a script must pass 0 to
// get control back at once.
std::int16_t Attente(std::int16_t i) {
  if (nLIB_NbParam() < i || !bLIB_TypeNumerique(cLIB_Type(i))) return 1;
  return nLIB_Entier(i);
}

void Redessine(win::HWND hwnd) {
  win::InvalidateRect(hwnd, nullptr, win::TRUE);
  // Has the field painted now and not when the queue next runs empty.
  win::UpdateWindow(hwnd);
}

// Runs the message loop until the user has closed the field's server.
void AttendFermeture(win::HWND field) {
  while (!bOLE_ChampLibre(field)) {
    bRUN_BoucleMessages();
    // Tested again because the messages just handled may have closed the server; WaitMessage would
    // then sleep until some unrelated message arrived.
    if (!bOLE_ChampLibre(field)) win::WaitMessage();
  }
  Redessine(field);
}

// A double click on the field with the verb, as the user would give it.
void DoubleClic(win::HWND field, win::UINT verb) {
  // wParam, which carries key flags in a real double click, holds the verb number here, so the
  // field's window procedure has to read it that way. SendMessage returns once the message is
  // handled, which lets callers look at the object right after.
  win::SendMessage(field, win::WM_LBUTTONDBLCLK, static_cast<win::WPARAM>(verb), 1);
  win::POINT p;
  win::GetCursorPos(&p);
  win::ScreenToClient(field, &p);
  // Packs x into the low word and y into the high word: (3, 2) gives 0x00020003. The casts to WORD
  // keep a negative x from spilling into the half that belongs to y.
  win::SendMessage(field, win::WM_LBUTTONUP, 0, static_cast<win::LPARAM>(static_cast<win::WORD>(p.x) | static_cast<win::DWORD>(static_cast<win::WORD>(p.y)) << 16));
}

OLE_Objet* ObjetOuMessage(win::HWND field) {
  OLE_Objet* o = pstOLE_ObjetDuChamp(field);
  // An entry without an object inside counts as no object, so callers that get a pointer can rely
  // on pstObjet being set.
  if (!o || !o->pstObjet) {
    nMSG_Erreur(3882);
    return nullptr;
  }
  return o;
}

std::int16_t Bool(bool v) { return nLIB_ResultatEntier(v ? 1 : 0); }

// Shared by both creations. Argument 2 is the file to copy when fromFile is set; otherwise it goes
// to nOLE_NouvelObjet as its third argument and no file is passed.
std::int16_t Cree(bool fromFile) {
  vLIB_VerifNbParamEntre(2, 3);
  const char* name = pszLIB_Texte(1);
  const char* arg = pszLIB_Texte(2);
  std::int16_t wait = Attente(3);
  win::HWND field;
  OLE_Document* d;
  // Checked before a slot is requested, so a missing file leaves the document as it was.
  if (fromFile && !bFIC_ExisteFic(arg)) return Bool(false);
  if (!ChampOle(name, &field, &d)) return Bool(false);
  std::string upper = name;
  win::AnsiUpper(upper.data());
  std::int16_t slot = nOLE_NouvelObjet(field, d, fromFile ? "" : arg, upper.c_str(), fromFile ? arg : nullptr);
  if (slot == OLE_AUCUN) return Bool(false);
  bool ok = bOLE_CreeObjet(d->pstObjets[slot], fromFile ? arg : nullptr);
  // Blocks only after a successful creation; a failure returns at once, whatever the wait argument
  // says.
  if (ok && wait) AttendFermeture(field);
  return Bool(ok);
}

std::int16_t OLECreeVide() { return Cree(false); }
std::int16_t OLECreeCopie() { return Cree(true); }

std::int16_t OLEDessine() {
  vLIB_VerifNbParam(1);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(pszLIB_Texte(1), &field, &d) || !ObjetOuMessage(field)) return Bool(false);
  Redessine(field);
  return Bool(true);
}

std::int16_t OLEEdite() {
  vLIB_VerifNbParamEntre(1, 2);
  const char* name = pszLIB_Texte(1);
  std::int16_t wait = Attente(2);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(name, &field, &d)) return Bool(false);
  OLE_Objet* o = ObjetOuMessage(field);
  if (!o) return Bool(false);
  DoubleClic(field, 0);
  // The flag is read after the double click has been fully handled, so true means that the server
  // opened and says nothing about what the user changed.
  bool ok = o->bOuvert != 0;
  if (ok && wait) AttendFermeture(field);
  return Bool(ok);
}

std::int16_t OLEColle() {
  vLIB_VerifNbParam(1);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(pszLIB_Texte(1), &field, &d)) return Bool(false);
  return Bool(bOLE_Colle(d, field));
}

std::int16_t OLECopie() {
  vLIB_VerifNbParam(1);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(TexteLibre(1), &field, &d)) return Bool(false);
  OLE_Objet* o = ObjetOuMessage(field);
  return Bool(o && bOLE_Copie(d, o));
}

std::int16_t OLESauve() {
  vLIB_VerifNbParam(2);
  const char* name = pszLIB_Texte(1);
  const char* file = pszLIB_Texte(2);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(name, &field, &d)) return Bool(false);
  OLE_Objet* o = ObjetOuMessage(field);
  return Bool(o && bOLE_SauveFichier(o, file));
}

std::int16_t OLECharge() {
  vLIB_VerifNbParam(2);
  const char* name = pszLIB_Texte(1);
  const char* file = pszLIB_Texte(2);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(name, &field, &d)) return Bool(false);
  bool ok = nOLE_ChargeObjet(field, d, file);
  // The file is attached to the field only once the load has succeeded.
  if (ok) vOLE_FixeFichierChamp(field, file);
  return Bool(ok);
}

// A text block of the memory layer as the result, then freed.
std::int16_t Texte(char* block) {
  if (!block) return nLIB_ResultatTexte("");
  std::size_t n = std::strlen(block);
  // Text beyond 32767 characters is cut. The result must be made before the block is freed, since
  // it is read from there.
  std::int16_t r = nLIB_ResultatTexte(block, static_cast<std::uint16_t>(n > 32767 ? 32767 : n));
  bMEM_Libere(block);
  return r;
}

std::int16_t OLEServeur() {
  vLIB_VerifNbParam(0);
  std::int16_t n;
  return Texte(pszOLE_Serveurs(&n));
}

// With one argument the result is the list of the object's verbs; with two, the named verb is
// played and the result is a truth value. Failures follow the same split: the empty text in the
// first form, false in the second.
std::int16_t OLEJoue() {
  vLIB_VerifNbParamEntre(1, 2);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(TexteLibre(1), &field, &d)) return nLIB_NbParam() == 1 ? nLIB_ResultatTexte("") : Bool(false);
  OLE_Objet* o = ObjetOuMessage(field);
  if (!o) return nLIB_NbParam() == 1 ? nLIB_ResultatTexte("") : Bool(false);
  std::int16_t n;
  char* verbs = pszOLE_Verbes(o->szClasse, &n);
  if (nLIB_NbParam() == 1) return Texte(verbs);
  // The list is copied so that the block can be freed here, before the several exits of the search
  // below.
  std::string wanted = TexteLibre(2), all = verbs ? verbs : "";
  if (verbs) bMEM_Libere(verbs);
  std::size_t at = 0;
  // The verb number is the position in the list: with Play and Edit on two lines, Edit starts at
  // offset 6 and is found as verb 1. The comparison is exact, case included.
  for (win::UINT verb = 0; !all.empty() && at <= all.size(); ++verb) {
    std::size_t end = all.find("\r\n", at);
    // The last line need not end with a line break; the text then runs to the end of the list.
    if (all.substr(at, end == std::string::npos ? std::string::npos : end - at) == wanted) {
      DoubleClic(field, verb);
      // True means that the verb was found and its clicks sent, not that the server carried it
      // out.
      return Bool(true);
    }
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return Bool(false);
}

std::int16_t OLEExecute() {
  vLIB_VerifNbParam(2);
  const char* name = pszLIB_Texte(1);
  const char* command = pszLIB_Texte(2);
  win::HWND field;
  OLE_Document* d;
  if (!ChampOle(name, &field, &d)) return Bool(false);
  return Bool(bOLE_Execute(pstOLE_ObjetDuChamp(field), command));
}

// Pairs each function number with its handler; a new function needs its entry here to be part of
// the group.
constexpr LIB_Entree kEntrees[] = {
    {0x1C1, OLECreeVide}, {0x1C2, OLECreeCopie}, {0x1C3, OLEDessine}, {0x1C4, OLEEdite},
    {0x1C5, OLEColle},    {0x1C6, OLECopie},     {0x1C7, OLESauve},   {0x1C8, OLECharge},
    {0x1C9, OLEServeur},  {0x1CA, OLEJoue},      {0x1CB, OLEExecute},
};

}  // namespace

const LIB_Groupe kLIB_Ole{kEntrees, std::size(kEntrees)};

}  // namespace kv
