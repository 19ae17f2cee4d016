// The outputs of a print job: its start on the chosen output, the document
// escapes as each output takes them (the printer's in the form of the
// runtime's build, imp_imprimante*.cpp), the end of the job, the text
// output's page grid, the wait window and the message pump of long jobs.
//
// The text file is written under a temporary name beside the one asked for
// and takes that name only when the job ends: a cancelled job leaves no
// file behind, and an existing one is replaced only by a whole document.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/mem.h"
#include "core/msg.h"
#include "kv/segment.h"
#include "output/imp_etat.h"
#include "vazovar/fen.h"
#include "vazovar/fen_boucle.h"
#include "vazovar/fen_outils.h"
#include "vazovar/fen_statique.h"
#include "win/cursor.h"
#include "win/dialog.h"
#include "win/draw.h"
#include "win/controls.h"
#include "win/dc.h"
#include "win/gdiobj.h"
#include "win/message.h"
#include "win/metafile.h"
#include "win/paint.h"
#include "win/resource.h"
#include "win/sysmetrics.h"
#include "win/text.h"
#include "win/window.h"

namespace kv {
namespace {

std::string Texte(std::uint16_t id) { return pszMSG_Texte(id); }

// ---- text output ----

// The temporary file beside `final`: its name with ".$$$".
std::string Temporaire(const char* final) {
  char drive[261], dir[261], name[261], ext[261];
  vFIC_DecoupeChemin(final, drive, dir, name, ext);
  return std::string(drive) + dir + name + ".$$$";
}

std::int16_t DebutTexte(const char* name) {
  IMP_Impression& s = I();
  // A container member is no file of the text output.
  if (!name || !*name || *name == '|' || std::strlen(name) >= sizeof s.szFichierTexte) return 0;
  std::snprintf(s.szFichierTexte, sizeof s.szFichierTexte, "%s", name);
  std::snprintf(s.szFichierTemp, sizeof s.szFichierTemp, "%s", Temporaire(name).c_str());
  if (!bFIC_CreeFichier(s.szFichierTemp, &s.hTexte, FIC_AUCUN)) {
    s.hTexte = FIC_AUCUN;
    return 0;
  }
  return 1;
}

std::int16_t FinTexte(bool keep) {
  IMP_Impression& s = I();
  std::int16_t r = -1;
  if (s.hTexte != FIC_AUCUN) {
    const bool closed = bFIC_FermeFic(s.hTexte) != 0;
    s.hTexte = FIC_AUCUN;
    if (keep && closed) {
      if (bFIC_ExisteFic(s.szFichierTexte)) bFIC_Supprime(s.szFichierTexte);
      if (bFIC_Renomme(s.szFichierTemp, s.szFichierTexte)) r = 1;
    }
    if (r < 0) bFIC_Supprime(s.szFichierTemp);
  }
  if (s.pGrille) bMEM_Libere(s.pGrille);
  s.pGrille = nullptr;
  return keep ? r : 1;
}

// ---- the preview ----

void DebutApercu() {
  IMP_Impression& s = I();
  nFEN_AnnuleSablier();
  s.hdcMeta = win::CreateMetaFile(nullptr);
  bIMP_ListePagesInit(&s.pages);
}

// The end of a preview page: it joins the list, shows, and the producer
// waits until the person asks for the next one (or cancels).
void PageApercu(std::int16_t final) {
  IMP_Impression& s = I();
  if (final) s.pages.bDerniereComplete = 1;
  vIMP_FermePageApercu();
  s.pages.bNouvellePage = 1;
  s.bEnAttente = 1;
  if (s.bHorsVue) {  // another page was looked at meanwhile: this one shows now
    s.bHorsVue = 0;
    s.pages.nAffichee = 0;
    vIMP_AllerPage(&s.pages, s.pages.nPages);
  }
  vIMP_EtatBoutons(&s.pages);
  if (s.bAttente) {
    vIMP_FinSablier();
    s.bApercuSale = 1;
    vIMP_RedessineApercu(true);
    while (s.bAttente && !s.bAbandon) {
      bRUN_BoucleMessages();
      if (s.bAttente && !s.bAbandon) win::WaitMessage();
    }
  }
  s.bEnAttente = 0;
  if (s.bAbandon) return;
  vIMP_Sablier();
  if (!final && bIMP_ApercuSeul()) {
    win::PatBlt(s.hdcMemoire, 0, 0, s.lLargeurBitmap, s.lHauteurBitmap, win::WHITENESS);
    s.bHorsVue = 0;
    s.bApercuSale = 1;
    vIMP_RedessineApercu(true);
  }
  s.bAttente = 1;
}

void FinApercu() {
  IMP_Impression& s = I();
  if (s.hdcMemoire) {
    if (s.hbmAvant) win::SelectObject(s.hdcMemoire, s.hbmAvant);
    win::DeleteDC(s.hdcMemoire);
  }
  if (s.hbmPage) win::DeleteObject(s.hbmPage);
  s.hdcMemoire = 0;
  s.hbmPage = 0;
  s.hbmAvant = 0;
  if (s.hdcImprimante) {
    if (s.hdcSortie == s.hdcImprimante) s.hdcSortie = 0;
    win::DeleteDC(s.hdcImprimante);
    s.hdcImprimante = 0;
  }
  bIMP_ListePagesLibere(&s.pages);
  if (s.hdcMeta) win::DeleteMetaFile(win::CloseMetaFile(s.hdcMeta));
  s.hdcMeta = 0;
  if (bIMP_ApercuSeul()) s.hdcSortie = 0;
}

}  // namespace

std::int16_t bIMP_DebutSortie(std::int16_t kind) {
  vIMP_LibereMorceaux();
  vIMP_LibereZones();
  bIMP_PrepareParametres(1);
  IMP_Impression& s = I();
  const win::HDC hdc = hIMP_CreeDCImprimante();
  if (!hdc) return 0;
  s.hdcImprimante = hdc;
  vIMP_InfosPeripherique(hdc, &s.infosImprimante, true);
  std::string title;
  switch (kind) {
    case 1:
      s.bImprimante = 1;
      s.hdcSortie = hdc;
      title = Texte(2686);
      break;
    case 2:
      s.bApercu = 1;
      title = Texte(2687) + Texte(s.nModeApercu == 1 ? 2688 : 2689);
      break;
    default:
      s.bTexte = 1;
      s.hdcSortie = hdc;
      title = Texte(2686);
      break;
  }
  if (!s.pszDocument) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char name[128];
    std::snprintf(name, sizeof name, "%s - %02d:%02d:%02d", title.c_str(), t.tm_hour, t.tm_min, t.tm_sec);
    s.pszDocument = pszIMP_CopieTexte(name);
  }
  const char* name = s.pszDocument ? s.pszDocument : "";
  const std::int16_t r = nIMP_Escape(hdc, IMP_STARTDOC, static_cast<std::int16_t>(std::strlen(name) + 1), name,
                                     nullptr, 0);
  if (r < 0) {
    s.bAbandon = 1;
    return 0;
  }
  s.x = nIMP_Gauche(1);
  s.y = nIMP_Haut(1);
  vIMP_ModeFond(win::TRANSPARENT);
  return 1;
}

std::int16_t nIMP_Escape(win::HDC hdc, std::int16_t code, std::int16_t inSize, const void* in, void*,
                         std::int16_t final) {
  IMP_Impression& s = I();
  if (s.bAbandon && code != IMP_STARTDOC) {
    if (!s.bDemarre) return 0;
    code = IMP_ABORTDOC;
  }
  std::string name;
  if (code == IMP_STARTDOC && in) name.assign(static_cast<const char*>(in), static_cast<std::size_t>(std::max<std::int16_t>(inSize, 0)));
  name = name.substr(0, name.find('\0'));
  std::int16_t r = 1;
  if (s.bImprimante) r = nIMP_EscapeImprimante(hdc, code, name.c_str(), final);
  if (s.bApercu) {
    switch (code) {
      case IMP_STARTDOC:
        if (!bIMP_ClasseImpression() || !bIMP_FenetreApercu(name.c_str())) r = 0;
        else DebutApercu();
        break;
      case IMP_NEWFRAME:
        if (bIMP_ApercuSeul()) PageApercu(final);
        break;
      default:
        FinApercu();
        break;
    }
  }
  if (s.bTexte) {
    switch (code) {
      case IMP_STARTDOC: r = DebutTexte(name.c_str()); break;
      case IMP_NEWFRAME:
        if (!s.bPageVide) nIMP_EcritPageTexte();
        vIMP_EffacePageTexte();
        break;
      default: r = FinTexte(code == IMP_ENDDOC); break;
    }
  }
  if (code == IMP_NEWFRAME && !final) s.bPageVide = 1;
  if (code == IMP_ENDDOC || code == IMP_ABORTDOC) {
    if (s.bDCPropre && s.hdcSortie) {
      if (s.hdcImprimante == s.hdcSortie) s.hdcImprimante = 0;
      win::DeleteDC(s.hdcSortie);
    }
    s.hdcSortie = 0;
    s.bDemarre = 0;
    vIMP_FinSablier();
  }
  if (code == IMP_STARTDOC) {
    s.bDemarre = r >= 0 ? 1 : 0;
    vIMP_Sablier();
  }
  return r;
}

std::int16_t bIMP_FinTravail() {
  vIMP_ImprimeReste();
  IMP_Impression& s = I();
  vIMP_LibereTexte(&s.pszDocument);
  vIMP_LibereTexte(&s.pszTitreAttente);
  vIMP_LibereTexte(&s.pszMessageAttente);
  if (!s.bDemarre || !s.hdcSortie) return 0;
  nIMP_Escape(s.hdcSortie, IMP_NEWFRAME, 0, nullptr, nullptr, 1);
  const std::int16_t r = nIMP_Escape(s.hdcSortie, IMP_ENDDOC, 0, nullptr, nullptr, 0);
  s.bDemarre = 0;
  s.bImprimante = 0;
  if (s.bTexte) s.bDestTexte = 0;
  if (s.bApercu) {
    s.bDestApercu = 0;
    s.nZoom = 100;
    s.hdcMemoire = 0;
  }
  s.hdcImprimante = 0;
  s.nOrientation = 0;
  return r >= 0 ? 1 : 0;
}

// ---- the text page grid ----

std::int16_t bIMP_CreeGrille() {
  IMP_Impression& s = I();
  IMP_Police* courier = pstIMP_Police(1);
  if (!courier || !s.hdcImprimante) return 0;
  const win::HGDIOBJ before = win::SelectObject(s.hdcImprimante, courier->hPolice);
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(s.hdcImprimante, &tm);
  win::SelectObject(s.hdcImprimante, before);
  if (tm.tmHeight <= 0 || tm.tmAveCharWidth <= 0) return 0;
  s.nHauteurLigne = tm.tmHeight;
  s.nLargeurCar = tm.tmAveCharWidth;
  s.nLignesGrille = static_cast<std::int16_t>(s.infosImprimante.dwVertRes / static_cast<std::uint32_t>(tm.tmHeight));
  s.nColonnesGrille = static_cast<std::int16_t>(s.infosImprimante.dwHorzRes / static_cast<std::uint32_t>(tm.tmAveCharWidth));
  const std::uint32_t size = std::uint32_t(s.nLignesGrille) * std::uint32_t(s.nColonnesGrille + 1);
  if (!size || size > MEM_TAILLE_MAX) return 0;
  s.pGrille = static_cast<char*>(pMEM_AlloueSansErreur(static_cast<std::uint16_t>(size)));
  if (!s.pGrille) return 0;
  vIMP_EffacePageTexte();
  return 1;
}

void vIMP_EffacePageTexte() {
  IMP_Impression& s = I();
  if (!s.pGrille) return;
  for (std::int16_t r = 0; r < s.nLignesGrille; ++r) {
    char* row = s.pGrille + r * (s.nColonnesGrille + 1);
    std::memset(row, ' ', static_cast<std::size_t>(s.nColonnesGrille));
    row[s.nColonnesGrille] = 0;
  }
}

// Characters outside the grid are clipped.
void vIMP_TexteDansGrille(std::int32_t x, std::int32_t y, const char* text, std::int32_t length) {
  IMP_Impression& s = I();
  if (!s.pGrille || s.nHauteurLigne <= 0 || s.nLargeurCar <= 0 || y < 0 || x < 0) return;
  const std::int32_t row = y / s.nHauteurLigne;
  std::int32_t col = x / s.nLargeurCar;
  if (row >= s.nLignesGrille) return;
  char* line = s.pGrille + row * (s.nColonnesGrille + 1);
  for (std::int32_t i = 0; i < length && col < s.nColonnesGrille; ++i, ++col) {
    const auto c = static_cast<unsigned char>(text[i]);
    line[col] = c < 0x20 ? ' ' : static_cast<char>(c);
  }
}

std::int16_t nIMP_EcritPageTexte() {
  IMP_Impression& s = I();
  if (!s.pGrille || s.hTexte == FIC_AUCUN) return 0;
  for (std::int16_t r = 0; r < s.nLignesGrille; ++r) {
    const char* row = s.pGrille + r * (s.nColonnesGrille + 1);
    std::int32_t n = s.nColonnesGrille;
    while (n > 0 && row[n - 1] == ' ') --n;
    if ((n && !bFIC_EcritBloc(s.hTexte, row, static_cast<std::uint16_t>(n))) || !bFIC_EcritBloc(s.hTexte, "\r\n", 2))
      return 0;
  }
  return 1;
}

// ---- the message pump, the hourglass, the wait window ----

void vIMP_Respire() {
  IMP_Impression& s = I();
  if (s.bAbandon) return;
  if (++s.nRespire < 10) return;
  s.nRespire = 0;
  vIMP_RedessineApercu(false);
  bRUN_BoucleMessages();
}

void vIMP_Sablier() {
  IMP_Impression& s = I();
  if (s.bTexte || s.bSablier) return;
  win::ShowCursor(win::FALSE);
  s.hCurseurAvant = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
  win::ShowCursor(win::TRUE);
  s.bSablier = 1;
}

void vIMP_FinSablier() {
  IMP_Impression& s = I();
  if (s.bTexte || !s.bSablier) return;
  win::SetCursor(s.hCurseurAvant);
  s.bSablier = 0;
}

std::int16_t bIMP_CreeAttente() {
  IMP_Impression& s = I();
  if (!bIMP_ClasseImpression()) return 0;
  constexpr int kW = 260, kH = 130;
  const int x = (win::GetSystemMetrics(win::SM_CXSCREEN) - kW) / 2;
  const int y = (win::GetSystemMetrics(win::SM_CYSCREEN) - kH) / 2 - 25;
  const char* title = s.pszTitreAttente ? s.pszTitreAttente : "Patientez un instant";
  s.hAttente = win::CreateWindow(s.szClasse, title, win::WS_POPUP | win::WS_CAPTION, x, y, kW, kH,
                                 hIMP_FenetreProprietaire(), 0, s.hInstance, nullptr);
  if (!s.hAttente) return 0;
  bFEN_AjouteHandle(s.hAttente, KvSegment().CurrentSelector(), pstFEN_SansRecord());
  win::RECT rc;
  win::GetClientRect(s.hAttente, &rc);
  win::CreateWindow("BUTTON", "Annuler", win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON,
                    94, rc.bottom - 32, 72, 24, s.hAttente, 1, s.hInstance, nullptr);
  s.bAttenteMontree = 0;
  return 1;
}

void vIMP_MontreAttente() {
  IMP_Impression& s = I();
  if (!s.hAttente || s.bAttenteMontree) return;
  s.bAttenteMontree = 1;
  win::ShowWindow(s.hAttente, win::SW_SHOWNORMAL);
  win::UpdateWindow(s.hAttente);
}

// The wait window's text changes with the page only when it shows the
// page's number.
void vIMP_RafraichitAttente() {
  const IMP_Impression& s = I();
  if (s.hAttente && s.pszMessageAttente && (std::strstr(s.pszMessageAttente, "#P") || std::strstr(s.pszMessageAttente, "#p")))
    win::InvalidateRect(s.hAttente, nullptr, win::TRUE);
}

void vIMP_DessineAttente(win::HDC hdc) {
  IMP_Impression& s = I();
  std::string first = s.pszMessageAttente ? s.pszMessageAttente : "Impression en cours";
  const std::size_t mark = std::min(first.find("#P"), first.find("#p"));
  if (mark != std::string::npos) first = first.substr(0, mark) + std::to_string(s.nPage);
  char second[64], third[96];
  std::snprintf(second, sizeof second, "%s %s", "sur", s.szDevice);
  std::snprintf(third, sizeof third, "%s %s", "connect\xE9" "e \xE0", s.szPort);
  const std::string lines[3] = {first, second, third};
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(hdc, &tm);
  const int h = tm.tmHeight + tm.tmExternalLeading;
  win::RECT rc;
  win::GetClientRect(s.hAttente, &rc);
  int top = (rc.bottom - 3 * h - 32) / 2;
  win::SetBkMode(hdc, win::TRANSPARENT);
  for (const std::string& l : lines) {
    win::RECT line{0, static_cast<std::int16_t>(top), rc.right, static_cast<std::int16_t>(top + h)};
    win::DrawText(hdc, l.c_str(), static_cast<int>(l.size()), &line, win::DT_CENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
    top += h;
  }
}

void vIMP_FermePageApercu() {
  IMP_Impression& s = I();
  if (!s.hdcMeta) return;
  const win::HMETAFILE mf = win::CloseMetaFile(s.hdcMeta);
  s.hdcMeta = 0;
  if (mf) {
    IMP_Element item{};
    item.nType = 1;
    item.hMeta = mf;
    if (!bIMP_AjouteElement(&s.pages, &item)) win::DeleteMetaFile(mf);
  }
  s.hdcMeta = win::CreateMetaFile(nullptr);
  if (s.hdcMeta) vIMP_RetablitSelections(s.hdcMeta);
}

}  // namespace kv

#if KV_WIN32
win::BOOL vAbortProcRuntime(win::HDC, int) {
#else
win::BOOL VABORTPROCRUNTIME(win::HDC, int) {
#endif
  kv::IMP_Impression& s = kv::I();
  win::MSG m;
  while (!s.bAbandon && win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    if (s.hAttente && win::IsDialogMessage(s.hAttente, &m)) continue;
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  return s.bAbandon ? win::FALSE : win::TRUE;
}
