// kvrc: the resource compiler. Reads a resource description and writes the
// resource block (platform/user/resource_block.h) that the build adds to a
// module as its ".kvres" section:  kvrc DESCRIPTION BLOCK
// (kvrc --help, kvrc --version). Status 0 done, 1 a description or file
// that cannot be read or is wrong (nothing written), 2 a wrong command line.
//
// A description is lines of words and "quoted texts" (escapes \" \\ \t \n
// \xHH; commas separate like blanks; '#' or ';' starts a comment line).
// Names and types are numbers (ids) or words (upper-cased). Files are taken
// from the description's folder.
//
//   NAME CURSOR file.cur          NAME ICON file.ico      NAME BITMAP file.bmp
//   NAME RCDATA file              NAME TYPENAME file      (any other type)
//   STRINGTABLE                   NAME MENU               NAME ACCELERATORS
//     12 "text"                     POPUP "&File"           "a", 10
//   END                               MENUITEM "&Open", 100   "^C", 11
//                                     MENUITEM SEPARATOR      VK_F1, 12, VIRTKEY SHIFT
//                                   END                     65, 13, VIRTKEY CONTROL ALT NOINVERT
//                                   MENUITEM "&Help", 9 HELP  END
//                                 END
//
// Menu item options: GRAYED INACTIVE CHECKED MENUBREAK MENUBARBREAK HELP.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "user/icon.h"
#include "user/resource_block.h"

namespace {

using win::resource::Item;
using win::resource::Key;
namespace rs = win::resource;

// Compiles a text description into one binary resource block. Split cuts a line into tokens,
// Parser::Next feeds the non-empty ones to the parser, and Run builds one Item per resource,
// reading named files or encoding menus and accelerators itself. Strings are gathered over the
// whole description and encoded last. Problems in the input are thrown as Error and caught in
// main, which prints them and sets the exit status.
struct Token {
  std::string text;
  bool quoted = false;
};

// Thrown from the parsing helpers and caught in main, which puts the program and description names
// in front of the text.
struct Error {
  std::string what;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Blanks and commas only separate, so repeated commas make no empty tokens. A quoted "" does give
// a token with empty text. An empty line gives an empty list, which Next skips.
std::vector<Token> Split(const std::string& line, int lineNo) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      ++i;
    } else if (c == '"') {
      Token t{{}, true};
      for (++i;; ++i) {
        if (i >= line.size()) throw Error{"line " + std::to_string(lineNo) + ": unended text"};
        if (line[i] == '"') break;
        // An ordinary character is copied. A backslash that ends the line is copied too, and the
        // next turn then reports the unended text.
        if (line[i] != '\\' || i + 1 >= line.size()) {
          t.text += line[i];
          continue;
        }
        char e = line[++i];
        if (e == 'n') t.text += '\n';
        else if (e == 't') t.text += '\t';
        else if (e == 'x' && i + 2 < line.size()) {
          t.text += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        } else t.text += e;
      }
      ++i;
      out.push_back(t);
    } else {
      // A bare word also ends at a quote, so a text written directly after a word becomes a token
      // of its own.
      std::size_t j = i;
      while (j < line.size() && !std::strchr(" \t,\r\"", line[j])) ++j;
      out.push_back({line.substr(i, j - i), false});
      i = j;
    }
  }
  return out;
}

bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts decimal, hexadecimal and octal: "16", "0x10" and "020" are the same number. The
  // whole text must be used up, so "12a" is a word.
  std::strtol(s.c_str(), &end, 0);
  return *end == 0;
}

long Number(const std::string& s, int lineNo) {
  if (!IsNumber(s)) throw Error{"line " + std::to_string(lineNo) + ": a number was expected, not " + s};
  return std::strtol(s.c_str(), nullptr, 0);
}

// Ids are cut to 16 bits, so 65537 becomes 1. Names are upper-cased, so the block holds one
// spelling whatever the description uses.
Key KeyOf(const std::string& s) {
  if (IsNumber(s)) return Key{static_cast<std::uint32_t>(std::strtol(s.c_str(), nullptr, 0)) & 0xFFFF, {}};
  return Key{0, Upper(s)};
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw Error{"cannot read " + path};
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Looked up by upper-cased name in Accelerators. A key that is not listed can still be given by
// its number.
const std::map<std::string, int> kVirtualKeys = {
    {"VK_BACK", 0x08},   {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21},  {"VK_NEXT", 0x22},   {"VK_END", 0x23},    {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},     {"VK_RIGHT", 0x27},  {"VK_DOWN", 0x28},   {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_F1", 0x70},     {"VK_F2", 0x71},     {"VK_F3", 0x72},     {"VK_F4", 0x73},     {"VK_F5", 0x74},
    {"VK_F6", 0x75},     {"VK_F7", 0x76},     {"VK_F8", 0x77},     {"VK_F9", 0x78},     {"VK_F10", 0x79},
    {"VK_F11", 0x7A},    {"VK_F12", 0x7B},    {"VK_ADD", 0x6B},    {"VK_SUBTRACT", 0x6D},
};

// Holds the stream by reference, so the stream must outlive the parser. Run moves the items out,
// so a parser serves for one description.
class Parser {
 public:
  Parser(std::istream& in, std::string folder) : in_(in), folder_(std::move(folder)) {}

  std::vector<Item> Run() {
    std::vector<Token> t;
    // Kept across all string tables, because ids from separate tables can fall into the same block
    // of 16. A repeated id keeps the last text.
    std::map<std::uint32_t, std::string> strings;
    while (Next(&t)) {
      // Only the word alone opens a table; with more tokens on the line it is an ordinary resource
      // name.
      if (Upper(t[0].text) == "STRINGTABLE" && t.size() == 1) {
        while (Next(&t) && Upper(t[0].text) != "END") {
          if (t.size() != 2 || !t[1].quoted) throw Error{Where() + "id \"text\" expected"};
          strings[static_cast<std::uint32_t>(Number(t[0].text, line_)) & 0xFFFF] = t[1].text;
        }
        continue;
      }
      if (t.size() < 2) throw Error{Where() + "NAME TYPE ... expected"};
      Item item{Key{}, KeyOf(t[0].text), {}};
      const std::string type = Upper(t[1].text);
      if (type == "MENU") {
        item.type = Key{rs::RT_MENU, {}};
        // The four zero bytes are the menu header; the items written by Menu follow it.
        item.data = {0, 0, 0, 0};
        Menu(&item.data);
      } else if (type == "ACCELERATORS") {
        item.type = Key{rs::RT_ACCELERATOR, {}};
        item.data = Accelerators();
      } else {
        if (t.size() != 3) throw Error{Where() + "NAME TYPE FILE expected"};
        item.data = FileBytes(folder_ + "/" + t[2].text);
        if (type == "CURSOR" || type == "ICON") {
          const bool icon = type == "ICON";
          item.type = Key{icon ? rs::RT_GROUP_ICON : rs::RT_GROUP_CURSOR, {}};
          // Checked here so that a bad image stops the build instead of failing when the module
          // loads it. The file's bytes are stored whole.
          if (!win::icon::CheckFile(item.data, icon))
            throw Error{Where() + "not " + (icon ? "an .ICO" : "a .CUR") + " file the loader reads: " + t[2].text};
        } else if (type == "RCDATA") item.type = Key{rs::RT_RCDATA, {}};
        else if (type == "BITMAP") {
          item.type = Key{rs::RT_BITMAP, {}};
          // 14 bytes of file header plus 40 of info header are the least a bitmap file can hold;
          // the size is tested first so the letters can be read.
          if (item.data.size() < 14 + 40 || item.data[0] != 'B' || item.data[1] != 'M')
            throw Error{Where() + "not a BMP file: " + t[2].text};
          // A bitmap resource starts at the info header, so the file header is cut off.
          item.data.erase(item.data.begin(), item.data.begin() + 14);
        } else item.type = KeyOf(t[1].text);
      }
      items_.push_back(std::move(item));
    }
    // Runs after the whole description is read, once the blocks are complete; string items
    // therefore come last.
    StringBlocks(strings);
    return std::move(items_);
  }

 private:
  bool Next(std::vector<Token>* t) {
    std::string line;
    while (std::getline(in_, line)) {
      // Counts blank and comment lines too, so the numbers in messages match the description.
      ++line_;
      *t = Split(line, line_);
      if (!t->empty() && (*t)[0].text[0] != '#' && (*t)[0].text[0] != ';') return true;
    }
    return false;
  }
  std::string Where() const { return "line " + std::to_string(line_) + ": "; }

  // One level of a menu, up to its END; the last item gets MF_END.
  void Menu(std::vector<std::uint8_t>* out) {
    std::vector<Token> t;
    // An offset and not a pointer, because `out` grows and may move. For a popup it marks the
    // popup's own flags, which lie before its submenu's bytes.
    std::size_t lastFlags = std::string::npos;
    while (true) {
      if (!Next(&t)) throw Error{"menu without END"};
      const std::string word = Upper(t[0].text);
      if (word == "END") break;
      std::uint16_t flags = 0;
      std::size_t opts = 0;
      std::string text;
      std::uint16_t id = 0;
      if (word == "POPUP" && t.size() >= 2 && t[1].quoted) {
        flags = 0x10;
        text = t[1].text;
        opts = 2;
      } else if (word == "MENUITEM" && t.size() == 2 && Upper(t[1].text) == "SEPARATOR") {
        // Flags, id and text keep their zero values, so a separator is written as five zero bytes.
        opts = 2;
      } else if (word == "MENUITEM" && t.size() >= 3 && t[1].quoted) {
        text = t[1].text;
        id = static_cast<std::uint16_t>(Number(t[2].text, line_));
        opts = 3;
      } else {
        throw Error{Where() + "POPUP \"text\", MENUITEM \"text\" id or MENUITEM SEPARATOR expected"};
      }
      // Options start after the fixed tokens of the form matched above and can be given in any
      // order; an unknown word is an error.
      for (std::size_t i = opts; i < t.size(); ++i) {
        const std::string o = Upper(t[i].text);
        if (o == "GRAYED") flags |= 0x01;
        else if (o == "INACTIVE") flags |= 0x02;
        else if (o == "CHECKED") flags |= 0x08;
        else if (o == "MENUBARBREAK") flags |= 0x20;
        else if (o == "MENUBREAK") flags |= 0x40;
        else if (o == "HELP") flags |= 0x4000;
        else throw Error{Where() + "unknown option " + t[i].text};
      }
      lastFlags = out->size();
      // Words are written low byte first. MENUITEM "&Open", 100 CHECKED becomes 08 00, 64 00, then
      // the text and its zero.
      out->push_back(static_cast<std::uint8_t>(flags));
      out->push_back(static_cast<std::uint8_t>(flags >> 8));
      // A popup has no id; its text is followed straight by its own items.
      if (!(flags & 0x10)) {
        out->push_back(static_cast<std::uint8_t>(id));
        out->push_back(static_cast<std::uint8_t>(id >> 8));
      }
      out->insert(out->end(), text.begin(), text.end());
      out->push_back(0);
      // The nested call appends to the same buffer and uses up its own END, so this level goes on
      // with the line after it.
      if (flags & 0x10) Menu(out);
    }
    // Besides refusing an empty menu, this keeps the marking of the last item from indexing with
    // npos.
    if (lastFlags == std::string::npos) throw Error{Where() + "an empty menu"};
    (*out)[lastFlags] |= 0x80;
  }

  std::vector<std::uint8_t> Accelerators() {
    std::vector<std::uint8_t> out;
    std::vector<Token> t;
    while (true) {
      if (!Next(&t)) throw Error{"accelerators without END"};
      if (Upper(t[0].text) == "END" && !t[0].quoted) break;
      if (t.size() < 2) throw Error{Where() + "KEY, id expected"};
      std::uint8_t flags = 0;
      for (std::size_t i = 2; i < t.size(); ++i) {
        const std::string o = Upper(t[i].text);
        if (o == "VIRTKEY") flags |= 0x01;
        else if (o == "NOINVERT") flags |= 0x02;
        else if (o == "SHIFT") flags |= 0x04;
        else if (o == "CONTROL") flags |= 0x08;
        else if (o == "ALT") flags |= 0x10;
        else if (o != "ASCII") throw Error{Where() + "unknown option " + t[i].text};
      }
      int key = 0;
      // "^C" is the control character: 'C' (67) less '@' (64) is 3. Lower case gives the same, as
      // the letter is upper-cased first.
      if (t[0].quoted && t[0].text.size() == 2 && t[0].text[0] == '^') key = std::toupper(t[0].text[1]) - '@';
      else if (t[0].quoted && t[0].text.size() == 1) key = static_cast<unsigned char>(t[0].text[0]);
      else if (kVirtualKeys.count(Upper(t[0].text))) key = kVirtualKeys.at(Upper(t[0].text));
      else key = static_cast<int>(Number(t[0].text, line_));
      const auto cmd = static_cast<std::uint16_t>(Number(t[1].text, line_));
      // Five bytes per entry: flags, key and command, the last two low byte first. "^C", 11
      // becomes 00 03 00 0B 00.
      out.insert(out.end(), {flags, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                             static_cast<std::uint8_t>(cmd), static_cast<std::uint8_t>(cmd >> 8)});
    }
    if (out.empty()) throw Error{Where() + "no accelerators"};
    // Marks the flags byte of the last entry, five bytes from the end. The check for an empty
    // table above keeps this index from wrapping.
    out[out.size() - 5] |= 0x80;
    return out;
  }

  void StringBlocks(const std::map<std::uint32_t, std::string>& strings) {
    std::map<std::uint32_t, std::vector<std::string>> blocks;
    for (const auto& [id, text] : strings) {
      // The length is stored in one byte, so 255 is the most it can hold.
      if (text.size() > 255) throw Error{"string " + std::to_string(id) + " is longer than 255"};
      // Id 12 goes to block 1, place 12; id 35 to block 3, place 3. The block number becomes the
      // resource's name.
      auto& b = blocks[id / 16 + 1];
      b.resize(16);
      b[id % 16] = text;
    }
    for (const auto& [block, texts] : blocks) {
      Item item{Key{rs::RT_STRING, {}}, Key{block, {}}, {}};
      for (const std::string& s : texts) {
        // Each of the 16 places is written, an unused one as a single zero length. A reader finds
        // a string by stepping over those before it, so none may be left out.
        item.data.push_back(static_cast<std::uint8_t>(s.size()));
        item.data.insert(item.data.end(), s.begin(), s.end());
      }
      items_.push_back(std::move(item));
    }
  }

  std::istream& in_;
  std::string folder_;
  int line_ = 0;
  std::vector<Item> items_;
};

constexpr char kUsage[] = "usage: kvrc DESCRIPTION BLOCK\n       kvrc --help | --version\n";

int Help() {
  std::printf("%s\nCompiles a resource description (cursors, icons, bitmaps, string tables,\n"
              "menus, accelerators, raw data) into the resource block that the build adds\n"
              "to a module as its \".kvres\" section. Files named by the description are\n"
              "taken from its folder.\n", kUsage);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return Help();
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("kvrc %s\n", KV_VERSION);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::error_code ec;
  std::ifstream in(argv[1]);
  // The file type is tested as well as the stream, since opening a folder can succeed on some
  // systems.
  if (!std::filesystem::is_regular_file(argv[1], ec) || !in) {
    std::fprintf(stderr, "kvrc: cannot read %s%s\n", argv[1],
                 std::filesystem::is_directory(argv[1], ec) ? ": a folder, not a description" : "");
    return 1;
  }
  std::string folder = argv[1];
  std::size_t slash = folder.rfind('/');
  // A bare file name means the current folder. For "/a.rc" the folder is empty, and the "/" added
  // before a file name still gives the root.
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  try {
    // The whole description is compiled before the output is opened for writing.
    std::vector<std::uint8_t> block = rs::Write(Parser(in, folder).Run());
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out) throw Error{std::string("cannot write ") + argv[2]};
  } catch (const Error& e) {
    std::fprintf(stderr, "kvrc: %s: %s\n", argv[1], e.what.c_str());
    // Removes the output on any Error, including one left by an earlier run, so the build cannot
    // pick up a stale or partial block.
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
