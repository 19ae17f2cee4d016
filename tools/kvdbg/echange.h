// The debugger's side of the exchange block it shares with the runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvdbg {

// The longest text the block holds.
constexpr std::size_t kTexteMax = 1024;

class Echange {
 public:
  // "/XCH=" gave a decimal handle (the 16-bit runtime's GMEM_DDESHARE
  // block) or a name (the Win32 runtime's file mapping). False when no
  // such block is shared.
  bool Ouvre(const std::string& argument);
  ~Echange();
  // Tells the runtime the debugger is there: clears the pending word.
  void Repond();
  // The runtime's next text; false when it is gone.
  bool Prend(std::string* text);
  // The runtime's text if one is there, without waiting (the window form
  // asks on a timer); whether the runtime is there is checked every 250 ms.
  enum class Prise { rien, texte, perdu };
  Prise Essaie(std::string* text);
  // Posts a text and waits until the runtime has taken it; false when it
  // is gone.
  bool Poste(const std::string& text);

 private:
  std::uint32_t Lit(std::size_t at) const;
  void Ecrit(std::size_t at, std::uint32_t v);
  bool RuntimePresent() const;
  std::uint8_t* base_ = nullptr;
  std::size_t mot_ = 2;
  std::uint16_t bloc_ = 0;
  void* mapping_ = nullptr;
  std::uint32_t verifie_ = 0;  // tick of the last check that the runtime lives
};

}  // namespace kvdbg
