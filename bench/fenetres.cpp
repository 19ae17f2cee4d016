// Opening, painting and closing a window of 100 controls (labels, input
// fields, push buttons, two lists, a combo box and a table of five
// columns) again and again, as a host program does it
// through the runtime's command entry: OUVRE, every message dispatched
// until the window is painted, FERME. Prints the time per window and per
// control on the display in use (headless by default; KV_DISPLAY=x11 under
// an X server). Each figure is the best of a few runs.
//
// Beside it, when built with GTK 3 and an X display is there, GTK builds,
// shows and destroys the same form from a GtkBuilder description on the
// same display, and the ratio of the two times per window is printed.
//
// fenetres [WINDOWS] (default 1,000).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_args.h"
#include "hote.h"
#include "lib/project.h"
#include "lib/style.h"
#include "lib/window.h"
#include "win/display.h"
#include "win/dos.h"
#include "win/message.h"
#include "win/session.h"
#include "win/task.h"

#ifdef KV_BENCH_GTK
#include <gtk/gtk.h>
#endif

namespace {

constexpr int CONTROLS = 100;
constexpr int GRILLE = CONTROLS - 4;  // the grid's; then the lists, the combo and the table

const bench::Usage kUsage{"fenetres", "[WINDOWS]",
                          "Opens, paints and closes a window of 100 controls (32 labels, 32 input fields, 32 push\n"
                          "buttons, two lists, a combo box and a table) WINDOWS times (default 1,000) through the\n"
                          "runtime's command entry, and prints\n"
                          "the time per window and per control on the display in use; beside it, GTK 3 building,\n"
                          "showing and destroying the same form from a GtkBuilder description on that display."};

// 96 controls on a grid of three columns: a label, a field, a button;
// each written by a procedure of the kind (0, 1, 2), its number, x and y.
void Grille(const std::function<void(int, const std::string&, int, int)>& control) {
  for (int i = 0; i < GRILLE; ++i) control(i % 3, std::to_string(i), 10 + 200 * (i % 3), 8 + 13 * (i / 3));
}

// Beside the grid: two lists, a combo box of three elements and a table of
// five columns, at these places (x, y, width, height).
struct Place {
  int x, y, w, h;
};
constexpr Place kListes[2] = {{620, 8, 160, 80}, {620, 96, 160, 80}};
constexpr Place kCombo{620, 184, 160, 80};
constexpr Place kTableau{600, 220, 195, 150};

constexpr const char* kColonnes[] = {"NOM", "VILLE", "CODE", "PAYS", "TEL"};

std::string At(const Place& p) {
  return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.w) + " " + std::to_string(p.h);
}

std::string Description() {
  std::string d = "window GRILLE\ntitle \"Grille\"\nsize 800 440\n";
  Grille([&](int kind, const std::string& n, int x, int y) {
    std::string at = std::to_string(x) + " " + std::to_string(y) + " 90 12 ";
    if (kind == 0) d += "label L" + n + " " + at + "\"Libell\xE9 " + n + "\"\n";
    else if (kind == 1) d += "field F" + n + " " + at + "\"\"\n";
    else d += "button B" + n + " " + at + "\"Bouton " + n + "\"\n";
  });
  for (int i = 0; i < 2; ++i) d += "list LISTE" + std::to_string(i) + " " + At(kListes[i]) + " \"\" scroll\n";
  d += "combo COMBO " + At(kCombo) + " \"\" items \"Un,Deux,Trois\"\n";
  d += "table TABLE " + At(kTableau) + "\n";
  for (const char* c : kColonnes) d += std::string("column ") + c + " 34 \"" + c + "\"\n";
  return d;
}

// Every message of the client dispatched: the window and its controls painted.
void Pump() {
  win::MSG m;
  while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
  }
  win::display::Flush();
}

#ifdef KV_BENCH_GTK
// The same form for GtkBuilder: a window of the same size holding the same
// controls at the same places in a GtkFixed (dialog units taken as pixels,
// as near as the two systems' sizes allow).
std::string DescriptionGtk() {
  std::string d =
      "<interface><object class=\"GtkWindow\" id=\"grille\"><property name=\"title\">Grille</property>"
      "<property name=\"default-width\">800</property><property name=\"default-height\">440</property>"
      "<child><object class=\"GtkFixed\">";
  auto child = [&](const std::string& object, const Place& p) {
    d += "<child>" + object + "<packing><property name=\"x\">" + std::to_string(p.x) +
         "</property><property name=\"y\">" + std::to_string(p.y) + "</property></packing></child>";
  };
  auto size = [](const Place& p) {
    return "<property name=\"width-request\">" + std::to_string(p.w) + "</property><property name=\"height-request\">" +
           std::to_string(p.h) + "</property>";
  };
  Grille([&](int kind, const std::string& n, int x, int y) {
    static const char* const kClass[] = {"GtkLabel", "GtkEntry", "GtkButton"};
    d += "<child><object class=\"" + std::string(kClass[kind]) + "\">";
    if (kind == 0) d += "<property name=\"label\">Libell\xC3\xA9 " + n + "</property>";
    if (kind == 2) d += "<property name=\"label\">Bouton " + n + "</property>";
    d += "<property name=\"width-request\">90</property><property name=\"height-request\">12</property>";
    d += "</object><packing><property name=\"x\">" + std::to_string(x) + "</property><property name=\"y\">" +
         std::to_string(y) + "</property></packing></child>";
  });
  for (const Place& p : kListes)
    child("<object class=\"GtkScrolledWindow\">" + size(p) + "<child><object class=\"GtkListBox\"/></child></object>", p);
  child("<object class=\"GtkComboBoxText\">" + size({0, 0, kCombo.w, 24}) +
            "<items><item>Un</item><item>Deux</item><item>Trois</item></items></object>",
        kCombo);
  std::string columns;
  for (const char* c : kColonnes)
    columns += std::string("<child><object class=\"GtkTreeViewColumn\"><property name=\"title\">") + c +
               "</property></object></child>";
  child("<object class=\"GtkScrolledWindow\">" + size(kTableau) + "<child><object class=\"GtkTreeView\">" + columns +
            "</object></child></object>",
        kTableau);
  return d + "</object></child></object></interface>";
}

// Builds, shows, paints and destroys the form WINDOWS times; the best time
// of a few runs in ms, or a negative figure when GTK cannot open the display.
double TempsGtk(int windows, int runs) {
  if (!gtk_init_check(nullptr, nullptr)) return -1;
  std::string xml = DescriptionGtk();
  bool ok = true;
  auto cycle = [&] {
    GtkBuilder* b = gtk_builder_new_from_string(xml.c_str(), -1);
    GtkWidget* w = GTK_WIDGET(gtk_builder_get_object(b, "grille"));
    ok = w != nullptr && ok;
    if (w) {
      gtk_widget_show_all(w);
      // Every pending event handled: the window mapped and its children drawn.
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      gdk_display_sync(gtk_widget_get_display(w));
      gtk_widget_destroy(w);
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
    g_object_unref(b);
  };
  cycle();
  double ms = bench::Best(runs, [&] {
    for (int i = 0; i < windows; ++i) cycle();
  });
  return ok ? ms : -1;
}
#endif

// The GTK form on the X display, and the ratio of its time per window to
// ours when ours ran on that display too.
void Ancre(int windows, int runs, double ms, bool x11) {
#ifdef KV_BENCH_GTK
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    std::printf("GTK 3: no X display (DISPLAY unset): not run\n");
    return;
  }
  double gtk = TempsGtk(windows, runs);
  if (gtk < 0) {
    std::printf("GTK 3: the display could not be opened or the form not built: not run\n");
    return;
  }
  std::printf("GTK 3 on DISPLAY %s, %d windows of %d controls: %.3f ms a window, %.2f us a control\n",
              std::getenv("DISPLAY"), windows, CONTROLS, gtk / windows, 1000.0 * gtk / windows / CONTROLS);
  if (x11) std::printf("ratio GTK / Korvan per window: %.2f\n", gtk / ms);
  else std::printf("ratio: not on the same display (KV_DISPLAY=x11 runs both on X)\n");
#else
  (void)windows;
  (void)runs;
  (void)ms;
  (void)x11;
  std::printf("GTK 3: not built in (libgtk-3-dev was not found when building)\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AnswersHelp(argc, argv, kUsage)) return 0;
  int windows = static_cast<int>(bench::Number(argc, argv, 1, 1000, 1, 1e6, kUsage));
  std::string root = bench::WorkFolder(kUsage);
  setenv("KV_SESSION", root.c_str(), 1);
  win::session::Open(root.c_str());
  std::filesystem::create_directories(root + "/drive_c/APP");
  std::string err = kvfix::MakeStyleSheet("C:\\APP\\KV.STY", "");
  if (err.empty()) err = kvfix::MakeWindowFile("C:\\APP\\GRILLE.KVW", Description());
  kvhost::Entrees e;
  if (err.empty() && !kvhost::LieEntrees("KVEXE416.DLL", &e)) err = "cannot bind the runtime KVEXE416";
  if (!err.empty()) {
    std::fprintf(stderr, "fenetres: %s\n", err.c_str());
    return 1;
  }
  kvhost::Client client("FENETRES", e);
  if (!client.Register()) {
    std::fprintf(stderr, "fenetres: the runtime refused the registration\n");
    return 1;
  }
  win::TaskSwitch(client.task());
  win::dos::SetCurrentDrive(2);
  win::dos::ChangeDir("C:\\APP");
  bool ok = true;
  auto cycle = [&] {
    ok = client.Send("OUVRE,GRILLE.KVW").code == 3 && ok;
    Pump();
    ok = client.Send("FERME").code == 6 && ok;
    Pump();
  };
  cycle();  // the first load reads the style sheet
  int runs = windows >= 100 ? 3 : 1;
  double ms = bench::Best(runs, [&] {
    for (int i = 0; i < windows; ++i) cycle();
  });
  if (!ok) {
    std::fprintf(stderr, "fenetres: a window did not open or close\n");
    return 1;
  }
  const char* mode = win::display::CurrentMode() == win::display::Mode::x11 ? "x11" : "headless";
  std::printf("display %s, %d windows of %d controls: %.3f ms a window, %.2f us a control\n", mode, windows,
              CONTROLS, ms / windows, 1000.0 * ms / windows / CONTROLS);
  Ancre(windows, runs, ms, win::display::CurrentMode() == win::display::Mode::x11);
  std::filesystem::remove_all(root);
  return 0;
}
