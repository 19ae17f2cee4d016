// A report of many pages (paragraphs wrapped on the page's width, frames, a
// text zone, a picture on every tenth page) printed to PDF through the
// print module on the platform's printer, against the same pages drawn
// straight through cairo: text wrapped with cairo's own measures, each
// glyph at a whole printer dot as the printer's layout puts it, the frames
// and the hatch, the picture made at the printer's resolution on its page,
// as the module's pages hold them. Then the same report on the preview,
// each page turned to once all are made, timed per page. Each PDF figure is
// the best of three runs, the two alternated.
//
// print_vs_cairo [pages] (default 500).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_args.h"
#include "core/ins.h"
#include "output/img_cache.h"
#include "output/imp.h"
#include "output/imp_etat.h"
#include "vazovar/fen.h"
#include "win/message.h"
#include "win/paint.h"
#include "win/profile.h"
#include "win/scheduler.h"
#include "win/session.h"
#include "win/task.h"

namespace {

const bench::Usage kUsage{"print_vs_cairo", "[PAGES]",
                          "Prints a report of PAGES pages (default 500) to PDF through the print module and\n"
                          "straight through cairo, and times turning the preview's pages."};

double Millis(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string Paragraphe(int page, int n) {
  std::string t = "Paragraphe " + std::to_string(n) + " de la page " + std::to_string(page) + " :";
  for (int w = 0; w < 40; ++w) t += " mot" + std::to_string((page * 7 + n * 3 + w) % 97) + (w % 9 == 8 ? "," : "");
  return t + ".";
}

std::string gPhoto;  // the picture, a DOS path

// ---- through the print module ----

void RapportModule(int pages) {
  kv::bIMP_Marges(15, 15, -1, 20, 20, -1);
  kv::bIMP_CreePolice(1, 16, 8, 0, "Arial", 1, 0, 0);
  for (int p = 1; p <= pages && !kv::bIMP_Abandon(); ++p) {
    kv::bIMP_ImprimeLigneSuite(("Page " + std::to_string(p) + " du rapport").c_str(), 1, 0);
    for (int n = 1; n <= 8; ++n) kv::bIMP_ImprimeLigneSuite(Paragraphe(p, n).c_str(), 0, 0);
    kv::bIMP_Cadre(0, 0, 170, 12, 1, 0.35, 20, 0, 1);
    kv::bIMP_Cadre(0, 160, 80, 200, 1, 0.7, 0, 0, 1);
    kv::bIMP_Cadre(90, 160, 170, 200, 1, 0.35, 50, 0x808000, 4);
    if (p % 10 == 0) kv::bIMP_ImprimeImage(gPhoto.c_str(), 10, 165, 70, 195, 0);
    kv::bIMP_AjouteZone(1, 0x00080204, 90, 250, 170, 260);
    kv::dIMP_PositionV(250);
    kv::bIMP_ImprimeLigneSuite(("page " + std::to_string(p)).c_str(), 0, 1);
    kv::vIMP_LibereZones();
    if (p < pages) kv::bIMP_SautePage(0);
  }
}

double PdfModule(int pages, const char* name) {
  return Millis([&] {
    kv::bIMP_Destination(0, name, 0);
    RapportModule(pages);
    kv::nIMP_FinImpression();
  });
}

// ---- straight through cairo ----

cairo_font_face_t* Face(const char* name) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult r;
  FcPattern* match = FcFontMatch(nullptr, pat, &r);
  FcPatternDestroy(pat);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  return face;
}

// Shows a text with each glyph at a whole dot, as a printer's layout puts
// them (the module's pages hold them so).
void ShowAuPoint(cairo_t* cr, const std::string& text, double x, double y) {
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_text_to_glyphs(font, x, y, text.data(), static_cast<int>(text.size()), &glyphs, &n, nullptr,
                                       nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
    return;
  for (int i = 0; i < n; ++i) glyphs[i].x = std::floor(glyphs[i].x + 0.5);
  cairo_show_glyphs(cr, glyphs, n);
  cairo_glyph_free(glyphs);
}

// Wraps and shows a text from (x, y) within a width; the next line's y.
double Ecrit(cairo_t* cr, const std::string& text, double x, double y, double width, double lineHeight) {
  std::string line;
  double lineWidth = 0;
  cairo_text_extents_t blank;
  cairo_text_extents(cr, " ", &blank);
  const auto flush = [&] {
    ShowAuPoint(cr, line, x, y + lineHeight * 0.8);
    y += lineHeight;
    line.clear();
    lineWidth = 0;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    cairo_text_extents_t e;
    cairo_text_extents(cr, word.c_str(), &e);
    if (!line.empty() && lineWidth + blank.x_advance + e.x_advance > width) flush();
    if (!line.empty()) line += ' ', lineWidth += blank.x_advance;
    line += word;
    lineWidth += e.x_advance;
    at = end + 1;
  }
  if (!line.empty()) flush();
  return y;
}

// What the module's pages hold: a cross hatch of 8 x 8 dots.
cairo_pattern_t* Hachure(double r, double g, double b) {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tile));
  const int stride = cairo_image_surface_get_stride(tile) / 4;
  const std::uint32_t c = 0xFF000000u | static_cast<std::uint32_t>(r * 255) << 16 | static_cast<std::uint32_t>(g * 255) << 8 |
                          static_cast<std::uint32_t>(b * 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * stride + x] = (x == 0 || y == 0) ? c : 0;
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  cairo_surface_destroy(tile);
  return p;
}

double PdfCairo(int pages, const std::string& file, cairo_surface_t* photo) {
  return Millis([&] {
    cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), 595.2, 841.92);
    cairo_t* cr = cairo_create(pdf);
    cairo_scale(cr, 72.0 / 300, 72.0 / 300);
    cairo_font_face_t* bold = Face("Liberation Sans:bold");
    cairo_font_face_t* regular = Face("Liberation Sans");
    const double mm = 300 / 25.4, left = 20 * mm, top = 15 * mm, width = 170 * mm;
    for (int p = 1; p <= pages; ++p) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_font_face(cr, bold);
      cairo_set_font_size(cr, 67);
      double y = Ecrit(cr, "Page " + std::to_string(p) + " du rapport", left, top, width, 77);
      cairo_set_font_face(cr, regular);
      cairo_set_font_size(cr, 50);
      for (int n = 1; n <= 8; ++n) y = Ecrit(cr, Paragraphe(p, n), left, y, width, 57);
      cairo_set_line_width(cr, 4);
      cairo_rectangle(cr, left, top, width, 12 * mm);
      cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 8);
      cairo_rectangle(cr, left, top + 160 * mm, 80 * mm, 40 * mm);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 4);
      cairo_rectangle(cr, left + 90 * mm, top + 160 * mm, 80 * mm, 40 * mm);
      cairo_pattern_t* hatch = Hachure(0.5, 0.75, 0.75);
      cairo_set_source(cr, hatch);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(hatch);
      cairo_set_source_rgb(cr, 0, 0.5, 0.5);
      cairo_stroke(cr);
      if (p % 10 == 0) {  // the picture made at the printer's resolution for its page
        cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 531, 354);
        cairo_t* scale = cairo_create(big);
        cairo_scale(scale, 531.0 / 120, 354.0 / 80);
        cairo_set_source_surface(scale, photo, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(scale), CAIRO_FILTER_NEAREST);
        cairo_paint(scale);
        cairo_destroy(scale);
        cairo_set_source_surface(cr, big, left + 10 * mm, top + 165 * mm);
        cairo_paint(cr);
        cairo_surface_destroy(big);
      }
      cairo_text_extents_t e;
      const std::string foot = "page " + std::to_string(p);
      cairo_text_extents(cr, foot.c_str(), &e);
      ShowAuPoint(cr, foot, left + width - e.x_advance, top + 250 * mm + 45);
      cairo_show_page(cr);
    }
    cairo_font_face_destroy(bold);
    cairo_font_face_destroy(regular);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
  });
}

// The picture: four colours, 120 x 80 as the BMP.
cairo_surface_t* Photo() {
  const int w = 120, h = 80;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  const int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * stride + x] = y < h / 2 ? (x < w / 2 ? 0xFF0000 : 0x00FF00) : (x < w / 2 ? 0x0000FF : 0xFFFF00);
  cairo_surface_mark_dirty(s);
  return s;
}

// ---- the preview ----

struct Producteur {
  int pages;
  bool fini = false;
};

void Produit(void* arg) {
  auto* p = static_cast<Producteur*>(arg);
  kv::bIMP_Destination(1, "APERCU", 100);
  RapportModule(p->pages);
  kv::nIMP_FinImpression();
  p->fini = true;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  const int pages = static_cast<int>(bench::Number(argc, argv, 1, 500, 10, 5000, kUsage));
  const std::string root = bench::WorkFolder(kUsage);
  win::session::Open(root.c_str());
  win::WriteProfileString("windows", "device", "Office,PDF,FILE:");
  win::WriteProfileString("devices", "Office", "PDF,FILE:");
  std::filesystem::copy_file(std::string(KV_IMP_FIXTURES) + "/photo.bmp", root + "/drive_c/PHOTO.BMP");
  gPhoto = "C:\\PHOTO.BMP";
  kv::pstFEN_CreeTableHandles();  // the print windows are entered in the client's map
  kv::bIMG_Init(kv::hFEN_InstanceTache());
  kv::bIMP_Init();

  cairo_surface_t* photo = Photo();
  double module = 1e30, cairo = 1e30;
  for (int run = 0; run < 3; ++run) {  // alternated, so that both see the same machine
    module = std::min(module, PdfModule(pages, ("MODULE" + std::to_string(run)).c_str()));
    cairo = std::min(cairo, PdfCairo(pages, root + "/cairo.pdf", photo));
  }
  cairo_surface_destroy(photo);
  std::printf("%d pages to PDF: print module %.0f ms, cairo alone %.0f ms, ratio %.2f (goal 1.5 or less)\n", pages,
              module, cairo, module / cairo);

  // The preview: every page made (the person's "next" on each), then each
  // turned to in order.
  Producteur prod{pages};
  win::TaskSpawn("APERCU", 1024, Produit, &prod);
  kv::IMP_Impression& s = kv::I();
  for (std::int16_t asked = 0; !(s.bEnAttente && s.pages.bDerniereComplete);) {
    if (s.bEnAttente && s.hApercu && asked != s.pages.nPages) {
      win::PostMessage(s.hApercu, win::WM_COMMAND, 4, 0);
      asked = s.pages.nPages;
    }
    win::Yield();
  }
  double worst = 0, total = 0, replay = 0;
  for (std::int16_t n = 1; n <= s.pages.nPages; ++n) {
    double played = 0;
    const double t = Millis([&] {
      played = Millis([&] { kv::vIMP_AllerPage(&s.pages, n); });
      win::UpdateWindow(s.hApercu);
    });
    total += t;
    replay += played;
    worst = std::max(worst, t);
  }
  std::printf("preview: %d pages turned, %.2f ms a page on average (%.2f played on its bitmap, the rest painted), "
              "%.2f ms at most (goal under 16)\n",
              s.pages.nPages, total / s.pages.nPages, replay / s.pages.nPages, worst);
  win::PostMessage(s.hApercu, win::WM_COMMAND, 1, 0);
  while (!prod.fini) win::Yield();
  kv::nIMP_Fin();
  std::filesystem::remove_all(root);
  return 0;
}
