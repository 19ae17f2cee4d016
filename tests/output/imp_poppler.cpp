#include "imp_poppler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "../support/support.h"
#include "display/png.h"

namespace imptest {

std::string Sortie(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

std::vector<Mot> Mots(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  const std::string html = Sortie("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null");
  std::vector<Mot> out;
  static const std::regex word(R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    std::string t = m[5];
    for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
      for (std::size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, from.size(), to);
    out.push_back({t, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return out;
}

Mot Cherche(const std::vector<Mot>& words, const std::string& text, int nth) {
  for (const Mot& m : words)
    if (m.texte == text && --nth == 0) return m;
  ADD_FAILURE() << "no word \"" << text << "\" on the page";
  return {text, 0, 0, 0, 0};
}

int NbPages(const std::string& pdf) {
  const std::string info = Sortie("pdfinfo '" + pdf + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

void ExpectPageGolden(const std::string& pdf, int page, int dpi, const std::string& goldenDir, const std::string& name) {
  kvtest::TempDir dir;
  const std::string out = dir.path() + "/page";
  const std::string p = std::to_string(page);
  const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -aa no -aaVector no -singlefile -png -f " + p +
                          " -l " + p + " '" + pdf + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  win::gfx::Surface s;
  ASSERT_TRUE(win::gfx::png::Load(out + ".png", &s));
  const std::string r = win::gfx::png::CheckGolden(s, goldenDir + "/" + name + ".png", 8, 40);
  EXPECT_EQ(r, "") << name;
}

std::vector<std::string> PdfsDe(const std::string& folder) {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".pdf") files.push_back({e.last_write_time(), e.path().string()});
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (auto& f : files) out.push_back(f.second);
  return out;
}

}  // namespace imptest
