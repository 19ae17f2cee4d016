// DDE statements through the message exchange library: the client's DDE
// state and its start and end, the `_DDE` variables, the commands sent to
// KVDE (KVDE32 in the Win32 form) as steps, DDELance, and the table of the
// family-1 rows of every DDE and DDEML statement.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/ins.h"
#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "output/dde.h"
#include "output/dde_etat.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "sb/sb.h"
#include "sb/etat.h"
#include "sb/sbtypes.h"
#include "win/exec.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/msgbox.h"
#include "win/task.h"
#include "win/timer.h"

namespace kv {
namespace {

win::PerClient<DDE_Etat> g(KvSegment());

#if KV_WIN32
constexpr const char* kKvde = "KVDE32.DLL";
#else
constexpr const char* kKvde = "KVDE.DLL";
#endif
constexpr std::uint16_t MSG_KVDE_ANCIEN = 4324;
constexpr std::size_t TAILLE_COMMANDE = 65000;
constexpr std::int16_t CR_DESTINATION = 6;
constexpr std::int16_t CR_MEMOIRE_KVDE = 12;

// The `_DDE` names, sorted, with the runtime's descriptor numbers.
struct Variable {
  const char* nom;
  int descripteur;
};
constexpr Variable kVariables[] = {{"CHAINE", 11}, {"CR", 12},    {"EVENEMENT", 8}, {"EVENT", 8},
                                   {"ITEM", 10},   {"STRING", 11}, {"SUJET", 9},     {"TOPIC", 9}};

// A command step's parameters: the command's block and what to do after.
struct Commande {
  win::FARPTR bloc;
  std::int16_t bMarque;  // DDEServeur in mode 1 or 2: the window is marked on success
};

// The result variables' texts are global blocks, as the library's are: the
// library frees the blocks it finds in the variables (its TERMINE, a new
// result) and the runtime frees those the library left there.
char* NouveauTexte(const char* text, std::size_t n) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_DDESHARE | win::GMEM_ZEROINIT, static_cast<win::DWORD>(n + 1));
  auto* bloc = static_cast<char*>(win::GlobalLock(h));
  if (bloc) std::memcpy(bloc, text, n);
  else if (h) win::GlobalFree(h);
  return bloc;
}

void LibereTexte(char*& bloc) {
  win::FARPTR fp = win::FarFromPtr(bloc);
  bloc = nullptr;
  if (!fp || win::OFFSETOF(fp) != 0) return;  // no global block's start
  win::HGLOBAL h = win::LOWORD(win::GlobalHandle(win::SELECTOROF(fp)));
  win::GlobalUnlock(h);
  win::GlobalFree(h);
}

void LibereKvde() {
  DDE_Etat& d = D();
  if (d.hKvde >= 32) win::FreeLibrary(d.hKvde);
  d.hKvde = 0;
  d.pfnInit = nullptr;
  d.pfnExec = nullptr;
}

// Loads and registers when the handle word is 0; false (nothing to send)
// when that fails. A failed registration leaves no handle and no library.
bool Enregistre() {
  DDE_Etat& d = D();
  if (d.wHandle && d.pfnExec) return true;
  d.hKvde = win::LoadLibrary(kKvde);
  if (d.hKvde < 32) return false;
  d.pfnInit = reinterpret_cast<KVDE_Init>(win::GetProcAddress(d.hKvde, "InitDDE"));
  if (!d.pfnInit) {
    win::MessageBox(0, pszMSG_Texte(MSG_KVDE_ANCIEN), "Korvan", win::MB_OK);
    LibereKvde();
    return false;
  }
  d.pfnExec = reinterpret_cast<KVDE_Exec>(win::GetProcAddress(d.hKvde, "ExecCommandeDDE"));
  if (!d.pfnExec) {
    LibereKvde();
    return false;
  }
  // The library gives the variables blocks of its own: ours go.
  char* avant[DDE_NB_RESULTATS];
  std::copy(std::begin(d.pResultats), std::end(d.pResultats), avant);
  d.nCr = d.pfnInit(&d.wHandle, d.szEmetteur, d.szNom, d.szSujet, d.szDonnees, &d.pResultats[DDE_EMETTEUR],
                    &d.pResultats[DDE_NOM], &d.pResultats[DDE_SUJET], &d.pResultats[DDE_DONNEES]);
  for (int k = 0; k < DDE_NB_RESULTATS; ++k)
    if (avant[k] != d.pResultats[k]) LibereTexte(avant[k]);
  if (d.nCr == 0 && d.wHandle) return true;
  d.wHandle = 0;
  LibereKvde();
  return false;
}

std::int16_t nDDE_EtapeCommande(FEN_Contexte*, RUN_Etape* step, std::int16_t code) {
  DDE_Etat& d = D();
  Commande c;
  std::memcpy(&c, step->parametres, sizeof c);
  auto* bloc = static_cast<char*>(win::PtrFromFar(c.bloc));
  d.nCr = d.pfnExec && bloc ? d.pfnExec(bloc, &d.wHandle, nullptr, nullptr, nullptr, nullptr) : CR_MEMOIRE_KVDE;
  if (bloc) bMEM_Libere(bloc);
  if (c.bMarque && d.nCr == 0) nFEN_SansValidationDDE();
  if (code) return code;
  vDDE_ResultatEtape();
  return 3;
}

// Sends a command as a step of the current window; the statement's result
// comes when the step has run. Nothing is sent when the library cannot be
// registered or the command passes the library's block (status 12).
std::int16_t Envoie(const std::string& commande, bool marque = false) {
  DDE_Etat& d = D();
  if (commande.size() >= TAILLE_COMMANDE) {
    d.nCr = CR_MEMOIRE_KVDE;
  } else if (Enregistre()) {
    auto* bloc = static_cast<char*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(commande.size() + 1)));
    if (bloc) {
      std::memcpy(bloc, commande.c_str(), commande.size() + 1);
      Commande c{win::FarFromPtr(bloc), static_cast<std::int16_t>(marque)};
      *pwLIB_EtatAppel() = ST_ETAPE;
      nRUN_PrepareEtape(nDDE_EtapeCommande, 0, &c, sizeof c);
      return 0;
    }
  }
  return nLIB_ResultatEntier(d.nCr == 0);
}

void TermineAide() {
  DDE_Etat& d = D();
  if (!d.wHandle || !d.pfnExec) return;
  d.nCr = d.pfnExec("TERMINE", &d.wHandle, nullptr, nullptr, nullptr, nullptr);
  d.wHandle = 0;
  LibereKvde();
  // The library freed the blocks of the variables it had: empty texts again.
  vDDE_VideResultats();
}

std::string Texte(std::int16_t i) {
  char tampon[80];
  return pszLIB_ParamTexte(i, tampon);
}

// --- the statements through KVDE ---

std::int16_t DDEServeur() {
  vLIB_VerifNbParamEntre(1, 2);
  std::string programme = pszLIB_Texte(1);
  std::int16_t mode = nLIB_ParamEntierOptionnel(2, 1);
  const char* option = mode == 0 ? "/NAC" : mode == 2 ? "/MAX" : mode == 3 ? "/ICO" : "/DEF";
  if (std::strcmp(option, "/DEF") == 0) mode = 1;
  return Envoie(std::string("SERVEUR") + option + "," + programme, mode == 1 || mode == 2);
}

std::int16_t DDEClient() {
  vLIB_VerifNbParamEntre(0, 1);
  return Envoie(nLIB_NbParam() ? "CLIENT," + std::to_string(nLIB_Entier(1)) : std::string("CLIENT"));
}

std::int16_t DDEEnvoie() {
  if (nLIB_NbParam() >= 1 && bLIB_TypeNumerique(cLIB_Type(1))) return nDDE_EnvoieDdeml();
  vLIB_VerifNbParam(3);
  DDE_Etat& d = D();
  std::string dest = pszLIB_Texte(1), sujet = pszLIB_Texte(2), donnees = Texte(3);
  if (dest.size() >= sizeof d.szDestination) {  // no program has such a name
    d.nCr = CR_DESTINATION;
    return nLIB_ResultatEntier(0);
  }
  if (dest.empty()) dest = d.szDestination;
  if (dest.empty()) {
    d.nCr = CR_DESTINATION;
    return nLIB_ResultatEntier(0);
  }
  std::strcpy(d.szDestination, dest.c_str());
  return Envoie("ENVOI," + dest + "," + sujet + "," + donnees);
}

std::int16_t DDERecupere() {
  if (nLIB_NbParam() >= 1 && bLIB_TypeNumerique(cLIB_Type(1))) return nDDE_RecupereDdeml();
  vLIB_VerifNbParamEntre(2, 3);
  std::string c = std::string("RECUP,") + pszLIB_Texte(1) + "," + pszLIB_Texte(2);
  std::int16_t secondes = nLIB_ParamEntierOptionnel(3, -1);
  if (secondes >= 0) c += "," + std::to_string(secondes);
  return Envoie(c);
}

#if !KV_WIN32
// The program's own process is waited for, never its module's count.
bool AttendFin(win::HINSTANCE programme) {
  while (win::IsProgramRunning(programme)) {
    bRUN_BoucleMessages();
    win::UINT minuterie = win::SetTimer(0, 0, 20, nullptr);
    win::WaitMessage();
    win::KillTimer(0, minuterie);
  }
  return true;
}
#endif

std::int16_t DDELance() {
  vLIB_VerifNbParamEntre(1, 3);
  DDE_Etat& d = D();
  std::string ligne = pszLIB_Texte(1);
  std::int16_t mode = nLIB_ParamEntierOptionnel(2, 1);
  bool attend = nLIB_ParamEntierOptionnel(3, 0) != 0;
  win::UINT montre = mode == 0 ? 4 : mode == 2 ? 3 : mode == 3 ? 7 : 1;
  d.nCr = 1;
#if KV_WIN32
  win::w32::STARTUPINFO si{};
  si.cb = sizeof si;
  si.dwFlags = win::w32::STARTF_USESHOWWINDOW;
  si.wShowWindow = montre;
  win::w32::PROCESS_INFORMATION pi{};
  if (win::w32::CreateProcess(nullptr, ligne.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &si, &pi)) {
    d.nCr = 0;
    while (attend && win::w32::WaitForSingleObject(pi.hProcess, 100) == win::w32::WAIT_TIMEOUT) bRUN_BoucleMessages();
    win::w32::CloseHandle(pi.hProcess);
  } else {
    win::DWORD e = win::w32::GetLastError();
    d.nCr = e == 8 ? 8 : (e == 2 || e == 3) ? 9 : 11;
  }
#else
  win::HINSTANCE r = win::WinExec(ligne.c_str(), montre);
  if (r > 32) {
    d.nCr = 0;
    if (attend) AttendFin(r);
  } else {
    d.nCr = (r == 0 || r == 8) ? 8 : (r == 2 || r == 3) ? 9 : r == 16 ? 10 : 11;
  }
#endif
  if (d.nCr == 0 && (mode == 1 || mode == 2)) nFEN_SansValidationDDE();
  return nLIB_ResultatEntier(d.nCr == 0);
}

std::int16_t DDECr() {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatEntier(D().nCr);
}

std::int16_t Lecteur(int k) {
  vLIB_VerifNbParam(0);
  return nLIB_ResultatTexte(pszDDE_Resultat(k));
}

std::int16_t DDESujet() { return Lecteur(DDE_SUJET); }
std::int16_t DDEEmetteur() { return Lecteur(DDE_EMETTEUR); }
std::int16_t DDERecepteur() { return Lecteur(DDE_NOM); }
std::int16_t DDEChaine() { return Lecteur(DDE_DONNEES); }

std::int16_t DDETermine() {
  vLIB_VerifNbParam(0);
  TermineAide();
  return nLIB_ResultatEntier(D().nCr == 0);
}

constexpr LIB_Entree kEntrees[] = {
    {0x10A, DDEServeur},
    {0x10B, DDEClient},
    {0x10C, DDELance},
    {0x10D, DDEEnvoie},
    {0x10E, DDERecupere},
    {0x10F, DDECr},
    {0x110, DDESujet},
    {0x111, DDEEmetteur},
    {0x112, DDERecepteur},
    {0x113, DDEChaine},
    {0x14A, DDETermine},
    {0x1D5, nDDE_EvenementStatement},
    {0x1D6, nDDE_ExecuteStatement},
    {0x1D7, nDDE_LienStatement},
    {0x1D8, nDDE_ModifieStatement},
    {0x1D9, nDDE_ItemStatement},
    {0x1DA, nDDE_LienTiedeStatement},
    {0x1DB, nDDE_ConnecteStatement},
    {0x1DC, nDDE_DeconnecteStatement},
    {0x1DD, nDDE_FinLienStatement},
};

}  // namespace

const LIB_Groupe kDDE_Fonctions{kEntrees, std::size(kEntrees)};

DDE_Etat& D() { return *g; }

const char* pszDDE_Resultat(int k) {
  const char* p = D().pResultats[k];
  return p ? p : "";
}

bool bDDE_FixeResultat(int k, const char* text, std::size_t n) {
  if (n >= MEM_TAILLE_MAX) return false;
  char* bloc = NouveauTexte(text, n);
  if (!bloc) return false;
  LibereTexte(D().pResultats[k]);
  D().pResultats[k] = bloc;
  return true;
}

void vDDE_VideResultats(int premier) {
  for (int k = premier; k < DDE_NB_RESULTATS; ++k) bDDE_FixeResultat(k, "", 0);
}

bool bDDE_FixeChaine(std::uint16_t* h, const char* text, std::size_t n) {
  if (n > 0xFFFF) return false;
  try {
    std::uint16_t nouveau = hWrNouvelleChaine(text, static_cast<std::uint16_t>(n), 0);
    vWrAdopteChaine(nouveau);
    if (*h) vWrLibereChaine(*h);
    *h = nouveau;
    return true;
  } catch (const WR_Trap&) {
    return false;
  }
}

void vDDE_ResultatEtape() {
  std::int16_t v = D().nCr == 0;
  vWrFixeResultat(TYP_ENTIER, 2, &v);
}

std::int16_t bDDE_Init() {
  DDE_Etat& d = D();
  d = DDE_Etat{};  // a new client's data is a copy of another's
  for (char*& r : d.pResultats) r = NouveauTexte("", 0);
  bFEN_AjouteHandle(hFEN_InstanceTache(), KvSegment().CurrentSelector(), &d);
  return 1;
}

std::int16_t nDDE_Fin() {
  DDE_Etat& d = D();
  TermineAide();
  nDDE_FinDdeml();
  for (char*& r : d.pResultats) LibereTexte(r);
  for (std::uint16_t* h : {&d.hSujet, &d.hItem, &d.hChaine}) {
    if (*h) vWrLibereChaine(*h);
    *h = 0;
  }
  bFEN_RetireHandle(hFEN_InstanceTache());
  return 1;
}

std::int16_t bDDE_TacheExiste(win::HTASK task) {
  win::TASKENTRY te{};
  te.dwSize = sizeof te;
  for (bool ok = win::TaskFirst(&te); ok; ok = win::TaskNext(&te))
    if (te.hTask == task || te.hInst == task) return 1;
  return 0;
}

std::int16_t nDDE_ResoutVariable(const char* group, const char* name, WR_RefVariable* out) {
  if (!group || !name || strcasecmp(group, "_DDE") != 0) return 0;
  const Variable* v = std::find_if(std::begin(kVariables), std::end(kVariables),
                                   [name](const Variable& x) { return strcasecmp(x.nom, name) == 0; });
  if (v == std::end(kVariables)) return 0;
  DDE_Etat& d = D();
  void* lieu = nullptr;
  std::uint8_t type = TYP_DYN;
  switch (v->descripteur) {
    case 8: lieu = &d.nEvenement, type = TYP_ENTIER; break;
    case 9: lieu = &d.hSujet; break;
    case 10: lieu = &d.hItem; break;
    case 11: lieu = &d.hChaine; break;
    default: lieu = &d.nCr, type = TYP_ENTIER; break;
  }
  *out = {win::FarFromPtr(lieu), type, 2, 1, 0};
  return 1;
}

}  // namespace kv
