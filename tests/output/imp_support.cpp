#include "imp_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "../support/support.h"
#include "core/ins.h"
#include "display/png.h"
#include "output/img_cache.h"
#include "output/imp.h"
#include "sb/lib.h"
#include "win/profile.h"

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

void ExpectPageGolden(const std::string& pdf, int page, int dpi, const std::string& name) {
  kvtest::TempDir dir;
  const std::string out = dir.path() + "/page";
  const std::string p = std::to_string(page);
  const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -aa no -aaVector no -singlefile -png -f " + p +
                          " -l " + p + " '" + pdf + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  win::gfx::Surface s;
  ASSERT_TRUE(win::gfx::png::Load(out + ".png", &s));
  const std::string r = win::gfx::png::CheckGolden(s, std::string(KV_GDI_GOLDEN_DIR) + "/" + name + ".png", 8, 40);
  EXPECT_EQ(r, "") << name;
}

void ImpTest::SetUp() {
  root_ = kvtest::FreshSession(SessionIni());
  win::WriteProfileString("windows", "device", "Office,PDF,FILE:");
  win::WriteProfileString("devices", "Office", "PDF,FILE:");
  win::WriteProfileString("PrinterPorts", "Office", "PDF,FILE:,15,45");
  sbtest::SbTest::SetUp();
  kv::nLIB_Arrete();
  ASSERT_TRUE(kv::bLIB_Demarre());
  ASSERT_TRUE(kv::bIMG_Init(kv::hFEN_InstanceTache()));
  ASSERT_TRUE(kv::bIMP_Init());
}

void ImpTest::TearDown() {
  kv::nIMP_Fin();
  kv::vIMG_Fin();
  kv::nLIB_Arrete();
  sbtest::SbTest::TearDown();
}

sbtest::Issue ImpTest::Prog(const std::string& code) {
  const std::string src = "module P" + std::to_string(++n_) +
                          "\nvar R real8\nvar I int\nvar L long\nvar S dyn\ncode\n" + code + "\n RET\nend\n";
  Load(src);
  return Call();
}

std::vector<std::string> ImpTest::Pdfs() const {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Spool(), ec))
    if (e.path().extension() == ".pdf") files.push_back({e.last_write_time(), e.path().string()});
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (auto& f : files) out.push_back(f.second);
  return out;
}

std::string Appel(int number, const std::vector<std::string>& args) {
  std::string code;
  for (const std::string& a : args) code += a + "\n";
  char buf[32];
  std::snprintf(buf, sizeof buf, " CALLBI 0x%X %zu\n", number, args.size());
  return code + buf;
}

std::string R(double v) {
  std::ostringstream o;
  o.precision(17);
  o << " PUSHR8 " << v;
  return o.str();
}
std::string S(const std::string& s) { return " PUSHSTR \"" + s + "\""; }
std::string I(int v) { return " PUSHI16 " + std::to_string(v); }
std::string L(long v) { return " PUSHI32 " + std::to_string(v); }

}  // namespace imptest
