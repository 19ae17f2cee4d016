// The caption renderer against the platform's DrawText: CAPTIONS captions
// drawn into a memory bitmap, a plain one ("&Nom du client :", which
// DrawText draws as well) and one with codes (two colour changes, a
// framed figure and a centred block), each measured and then drawn as a
// label does it. Prints the time per caption of each way and the ratio to
// DrawText; each figure is the best of a few runs.
//
// libelles [CAPTIONS] (default 20,000).
#include <cstdio>
#include <cstring>

#include "bench_args.h"
#include "core/msg.h"
#include "vazovar/gdi.h"
#include "vazovar/gdi_libelle.h"
#include "win/bitmap.h"
#include "win/dc.h"
#include "win/draw.h"
#include "win/gdiobj.h"
#include "win/paint.h"
#include "win/session.h"
#include "win/text.h"

namespace {

const bench::Usage kUsage{"libelles", "[CAPTIONS]",
                          "Draws CAPTIONS captions (default 20,000) into a memory bitmap through the caption\n"
                          "renderer and through DrawText, and prints the time per caption of each and the ratio."};

const char kSimple[] = "&Nom du client :";
const char kCodes[] = "\x1BTRNom \x1BTbdu client\x1BR(150,2,170,14,J,N)\x1B" "CD(\x1E\x1BTN:\x1E)";

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int count = static_cast<int>(bench::Number(argc, argv, 1, 20000, 1, 1e7, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  win::session::Open(root.c_str());
  kv::bMSG_FixeAffichage(0);
  if (!kv::bGDI_InitCaches()) {
    std::fprintf(stderr, "libelles: no drawing caches\n");
    return 1;
  }
  win::HDC screen = win::GetDC(0);
  win::HDC dc = win::CreateCompatibleDC(screen);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, 200, 20);
  win::ReleaseDC(0, screen);
  win::SelectObject(dc, bitmap);
  win::SelectObject(dc, kv::hGDI_PoliceDefaut());
  const win::RECT area{0, 0, 200, 20};
  auto drawText = [&] {
    for (int i = 0; i < count; ++i) {
      win::RECT r = area;
      win::DrawText(dc, kSimple, -1, &r, win::DT_SINGLELINE | win::DT_VCENTER);
    }
  };
  auto renderer = [&](const char* text) {
    return [&, text] {
      for (int i = 0; i < count; ++i)
        kv::nGDI_DessineLibelleAligne(nullptr, dc, text, area, 0, kv::GDI_COUL_TRANSPARENT, 0, kv::GDI_LIB_DESSINE);
    };
  };
  const double bare = bench::Best(3, drawText);
  const double plain = bench::Best(3, renderer(kSimple));
  const double codes = bench::Best(3, renderer(kCodes));
  const double us = 1000.0 / count;
  std::printf("%d captions: DrawText %.2f us, renderer %.2f us (%.2fx), renderer with codes %.2f us (%.2fx) a caption\n",
              count, bare * us, plain * us, plain / bare, codes * us, codes / bare);
  win::DeleteDC(dc);
  win::DeleteObject(bitmap);
  kv::vGDI_LibereCaches();
  return 0;
}
