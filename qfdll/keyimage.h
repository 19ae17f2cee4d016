// Key images (CLE_Image): typed values as byte strings whose unsigned
// bytewise order is the order of the values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::qf {

// Converts a value by its letter: 'E' i16, 'U' u16, 'C' i8, 'c' (engine 'V')
// u8, 'G' i32, 'R' and 'D' IEEE reals, 'M' a signed 80-bit integer, '4'
// (engine 'P') the 6-byte real, 'r' and 'd' reals with the exponent in their
// last byte. Any other letter writes nothing. Returns the image's size.
int nCLE_Convertit(std::uint8_t* image, const std::uint8_t* value, char letter);
// Size of a letter's image (0 for an unknown letter).
int nCLE_Taille(char letter);
// The letter of an analysis item type code ('T' for texts, 0 for none).
char cCLE_Lettre(std::uint16_t typeCode);

// One part of a key: where its value lies in the record (from 1), its size
// in the key buffer, and its letter ('T' a text).
struct CLE_Partie {
  std::uint16_t wPosition;  // position in the record, from 1
  std::uint16_t wTaille;    // size in the key buffer
  char cLettre;             // conversion letter, 'T' for a text
};

// The key buffer of a record: '\', each key's part images followed by '\',
// and one byte more. Texts are taken by the file's language (2 and 3
// zero-terminated, 6 and 7 with a length byte, others as they are). Empty
// when a part lies outside the record.
std::string sCLE_TamponCles(const std::uint8_t* record, std::size_t recordSize,
                            const std::vector<std::vector<CLE_Partie>>& keys, int language);

// Length of the key buffer that a key layout string describes.
std::uint16_t wCLE_LongueurTampon(const char* layout);

}  // namespace kv::qf
