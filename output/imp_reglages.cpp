// Print settings, job control and units: the printer a client's jobs use
// (the default printer, or the one the print dialogs chose), the requested
// orientation, the wait window's options, the resets at a client's start
// and end, the end and cancellation of a job, and the conversions between
// millimetres, points and device units.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "kv/segment.h"
#include "output/imp_etat.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_statique.h"
#include "output/imp_point.h"
#include "win/dc.h"
#include "win/input.h"
#include "win/memory.h"
#include "win/paint.h"
#include "win/window.h"

namespace kv {
namespace {

win::PerClient<IMP_Impression> g(KvSegment());

constexpr double kMmParPouce = 25.4;
constexpr std::uint32_t kFlagsDialogue = win::PD_RETURNDC | win::PD_NOPAGENUMS | win::PD_USEDEVMODECOPIES;

void Factors() {
  IMP_Impression& s = I();
  const double px = s.infosImprimante.dwLogPixelsX ? s.infosImprimante.dwLogPixelsX : 300;
  const double py = s.infosImprimante.dwLogPixelsY ? s.infosImprimante.dwLogPixelsY : 300;
  const double pt = dIMP_TaillePoint(0);
  s.dPixelsParPoint = py * pt / kMmParPouce;
  s.dPixelsParMmX = px / kMmParPouce;
  s.dPixelsParMmY = py / kMmParPouce;
  s.dMmParPixelX = kMmParPouce / px;
  s.dMmParPixelY = kMmParPouce / py;
}

// Settings reset: the values the set-up starts from (marks it done).
void vIMP_RemiseAZeroParametres() {
  IMP_Impression& s = I();
  s.pszTitreAttente = s.pszMessageAttente = s.pszDocument = nullptr;
  s.bDestTexte = s.bDestApercu = 0;
  s.nModeApercu = 1;
  s.nZoom = 100;
  s.atomClasse = 0;
  s.hrgnClient = s.hrgnPage = 0;
  s.nCouleurCourante = 0;
  s.nPoliceCourante = -1;
  s.couleurs = nullptr;
  s.polices = nullptr;
  s.zones = nullptr;
  s.morceaux = nullptr;
  s.bDCPropre = 1;
  s.bPret = 1;
}

// Copies the names of a DEVNAMES block, cut to their fields.
bool CopieNoms(win::HGLOBAL names) {
  const char* base = names ? static_cast<const char*>(win::GlobalLock(names)) : nullptr;
  if (!base) return false;
  win::DEVNAMES dn;
  std::memcpy(&dn, base, sizeof dn);
  IMP_Impression& s = I();
  std::snprintf(s.szPilote, sizeof s.szPilote, "%s", base + dn.wDriverOffset);
  std::snprintf(s.szDevice, sizeof s.szDevice, "%s", base + dn.wDeviceOffset);
  std::snprintf(s.szPort, sizeof s.szPort, "%s", base + dn.wOutputOffset);
  win::GlobalUnlock(names);
  return true;
}

// The dialog's device mode becomes the job's; its handles are freed.
std::int16_t bIMP_CopieReglages() {
  IMP_Impression& s = I();
  std::int16_t ok = 1;
  if (const auto* dm = s.pd.hDevMode ? static_cast<const win::DEVMODE*>(win::GlobalLock(s.pd.hDevMode)) : nullptr) {
    const std::uint32_t size = std::uint32_t{dm->dmSize} + dm->dmDriverExtra;
    s.pDevMode = size && size <= MEM_TAILLE_MAX ? static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(size))) : nullptr;
    s.wTailleDevMode = s.pDevMode ? static_cast<std::uint16_t>(size) : 0;
    if (s.pDevMode) std::memcpy(s.pDevMode, dm, size);
    else ok = 0;
    win::GlobalUnlock(s.pd.hDevMode);
  }
  if (!CopieNoms(s.pd.hDevNames)) ok = 0;
  if (s.pd.hDC) win::DeleteDC(s.pd.hDC);
  if (s.pd.hDevMode) win::GlobalFree(s.pd.hDevMode);
  if (s.pd.hDevNames) win::GlobalFree(s.pd.hDevNames);
  s.pd.hDC = 0;
  s.pd.hDevMode = s.pd.hDevNames = 0;
  return ok;
}

void vIMP_LibereDevMode() {
  IMP_Impression& s = I();
  if (s.pDevMode) bMEM_Libere(s.pDevMode);
  s.pDevMode = nullptr;
  s.wTailleDevMode = 0;
}

// The common dialog, on the platform's own COMMDLG.
std::int16_t bIMP_PrintDlg(win::PRINTDLG* pd) { return win::PrintDlg(pd); }

std::int16_t bIMP_ReglagesParDefaut(std::uint32_t flags) {
  IMP_Impression& s = I();
  s.pd.Flags = flags | win::PD_RETURNDEFAULT;
  std::int16_t ok = bIMP_PrintDlg(&s.pd);
  if (ok) ok = bIMP_CopieReglages();
  s.pd.Flags = flags;
  return ok;
}

// Hands the job's printer to the dialog, so that it starts from the
// settings chosen before.
void vIMP_DonneReglages() {
  IMP_Impression& s = I();
  if (s.pDevMode) {
    s.pd.hDevMode = win::GlobalAlloc(win::GMEM_MOVEABLE, s.wTailleDevMode);
    if (s.pd.hDevMode) {
      std::memcpy(win::GlobalLock(s.pd.hDevMode), s.pDevMode, s.wTailleDevMode);
      win::GlobalUnlock(s.pd.hDevMode);
    }
  }
  if (*s.szDevice) {
    const std::size_t a = std::strlen(s.szPilote) + 1, b = std::strlen(s.szDevice) + 1, c = std::strlen(s.szPort) + 1;
    s.pd.hDevNames = win::GlobalAlloc(win::GMEM_MOVEABLE, static_cast<win::DWORD>(sizeof(win::DEVNAMES) + a + b + c));
    if (auto* p = s.pd.hDevNames ? static_cast<char*>(win::GlobalLock(s.pd.hDevNames)) : nullptr) {
      const win::DEVNAMES dn{sizeof(win::DEVNAMES), static_cast<win::WORD>(sizeof(win::DEVNAMES) + a),
                             static_cast<win::WORD>(sizeof(win::DEVNAMES) + a + b), 0};
      std::memcpy(p, &dn, sizeof dn);
      std::memcpy(p + dn.wDriverOffset, s.szPilote, a);
      std::memcpy(p + dn.wDeviceOffset, s.szDevice, b);
      std::memcpy(p + dn.wOutputOffset, s.szPort, c);
      win::GlobalUnlock(s.pd.hDevNames);
    }
  }
}

void vIMP_ReprendReglages() {
  IMP_Impression& s = I();
  if (s.pd.hDevMode) win::GlobalFree(s.pd.hDevMode);
  if (s.pd.hDevNames) win::GlobalFree(s.pd.hDevNames);
  s.pd.hDevMode = s.pd.hDevNames = 0;
}

}  // namespace

IMP_Impression& I() { return *g; }

bool bIMP_ApercuSeul() { return I().bApercu && !I().bImprimante; }
bool bIMP_Abandon() { return I().bAbandon != 0; }

char* pszIMP_CopieTexte(const char* text, std::uint16_t spare) {
  const std::size_t n = std::strlen(text);
  if (n + 1 + spare > MEM_TAILLE_MAX) return nullptr;
  auto* p = static_cast<char*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(n + 1 + spare)));
  if (p) {
    std::memcpy(p, text, n + 1);
    std::memset(p + n + 1, 0, spare);
  }
  return p;
}

void vIMP_LibereTexte(char** text) {
  if (*text) bMEM_Libere(*text);
  *text = nullptr;
}

void vIMP_RemiseAZeroTravail() {
  IMP_Impression& s = I();
  s.bAbandon = 0;
  s.bPolicesPretes = s.bCouleursPretes = s.bPoliceChoisie = 0;
  s.bImprimante = s.bApercu = s.bTexte = s.bDemarre = 0;
  s.bPremiereLigne = 1;
  s.bPageVide = 1;
  s.bAttenteMontree = 0;
  s.bDessinTexte = 1;
  s.bAttente = 1;
  s.hdcSortie = s.hdcMemoire = s.hdcMeta = 0;
  s.hTexte = FIC_AUCUN;
  s.hbmPage = 0;
  s.dEchelleX = s.dEchelleY = 1.0;
  s.nPage = 1;
  s.nProchaineAuto = -2;
  s.decalageHautMin = 6;
  s.margeHaut = s.margeBas = s.margeGauche = s.margeDroite = s.reliureHaut = s.reliureGauche = 0;
  s.x = s.y = s.xAvant = s.yAvant = 0;
  s.bXFixe = s.bYFixe = 0;
  s.lDefilX = s.lDefilY = 0;
  s.nZoneCourante = 0;
  s.nRespire = 0;
  s.hAttente = s.hApercu = 0;
  s.pGrille = nullptr;
  s.bApercuSale = 0;
  vIMP_OublieSelections();
}

std::int16_t bIMP_PrepareParametres(std::int16_t ask) {
  IMP_Impression& s = I();
  if (s.bPret) return 1;
  vIMP_RemiseAZeroTravail();
  if (!ask) return 1;
  s.hInstance = hFEN_InstanceDLL();
  s.infosImprimante = s.infosEcran = {};
  s.pd = {};
  s.pd.lStructSize = sizeof(win::PRINTDLG);
  s.pd.nCopies = 1;
  s.dwFlagsDialogue = kFlagsDialogue;
  s.pd.Flags = kFlagsDialogue;
  std::snprintf(s.szClasse, sizeof s.szClasse, "KV-EDITION-%04X", static_cast<unsigned>(s.hInstance));
  s.szDevice[0] = s.szPilote[0] = s.szPort[0] = 0;
  s.nOrientation = 0;
  s.pDevMode = nullptr;
  s.wTailleDevMode = 0;
  Factors();
  std::int16_t r = bIMP_ReglagesParDefaut(s.pd.Flags);
  vIMP_RemiseAZeroParametres();
  return r;
}

std::int16_t bIMP_Init() {
  IMP_Impression& s = I();
  s.bOptionAttente = 1;
  s.pd = {};
  s.bPret = 0;
  s.bDemarrage = 0;
  s.bFinEchouee = 0;
  // The point starts typographic at each start and reset only, so that a
  // program's choice holds for the jobs that follow it.
  dIMP_TaillePoint(IMP_POINT_TYPO);
  bIMP_PrepareParametres(1);
  s.bPret = 0;
  return 1;
}

std::int16_t nIMP_Fin() {
  IMP_Impression& s = I();
  s.bAbandon = 1;
  s.bAttente = 0;
  std::int16_t r = bIMP_TermineOuAnnule(1, 1);
  vIMP_LibereDevMode();
  vIMP_LibereTexte(&s.pszDocument);
  vIMP_LibereTexte(&s.pszTitreAttente);
  vIMP_LibereTexte(&s.pszMessageAttente);
  vIMP_SupprimeClasse();
  s.bPret = 0;
  return r;
}

std::int16_t bIMP_Destination(std::int16_t mode, const char* name, std::int16_t zoom) {
  bIMP_PrepareParametres(1);
  IMP_Impression& s = I();
  if (name && *name) {
    char* copy = pszIMP_CopieTexte(name);
    if (!copy) return 0;
    vIMP_LibereTexte(&s.pszDocument);
    s.pszDocument = copy;
  }
  if (mode == -1) {
    s.bDestTexte = 1;
    s.bDestApercu = 0;
    if (!s.pszDocument && !(s.pszDocument = pszIMP_CopieTexte("_KV_PRN_.TXT"))) return 0;
  } else if (mode >= 1) {
    s.bDestApercu = 1;
    s.bDestTexte = 0;
    s.nModeApercu = mode <= 9 ? mode : 2;
    s.nZoom = mode <= 9 ? (zoom > 0 ? zoom : 100) : mode;
  }
  return 1;
}

std::uint32_t dwIMP_FlagsDialogue() {
  bIMP_PrepareParametres(1);
  return I().dwFlagsDialogue;
}

std::int16_t bIMP_DialogueImpression(std::uint32_t flags) {
  bIMP_PrepareParametres(1);
  IMP_Impression& s = I();
  const std::uint32_t kept = s.pd.Flags;
  if (flags) s.pd.Flags = flags;
  s.pd.hwndOwner = hIMP_FenetreProprietaire();
  vIMP_DonneReglages();
  if (!bIMP_PrintDlg(&s.pd)) {
    vIMP_ReprendReglages();
    s.pd.Flags = kept;
    return 0;
  }
  vIMP_LibereDevMode();
  bIMP_TermineOuAnnule(1, 1);
  return bIMP_CopieReglages();
}

std::int16_t bIMP_Orientation(std::int16_t request) {
  bIMP_PrepareParametres(1);
  I().nOrientation = request >= 0 && request <= 2 ? request : 0;
  return 1;
}

std::int16_t bIMP_FenetreAttente(std::int16_t on, const char* title, const char* message) {
  bIMP_PrepareParametres(1);  // the settings' reset would forget the texts
  IMP_Impression& s = I();
  vIMP_LibereTexte(&s.pszTitreAttente);
  vIMP_LibereTexte(&s.pszMessageAttente);
  s.bOptionAttente = on ? 1 : 0;
  if (!on) return 1;
  if (title && !(s.pszTitreAttente = pszIMP_CopieTexte(title))) return 0;
  if (message && !(s.pszMessageAttente = pszIMP_CopieTexte(message, 11))) return 0;
  return 1;
}

std::int16_t nIMP_NumeroPage(std::int16_t n) {
  if (n != -1) I().nPage = n;
  return I().nPage;
}

std::int16_t nIMP_EtatImpression() {
  const IMP_Impression& s = I();
  if (s.bAbandon) return -2;
  if (!s.bDemarre) return -1;
  return s.bImprimante ? 0 : s.nModeApercu;
}

std::int16_t bIMP_TermineOuAnnule(std::int16_t end, std::int16_t goOn) {
  IMP_Impression& s = I();
  if (!goOn) {
    s.bAbandon = 1;
    s.bAttente = 0;
    return 1;
  }
  std::int16_t r = 1;
  if (end) {
    bool failed = false;
    if (s.bDemarre && !bIMP_FinTravail()) failed = true;
    r = s.bAbandon ? 1 : 0;
    s.bFinEchouee = failed ? 1 : 0;
    if (failed) r = 0;
    s.bAbandon = 0;
    if (s.bApercu) vIMP_DetruitApercu();
    vIMP_DetruitFenetre(&s.hAttente);
  }
  vIMP_LibereListes();
  return r;
}

std::int16_t nIMP_FinImpression() {
  IMP_Impression& s = I();
  std::int16_t r = bIMP_TermineOuAnnule(1, 1);
  const bool failed = s.bFinEchouee != 0;
  vIMP_RemiseAZeroTravail();
  s.bAbandon = 0;
  s.bAttente = 1;
  return failed ? -1 : r;
}

win::HWND hIMP_FenetreProprietaire() {
  if (FEN_Contexte* w = pstFEN_ContexteCourantValide()) return hFEN_HandleFenetre(w);
  return win::GetActiveWindow();
}

std::int16_t bIMP_TailleDevMode(std::uint16_t size) {
  IMP_Impression& s = I();
  if (!size) return 0;
  if (s.wTailleDevMode == size && s.pDevMode) return 1;
  auto* block = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(size));
  if (!block) return 0;
  std::memset(block, 0, size);
  if (s.pDevMode) {
    std::memcpy(block, s.pDevMode, std::min(size, s.wTailleDevMode));
    bMEM_Libere(s.pDevMode);
  }
  s.pDevMode = block;
  s.wTailleDevMode = size;
  return 1;
}

std::uint8_t* pIMP_PrepareDevMode() {
  IMP_Impression& s = I();
  if (!s.pDevMode || s.wTailleDevMode < sizeof(win::DEVMODE)) return nullptr;
  const auto* dm = reinterpret_cast<const win::DEVMODE*>(s.pDevMode);
  if (dm->dmDefaultSource == win::DMBIN_TRACTOR || dm->dmDefaultSource >= win::DMBIN_USER) s.decalageHautMin = 0;
  if (!s.nOrientation) return nullptr;
  auto* copy = static_cast<std::uint8_t*>(pMEM_AlloueSansErreur(s.wTailleDevMode));
  if (!copy) return nullptr;
  std::memcpy(copy, s.pDevMode, s.wTailleDevMode);
  auto* oriented = reinterpret_cast<win::DEVMODE*>(copy);
  oriented->dmFields |= win::DM_ORIENTATION;
  oriented->dmOrientation = s.nOrientation == 2 ? win::DMORIENT_LANDSCAPE : win::DMORIENT_PORTRAIT;
  return copy;
}

void vIMP_InfosPeripherique(win::HDC hdc, IMP_InfosPeripherique* rec, bool printer) {
  const bool own = !hdc;
  const win::HWND window = own ? win::GetActiveWindow() : 0;
  if (own) hdc = win::GetDC(window);
  *rec = {};
  rec->hdc = hdc;
  rec->dwHorzRes = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::HORZRES));
  rec->dwVertRes = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::VERTRES));
  rec->dwLogPixelsX = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::LOGPIXELSX));
  rec->dwLogPixelsY = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::LOGPIXELSY));
  rec->dwAspectX = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::ASPECTX));
  rec->dwAspectY = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::ASPECTY));
  rec->dwAspectXY = static_cast<std::uint32_t>(win::GetDeviceCaps(hdc, win::ASPECTXY));
  win::POINT p{};
  if (win::Escape(hdc, win::GETPHYSPAGESIZE, 0, nullptr, &p) > 0) {
    rec->dwLargeurPhysique = static_cast<std::uint16_t>(p.x);
    rec->dwHauteurPhysique = static_cast<std::uint16_t>(p.y);
  }
  if (win::Escape(hdc, win::GETPRINTINGOFFSET, 0, nullptr, &p) > 0) {
    rec->dwDecalageX = static_cast<std::uint16_t>(p.x);
    rec->dwDecalageY = static_cast<std::uint16_t>(p.y);
  }
  if (own) win::ReleaseDC(window, hdc);
  if (printer) Factors();
}

// ---- units ----

std::int32_t nIMP_Arrondi(double v) {
  const double a = std::fabs(v);
  double whole = std::floor(a);
  if (a - whole > 0.5) whole += 1;
  return static_cast<std::int32_t>(v < 0 ? -whole : whole);
}

std::int32_t nIMP_EnPixels(double length, std::int16_t axis, std::int16_t preview) {
  const IMP_Impression& s = I();
  double v = length * (axis ? s.dPixelsParMmX : s.dPixelsParMmY);
  if (preview && bIMP_ApercuSeul()) v *= axis ? s.dEchelleX : s.dEchelleY;
  return nIMP_Arrondi(v);
}

double dIMP_EnUnites(std::int32_t n, std::int16_t axis, std::int16_t preview) {
  const IMP_Impression& s = I();
  double v = n * (axis ? s.dMmParPixelX : s.dMmParPixelY);
  if (preview && bIMP_ApercuSeul()) v /= axis ? s.dEchelleX : s.dEchelleY;
  return v;
}

std::int32_t nIMP_PointsEnPixels(double points) {
  const IMP_Impression& s = I();
  double v = points * s.dPixelsParPoint;
  if (bIMP_ApercuSeul()) v *= s.dEchelleY;
  return nIMP_Arrondi(v);
}

}  // namespace kv
