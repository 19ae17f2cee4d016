// The VBX bridge (see vbx.h): DDEML bound by name (linked in the Win32
// form), the conversation with the host, started on demand and made again
// after the host went, the blocks of each request, and the VBX statements.
#include "output/vbx.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "core/ins.h"
#include "core/loc.h"
#include "core/mem.h"
#include "core/msg.h"
#include "core/pump.h"
#include "kv/segment.h"
#include "output/dde.h"
#include "output/dde_etat.h"
#include "sb/lib.h"
#include "sb/lib_etat.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "win/exec.h"
#include "win/message.h"
#include "win/task.h"
#include "win/timer.h"
#if KV_WIN32
#include "korvan/kvddeml.h"
#endif

namespace kv {
namespace {

constexpr std::uint16_t MSG_FATAL = 1080;
constexpr win::DWORD DELAI = 100000;
constexpr win::UINT FORMAT = 1;  // CF_TEXT, although the blocks are binary
constexpr win::DWORD ATTENTE_HOTE_MS = 10000;
constexpr std::size_t MAX_TEXTE = 100;

struct VBX_Etat {
  char szOption[11];
  win::HINSTANCE hInstance;
  win::HINSTANCE hDdeml;
  DDE_Ddeml ddeml;
  win::DWORD idInst;
  win::HCONV conv;
  win::HSZ hszService, hszSujet;
  std::int16_t bDemarre;
  std::int16_t bHoteAbsent;  // reported as fatal: not looked for again while the client ends
};
win::PerClient<VBX_Etat> g(KvSegment());

DDE_Ddeml& M() { return g->ddeml; }

bool Lie() {
  VBX_Etat& v = *g;
#if KV_WIN32
  v.ddeml = DDE_Ddeml{};
  v.ddeml.Connect = DdeConnect;
  v.ddeml.Disconnect = DdeDisconnect;
  v.ddeml.CreateStringHandle = DdeCreateStringHandle;
  v.ddeml.ClientTransaction = DdeClientTransaction;
  v.ddeml.GetData = DdeGetData;
  v.ddeml.FreeStringHandle = DdeFreeStringHandle;
  v.ddeml.Initialize = DdeInitialize;
  v.ddeml.Uninitialize = DdeUninitialize;
  v.ddeml.GetLastError = DdeGetLastError;
  v.ddeml.FreeDataHandle = DdeFreeDataHandle;
  return true;
#else
  v.hDdeml = win::LoadLibrary("DDEML.DLL");
  if (v.hDdeml < 32) {
    v.hDdeml = 0;
    return false;
  }
  DDE_Ddeml& m = v.ddeml;
  const UTI_Liaison table[] = {
      {"DDECONNECT", reinterpret_cast<void**>(&m.Connect)},
      {"DDEDISCONNECT", reinterpret_cast<void**>(&m.Disconnect)},
      {"DDECREATESTRINGHANDLE", reinterpret_cast<void**>(&m.CreateStringHandle)},
      {"DDECLIENTTRANSACTION", reinterpret_cast<void**>(&m.ClientTransaction)},
      {"DDEGETDATA", reinterpret_cast<void**>(&m.GetData)},
      {"DDEFREESTRINGHANDLE", reinterpret_cast<void**>(&m.FreeStringHandle)},
      {"DDEINITIALIZE", reinterpret_cast<void**>(&m.Initialize)},
      {"DDEUNINITIALIZE", reinterpret_cast<void**>(&m.Uninitialize)},
      {"DDEGETLASTERROR", reinterpret_cast<void**>(&m.GetLastError)},
      {"DDEFREEDATAHANDLE", reinterpret_cast<void**>(&m.FreeDataHandle)},
  };
  if (bUTI_LieFonctions(v.hDdeml, table, static_cast<std::int16_t>(std::size(table)))) return true;
  win::FreeLibrary(v.hDdeml);
  v.hDdeml = 0;
  return false;
#endif
}

// The host is started hidden when no conversation can be made; it may take
// a while to serve, so the connection is tried again while it runs.
bool Connecte() {
  VBX_Etat& v = *g;
  if (v.conv) return true;
  if (v.bHoteAbsent) return false;
  v.conv = M().Connect(v.idInst, v.hszService, v.hszSujet, nullptr);
  if (v.conv) return true;
  std::string ligne = std::string(VBX_SERVICE) + ".EXE /KVDLL" + v.szOption;
  win::HINSTANCE hote = win::WinExec(ligne.c_str(), 0);
  win::DWORD debut = win::GetTickCount();
  while (!v.conv && hote > 32 && win::IsProgramRunning(hote) && win::GetTickCount() - debut < ATTENTE_HOTE_MS) {
    bRUN_BoucleMessages();
    v.conv = M().Connect(v.idInst, v.hszService, v.hszSujet, nullptr);
    if (!v.conv) {
      win::UINT t = win::SetTimer(0, 0, 20, nullptr);
      win::WaitMessage();
      win::KillTimer(0, t);
    }
  }
  if (v.conv) return true;
  M().GetLastError(v.idInst);
  v.bHoteAbsent = 1;
  nMSG_Erreur(MSG_FATAL, {nLOC_Langue() == 5 ? "RIRER416.EXE non trouv\xE9" : "RIRER416.EXE not found"});
  return false;
}

// One request or poke on the conversation; a request copies at most `taille`
// bytes of the answer into `reponse` and answers how many came in `recus`.
bool Essai(const std::string& item, bool requete, const void* bloc, win::DWORD taille, void* reponse,
           win::DWORD* recus) {
  VBX_Etat& v = *g;
  win::HSZ hsz = M().CreateStringHandle(v.idInst, item.c_str(), win::CP_WINANSI);
  if (!hsz) return false;
  win::HDDEDATA r;
  if (requete) {
    r = M().ClientTransaction(nullptr, taille, v.conv, hsz, FORMAT, win::XTYP_REQUEST, DELAI, nullptr);
    if (r && reponse) *recus = M().GetData(r, reponse, taille, 0);
    if (r) M().FreeDataHandle(r);
  } else {
    r = M().ClientTransaction(const_cast<void*>(bloc), taille, v.conv, hsz, FORMAT, win::XTYP_POKE, DELAI, nullptr);
  }
  M().FreeStringHandle(v.idInst, hsz);
  return r != 0;
}

// A conversation made anew announces the client to the host.
bool LanceHote() {
  VBX_Etat& v = *g;
  if (v.conv) return true;
  if (!Connecte()) return false;
  std::uint16_t mot = v.hInstance;
  return Essai(VBX_ITEM_INIT, false, &mot, sizeof mot, nullptr, nullptr);
}

// A transaction that failed for another cause than the host's refusal
// found the host gone: the conversation is dropped and the transaction made
// once more, with a host started anew.
bool Transaction(const std::string& item, bool requete, const void* bloc, win::DWORD taille, void* reponse,
                 win::DWORD* recus) {
  VBX_Etat& v = *g;
  if (!v.bDemarre || !LanceHote()) return false;
  if (Essai(item, requete, bloc, taille, reponse, recus)) return true;
  if (v.conv && M().GetLastError(v.idInst) == win::DMLERR_NOTPROCESSED) return false;
  if (v.conv) M().Disconnect(v.conv);
  v.conv = 0;
  return LanceHote() && Essai(item, requete, bloc, taille, reponse, recus);
}

bool Poke(const char* item, const void* bloc, win::DWORD taille) {
  return Transaction(item, false, bloc, taille, nullptr, nullptr);
}

void FinDde() {
  VBX_Etat& v = *g;
  if (v.conv) M().Disconnect(v.conv);
  v.conv = 0;
  if (v.hszService) M().FreeStringHandle(v.idInst, v.hszService);
  if (v.hszSujet) M().FreeStringHandle(v.idInst, v.hszSujet);
  v.hszService = v.hszSujet = 0;
  if (v.idInst) M().Uninitialize(v.idInst);
  v.idInst = 0;
  if (v.hDdeml) win::FreeLibrary(v.hDdeml);
  v.hDdeml = 0;
  v.bDemarre = 0;
}

bool InitDde() {
  VBX_Etat& v = *g;
  if (v.bDemarre) return true;
  if (!Lie()) {
    nMSG_Erreur(MSG_FATAL, {"Init Vbx/Dde"});
    return false;
  }
  win::DWORD inst = 0;
  if (M().Initialize(&inst, DDECALLBACK, win::APPCMD_CLIENTONLY, 0) != win::DMLERR_NO_ERROR) {
    FinDde();  // the next call tries again from the start
    return false;
  }
  v.idInst = inst;
  v.hszService = M().CreateStringHandle(inst, VBX_SERVICE, win::CP_WINANSI);
  v.hszSujet = M().CreateStringHandle(inst, VBX_SUJET, win::CP_WINANSI);
  v.bDemarre = 1;
  return LanceHote();
}


void Decimal(char (&out)[81], win::HWND id) { std::snprintf(out, sizeof out, "%u", static_cast<unsigned>(id)); }

// Copies a text into its field; false when it does not fit.
template <std::size_t N>
bool Champ(char (&out)[N], const char* text) {
  std::size_t n = text ? std::strlen(text) : 0;
  if (n >= N) return false;
  std::memcpy(out, text ? text : "", n);
  out[n] = 0;
  return true;
}

bool SelectionneClient() { return pstFEN_RecordDeHandle(hFEN_InstanceTache()) != nullptr; }

// The control of a name, 0 (after the window engine's report) when none.
win::HWND Controle(std::int16_t i) { return hFEN_HandleDeNom(pszLIB_Texte(i)); }

// A property named as "Name(n)" is element n of an array property: the
// name is cut before the parenthesis and n is the index; any other name is
// kept whole, index 0.
std::uint16_t Indice(std::string* nom) {
  std::size_t ouvre = nom->find('(');
  if (ouvre == std::string::npos || ouvre == 0 || nom->back() != ')') return 0;
  std::string n = nom->substr(ouvre + 1, nom->size() - ouvre - 2);
  if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos) return 0;
  unsigned long indice = std::stoul(n);
  if (indice > 0xFFFF) return 0;
  nom->erase(ouvre);
  return static_cast<std::uint16_t>(indice);
}

}  // namespace

std::int16_t bVBX_Init(const char* option, win::HINSTANCE instance) {
  VBX_Etat& v = *g;
  v = VBX_Etat{};
  if (!option || !Champ(v.szOption, option)) std::strcpy(v.szOption, "/F");
  v.hInstance = instance;
  return 1;
}

// Only a host the conversation reaches is told: ending never starts one
// (after a host that could not start, that would report it again).
std::int16_t bVBX_Termine() {
  if (!g->bDemarre) return 1;  // never started: no host to tell
  std::uint16_t zero = 0;
  if (g->conv) Essai(VBX_ITEM_TERMINE, false, &zero, sizeof zero, nullptr, nullptr);
  FinDde();
  return 1;
}

std::int16_t bVBX_CreeControle(win::HWND identifiant, const char* fichier, const char* classe, const char* nom,
                               std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy, const char* texte) {
  VBX_Creation b{};
  b.wIdentifiant = identifiant;
  if (!Champ(b.szFichier, fichier) || !Champ(b.szClasse, classe) || !Champ(b.szNom, nom) ||
      !Champ(b.szTexte, texte))
    return 0;
  b.x = x, b.y = y, b.cx = cx, b.cy = cy;
  return InitDde() && Poke(VBX_ITEM_CREATION, &b, sizeof b);
}

std::int16_t bVBX_DetruitControle(win::HWND identifiant) {
  VBX_Destruction b{};
  Decimal(b.szIdentifiant, identifiant);
  return InitDde() && Poke(VBX_ITEM_DESTRUCTION, &b, sizeof b);
}

std::int16_t bVBX_LitPropriete(win::HWND identifiant, const char* nom, char* valeur, std::uint16_t indice) {
  valeur[0] = 0;
  if (!nom || std::strlen(nom) > MAX_TEXTE || !InitDde()) return 0;
  std::string item = std::string(VBX_ITEM_LIT) + "/" + std::to_string(identifiant) + "/" + nom + "/" +
                     std::to_string(indice);
  VBX_Propriete b{};
  win::DWORD recus = 0;
  if (!Transaction(item, true, nullptr, sizeof b, &b, &recus) || recus < sizeof b) return 0;
  std::size_t n = strnlen(b.szValeur, sizeof b.szValeur - 1);
  std::memcpy(valeur, b.szValeur, n);
  valeur[n] = 0;
  return 1;
}

std::int16_t bVBX_EcritPropriete(win::HWND identifiant, const char* nom, const char* valeur, std::uint16_t indice) {
  VBX_Propriete b{};
  Decimal(b.szIdentifiant, identifiant);
  if (!Champ(b.szNom, nom) || !Champ(b.szValeur, valeur)) return 0;
  b.wIndice = indice;
  return InitDde() && Poke(VBX_ITEM_ECRIT, &b, sizeof b);
}

std::int16_t bVBX_DernierEvenement(win::HWND identifiant, char* texte) {
  texte[0] = 0;
  if (!InitDde()) return 0;
  VBX_Evenement b{};
  win::DWORD recus = 0;
  std::string item = std::string(VBX_ITEM_EVENEMENT) + "/" + std::to_string(identifiant);
  if (!Transaction(item, true, nullptr, sizeof b, &b, &recus) || recus < sizeof b) return 0;
  std::size_t n = strnlen(b.szTexte, sizeof b.szTexte - 1);
  std::memcpy(texte, b.szTexte, n);
  texte[n] = 0;
  return 1;
}

namespace {

std::int16_t VBXEvenement() {
  vLIB_VerifNbParam(1);
  char texte[101] = "";
  if (win::HWND h = Controle(1)) bVBX_DernierEvenement(h, texte);
  return nLIB_ResultatTexte(texte);
}

std::int16_t VBXEnvoie() {
  vLIB_VerifNbParam(3);
  std::string prop = pszLIB_Texte(2);
  char tampon[80];
  std::string valeur = pszLIB_ParamTexte(3, tampon);
  std::uint16_t indice = Indice(&prop);
  win::HWND h = Controle(1);
  return nLIB_ResultatEntier(h && bVBX_EcritPropriete(h, prop.c_str(), valeur.c_str(), indice) ? 1 : 0);
}

std::int16_t VBXRecupere() {
  vLIB_VerifNbParam(2);
  std::string prop = pszLIB_Texte(2);
  char valeur[101] = "";
  std::uint16_t indice = Indice(&prop);
  if (win::HWND h = Controle(1)) bVBX_LitPropriete(h, prop.c_str(), valeur, indice);
  return nLIB_ResultatTexte(valeur);
}

}  // namespace

constexpr LIB_Entree kEntrees[] = {{0x1CC, VBXEvenement}, {0x1CD, VBXEnvoie}, {0x1CE, VBXRecupere}};
const LIB_Groupe kVBX_Fonctions{kEntrees, std::size(kEntrees)};

}  // namespace kv

// The bridge's DDEML callback: the conversation is forgotten when the host
// ends it, so that the next call makes it again.
extern "C" win::HDDEDATA DDECALLBACK(win::UINT type, win::UINT, win::HCONV conv, win::HSZ, win::HSZ, win::HDDEDATA,
                                     win::DWORD, win::DWORD) {
  using namespace kv;
  win::SegmentGuard guard{KvSegment()};
  if (type == win::XTYP_DISCONNECT && SelectionneClient() && g->conv == conv) g->conv = 0;
  return 0;
}
