// The resource block (see resource_block.h).
#include "user/resource_block.h"

#include <elf.h>

#include <cstring>
#include <fstream>

namespace win::resource {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'R', 'S', 'R', 'C', '1', 0};
constexpr std::uint32_t kNamed = 0x80000000;

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

std::uint32_t PutKey(std::vector<std::uint8_t>& b, const Key& k) {
  if (k.text.empty()) return k.id & 0xFFFF;
  auto at = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), k.text.begin(), k.text.end());
  b.push_back(0);
  return kNamed | at;
}

bool GetKey(std::span<const std::uint8_t> b, std::uint32_t v, Key* k) {
  if (!(v & kNamed)) {
    if (v > 0xFFFF) return false;
    *k = Key{v, {}};
    return true;
  }
  std::uint32_t at = v & ~kNamed;
  if (at >= b.size()) return false;
  const void* end = std::memchr(&b[at], 0, b.size() - at);
  if (!end || end == &b[at]) return false;
  *k = Key{0, std::string(reinterpret_cast<const char*>(&b[at]), static_cast<const std::uint8_t*>(end) - &b[at])};
  return true;
}

}  // namespace

std::vector<std::uint8_t> Write(const std::vector<Item>& items) {
  std::vector<std::uint8_t> b(16 + 16 * items.size(), 0);
  std::memcpy(b.data(), kMagic, 8);
  Put32(b, 8, static_cast<std::uint32_t>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t e = 16 + 16 * i;
    Put32(b, e, PutKey(b, items[i].type));
    Put32(b, e + 4, PutKey(b, items[i].name));
    b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    Put32(b, e + 8, static_cast<std::uint32_t>(b.size()));
    Put32(b, e + 12, static_cast<std::uint32_t>(items[i].data.size()));
    b.insert(b.end(), items[i].data.begin(), items[i].data.end());
  }
  Put32(b, 12, static_cast<std::uint32_t>(b.size()));
  return b;
}

std::optional<std::vector<Item>> Read(std::span<const std::uint8_t> b) {
  if (b.size() < 16 || std::memcmp(b.data(), kMagic, 8) != 0) return std::nullopt;
  const std::uint32_t count = Get32(&b[8]);
  if (Get32(&b[12]) != b.size() || count > (b.size() - 16) / 16) return std::nullopt;
  std::vector<Item> items(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &b[16 + 16 * i];
    const std::uint32_t at = Get32(e + 8);
    const std::uint32_t size = Get32(e + 12);
    if (!GetKey(b, Get32(e), &items[i].type) || !GetKey(b, Get32(e + 4), &items[i].name)) return std::nullopt;
    if (at > b.size() || size > b.size() - at) return std::nullopt;
    items[i].data.assign(b.begin() + at, b.begin() + at + size);
  }
  return items;
}

std::optional<std::vector<std::uint8_t>> SectionOfFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  f.seekg(0, std::ios::end);
  const auto fileSize = static_cast<std::uint64_t>(f.tellg());
  auto read = [&](std::uint64_t at, void* out, std::uint64_t n) {
    if (at > fileSize || n > fileSize - at) return false;
    f.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(f.read(static_cast<char*>(out), static_cast<std::streamsize>(n)));
  };
  Elf64_Ehdr eh{};
  if (!read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr)) return std::nullopt;
  if (eh.e_shnum == 0) return std::vector<std::uint8_t>{};
  if (eh.e_shstrndx >= eh.e_shnum) return std::nullopt;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!read(eh.e_shoff, sh.data(), sizeof(Elf64_Shdr) * sh.size())) return std::nullopt;
  const Elf64_Shdr& names = sh[eh.e_shstrndx];
  if (names.sh_size > (1u << 20)) return std::nullopt;
  std::vector<char> strtab(names.sh_size + 1, 0);
  if (!read(names.sh_offset, strtab.data(), names.sh_size)) return std::nullopt;
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_name >= names.sh_size || std::strcmp(&strtab[s.sh_name], ".kvres") != 0) continue;
    if (s.sh_type == SHT_NOBITS || s.sh_size > (64u << 20)) return std::nullopt;
    std::vector<std::uint8_t> block(s.sh_size);
    if (!read(s.sh_offset, block.data(), s.sh_size)) return std::nullopt;
    return block;
  }
  return std::vector<std::uint8_t>{};
}

}  // namespace win::resource
