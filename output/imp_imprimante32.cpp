// The printer output of the Win32 runtime: the printer context made through
// the spooler's printer calls, and the document escapes as the Win32 job
// calls (StartDoc, StartPage, EndPage, EndDoc). A cancelled job sends
// nothing: deleting its context ends it, and no partial document remains.
#if KV_WIN32


#include "core/mem.h"
#include "output/imp_etat.h"
#include "output/imp_imprimante32.h"
#include "win/printer.h"
#include "win/dc.h"
#include "win/mapping.h"
#include "win/paint.h"

namespace kv {
namespace {

const IMP_Spouleur kSysteme = {win::SetAbortProc, win::StartDoc, win::StartPage, win::EndPage, win::EndDoc};
const IMP_Spouleur* gSpouleur = &kSysteme;

}  // namespace

void vIMP_FixeSpouleur(const IMP_Spouleur* procs) { gSpouleur = procs ? procs : &kSysteme; }

win::HDC hIMP_CreeDCImprimante() {
  IMP_Impression& s = I();
  const win::HWND owner = hIMP_FenetreProprietaire();
  win::HANDLE printer = 0;
  const bool open = win::OpenPrinter(s.szDevice, &printer, nullptr) != 0;
  if (open) {
    const win::LONG size = win::DocumentProperties(owner, printer, s.szDevice, nullptr, nullptr, 0);
    if (size > 0 && size <= MEM_TAILLE_MAX) bIMP_TailleDevMode(static_cast<std::uint16_t>(size));
    if (s.pDevMode)
      win::DocumentProperties(owner, printer, s.szDevice, nullptr, reinterpret_cast<win::DEVMODE*>(s.pDevMode), win::DM_IN_BUFFER);
  }
  // The orientation asked for goes to a copy for this context only.
  std::uint8_t* oriented = pIMP_PrepareDevMode();
  if (open) {
    if (oriented) {
      auto* dm = reinterpret_cast<win::DEVMODE*>(oriented);
      win::DocumentProperties(owner, printer, s.szDevice, dm, dm, win::DM_IN_BUFFER | win::DM_OUT_BUFFER);
    }
    win::ClosePrinter(printer);
  }
  s.bDCPropre = 1;
  const char* port = (s.pd.Flags & win::PD_PRINTTOFILE) ? "FILE" : s.szPort;
  const win::HDC dc = win::CreateDC(s.szPilote, s.szDevice, port, oriented ? oriented : s.pDevMode);
  if (oriented) bMEM_Libere(oriented);
  return dc;
}

std::int16_t nIMP_EscapeImprimante(win::HDC hdc, std::int16_t code, const char* name, std::int16_t final) {
  IMP_Impression& s = I();
  const IMP_Spouleur& sp = *gSpouleur;
  switch (code) {
    case IMP_STARTDOC: {
      win::SetMapMode(hdc, win::MM_TEXT);
      sp.SetAbortProc(hdc, vAbortProcRuntime);
      if (s.bOptionAttente && !bIMP_CreeAttente()) return 0;
      const win::DOCINFO doc{sizeof(win::DOCINFO), name, nullptr};
      int r = sp.StartDoc(hdc, &doc);
      if (r > 0) {
        const int page = sp.StartPage(hdc);
        if (page <= 0) r = page;
      }
      return static_cast<std::int16_t>(r);
    }
    case IMP_NEWFRAME: {
      vIMP_OublieSelections();
      if (!final) vIMP_RafraichitAttente();
      if (final) return 1;  // the document's end ends its last page
      if (s.bPageVide) return 0;
      int r = sp.EndPage(hdc);
      if (r > 0) r = sp.StartPage(hdc);
      return static_cast<std::int16_t>(r);
    }
    case IMP_ENDDOC: {
      // An empty last page is not ejected, as between pages.
      if (!s.bPageVide) {
        const int r = sp.EndPage(hdc);
        if (r <= 0) return static_cast<std::int16_t>(r);
      }
      return static_cast<std::int16_t>(sp.EndDoc(hdc));
    }
    default: return 1;
  }
}

}  // namespace kv

#endif
