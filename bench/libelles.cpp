// The caption renderer against the platform's DrawText: CAPTIONS captions
// drawn into a memory bitmap, a plain one ("&Nom du client :", which
// DrawText draws as well) and one with codes (two colour changes, a
// framed figure and a centred block), each measured and then drawn as a
// label does it. Prints the time per caption of each way and the ratio to
// DrawText; each figure is the best of a few runs. Then a cell naming a
// picture file, drawn as list rows and table cells are: loading it at each
// drawing (no cache) and from a window's kept cache.
//
// libelles [CAPTIONS] (default 20,000).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_args.h"
#include "core/fic.h"
#include "core/msg.h"
#include "output/img_cache.h"
#include "tests/controls/bmp.h"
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
const char kImage[] = "\x1B" "BNC:\\PASTILLE.BMP[] Paris";

// A 12 x 12 red square as a 24-bit BMP file.
bool EcritPastille(const std::string& path) {
  const std::string b = chptest::Bmp(12, 12, [](int, int) { return 0xFF0000u; });
  std::ofstream out(path, std::ios::binary);
  return static_cast<bool>(out.write(b.data(), static_cast<std::streamsize>(b.size())));
}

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
  auto renderer = [&](const char* text, kv::GDI_ContexteLibelle* own = nullptr) {
    return [&, text, own] {
      for (int i = 0; i < count; ++i)
        kv::nGDI_DessineLibelleAligne(nullptr, dc, text, area, 0, kv::GDI_COUL_TRANSPARENT, 0, kv::GDI_LIB_DESSINE, own);
    };
  };
  const double bare = bench::Best(3, drawText);
  const double plain = bench::Best(3, renderer(kSimple));
  const double codes = bench::Best(3, renderer(kCodes));
  const double us = 1000.0 / count;
  std::printf("%d captions: DrawText %.2f us, renderer %.2f us (%.2fx), renderer with codes %.2f us (%.2fx) a caption\n",
              count, bare * us, plain * us, plain / bare, codes * us, codes / bare);
  std::filesystem::create_directories(root + "/drive_c");
  if (!EcritPastille(root + "/drive_c/PASTILLE.BMP") || !kv::bMTF_InitFichiers("KVEXE416") || !kv::bIMG_Init(1)) {
    std::fprintf(stderr, "libelles: no picture to draw\n");
    return 1;
  }
  const double loaded = bench::Best(3, renderer(kImage));
  kv::GDI_ContexteLibelle kept{};
  kept.wFlags = kv::GDI_LIB_CACHE | kv::GDI_LIB_GARDE;
  kv::bRUN_InitListeImages(&kept, 0, nullptr, 0);
  const double cached = bench::Best(3, renderer(kImage, &kept));
  const bool drawn = kept.nNombre == 1 && win::GetPixel(dc, 5, 8) == win::RGB(255, 0, 0);
  kv::bRUN_LibereListeImages(&kept);
  if (!drawn) {
    std::fprintf(stderr, "libelles: the picture was not drawn\n");
    return 1;
  }
  kv::vIMG_Fin();
  std::printf("%d cells naming a picture: loaded at each drawing %.2f us, from the kept cache %.2f us (%.1fx faster)\n",
              count, loaded * us, cached * us, loaded / cached);
  win::DeleteDC(dc);
  win::DeleteObject(bitmap);
  kv::vGDI_LibereCaches();
  return 0;
}
