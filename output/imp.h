// The print module: what other subsystems call (the runtime core at a
// client's start and end, the print functions of Sarbo) and the exported
// callbacks of its windows.
//
// A print job of a client sends its pages to exactly one output: the
// printer, the preview window, or a text file. Lengths that the print
// functions take and return are millimetres; positions are measured from
// the printable area's top left corner. Every drawing call starts the job
// when none is running, and returns at once while the job is cancelled.
#pragma once

#include <cstdint>

#include "kv/export.h"
#include "win/types.h"

namespace kv {

// ---- settings and job control ----

// Client start, and the second half of the print reset (iRAZ).
std::int16_t bIMP_Init();
// Client end, and the first half of the print reset: a running job is
// cancelled, its pages discarded.
std::int16_t nIMP_Fin();
// The destination of the next job: mode 0 keeps it (only the name), -1 a
// text file named `name` ("_KV_PRN_.TXT" when none), 1 to 9 the preview in
// that mode at `zoom` percent, 10 and above the zoomed preview at `mode`
// percent. A given name replaces the document name.
std::int16_t bIMP_Destination(std::int16_t mode, const char* name, std::int16_t zoom);
// The print dialog (`flags` 0: the print dialog's own; with PD_PRINTSETUP the
// set-up dialog); FALSE when cancelled or no printer.
std::int16_t bIMP_DialogueImpression(std::uint32_t flags);
std::uint32_t dwIMP_FlagsDialogue();
// Orientation of the next printer context: 0 none, 1 portrait, 2 landscape.
std::int16_t bIMP_Orientation(std::int16_t request);
std::int16_t bIMP_FenetreAttente(std::int16_t on, const char* title, const char* message);
std::int16_t nIMP_NumeroPage(std::int16_t n);  // -1 only reads
// -2 cancelled, -1 no job, 0 printing on the printer, else the preview mode.
std::int16_t nIMP_EtatImpression();
// Ends the job: 0 ended normally (or none was running), 1 it had been
// cancelled, -1 ending it failed.
std::int16_t nIMP_FinImpression();
// TRUE while the running job is cancelled.
bool bIMP_Abandon();

// ---- units ----
// Millimetres to device units of the printer (axis 1 horizontal, 0
// vertical), scaled for a job that goes to the preview only when `preview`.
std::int32_t nIMP_EnPixels(double length, std::int16_t axis, std::int16_t preview);
double dIMP_EnUnites(std::int32_t n, std::int16_t axis, std::int16_t preview);
std::int32_t nIMP_PointsEnPixels(double points);
// Rounding of conversions: the integral part, one more when the fraction
// exceeds one half.
std::int32_t nIMP_Arrondi(double v);

// ---- page geometry, lines, frames, images ----
std::int16_t bIMP_Marges(double top, double bottom, double bindingTop, double left, double right,
                         double bindingLeft);
double dIMP_PositionH(double x);  // -1 reads
double dIMP_PositionV(double y);
double dIMP_LargeurPage(std::int16_t font);  // -1: millimetres, else characters of that font
double dIMP_HauteurPage(std::int16_t font);  // -1: millimetres, else lines of that font
// Pen styles 1 solid .. 7 inside frame (-1 the stock black pen); brush
// styles 1 solid, 2 to 7 hatches (-1 the stock black brush); density 0
// (no fill) to 200; a coordinate of -1 takes the current position.
std::int16_t bIMP_Trait(double x1, double y1, double x2, double y2, std::int16_t style, double thickness,
                        std::uint32_t colour, std::int16_t axis);
std::int16_t bIMP_Cadre(double x1, double y1, double x2, double y2, std::int16_t style, double thickness,
                        std::int16_t density, std::uint32_t colour, std::int16_t brush);
// Modes: 0 the largest size with the image's proportions in the rectangle,
// 100 the rectangle, 999 the natural size centred when it fits, any other a
// percentage of the natural size when no rectangle is given.
std::int16_t bIMP_ImprimeImage(const char* name, double x1, double y1, double x2, double y2, std::int16_t mode);
// TRUE when the file exists and is of an image kind the layer reads.
std::int16_t bIMP_ImageConnue(const char* name);
double dIMP_TailleImage(const char* name, std::int16_t axis, std::int16_t release);

// ---- fonts, colours, text ----
// Attribute bits: 0x08 bold, 0x04 italic, 0x02 underline, 0x10 strike-out,
// 0x100, 0x200, 0x400 characters narrowed or widened to 60, 120, 140%.
// Answers the font's number (automatic ones from -2 for -1), 0 on failure.
std::int16_t bIMP_CreePolice(std::int16_t number, double size, std::int32_t attributes, std::uint8_t pitch,
                             const char* face, std::int16_t points, std::uint32_t colour, std::int16_t escapement);
std::int16_t bIMP_SelectPolice(std::int16_t number);
std::int16_t nIMP_CouleurPolice(std::int16_t number, std::uint32_t colour);
std::int16_t bIMP_CreeCouleur(std::int16_t number, std::uint32_t* colour, std::int16_t percent, std::int16_t r,
                              std::int16_t g, std::int16_t b);
std::int16_t bIMP_SelectCouleur(std::int16_t number);
// A text that may hold print records: queued as pieces of the current line
// (word), or ending the line (line).
std::int16_t bIMP_ImprimeMotEnregistrements(const char* text, std::int16_t zone);
std::int16_t bIMP_ImprimeLigneEnregistrements(const char* text, std::int16_t zone);
std::int16_t bIMP_ImprimeLigneSuite(const char* text, std::int16_t font, std::int16_t zone);
std::int16_t bIMP_SautePage(std::int16_t zone);
double dIMP_LargeurTexte(const char* text, std::int16_t font);
double dIMP_HauteurPolice(std::int16_t font);
// Walks the text as printing does, records applied: width 1 the sum of the
// pieces' widths, 0 the greatest height of the fonts met (millimetres).
double dIMP_MesureTexteEnregistrements(const char* text, std::int16_t width);
// Text drawing on (1) or off (0, laid out and measured only); the previous.
std::int16_t bIMP_DessinTexte(std::int16_t on);
std::int16_t bIMP_ZonesExistent();
// Where a text laid out in a zone of `flags` from (left, top) would end
// (millimetres from the printable area's top); nothing is drawn and the
// job's position, pending line and zones stay as they were.
double dIMP_FinTexteZone(const char* text, std::uint32_t flags, double left, double top, double right, double bottom);
std::int16_t bIMP_AjouteZone(std::int16_t number, std::uint32_t flags, double left, double top, double right,
                             double bottom);
void vIMP_LibereZones();

// ---- in-band print records ----
constexpr std::int16_t IMP_ENREG_AUTRE = 0;   // "OTHER"
constexpr std::int16_t IMP_ENREG_PRINT = 1;   // "PRINT"
constexpr char IMP_NOM_COULEUR[] = "\x01" "C";
constexpr char IMP_NOM_POLICE[] = "\x02" "F";
constexpr char IMP_NOM_POSH[] = "\x03" "H";
constexpr char IMP_NOM_POSV[] = "\x04" "V";
// Appends a record to the zero-terminated text in `buffer` (room for 12 +
// name + value more bytes); the length of the record, 0 when a name or
// value is empty or longer than 255.
std::int16_t nIMP_EnregistrementInterne(char* buffer, std::int16_t kind, const char* name, const char* value);
// The first record of the kind in `text`: its length (0 none); the name and
// value into buffers of 256 bytes, the offset of its start.
std::int16_t nIMP_LitEnregistrementInterne(const char* text, std::int16_t kind, char* name, char* value,
                                           std::int32_t* start);
void vIMP_AppliqueEnregistrement(const char* name, const char* value);

}  // namespace kv

// The exported callbacks: the abort procedure of printer jobs, which runs
// the messages waiting (through the wait window's dialog keys) and answers
// TRUE while the job may go on, and the window procedure of the print
// windows (the preview and the wait window). The Win32 runtime keeps the
// case of their declarations.
#if KV_WIN32
KV_EXPORT win::BOOL vAbortProcRuntime(win::HDC hdc, int code);
KV_EXPORT win::LRESULT lVisuEcranRuntime(win::HWND hwnd, std::uint32_t msg, win::WPARAM32 w, win::LPARAM l);
#else
KV_EXPORT win::BOOL VABORTPROCRUNTIME(win::HDC hdc, int code);
KV_EXPORT win::LRESULT LVISUECRANRUNTIME(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l);
#endif
