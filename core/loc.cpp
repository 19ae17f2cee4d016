// Code location, procedure look-up and language variants.
#include "core/loc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "sb/composants.h"
#include "vazovar/chg_desc.h"
#include "vazovar/chg_format.h"
#include "vazovar/fen.h"
#include "vazovar/mnu.h"
#include "win/codepage.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/profile.h"
#include "win/text.h"

namespace kv {
namespace {

// A text with language variants is a run of pieces, each followed by this byte and then by one
// byte holding the piece's language number. pszPRJ_TexteLangue takes it apart.
constexpr std::uint8_t FIN_VARIANTE = 0x1A;
constexpr int VARIANTES_MAX = 14;
constexpr std::uint16_t MSG_PROCEDURE = 3064;
constexpr std::uint16_t MSG_INIT_PROJET = 3065;
constexpr std::uint16_t MSG_OPTION_MENU = 4227;
constexpr std::uint16_t MSG_METHODE = 4235, MSG_TERMINAISON = 4236, MSG_INITIALISATION = 4237;
constexpr std::uint16_t MSG_INIT_FENETRE = 3066, MSG_FERME_FENETRE = 3075, MSG_SORTIE = 3069, MSG_CLIC = 3083,
                        MSG_MODIFICATION = 3070, MSG_SORTIE_LIGNE = 4045;
// The window description record's word telling where its sources are
// (non-zero: CODEINTE of a ".KVE"), and its source handles by window code.
constexpr std::uint16_t GENRE_SOURCE = 647;
// Each code takes four characters, three letters and a separator, and nLOC_CodeDansListe answers
// its place counted from 1. The tables that go with a list are indexed by that place less one, so
// a code inserted or moved here has to be inserted or moved in them as well.
constexpr const char* kCodesFenetre = "INF\nFEF\nPRF\nPEF\nMOD\nREA\n";
constexpr std::uint16_t kSourcesFenetre[] = {47, 49, 51, 53, 55, 0};
constexpr const char* kCodesEtat = "INI\nSOR\nFIL\nAPL\n";
constexpr std::uint16_t kMessagesEtat[] = {3082, 3081, 3080, 3079};
constexpr std::uint16_t kSourcesEtat[] = {47, 49, 51, 53};
constexpr const char* kCodesChamp = "INI\nENT\nSOR\nACC\nVIS\nLAC\nLIA\nENL\nAVI\nAPI\nCAL\n";
// The zeros stand at SOR and ACC: DecritChamp replaces them with a message chosen by the control's
// type.
constexpr std::uint16_t kMessagesChamp[] = {3067, 3068, 0, 0, 3071, 3072, 3073, 3074, 3078, 3077, 3076};
// Offsets into the control's common object, not into its list entry. Codes may share a word: ENT
// and API both read the one at 57.
constexpr std::uint16_t kSourcesChamp[] = {51, 57, 59, 61, 53, 55, 127, 133, 59, 57, 59};

struct LocGlobals {
  std::int16_t nLangue;       // current language number
  char* pLangue;              // the language buffer
  // Filled in steps by the look-ups below. The element names they return point into it, so the
  // next call of pszLOC_NomElementCode overwrites them.
  LOC_Localisation stLoc;     // the last location found
};
win::PerClient<LocGlobals> g(KvSegment());

const std::uint8_t* Racine() { return bPRJ_ProjetCharge() ? pstPRJ_Projet() : nullptr; }

// Answers 0 when no project is loaded, which callers take as "no module" or "no object". The copy
// by memcpy allows an odd offset.
std::uint16_t MotRacine(std::uint32_t off) {
  std::uint16_t v = 0;
  if (const std::uint8_t* p = Racine()) std::memcpy(&v, p + off, 2);
  return v;
}

// The project's initialisation source handle when it names an object of
// SOURPRG (it comes from the file), else 0.
std::uint16_t SourceInit() {
  DYN_HandleObjet l = 0;
  dyn::Espace s = pstPRJ_EspaceSources(&l);
  std::uint16_t h = MotRacine(PRJ::SOURCE_INIT);
  return bCHG_HandleValide(s, h) ? h : 0;
}

// The name cut at its first '.'.
std::string Base(const char* name) {
  // "CALCUL.PRO" gives "CALCUL", and a name without a dot is returned whole.
  std::string s = name;
  std::size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

// The source handle of an element in a source list, 0 when none.
std::uint16_t Source(dyn::Espace space, DYN_HandleObjet list, const char* element) {
  DYN_HandleObjet h = 0;
  // The list is searched by the name without its extension, so the element "CALCUL.PRO" is looked
  // up as "CALCUL".
  if (nCHG_ChercheNomTrie(Base(element).c_str(), space, list, &h) < 0 || !bCHG_HandleValide(space, h)) return 0;
  return h;
}

// Cuts what does not fit, keeps the terminator and takes a null source as an empty text.
void Copie(char* dst, std::size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

// The current window's description, when its record still has its window.
const CHG_DescFenetre* DescriptionCourante() {
  const FEN_Contexte* w = pstFEN_ContexteCourantValide();
  if (!w || !w->hFenetre || !w->lpSource) return nullptr;
  return static_cast<const CHG_DescFenetre*>(win::PtrFromFar(w->lpSource, sizeof(CHG_DescFenetre)));
}

// An object of a space named by its reference, and its size (null when gone).
const std::uint8_t* Objet(win::FARPTR space, DYN_HandleObjet h, std::uint16_t* size) {
  dyn::Espace e = dyn::espDynReference(space);
  // On failure *size is left as it was, so callers set it to 0 beforehand; Mot then reads 0 from
  // the missing object.
  if (!e || !bCHG_HandleValide(e, h)) return nullptr;
  *size = dyn::nDynTaille(e, h);
  return static_cast<const std::uint8_t*>(dyn::pDynObjet(e, h));
}

// Reads a word only when it lies wholly inside the object, else answers 0. A missing object
// therefore passes through a chain of Objet and Mot calls as handle 0. The sum is made in unsigned
// int, so an offset near 65535 does not wrap round.
std::uint16_t Mot(const std::uint8_t* p, std::uint16_t size, std::uint16_t at) {
  std::uint16_t v = 0;
  if (p && at + 2u <= size) std::memcpy(&v, p + at, 2);
  return v;
}

// The code of an option of the window's menu: "OPTIONMENU(n).MNU", n its
// place among the description's 61-byte entries.
const char* DansMenu(LOC_Localisation& l, const CHG_DescFenetre* d, const void* code) {
  constexpr std::uint16_t ENTREE = 61, CODE = 12;
  dyn::Espace menu = dyn::espDynReference(d->lpMenu);
  if (!menu || !d->hMenu) return nullptr;
  DYN_HandleObjet entries = nMNU_EntreeReelle(menu, d->hMenu);
  std::uint16_t size = 0;
  const std::uint8_t* all = Objet(d->lpMenu, entries, &size);
  // Only whole entries are visited: an object of 130 bytes holds two of 61, the third would need
  // 183.
  for (std::uint16_t i = 0; all && (i + 1u) * ENTREE <= size; ++i) {
    DYN_HandleObjet h = Mot(all, size, static_cast<std::uint16_t>(i * ENTREE + CODE));
    // The code is recognised by the address of its object, so it must be the pointer to the
    // object's start, not one inside it.
    if (!h || !bCHG_HandleValide(menu, h) || dyn::pDynObjet(menu, h) != code) continue;
    std::snprintf(l.szElement, sizeof l.szElement, "OPTIONMENU(%u).MNU", i + 1u);
    Copie(l.szMembre, sizeof l.szMembre, "MENU");
    Copie(l.szFichier, sizeof l.szFichier, d->szFichier);
    return l.szElement;
  }
  return nullptr;
}

// A code of the current window: its procedure list, then its compiled
// event codes (with their sources in test mode).
const char* DansFenetre(LOC_Localisation& l, const void* code) {
  const CHG_DescFenetre* d = DescriptionCourante();
  if (!d) return nullptr;
  // bLOC_NomParCode writes the element name into the client's stLoc, the same record as l; that is
  // why l.szElement can be returned at once.
  if (bLOC_NomParCode(d->hPcode, dyn::espDynReference(d->lpPcode), nullptr, code)) return l.szElement;
  // Menu options come last, when neither of the window's two name lists holds the code. DansMenu
  // fills in file and member itself, in test mode or not.
  if (!bLOC_NomParCode(d->hPcodeInt, dyn::espDynReference(d->lpPcodeInt), nullptr, code)) return DansMenu(l, d, code);
  if (bINS_ModeTest()) {
    std::uint16_t size = 0;
    const std::uint8_t* rec = Objet(d->lpTable, d->hRacine, &size);
    Copie(l.szMembre, sizeof l.szMembre, Mot(rec, size, GENRE_SOURCE) ? "CODEINTE" : "SOURCEIN");
    Copie(l.szFichier, sizeof l.szFichier, d->szFichier);
    l.hSource = Source(dyn::espDynReference(d->lpSource), d->hSource, l.szElement);
  }
  return l.szElement;
}

// A control's code: the first control of that name in the description.
bool DecritChamp(LOC_Localisation& l, const CHG_DescFenetre* d, const std::string& nom, const std::string& suffixe,
                 char* description) {
  namespace e = chg::entree;
  std::uint16_t size = 0;
  const std::uint8_t* root = Objet(d->lpChamp, d->hChamp, &size);
  std::uint16_t listSize = 0;
  const std::uint8_t* list = Objet(d->lpChamp, Mot(root, size, 2), &listSize);
  // The stored count is capped by what the list object can hold, two bytes a handle: a list of 10
  // bytes gives at most 5 controls whatever the count says.
  std::uint16_t count = std::min<std::uint16_t>(Mot(root, size, 4), listSize / 2);
  for (std::uint16_t k = 0; k < count; ++k) {
    std::uint16_t n = 0;
    const std::uint8_t* entry = Objet(d->lpChamp, Mot(list, listSize, static_cast<std::uint16_t>(2 * k)), &n);
    if (!entry || n < e::TAILLE) continue;
    char name[22] = {};
    std::memcpy(name, entry + e::NOM, 21);
    // The wanted name is cut to 21 characters like the stored one, and both are put in capitals,
    // so a longer name still matches its stored form.
    char wanted[22] = {};
    Copie(wanted, sizeof wanted, nom.c_str());
    win::AnsiUpper(wanted);
    win::AnsiUpper(name);
    if (std::strcmp(name, wanted) != 0) continue;
    std::uint16_t kind = Mot(entry, n, e::TYPE);
    std::uint16_t commonSize = 0;
    const std::uint8_t* common = Objet(d->lpChamp, Mot(entry, n, e::COMMUN), &commonSize);
    std::int16_t i = nLOC_CodeDansListe(kCodesChamp, suffixe.c_str());
    description[0] = 0;
    // The control exists but the suffix is no known code: the call succeeds with an empty
    // description, and the source handle stays as the look-up left it.
    if (!i) return true;
    std::uint16_t message = kMessagesChamp[i - 1];
    // The third code, SOR, is described as a click for these control types and as an exit for the
    // others; the fourth, ACC, depends on the type in the same way.
    if (i == 3) message = kind == 6 || kind == 7 || kind == 18 || kind == 21 || kind == 22 || kind == 23 ? MSG_CLIC : MSG_SORTIE;
    if (i == 4) message = kind == 19 ? MSG_SORTIE_LIGNE : MSG_MODIFICATION;
    Copie(description, 261, pszMSG_Texte(message, {name}));
    l.hSource = Mot(common, commonSize, kSourcesChamp[i - 1]);
    return true;
  }
  return false;
}

// The description of a window's or a control's code (steps by the code's
// three letters); FALSE when the element is none of the window's.
bool DecritFenetre(LOC_Localisation& l, const std::string& nom, const std::string& suffixe, char* description) {
  const CHG_DescFenetre* d = DescriptionCourante();
  if (!d) return false;
  std::uint16_t size = 0;
  const std::uint8_t* rec = Objet(d->lpTable, d->hRacine, &size);
  // File and member are set before the element is recognised, so they may be filled in even when
  // the answer is FALSE.
  Copie(l.szFichier, sizeof l.szFichier, d->szFichier);
  Copie(l.szMembre, sizeof l.szMembre, Mot(rec, size, GENRE_SOURCE) ? "CODE" : "SOURCE");
  // Window codes are tried first and on the suffix alone; the name before the dot is not looked
  // at.
  if (std::int16_t i = nLOC_CodeDansListe(kCodesFenetre, suffixe.c_str())) {
    static constexpr std::uint16_t kMessages[] = {MSG_INIT_FENETRE, MSG_FERME_FENETRE};
    char langue[2] = {};
    // A two-byte buffer keeps just the first letter of the setting, which is all the test for 'U'
    // below needs.
    win::GetProfileString("KORVAN", "LANGUAGE", "FRENCH", langue, sizeof langue);
    static constexpr const char* kFrancais[] = {"Prise de focus de la fen\xEAtre", "Perte de focus de la fen\xEAtre",
                                                "Modification de taille de la fen\xEAtre"};
    static constexpr const char* kAnglais[] = {"Window focus gained", "Window focus lost", "Size change window"};
    // Places 1 and 2 have messages; 3 to 5 take the fixed texts at index 0 to 2, so PEF, the
    // fourth, gives "Window focus lost". REA, the sixth, gets no text and leaves the description
    // as it was.
    if (i <= 2) Copie(description, 261, pszMSG_Texte(kMessages[i - 1]));
    else if (i <= 5) Copie(description, 261, (langue[0] == 'U' ? kAnglais : kFrancais)[i - 3]);
    l.hSource = Mot(rec, size, kSourcesFenetre[i - 1]);
    return true;
  }
  if (nom.rfind("<ETAT>", 0) == 0) {
    std::int16_t i = nLOC_CodeDansListe(kCodesEtat, suffixe.c_str());
    // Unlike a control, a state with an unknown suffix is refused, and the caller then reports no
    // location.
    if (!i) return false;
    Copie(description, 261, pszMSG_Texte(kMessagesEtat[i - 1]));
    l.hSource = Mot(rec, size, kSourcesEtat[i - 1]);
    return true;
  }
  return DecritChamp(l, d, nom, suffixe, description);
}

// A class code: the element "NAME.CLA" of the component's SOURCE member.
const char* DansComposants(LOC_Localisation& l, const void* code) {
  CMP_Code c;
  if (!bCMP_TrouveCode(code, &c)) return nullptr;
  // Indexed by the value of c.genre, so the order must follow that enumeration.
  static constexpr std::uint16_t kGenres[] = {MSG_INITIALISATION, MSG_TERMINAISON, MSG_METHODE};
  std::snprintf(l.szElement, sizeof l.szElement, "%s.CLA", c.szNom);
  Copie(l.szGenre, sizeof l.szGenre, pszMSG_Texte(kGenres[static_cast<int>(c.genre)]));
  Copie(l.szMembre, sizeof l.szMembre, "SOURCE");
  Copie(l.szFichier, sizeof l.szFichier, reinterpret_cast<const char*>(c.pRacine + CMP::CHEMIN));
  l.hSource = c.wSource;
  return l.szElement;
}

}  // namespace

// --- language ---

void vLOC_InitLangue() {
  LocGlobals& c = *g;
  // The old buffer pointer is dropped without being freed, since in a copied data area it belongs
  // to another client.
  c = LocGlobals{};
  c.nLangue = LOC_LANGUE_DEPART;
  c.pLangue = static_cast<char*>(pMEM_Alloue(LOC_TAILLE_LANGUE));
}

void vLOC_FinLangue() {
  LocGlobals& c = *g;
  if (c.pLangue) bMEM_Libere(c.pLangue);
  c.pLangue = nullptr;
}

std::int16_t nLOC_Langue() { return g->nLangue; }
// Numbers below 1 become 1, so language 0 is never selected; a mark followed by 0 ends a text
// instead.
void vLOC_FixeLangue(std::int16_t language) { g->nLangue = language < 1 ? 1 : language; }

// The result lies in the client's single language buffer and lasts until the next call. Do not
// pass an earlier result back in: the buffer is emptied before the text is read, so it would come
// out empty.
const char* pszPRJ_TexteLangue(const char* text) {
  LocGlobals& c = *g;
  if (!c.pLangue) return "";
  c.pLangue[0] = 0;
  if (!text || !*text) return c.pLangue;
  auto garde = [&](const char* from, std::size_t n) {
    // A text longer than the buffer is cut to leave room for the terminator.
    n = n < LOC_TAILLE_LANGUE - 1 ? n : LOC_TAILLE_LANGUE - 1;
    std::memcpy(c.pLangue, from, n);
    c.pLangue[n] = 0;
  };
  const char* fin = std::strchr(text, FIN_VARIANTE);
  // Without a mark the text is the same for all languages.
  if (!fin) {
    garde(text, std::strlen(text));
    return c.pLangue;
  }
  const char* debut = text;
  // With <1A> for the mark, "Oui<1A>1Yes<1A>2" (1 and 2 being byte values) and language 2: the
  // first mark carries 1, so debut moves to "Yes"; the second carries 2 and "Yes" is kept. For
  // language 3 no mark matches and the result is empty.
  for (int k = 0; k < VARIANTES_MAX && fin; ++k) {
    auto langue = static_cast<std::uint8_t>(fin[1]);
    if (langue == c.nLangue) {
      // The piece for this language is empty: the first variant is used in its place.
      if (fin == debut) {
        const char* premier = std::strchr(text, FIN_VARIANTE);
        garde(text, static_cast<std::size_t>(premier - text));
      } else {
        garde(debut, static_cast<std::size_t>(fin - debut));
      }
      return c.pLangue;
    }
    // The text ends right after the mark; going on to fin + 2 would read past its terminator.
    if (!fin[1]) break;
    debut = fin + 2;
    fin = std::strchr(debut, FIN_VARIANTE);
  }
  return c.pLangue;
}

const char* pszPRJ_TexteLangueObjet(dyn::Espace space, DYN_HandleObjet h) {
  if (!h || !bCHG_HandleValide(space, h)) return pszPRJ_TexteLangue("");
  std::uint16_t n = dyn::nDynTaille(space, h);
  // The object is copied with its size because it need not end in a NUL; the copy supplies one.
  std::string t(static_cast<const char*>(dyn::pDynObjet(space, h)), n);
  return pszPRJ_TexteLangue(t.c_str());
}

// --- procedures ---

void* pstLOC_ChercheProcedure(const char* name, std::uint32_t* size, dyn::Espace* space, DYN_HandleObjet* handle) {
  // The outputs are cleared first and set only on a hit, so a failed search leaves them at zero.
  // Each may be null.
  if (size) *size = 0;
  if (space) *space = {};
  if (handle) *handle = 0;
  if (!name || !Racine()) return nullptr;
  char nom[32];
  // The name is cut to 23 characters, so that ".PRO" and the terminator still fit in the 32 bytes.
  std::snprintf(nom, 24, "%s", name);
  pszCHN_SupprimeBlancsFin(nom);
  if (!std::strchr(nom, '.')) std::strcat(nom, ".PRO");
  auto dans = [&](dyn::Espace e, DYN_HandleObjet liste) -> void* {
    DYN_HandleObjet h = 0;
    if (!e || nCHG_ChercheNomTrie(nom, e, liste, &h) < 0 || !bCHG_HandleValide(e, h)) return nullptr;
    if (size) *size = dyn::nDynTaille(e, h);
    if (space) *space = e;
    if (handle) *handle = h;
    return dyn::pDynObjet(e, h);
  };
  // Modules are searched before the project's own procedures, in slot order: a module's procedure
  // hides one of the same name in a later slot or in the project.
  if (MotRacine(PRJ::NB_MODULES))
    for (std::uint16_t i = 0; i < PRJ::NB_SLOTS; ++i) {
      DYN_HandleObjet liste = 0;
      dyn::Espace e = pstPRJ_EspaceModule(i, &liste);
      if (void* p = dans(e, liste)) return p;
    }
  DYN_HandleObjet liste = 0;
  dyn::Espace e = pstPRJ_EspaceProcedures(&liste);
  return dans(e, liste);
}

// --- location ---

const LOC_Localisation* pstLOC_Localisation() { return &g->stLoc; }

std::int16_t bLOC_NomParCode(DYN_HandleObjet list, dyn::Espace space, char* name, const void* code) {
  if (!space || !list || !bCHG_HandleValide(space, list) || !code) return 0;
  std::uint16_t n = dyn::nDynTaille(space, list) / sizeof(CHG_LigneNom);
  for (std::uint16_t i = 0; i < n; ++i) {
    // Rows are read again each time: nothing here allocates in the space.
    const CHG_LigneNom& r = static_cast<const CHG_LigneNom*>(dyn::pDynObjet(space, list))[i];
    // Rows whose object is gone are skipped; the others are compared by the address of the
    // object's start.
    if (!bCHG_HandleValide(space, r.hObjet) || dyn::pDynObjet(space, r.hObjet) != code) continue;
    LOC_Localisation& l = g->stLoc;
    l.stLigne = r;
    l.stLigne.szNom[25] = 0;
    Copie(l.szElement, sizeof l.szElement, l.stLigne.szNom);
    // The caller's buffer needs 26 bytes: up to 25 characters and the terminator set above.
    if (name) std::strcpy(name, l.stLigne.szNom);
    return 1;
  }
  return 0;
}

const char* pszLOC_NomElementCode(const void* code) {
  LOC_Localisation& l = g->stLoc;
  // The previous location is wiped first, so fields that this look-up does not reach read as empty
  // or 0.
  l = LOC_Localisation{};
  if (!code) return nullptr;
  // The search goes from the current window to the modules, then the project's procedures and last
  // the components; the first match wins.
  if (const char* element = DansFenetre(l, code)) return element;
  const std::uint8_t* p = Racine();
  if (!p) return nullptr;
  bool test = bINS_ModeTest() != 0;
  if (MotRacine(PRJ::NB_MODULES))
    for (std::uint16_t i = 0; i < PRJ::NB_SLOTS; ++i) {
      DYN_HandleObjet liste = 0;
      dyn::Espace e = pstPRJ_EspaceModule(i, &liste);
      if (!e || !bLOC_NomParCode(liste, e, nullptr, code)) continue;
      if (test) {
        // Each slot has a 261-byte path, so slot 2 starts 522 bytes after the first. The source
        // references and handles below are laid out likewise, 4 and 2 bytes a slot.
        Copie(l.szFichier, sizeof l.szFichier, reinterpret_cast<const char*>(Racine() + PRJ::MOD_CHEMIN + 261u * i));
        Copie(l.szMembre, sizeof l.szMembre, "SOURCEIN");
        win::FARPTR fp;
        std::memcpy(&fp, Racine() + PRJ::MOD_SOURCE + 4u * i, 4);
        dyn::Espace src = dyn::espDynReference(fp);
        l.hSource = Source(src, MotRacine(PRJ::MOD_H_SOURCE + 2u * i), l.szElement);
      }
      return l.szElement;
    }
  DYN_HandleObjet liste = 0;
  dyn::Espace e = pstPRJ_EspaceProcedures(&liste);
  if (e && bLOC_NomParCode(liste, e, nullptr, code)) {
    if (test) {
      Copie(l.szFichier, sizeof l.szFichier, reinterpret_cast<const char*>(Racine() + PRJ::CHEMIN));
      Copie(l.szMembre, sizeof l.szMembre, "SOURPRG");
      DYN_HandleObjet sl = 0;
      dyn::Espace s = pstPRJ_EspaceSources(&sl);
      l.hSource = Source(s, sl, l.szElement);
      // An element whose name starts with '<' and that has no entry in the source list falls back
      // on the project's initialisation source.
      if (!l.hSource && l.szElement[0] == '<') l.hSource = SourceInit();
    }
    return l.szElement;
  }
  return DansComposants(l, code);
}

std::int16_t bLOC_TexteLocalisation(const void* code, char* description, char* source) {
  // Both buffers must hold 261 bytes. They are emptied first, so a caller who ignores the result
  // reads empty texts or what was found so far.
  description[0] = source[0] = 0;
  g->stLoc.hSource = 0;
  const char* element = pszLOC_NomElementCode(code);
  if (!element) return 0;
  LOC_Localisation& l = g->stLoc;
  std::string el = element, nom = Base(element), suffixe;
  // "CALCUL.PRO" gives the name "CALCUL" and the suffix "PRO". The size test means a dot was
  // found, so the start of the substring is within the text.
  if (el.size() > nom.size()) suffixe = el.substr(nom.size() + 1, 3);
  if (suffixe == "CLA") {
    Copie(description, 261, l.szGenre);
  } else if (suffixe == "MNU" || el.find("MENUID ") != std::string::npos) {
    Copie(description, 261, pszMSG_Texte(MSG_OPTION_MENU));
  } else if (el.find('.') == std::string::npos) {
    // This test comes after the one for menus, as a "MENUID " element is accepted without a dot.
    return 0;
  } else if (suffixe == "PRO") {
    Copie(description, 261, pszMSG_Texte(MSG_PROCEDURE, {nom.c_str()}));
  } else if (suffixe == "INP" && Racine()) {
    Copie(description, 261, pszMSG_Texte(MSG_INIT_PROJET));
    // File, member and source are set here outside test mode too, whereas the look-up fills them
    // for project code only in test mode.
    Copie(l.szFichier, sizeof l.szFichier, reinterpret_cast<const char*>(Racine() + PRJ::CHEMIN));
    Copie(l.szMembre, sizeof l.szMembre, "SOURPRG");
    l.hSource = SourceInit();
  } else if (!DecritFenetre(l, nom, suffixe, description)) {
    return 0;
  }
  // Gives "file,member,handle". For a procedure outside test mode nothing filled these fields, and
  // the text is ",,0".
  win::wsprintf(source, 261, "%s,%s,%u", {l.szFichier, l.szMembre, l.hSource});
  return 1;
}

std::int16_t nLOC_CodeDansListe(const char* list, const char* code) {
  if (!list || !code) return 0;
  std::size_t n = std::strlen(list);
  // The last code may lack its separator. In the control list "SOR" starts at i = 8 and answers 3;
  // 0 means not found.
  for (std::size_t i = 0, k = 1; i + 3 <= n; i += 4, ++k) {
    bool egal = true;
    // A code shorter than three letters stops at its terminator and matches nothing; characters
    // after the third are ignored.
    for (int j = 0; j < 3 && egal; ++j)
      egal = code[j] && win::AnsiUpperChar(static_cast<std::uint8_t>(list[i + j])) ==
                            win::AnsiUpperChar(static_cast<std::uint8_t>(code[j]));
    if (egal) return static_cast<std::int16_t>(k);
  }
  return 0;
}

char* pszCHN_VersJeuFenetre(win::HWND hwnd, char* text) {
  win::HDC dc = win::GetDC(hwnd);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  win::ReleaseDC(hwnd, dc);
  // The text is converted in place, and only when its bytes do not suit the window's character set
  // (0 is the ANSI set). In a window of another set, a byte of 176 or more, such as the ANSI
  // e-acute 233, has the whole text taken as ANSI and converted to OEM.
  if (tm.tmCharSet != 0 && !bCHN_CompatibleOem(text)) win::AnsiToOem(text, text);
  else if (tm.tmCharSet == 0 && !bCHN_CompatibleAnsi(text)) win::OemToAnsi(text, text);
  return text;
}

// A guess from byte values, not a proof: bytes from 176 up count as ANSI letters. A null or empty
// text is compatible.
std::int16_t bCHN_CompatibleOem(const char* text) {
  for (; text && *text; ++text)
    if (static_cast<std::uint8_t>(*text) >= 176) return 0;
  return 1;
}

std::int16_t bCHN_CompatibleAnsi(const char* text) {
  for (; text && *text; ++text) {
    auto c = static_cast<std::uint8_t>(*text);
    // The range 127 to 175 is taken as a sign of OEM text, for instance 130, the OEM e-acute.
    // Plain ASCII below 127 passes both tests and is left unconverted.
    if (c >= 127 && c <= 175) return 0;
  }
  return 1;
}

}  // namespace kv
