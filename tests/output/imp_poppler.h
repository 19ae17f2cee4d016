// Documents read back with poppler's tools: the words of a page with their
// boxes, the page count, a page rasterised against a golden image.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imptest {

// A word of a PDF page and its box, in points from the page's top left.
struct Mot {
  std::string texte;
  double xMin, yMin, xMax, yMax;
};

// What a command prints on its standard output.
std::string Sortie(const std::string& command);
// The words of page `page` (from 1) of a PDF, in reading order.
std::vector<Mot> Mots(const std::string& pdf, int page);
// The nth word (from 1) equal to `text` (a failure when there is none).
Mot Cherche(const std::vector<Mot>& words, const std::string& text, int nth = 1);
int NbPages(const std::string& pdf);
// Page `page` of a PDF rasterised at `dpi` (no smoothing) compared with the
// golden GOLDEN_DIR/NAME.png.
void ExpectPageGolden(const std::string& pdf, int page, int dpi, const std::string& goldenDir, const std::string& name);
// Device units of the 300 dpi printer to PDF points.
inline double Pt(double dots) { return dots * 72.0 / 300.0; }
// The PDF documents of a folder, oldest first.
std::vector<std::string> PdfsDe(const std::string& folder);

}  // namespace imptest
