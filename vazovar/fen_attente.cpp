// Window-engine services in the least form that the runtime core needs
// while the window engine is not built: there are no window records, no
// windows and no verbs yet.
#include "vazovar/fen_attente.h"

#include "core/cmd.h"
#include "core/fic.h"
#include "core/msg.h"
#include "core/names.h"
#include "kv/segment.h"
#include "output/img_cache.h"
#include "win/msgbox.h"

namespace kv {
namespace {

constexpr std::uint16_t MSG_ERREUR = 1001;   // "1%s"
constexpr std::uint16_t MSG_SYNTAXE = 1057;  // unknown verb

}  // namespace

void vFEN_FixeResolution(std::int16_t, std::int16_t) {}

// The window layer's own state comes with the window engine; its start
// and end already carry the file and message layers of the client.
std::int16_t bFEN_Initialise(win::HINSTANCE task, std::uint16_t) {
  return bMTF_InitFichiers(pszINS_NomDll(DLL_EXE)) && bIMG_Init(task);
}

std::int16_t bFEN_Termine(std::int16_t) {
  bFEN_LibereCouche();
  vIMG_Fin();
  vMTF_FinFichiers();
  return 1;
}

std::int16_t bFEN_LibereCouche() { return 1; }
std::int16_t nFEN_Sablier(std::int16_t) { return 0; }
std::int16_t nFEN_AnnuleSablier() { return 0; }

void vCMD_InitMotsCles() {}

// No verb is known yet: every command is the syntax error of an unknown verb.
std::int16_t nCMD_ExecuteCommande() {
  return nMSG_AfficheErreurCommande(MSG_ERREUR, pszMSG_Texte(MSG_SYNTAXE, {pszINS_CommandeBrute()}),
                                    MSG_SYNTAXE);
}

FEN_Table* pstFEN_CreeTableHandles() { return nullptr; }
std::int16_t bFEN_LibereTableHandles(FEN_Table*) { return 1; }
void vFEN_NettoieTableHandles() {}
void vFEN_FixeTableHandles(FEN_Table*) {}
FEN_Contexte* pstFEN_ContexteDeHandle(win::HWND) { return nullptr; }
FEN_Objet* pstFEN_ObjetDeHandleGlobal(win::HWND, FEN_Contexte**) { return nullptr; }
const char* pszFEN_NomFenetre(FEN_Contexte*) { return ""; }
const char* pszFEN_NomObjet(FEN_Objet*) { return ""; }
FEN_Objet* pstFEN_ResoudNom(const char*, FEN_Contexte**) { return nullptr; }
FEN_Contexte* pstFEN_ChercheFenetre(const char*) { return nullptr; }
win::HWND hFEN_HandleFenetre(FEN_Contexte*) { return 0; }
FEN_Contexte* pstFEN_ContexteProgramme() { return nullptr; }
FEN_Contexte* pstFEN_ContexteCourant() { return nullptr; }
std::int16_t bFEN_ActiveContexte(FEN_Contexte*, std::int16_t) { return 0; }

void vRUN_InitIndicateurs() {}
void vFEN_RazCourant() {}
void vFEN_InitDefilement() {}
std::int16_t nRUN_PrepareFinProgramme(std::int16_t) { return 0; }
std::int16_t bRUN_EmpileEtapePreparee(FEN_Contexte*) { return 0; }
std::int16_t nRUN_ExecutePile() { return 3; }
void vRUN_FermeAnalyse() {}
win::HWND hRUN_HandleObjet(FEN_Objet*) { return 0; }

void vRUN_LanceTimerGestion(std::int16_t) {}
void vRUN_ArreteTimerGestion() {}

void vMNU_Init() {}
void vEVE_InitExecution() {}
void vFEN_RazTitreBoite() {}

namespace {
struct ArretGlobals {
  std::int16_t nCodeArret;  // the stop code of the client's step machine
};
win::PerClient<ArretGlobals> arret(KvSegment());
}  // namespace

void vFEN_FixeCodeArret(std::int16_t code) { arret->nCodeArret = code; }
std::int16_t nFEN_CodeArret() { return arret->nCodeArret; }

std::int16_t bFEN_OuiNon(const char* text, std::int16_t secondDefault) {
  win::UINT style = win::MB_YESNO | win::MB_ICONEXCLAMATION |
                    (secondDefault ? win::MB_DEFBUTTON2 : win::MB_DEFBUTTON1);
  return win::MessageBox(0, text, "Veltrax Korvan", style) == win::IDYES;
}

std::int16_t nFEN_Info(const char* text) {
  win::MessageBox(0, text, "Veltrax Korvan", win::MB_OK | win::MB_ICONINFORMATION);
  return 3;
}

}  // namespace kv
