// Files exchanged with independent tools: data and memo files with
// python3-dbf both ways, indexes walked by the Perl XBase index reader.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "xbtest.h"

namespace {

using xbtest::Field;

class XbExchange : public xbtest::Xb {
 protected:
  // Runs a script and returns what it printed. Errors are joined to the output, so a traceback
  // appears in the failure message. The status is checked with EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  std::string Python(const std::string& script, const std::string& args = "") {
    std::string path = root_ + "/script.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before it is run.
    std::ofstream(path) << script;
    int status = 0;
    std::string out = Run("/usr/bin/python3 " + path + " " + args + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
};

// Ours, read by python3-dbf: every field type, memos, a deleted record.
TEST_F(XbExchange, OurDataAndMemosReadByPythonDbf) {
  KVDB_FIELD f[] = {Field("NOM", 'C', 12), Field("SOLDE", 'N', 9, 2), Field("NE", 'D'), Field("ACTIF", 'L'),
                    Field("NOTE", 'M')};
  ASSERT_EQ(SCDDCREATE(Dos("OURS.DBF").c_str(), 5, f, 1), 0);
  ASSERT_EQ(SCDTCREATE(Dos("OURS.DBT").c_str()), 0);
  std::int16_t h = Open("OURS.DBF"), m = 0;
  ASSERT_EQ(SCDTOPENX(&m, Dos("OURS.DBT").c_str(), 1), 0);
  // With its two end marks this memo takes 702 bytes, so the other reader has to carry on into a
  // second block.
  std::string memo2(700, 'm');
  struct Row {
    // The rows include the values with no plain equivalent: an empty date and the logical "?" must
    // both come out as None, and a null memo leaves the field blank.
    const char *nom, *solde, *ne, *actif, *memo;
  } rows[] = {{"Dupont", "  -125.50", "19700412", "T", "premier\r\nmemo"},
              {"Martin", "      3.00", "", "F", nullptr},
              {"Petit", "1000000.00", "20240229", "?", memo2.c_str()}};
  for (const Row& r : rows) {
    // The buffer still holds the previous record; without blanking it, Martin would inherit the
    // block number of Dupont's memo.
    Blank(h);
    Set(h, "NOM", r.nom);
    Set(h, "SOLDE", r.solde);
    Set(h, "NE", r.ne);
    Set(h, "ACTIF", r.actif);
    if (r.memo) {
      std::int32_t block = 0;
      // The memo is written first because the record needs the block number it is given.
      ASSERT_EQ(SCDTRPUT(m, &block, r.memo, 0), 0);
      ASSERT_EQ(SCDDFPUT(h, 5, block), 0);
    }
    std::int32_t rec = 0;
    ASSERT_EQ(SCDDRPUT(h, &rec, 0), 0);
  }
  // A deleted record stays in the file: Python still counts three and shows Martin with True at
  // the end.
  ASSERT_EQ(SCDDRDEL(h, 2), 0);
  // Our handles are still open here, so what was written must already have reached the disk for
  // the other reader to see it.
  std::string out = Python(
      "import dbf\n"
      "t = dbf.Table('" + Linux("OURS.DBF") + "')\n"
      "t.open(dbf.READ_ONLY)\n"
      "print(len(t), [f for f in t.field_names])\n"
      "for r in t:\n"
      "    print(repr(r.nom.strip()), r.solde, r.ne, r.actif, repr(r.note), dbf.is_deleted(r))\n");
  EXPECT_EQ(out,
            "3 ['nom', 'solde', 'ne', 'actif', 'note']\n"
            "'Dupont' -125.5 1970-04-12 True 'premier\\r\\nmemo' False\n"
            "'Martin' 3.0 None False '' True\n"
            "'Petit' 1000000.0 2024-02-29 None '" + memo2 + "' False\n");
}

// python3-dbf's, read and extended by us, then read back by it.
TEST_F(XbExchange, PythonDbfFilesReadAndExtendedByUs) {
  // Python counts rows from 0, so t[1] is our record 2. Dates and memos are left empty in that
  // row, and the long memo of 1500 characters takes several blocks.
  Python(
      "import dbf\n"
      "t = dbf.Table('" + Linux("THEIRS.DBF") + "', 'nom C(20); qte N(5,0); ne D; note M', dbf_type='db3',"
      " codepage='cp850')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Dupont', 12, dbf.Date(2020, 1, 2), 'un m\\u00e9mo'))\n"
      "t.append(('Martin', -3, None, ''))\n"
      "t.append(('Zoe', 7, dbf.Date(1999, 12, 31), 'z' * 1500))\n"
      "dbf.delete(t[1])\n"
      "t.close()\n");
  std::int16_t h = Open("THEIRS.DBF"), m = 0;
  ASSERT_EQ(SCDTOPENX(&m, Dos("THEIRS.DBT").c_str(), 1), 0);
  KVDB_DINFO info{};
  ASSERT_EQ(SCDDRINFOH(h, &info), 0);
  EXPECT_EQ(info.count, 3);
  EXPECT_EQ(info.fields, 4);
  KVDB_FIELD fd{};
  ASSERT_EQ(SCDDFINFO(h, 2, &fd), 0);
  // The name was given in lower case and is stored in capitals.
  EXPECT_STREQ(fd.name, "QTE");
  EXPECT_EQ(fd.type, 'N');
  EXPECT_EQ(fd.length, 5);
  // Values are expected as stored: numbers right-aligned over the field's width, an empty date as
  // eight spaces, and the accented letter as byte 0x82, its code in page 850.
  struct Want {
    std::int16_t state;
    const char *nom, *qte, *ne;
    std::string memo;
  } want[] = {{0, "Dupont", "   12", "20200102", "un m\x82mo"},  // the file's own OEM text
              {KVDB_DELETED, "Martin", "   -3", "        ", ""},
              {0, "Zoe", "    7", "19991231", std::string(1500, 'z')}};
  for (std::int32_t r = 1; r <= 3; ++r) {
    const Want& w = want[r - 1];
    // Records count from 1 and the table from 0. A deleted record answers its mark and its fields
    // are still compared.
    EXPECT_EQ(SCDDRGET(h, r), w.state) << r;
    // NOM is padded to 20 characters, so just the length of the expected name is compared.
    EXPECT_EQ(Get(h, "NOM").substr(0, std::strlen(w.nom)), w.nom);
    EXPECT_EQ(Get(h, "QTE"), w.qte);
    EXPECT_EQ(Get(h, "NE"), w.ne);
    std::int32_t block = 0;
    ASSERT_EQ(SCDDFGET(h, 4, &block), 0);
    std::string memo;
    // A blank memo field gives block 0, which is the memo file's header and must not be read as a
    // text.
    if (block) {
      char* text = nullptr;
      ASSERT_EQ(SCDTRGETH(m, block, &text), 0);
      memo = text;
      _SCMFREE(text);
    }
    EXPECT_EQ(memo, w.memo) << r;
  }
  // Our record, with a memo, appended to their files.
  std::int32_t block = 0;
  // The driver stores the bytes as they are, with no conversion. 0xE9 is the accented e of page
  // 1252, but Python reads it by the file's page 850, so the script below passes its expected text
  // through the same two pages.
  ASSERT_EQ(SCDTRPUT(m, &block, "ajout\xE9 par nous", 0), 0);
  std::int32_t rec = Append(h, {{"NOM", "Nouveau"}, {"QTE", "   42"}, {"NE", "20261227"}});
  // Append fills fields from text; the memo's block number is set by field number afterwards, so
  // the record is read back, completed and overwritten in place.
  ASSERT_EQ(SCDDRGET(h, rec), 0);
  ASSERT_EQ(SCDDFPUT(h, 4, block), 0);
  ASSERT_EQ(SCDDRPUT(h, &rec, KVDB_OVERWRITE), 0);
  // Both files are closed before Python opens them.
  SCDDCLOSE(h);
  SCDTCLOSE(m);
  std::string out = Python(
      "import dbf\n"
      "t = dbf.Table('" + Linux("THEIRS.DBF") + "')\n"
      "t.open(dbf.READ_ONLY)\n"
      "r = t[-1]\n"
      "print(len(t), r.nom.strip(), r.qte, r.ne, r.note == 'ajout\\u00e9 par nous'.encode('cp1252').decode('cp850'))\n");
  EXPECT_EQ(out, "4 Nouveau 42 2026-12-27 True\n");
}

// Our .NDX, .NTX and .IDX trees, walked by an independent reader: every key in
// order with its record number.
class XbIndexExchange : public XbExchange, public ::testing::WithParamInterface<const char*> {};

TEST_P(XbIndexExchange, OurIndexesWalkedByPerlXBase) {
  std::string ext = GetParam();
  KVDB_FIELD f[] = {Field("CODE", 'C', 12), Field("QTE", 'N', 6, 1)};
  ASSERT_EQ(SCDDCREATE(Dos("ITEMS.DBF").c_str(), 2, f, 1), 0);
  std::int16_t h = Open("ITEMS.DBF");
  // The same creation call serves the three kinds of index; the name's extension is all that
  // differs here, while opening, making keys and adding have a function for each kind.
  ASSERT_EQ(SCDNCREATE(Dos("CODES." + ext).c_str(), "CODE", 'C', 12, 0), 0);
  ASSERT_EQ(SCDNCREATE(Dos("QTES." + ext).c_str(), "QTE", 'N', 8, 0), 0);
  std::int16_t xc = 0, xq = 0;
  auto open = ext == "NDX" ? SCDNOPENX : ext == "NTX" ? SCDCOPENX : SCDIOPENX;
  ASSERT_EQ(open(&xc, Dos("CODES." + ext).c_str(), 2), 0);
  ASSERT_EQ(open(&xq, Dos("QTES." + ext).c_str(), 2), 0);
  auto make = ext == "NDX" ? SCDNKMAKEH : ext == "NTX" ? SCDCKMAKEH : SCDIKMAKEH;
  auto add = ext == "NDX" ? SCDNKADD : ext == "NTX" ? SCDCKADD : SCDIKADD;
  // What the indexes should hold, kept beside them. Equal keys are allowed, and entries are
  // compared with their record numbers.
  std::multimap<std::string, std::int32_t> codes;
  std::multimap<double, std::int32_t> qtes;
  // A record of that code and quantity, with its keys in both indexes.
  auto put = [&](const std::string& code, double q) {
    char qte[16];
    // The format matches the field: six characters, one decimal.
    std::snprintf(qte, sizeof qte, "%6.1f", q);
    std::int32_t rec = Append(h, {{"CODE", code}, {"QTE", qte}});
    for (std::int16_t x : {xc, xq}) {
      char* key = nullptr;
      ASSERT_EQ(make(h, x, &key), 0);
      ASSERT_EQ(add(x, key, rec), 0);
      // The key was allocated by the driver for this index and is freed once it has been added.
      _SCMFREE(key);
    }
    codes.emplace(code, rec);
    qtes.emplace(q, rec);
  };
  // Multiplying by 7919 modulo 1000 scatters the codes: 0, 919, 838 and so on, 400 different ones.
  // The quantities run from -50.0 to 49.5 by halves, each used twice, so the number index gets
  // duplicates and negative keys.
  for (int i = 0; i < 400; ++i)
    ASSERT_NO_FATAL_FAILURE(put("K" + std::to_string((i * 7919) % 1000), ((i * 37) % 200 - 100) / 2.0));
  // Then codes and numbers in order, after every other: the trees grow at their end.
  for (int i = 0; i < 600; ++i) ASSERT_NO_FATAL_FAILURE(put("Z" + std::to_string(10000 + i), 100.0 + i));
  // The packaged Perl XBase::Index reader: one "key<TAB>record" line per entry, in its order.
  std::ofstream(root_ + "/walk.pl") << "use XBase::Index;\n"
                                       "my $i = XBase::Index->new($ARGV[0], type => $ARGV[1]) or die XBase::Index->errstr;\n"
                                       "$i->prepare_select;\n"
                                       "while (my @d = $i->fetch) { $d[0] =~ s/\\s+$//; print \"$d[0]\\t$d[1]\\n\" }\n"
                                       "die $i->errstr if $i->errstr;\n";
  // The whole index as text, one line per entry. The key type goes to the reader as an argument,
  // since codes and numbers are stored differently.
  auto dump = [&](const std::string& name, const char* type) {
    int status = 0;
    std::string out = Run("perl " + root_ + "/walk.pl " + Linux(name) + " " + type + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  };
  // Removals, some of a leaf's greatest key, keep the inner keys true: the
  // reader's own search, which goes down by them, finds every key left.
  auto del = ext == "NDX" ? SCDNKDEL : ext == "NTX" ? SCDCKDEL : SCDIKDEL;
  // The entries at 0, 3, 6 and so on go, 334 of the 1000, spread over the whole tree, so leaves
  // lose entries at all positions. 666 remain.
  int n = 0;
  // The loop advances in its body, because erasing an entry invalidates its iterator and returns
  // the next one.
  for (auto it = codes.begin(); it != codes.end();) {
    if (n++ % 3 == 0) {
      std::string key = it->first;
      // A key must have the full width of the index, padded with spaces: "K919" becomes 12
      // characters.
      key.resize(12, ' ');
      // The record number goes with the key, because the key alone need not name a single entry.
      ASSERT_EQ(del(xc, key.c_str(), it->second), 0) << it->first;
      it = codes.erase(it);
    } else {
      ++it;
    }
  }
  // The map's order can be compared directly with the index's: a space sorts before the digits, so
  // "K10" comes before "K100" with or without padding.
  std::string want;
  for (const auto& [k, r] : codes) want += k + "\t" + std::to_string(r) + "\n";
  EXPECT_EQ(dump("CODES." + ext, "C"), want);
  {
    // The block closes the stream, so the list is complete before Perl reads it.
    std::ofstream keys(root_ + "/keys.txt");
    for (const auto& [k, r] : codes) keys << k << "\n";
  }
  std::ofstream(root_ + "/seek.pl") << "use XBase::Index;\n"
                                       "my $i = XBase::Index->new($ARGV[0], type => 'C') or die XBase::Index->errstr;\n"
                                       "open(my $f, '<', $ARGV[1]) or die; my $bad = 0;\n"
                                       "while (my $k = <$f>) { chomp $k; $i->prepare_select_eq($k);\n"
                                       "  my ($got) = $i->fetch; $got =~ s/\\s+$// if defined $got;\n"
                                       "  if (!defined $got or $got ne $k) { print \"missed $k\\n\"; $bad++ } }\n"
                                       "print \"missed $bad\\n\";\n";
  int status = 0;
  std::string seek = Run("perl " + root_ + "/seek.pl " + Linux("CODES." + ext) + " " + root_ + "/keys.txt 2>&1", &status);
  // A missed key would print its own line, and the error output is joined in, so this exact text
  // means all 666 keys were found by descending the tree.
  EXPECT_EQ(seek, "missed 0\n");
  // Records of one number may come in any order: compare as sets per number.
  std::string got = dump("QTES." + ext, "N");
  std::multimap<double, std::int32_t> read;
  std::istringstream in(got);
  double v;
  std::int32_t r;
  std::vector<double> order;
  // Reading stops at the first thing that is not a number; an error message would leave entries
  // out and fail the comparison below.
  while (in >> v >> r) {
    read.emplace(v, r);
    order.push_back(v);
  }
  // The order is checked on the list as read, because the multimap sorts what it is given and
  // would hide a misplaced key.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << got.substr(0, 400);
  EXPECT_EQ(read, qtes);
}


// Trees laid out otherwise than ours: by a small writer of the published
// layouts, small .NDX blocks on three levels and .NTX items stored in
// reverse slot order behind the page's offset table; .IDX files by the Perl
// XBase library. The driver reads every entry,
// finds keys, and adds to them so that the Perl reader still walks them.
TEST_P(XbIndexExchange, IndexesOfAnotherWriterReadByUs) {
  std::string ext = GetParam();
  KVDB_FIELD f = Field("CODE", 'C', 8);
  ASSERT_EQ(SCDDCREATE(Dos("THEIRS.DBF").c_str(), 1, &f, 1), 0);
  std::int16_t h = Open("THEIRS.DBF");
  // Codes are "K" and five digits in steps of 3, from K00000 to K00177, so record i + 1 holds 3 *
  // i. The gaps leave room for a key to be added between two others.
  for (int i = 0; i < 60; ++i) Append(h, {{"CODE", "K" + std::string(5 - std::to_string(i * 3).size(), '0') + std::to_string(i * 3)}});
  // The data file is read by the Perl library, which builds the index from its records.
  if (ext == "IDX") {
    // The Perl XBase library writes .IDX files itself, from our data file.
    std::ofstream(root_ + "/make.pl") << "use XBase; use XBase::Index;\n"
                                         "my $t = XBase->new($ARGV[0]) or die XBase->errstr;\n"
                                         "XBase::idx->create($t, $ARGV[1], 'CODE');\n";
    int status = 0;
    std::string out = Run("perl " + root_ + "/make.pl " + Linux("THEIRS.DBF") + " " + Linux("THEIRS.IDX") + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
  }
  // An .NDX entry is child block, record and key; a leaf fills the record and an inner block the
  // child. The tree has 20 leaves, 4 blocks and a root. In an .NTX page each separator is an entry
  // too: 49 in the leaves and 11 between them make 60. Its offset table lists the slots backwards,
  // so a driver that read items in storage order would get them reversed.
  Python(R"(
import struct, sys
keys = [('K%05d' % (i * 3)).ljust(8).encode() for i in range(60)]   # record i + 1
entries = [(k, i + 1) for i, k in enumerate(keys)]
path, kind = sys.argv[1], sys.argv[2]
if kind == 'IDX':
    pass  # written by the Perl library above
elif kind == 'NDX':
    blocks = [b'']
    def block(data): blocks.append(data.ljust(512, b'\0')); return len(blocks) - 1
    def leaf(es): return block(struct.pack('<I', len(es)) + b''.join(struct.pack('<II', 0, r) + k for k, r in es))
    def inner(kids): return block(struct.pack('<I', len(kids) - 1) + b''.join(
        struct.pack('<II', b, 0) + (last if i + 1 < len(kids) else b'\0' * 8) for i, (b, last) in enumerate(kids)))
    # 20 leaves of 3 entries, 4 blocks of 5 children, the root of 4.
    level = [(leaf(entries[i:i + 3]), entries[i + 2][0]) for i in range(0, 60, 3)]
    while len(level) > 1:
        level = [(inner(level[i:i + 5]), level[min(i + 5, len(level)) - 1][1]) for i in range(0, len(level), 5)]
    head = struct.pack('<III HHHH', level[0][0], len(blocks), 0, 8, 4, 0, 16) + b'\0\0\0' + b'\0' + b'CODE\0'
    blocks[0] = head.ljust(512, b'\0')
    open(path, 'wb').write(b''.join(blocks))
else:
    most, item = 6, 16
    pages = [b'']
    def page(items):  # items: (child offset, record, key); the last holds only the child
        n = len(items) - 1
        first = 2 + 2 * (most + 1)
        slots = list(reversed(range(most + 1)))
        body = bytearray(1024)
        struct.pack_into('<H', body, 0, n)
        for i in range(most + 1):
            struct.pack_into('<H', body, 2 + 2 * i, first + slots[i] * item)
        for i, (child, rec, key) in enumerate(items):
            at = first + slots[i] * item
            struct.pack_into('<II', body, at, child, rec)
            body[at + 8:at + 16] = key
        pages.append(bytes(body))
        return (len(pages) - 1) * 1024
    def leafpage(part): return page([(0, r, k) for k, r in part] + [(0, 0, b'\0' * 8)])
    # 12 leaves (4 entries each, 5 in the last) with the 11 entries between
    # them as separators, under 3 middle pages; the root holds 2 separators.
    kids = [leafpage(entries[i:i + 4]) for i in range(0, 55, 5)] + [leafpage(entries[55:60])]
    seps = [entries[i + 4] for i in range(0, 55, 5)]
    mids = [page([(kids[g + j], seps[g + j][1], seps[g + j][0]) for j in range(3)] + [(kids[g + 3], 0, b'\0' * 8)])
            for g in (0, 4, 8)]
    root = page([(mids[0], seps[3][1], seps[3][0]), (mids[1], seps[7][1], seps[7][0]), (mids[2], 0, b'\0' * 8)])
    head = struct.pack('<HHIIHHHHH', 6, 1, root, 0, item, 8, 0, most, most // 2) + b'CODE'.ljust(256, b'\0') + b'\0'
    pages[0] = head.ljust(1024, b'\0')
    open(path, 'wb').write(b''.join(pages))
)" + std::string("\n"), Linux("THEIRS." + ext) + " " + ext);
  bool ndx = ext == "NDX", ntx = ext == "NTX";
  std::int16_t x = 0;
  ASSERT_EQ((ndx ? SCDNOPENX : ntx ? SCDCOPENX : SCDIOPENX)(&x, Dos("THEIRS." + ext).c_str(), 2), 0);
  KVDB_INFO info{};
  ASSERT_EQ((ndx ? SCDNINFO : ntx ? SCDCINFO : SCDIINFO)(x, &info), 0);
  // Length and expression must come from the header the other writer made, as nothing else was
  // given to the driver.
  EXPECT_EQ(info.length, 8);
  EXPECT_STREQ(info.expr, "CODE");
  auto top = ndx ? SCDNKTOP : ntx ? SCDCKTOP : SCDIKTOP;
  auto next = ndx ? SCDNKNEXT : ntx ? SCDCKNEXT : SCDIKNEXT;
  // Room for the longest key and its final zero.
  char key[KVDB_KEYMAX + 1];
  std::int32_t rec = 0;
  std::vector<std::int32_t> recs;
  // The walk ends at the first answer other than 0, so an error on the way shows up as a list that
  // is too short.
  for (std::int16_t r = top(x, key, &rec); r == 0; r = next(x, key, &rec)) recs.push_back(rec);
  // Keys rise with the record numbers, so a walk in key order must give 1 to 60.
  std::vector<std::int32_t> want(60);
  for (int i = 0; i < 60; ++i) want[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(recs, want);
  // Five characters are copied and five are searched for: a partial key. The codes that begin so
  // are 90, 93, 96 and 99; the search must stop at the first, 90 = 3 * 30, which is record 31.
  std::memcpy(key, "K0009", 5);
  ASSERT_EQ((ndx ? SCDNKFIND : ntx ? SCDCKFIND : SCDIKFIND)(x, key, 5, &rec, 1), 0);
  EXPECT_EQ(rec, 31);  // K00090
  // Our additions go into their tree; the whole reads back in order.
  Append(h, {{"CODE", "K00001"}});
  char* made = nullptr;
  // The key is made from the record just appended, so this has to come before another record is
  // read.
  ASSERT_EQ((ndx ? SCDNKMAKEH : ntx ? SCDCKMAKEH : SCDIKMAKEH)(h, x, &made), 0);
  // K00001 goes between K00000 and K00003, inside the first leaf, and not at the end where
  // appended keys would go.
  ASSERT_EQ((ndx ? SCDNKADD : ntx ? SCDCKADD : SCDIKADD)(x, made, 61), 0);
  _SCMFREE(made);
  // Prints the first four record numbers and the count of entries.
  std::ofstream(root_ + "/walk.pl") << "use XBase::Index;\n"
                                       "my $i = XBase::Index->new($ARGV[0], type => 'C') or die XBase::Index->errstr;\n"
                                       "$i->prepare_select;\n"
                                       "my @r; while (my @d = $i->fetch) { push @r, $d[1] } print join(',', @r[0..3]), ' ', scalar(@r), \"\\n\";\n";
  int status = 0;
  // Record 61 comes second, after record 1 and before record 2, and the total of 61 shows that no
  // older entry was lost.
  EXPECT_EQ(Run("perl " + root_ + "/walk.pl " + Linux("THEIRS." + ext), &status), "1,61,2,3 61\n");
  EXPECT_EQ(status, 0);
}

// Both parameterised tests run for each of the three kinds; the value serves as the file extension
// and selects the driver's functions.
INSTANTIATE_TEST_SUITE_P(Kinds, XbIndexExchange, ::testing::Values("NDX", "NTX", "IDX"));

}  // namespace
