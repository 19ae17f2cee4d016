// The exchange block seen from the debugger: the runtime posts, the
// debugger takes; the debugger posts only while the runtime waits for it.
#include "echange.h"

#include <time.h>

#include <cstring>

#include "win/memory.h"
#include "win/sharedmem.h"
#include "win/task.h"

namespace kvdbg {
namespace {

constexpr std::uint32_t kDelaiPoste = 2000;  // ms for the runtime to take a post
constexpr std::uint32_t kVerifie = 250;      // ms between checks that the runtime lives

void Repos() {
  struct timespec t{0, 1000000};
  nanosleep(&t, nullptr);
}

}  // namespace

bool Echange::Ouvre(const std::string& argument) {
  if (!argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos) {
    unsigned long h = std::stoul(argument);
    bloc_ = h <= 0xFFFF ? win::GlobalMapShared(static_cast<win::DWORD>(h)) : 0;
    if (!bloc_ || win::GlobalSize(bloc_) < 6 + kTexteMax + 1) return false;
    base_ = static_cast<std::uint8_t*>(win::GlobalLock(bloc_));
    mot_ = 2;
  } else {
    mapping_ = win::w32::OpenFileMapping(win::w32::FILE_MAP_ALL_ACCESS, 0, argument.c_str());
    if (!mapping_) return false;
    base_ = static_cast<std::uint8_t*>(
        win::w32::MapViewOfFile(mapping_, win::w32::FILE_MAP_ALL_ACCESS, 0, 0, 12 + kTexteMax + 1));
    mot_ = 4;
  }
  return base_ != nullptr;
}

Echange::~Echange() {
  if (mapping_) {
    if (base_) win::w32::UnmapViewOfFile(base_);
    win::w32::CloseHandle(mapping_);
  }
  if (bloc_) win::GlobalFree(bloc_);
}

std::uint32_t Echange::Lit(std::size_t at) const {
  if (mot_ == 4) return __atomic_load_n(reinterpret_cast<std::uint32_t*>(base_ + at), __ATOMIC_ACQUIRE);
  return __atomic_load_n(reinterpret_cast<std::uint16_t*>(base_ + at), __ATOMIC_ACQUIRE);
}

void Echange::Ecrit(std::size_t at, std::uint32_t v) {
  if (mot_ == 4)
    __atomic_store_n(reinterpret_cast<std::uint32_t*>(base_ + at), v, __ATOMIC_RELEASE);
  else
    __atomic_store_n(reinterpret_cast<std::uint16_t*>(base_ + at), static_cast<std::uint16_t>(v), __ATOMIC_RELEASE);
}

bool Echange::RuntimePresent() const {
  return mapping_ ? win::FileMappingShared(mapping_) : win::GlobalSharedPeerAlive(bloc_);
}

void Echange::Repond() { Ecrit(0, 0); }

Echange::Prise Echange::Essaie(std::string* text) {
  if (Lit(0) && Lit(mot_)) {
    const char* p = reinterpret_cast<const char*>(base_ + 3 * mot_);
    text->assign(p, strnlen(p, kTexteMax));
    Ecrit(mot_, 0);
    Ecrit(0, 0);
    return Prise::texte;
  }
  if (win::GetTickCount() - verifie_ >= kVerifie) {
    verifie_ = win::GetTickCount();
    if (!RuntimePresent()) return Prise::perdu;
  }
  return Prise::rien;
}

bool Echange::Prend(std::string* text) {
  for (;;) {
    Prise p = Essaie(text);
    if (p != Prise::rien) return p == Prise::texte;
    Repos();
  }
}

bool Echange::Poste(const std::string& text) {
  std::size_t n = text.size() < kTexteMax ? text.size() : kTexteMax;
  // The sequence moves first: a runtime still waiting for its last text to
  // be taken would otherwise see the pending word set again by this one and
  // think it never was. Taken when the pending word is cleared, or when the
  // runtime has posted its next text already (the sequence moved again).
  std::uint32_t seq = (Lit(2 * mot_) + 1) & (mot_ == 4 ? 0xFFFFFFFFu : 0xFFFFu);
  Ecrit(2 * mot_, seq);
  Ecrit(0, 1);
  std::memcpy(base_ + 3 * mot_, text.data(), n);
  base_[3 * mot_ + n] = 0;
  Ecrit(mot_, 1);
  std::uint32_t t0 = win::GetTickCount();
  while (Lit(0) && Lit(2 * mot_) == seq) {
    if (win::GetTickCount() - t0 >= kDelaiPoste && !RuntimePresent()) return false;
    Repos();
  }
  return true;
}

}  // namespace kvdbg
