// The outside image library's six entries. Files are read through the
// runtime's image-file exports, bound from the runtime when a client starts
// the library; pictures are global blocks locked once, in the runtime's
// picture-record layout, which the runtime frees as its own.
#include <cstring>
#include <vector>

#include "kv/export.h"
#include "output/img_dll.h"
#include "output/kvimg/kvimg.h"
#include "win/format.h"
#include "win/memory.h"
#include "win/task.h"

namespace {

using kv::IMG_Cache;

// The runtime's image-file exports, filled by Lie and shared by all clients. LitFichier calls
// through them, and the last bIMG_FinInstance sets them back to null.
struct Fichiers {
  kv::IMG_OuvreFicLect_t ouvre = nullptr;
  kv::IMG_FermeFic_t ferme = nullptr;
  kv::IMG_LectFic_t lit = nullptr;
  kv::IMG_SeekFic_t place = nullptr;
  kv::IMG_ExisteFic_t existe = nullptr;
  kv::IMG_TailleFic_t taille = nullptr;
};
Fichiers fichiers;
int clients = 0;
// The text of the latest failure, shared by all clients; a later success does not clear it.
char message[kv::IMG_MESSAGE_DLL] = "";

// 268,435,456 bytes; LitFichier tests the file's whole size against it even when only the first
// bytes are wanted.
constexpr std::uint32_t FICHIER_MAX = 256u << 20;
// The runtime's read takes and returns a 16-bit count, so a longer file has to be read in pieces.
constexpr std::uint16_t MORCEAU = 32768;

void Note(const char* format, const char* name, const char* detail = "") {
  win::wsprintf(message, sizeof message, format, {name ? name : "", detail});
}

// Looks up all six exports before testing them; one missing export is enough for FALSE, and
// bIMG_InitInstance then refuses the client.
bool Lie() {
  win::HMODULE exe = win::GetModuleHandle(kv::IMG_NOM_EXE);
  if (!exe) return false;
  auto get = [exe](const char* n) { return win::GetProcAddress(exe, n); };
  fichiers.ouvre = reinterpret_cast<kv::IMG_OuvreFicLect_t>(get("BIMG_OUVREFICLECT"));
  fichiers.ferme = reinterpret_cast<kv::IMG_FermeFic_t>(get("BIMG_FERMEFIC"));
  fichiers.lit = reinterpret_cast<kv::IMG_LectFic_t>(get("WIMG_LECTFIC"));
  fichiers.place = reinterpret_cast<kv::IMG_SeekFic_t>(get("LIMG_SEEKFIC"));
  fichiers.existe = reinterpret_cast<kv::IMG_ExisteFic_t>(get("BIMG_EXISTEFIC"));
  fichiers.taille = reinterpret_cast<kv::IMG_TailleFic_t>(get("LIMG_TAILLEFIC"));
  return fichiers.ouvre && fichiers.ferme && fichiers.lit && fichiers.place && fichiers.existe && fichiers.taille;
}

// The first `max` bytes of a file (all of it with max 0); FALSE when it
// cannot be opened or read, or is too large.
bool LitFichier(const char* name, std::int16_t conteneur, std::uint32_t max, std::vector<std::uint8_t>& out) {
  if (!fichiers.ouvre) return false;
  std::int16_t h = -1;
  if (!fichiers.ouvre(name, &h, conteneur)) return false;
  // Seeking to the end gives the size; the file must then be put back at 0 before reading.
  std::int32_t size = fichiers.place(h, 0, 2);
  bool ok = size >= 0 && static_cast<std::uint32_t>(size) <= FICHIER_MAX && fichiers.place(h, 0, 0) == 0;
  if (ok) {
    // With max 16, a 5000-byte file gives 16 and a 10-byte file gives 10; with max 0 the whole
    // size is taken.
    std::uint32_t want = max && static_cast<std::uint32_t>(size) > max ? max : static_cast<std::uint32_t>(size);
    out.resize(want);
    for (std::uint32_t at = 0; ok && at < want;) {
      // A file of 70000 bytes is read as 32768, 32768 and 4464. A short read ends the loop as a
      // failure.
      std::uint16_t k = static_cast<std::uint16_t>(std::min<std::uint32_t>(MORCEAU, want - at));
      std::uint16_t got = fichiers.lit(h, out.data() + at, k);
      ok = got == k;
      at += got;
    }
  }
  fichiers.ferme(h);
  return ok;
}

// Returns the locked address only; Libere finds the handle again from its selector. The block
// starts zeroed, which Record relies on for the fields and palette entries it leaves unset.
void* Bloc(std::uint32_t bytes) {
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, bytes);
  if (!h) return nullptr;
  void* p = win::GlobalLock(h);
  if (!p) win::GlobalFree(h);
  return p;
}

// Takes a non-null address from Bloc, and undoes its single lock before freeing.
void Libere(void* p) {
  win::HGLOBAL h = win::LOWORD(win::GlobalHandle(win::SelectorOf(p)));
  win::GlobalUnlock(h);
  win::GlobalFree(h);
}

// The runtime's record of a decoded picture's header and palette, holding
// `bits` (or none).
IMG_Cache* Record(const kvimg::Image& d, std::uint8_t* bits) {
  const std::uint16_t n = d.bits == 8 ? 256 : 0;
  auto* c = static_cast<IMG_Cache*>(Bloc(kv::wIMG_TailleDescripteur(d.bits)));
  if (!c) return nullptr;
  const std::uint32_t row = static_cast<std::uint32_t>(kv::lIMG_TailleLigne(static_cast<std::int32_t>(d.width), d.bits, 1));
  c->entete = kv::IMG_EnteteBitmap{40, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height), 1,
                                   d.bits, 0, row * d.height, 0, 0, 0, 0};
  // Turns red, green, blue triples into blue, green, red entries. A palette of 4 colours has 12
  // bytes, so i = 4 fails the test (14 < 12) and the remaining entries stay zero.
  for (std::size_t i = 0; i < n && 3 * i + 2 < d.palette.size(); ++i)
    c->palette[i] = {d.palette[3 * i + 2], d.palette[3 * i + 1], d.palette[3 * i], 0};
  if (bits) c->lpBits = win::FarFromPtr(bits);
  return c;
}

}  // namespace

KV_EXPORT IMG_Cache* pstIMG_LectureImage(kv::IMG_Segment, kv::IMG_Handle, const char* name, std::int16_t conteneur,
                                         std::uint16_t flags) {
  std::vector<std::uint8_t> file;
  if (!LitFichier(name, conteneur, 0, file)) {
    Note("Impossible de lire l'image %s.", name);
    return nullptr;
  }
  std::int16_t kind = kvimg::Type(file.data(), file.size());
  if (kind < 0) {
    Note("Le format de l'image %s n'est pas reconnu.", name);
    return nullptr;
  }
  const bool headerOnly = flags & kv::IMG_ENTETE_SEUL;
  kvimg::Image d;
  // Rows are decoded straight into the picture's block, bottom row first.
  std::uint8_t* bits = nullptr;
  std::uint32_t row = 0;
  // Called by the decoders for each row. The block is made at the first call because the size and
  // depth are known only once the decoder has read the header; with the header alone it is never
  // called.
  d.ligne = [&](std::uint32_t y) -> std::uint8_t* {
    if (!bits) {
      row = static_cast<std::uint32_t>(kv::lIMG_TailleLigne(static_cast<std::int32_t>(d.width), d.bits, 1));
      bits = static_cast<std::uint8_t*>(Bloc(row * d.height + 1));
      if (!bits) return nullptr;
    }
    // With a height of 10, row 0 goes to offset 9 * row and row 9 to offset 0.
    return bits + static_cast<std::size_t>(d.height - 1 - y) * row;
  };
  IMG_Cache* c = nullptr;
  if (!kvimg::Decode(kind, file, headerOnly, d)) {
    // The literal is split after \xE9 because the next letter, e, is a hexadecimal digit and would
    // be taken into the escape.
    Note("L'image %s est endommag\xE9" "e (%s).", name, d.erreur.c_str());
  } else if (!(c = Record(d, bits))) {
    Note("Pas assez de m\xE9moire pour l'image %s.", name);
  }
  // The pixel block belongs to this function until a record holds it, so it is freed here after a
  // decoding that stopped midway or a failed Record.
  if (!c && bits) Libere(bits);
  return c;
}

KV_EXPORT void IMG_FormatReconnu(char* place, std::uint16_t room) {
  static const char kFormats[] =
      "Images TIFF (*.TIF)\n*.tif\nImages GIF (*.GIF)\n*.gif\nImages JPEG (*.JPG)\n*.jpg;*.jpeg\n"
      "Images PNG (*.PNG)\n*.png\n";
  if (!place) return;
  std::size_t n = std::min<std::size_t>(room, sizeof kFormats - 1);
  std::memcpy(place, kFormats, n);
  place[n] = 0;
}

// Sixteen bytes are enough, as the longest signature Type compares has 8. An unreadable file and
// an unknown format both give -1, and the message is left as it was.
KV_EXPORT std::int16_t nIMG_TypeImage(kv::IMG_Segment, const char* name, std::int16_t conteneur) {
  std::vector<std::uint8_t> head;
  if (!LitFichier(name, conteneur, 16, head)) return -1;
  return kvimg::Type(head.data(), head.size());
}

// Only the first client binds the exports; a failed binding leaves the count at 0, so the next
// call tries again.
KV_EXPORT std::int16_t bIMG_InitInstance(kv::IMG_Segment, kv::IMG_Handle, kv::INS_TableVersions*) {
  if (clients == 0 && !Lie()) return 0;
  ++clients;
  return 1;
}

KV_EXPORT void bIMG_FinInstance(kv::IMG_Segment) {
  if (clients > 0 && --clients == 0) fichiers = Fichiers{};
}

// The length includes the final zero: with 10, at most 9 characters are copied.
KV_EXPORT char* pszIMG_GetMessage(kv::IMG_Segment, char* out, std::int16_t length) {
  if (!out || length <= 0) return out;
  std::size_t n = strnlen(message, static_cast<std::size_t>(length - 1));
  std::memcpy(out, message, n);
  out[n] = 0;
  return out;
}
