// Compound files in memory, read and written through libgsf (win/storage.h).
//
// An open file is a tree of nodes (storages with their class and children,
// streams with their bytes) shared by the storage and stream objects that
// name them; the root object knows the file. Written whole by libgsf's
// compound file writer at the root's Commit and last Release; read whole
// by its reader at StgOpenStorage.
#include "win/storage.h"

#include <gsf/gsf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/wholefile.h"
#include "win/codepage.h"
#include "win/dos.h"
#include "win/session.h"

namespace win {
namespace {

struct Node {
  std::u16string name;
  bool storage = false;
  CLSID clsid = CLSID_NULL;
  DWORD stateBits = 0;
  std::string data;                           // a stream's bytes
  std::vector<std::shared_ptr<Node>> children;  // a storage's elements
};

struct File {
  std::string path;       // Linux path
  bool deleteOnRelease = false;
  bool writable = false;
  bool changed = false;
};

std::string Utf8(const std::u16string& w) {
  std::string out;
  for (char16_t c : w) AppendUtf8(out, c);
  return out;
}

// ---- streams ----

struct Stream {
  IStream itf;
  ULONG refs = 1;
  std::shared_ptr<Node> node;
  std::shared_ptr<File> file;
  std::uint64_t at = 0;
};

Stream* S(IStream* s) { return reinterpret_cast<Stream*>(s); }

HRESULT StQuery(IStream* s, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IStream)) {
    *out = s;
    ++S(s)->refs;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG StAddRef(IStream* s) { return ++S(s)->refs; }
ULONG StRelease(IStream* s) {
  ULONG n = --S(s)->refs;
  if (!n) delete S(s);
  return n;
}
HRESULT StRead(IStream* s, void* buffer, ULONG size, ULONG* read) {
  Stream* st = S(s);
  const std::string& d = st->node->data;
  std::uint64_t n = st->at >= d.size() ? 0 : std::min<std::uint64_t>(size, d.size() - st->at);
  if (n) std::memcpy(buffer, d.data() + st->at, n);
  st->at += n;
  if (read) *read = static_cast<ULONG>(n);
  return S_OK;
}
HRESULT StWrite(IStream* s, const void* buffer, ULONG size, ULONG* written) {
  Stream* st = S(s);
  if (!st->file->writable) return STG_E_ACCESSDENIED;
  std::string& d = st->node->data;
  if (d.size() < st->at + size) d.resize(st->at + size);
  if (size) std::memcpy(d.data() + st->at, buffer, size);
  st->at += size;
  st->file->changed = true;
  if (written) *written = size;
  return S_OK;
}
HRESULT StSeek(IStream* s, std::int64_t move, DWORD origin, std::uint64_t* position) {
  Stream* st = S(s);
  std::int64_t base = origin == STREAM_SEEK_SET ? 0
                      : origin == STREAM_SEEK_CUR ? static_cast<std::int64_t>(st->at)
                                                  : static_cast<std::int64_t>(st->node->data.size());
  if (origin > STREAM_SEEK_END || base + move < 0) return STG_E_INVALIDFUNCTION;
  st->at = static_cast<std::uint64_t>(base + move);
  if (position) *position = st->at;
  return S_OK;
}
HRESULT StSetSize(IStream* s, std::uint64_t size) {
  if (!S(s)->file->writable) return STG_E_ACCESSDENIED;
  S(s)->node->data.resize(size);
  S(s)->file->changed = true;
  return S_OK;
}
HRESULT StCopyTo(IStream* s, IStream* to, std::uint64_t size, std::uint64_t* read, std::uint64_t* written) {
  Stream* st = S(s);
  const std::string& d = st->node->data;
  std::uint64_t n = st->at >= d.size() ? 0 : std::min<std::uint64_t>(size, d.size() - st->at);
  ULONG w = 0;
  HRESULT h = to->lpVtbl->Write(to, d.data() + st->at, static_cast<ULONG>(n), &w);
  st->at += n;
  if (read) *read = n;
  if (written) *written = w;
  return h;
}
HRESULT StCommit(IStream*, DWORD) { return S_OK; }  // direct mode: nothing held back
HRESULT StRevert(IStream*) { return S_OK; }
HRESULT StLock(IStream*, std::uint64_t, std::uint64_t, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT StStat(IStream* s, STATSTG* out, DWORD flags);
HRESULT StClone(IStream* s, IStream** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  auto* c = new Stream(*S(s));
  c->refs = 1;
  *out = &c->itf;
  return S_OK;
}

constexpr IStreamVtbl kStream = {StQuery, StAddRef, StRelease, StRead,   StWrite, StSeek,  StSetSize,
                                 StCopyTo, StCommit, StRevert, StLock, StLock,  StStat,  StClone};

LPOLESTR Copy(const std::u16string& w) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (p) std::copy(w.c_str(), w.c_str() + w.size() + 1, p);
  return p;
}

HRESULT StStat(IStream* s, STATSTG* out, DWORD flags) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = {};
  out->type = STGTY_STREAM;
  out->cbSize = S(s)->node->data.size();
  if (!(flags & STATFLAG_NONAME)) out->pwcsName = Copy(S(s)->node->name);
  return S_OK;
}

IStream* NewStream(std::shared_ptr<Node> n, std::shared_ptr<File> f) {
  auto* s = new Stream;
  s->itf.lpVtbl = &kStream;
  s->node = std::move(n);
  s->file = std::move(f);
  return &s->itf;
}

// ---- storages ----

struct Storage {
  IStorage itf;
  ULONG refs = 1;
  std::shared_ptr<Node> node;
  std::shared_ptr<File> file;
  bool root = false;
};

Storage* G(IStorage* s) { return reinterpret_cast<Storage*>(s); }

bool Write(const Node& n, GsfOutfile* out) {
  for (const auto& c : n.children) {
    GsfOutput* child = gsf_outfile_new_child(out, Utf8(c->name).c_str(), c->storage);
    if (!child) return false;
    bool ok = c->storage ? (gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child),
                                                           reinterpret_cast<const guint8*>(&c->clsid)),
                            Write(*c, GSF_OUTFILE(child)))
                         : gsf_output_write(child, c->data.size(), reinterpret_cast<const guint8*>(c->data.data()));
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    if (!ok) return false;
  }
  return true;
}

bool Save(const Node& root, const std::string& path) {
  GError* err = nullptr;
  GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &err);
  if (!sink) {
    if (err) g_error_free(err);
    return false;
  }
  GsfOutfile* out = gsf_outfile_msole_new(sink);
  g_object_unref(sink);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), reinterpret_cast<const guint8*>(&root.clsid));
  bool ok = Write(root, out);
  ok = gsf_output_close(GSF_OUTPUT(out)) && ok;
  g_object_unref(out);
  return ok;
}

bool Read(GsfInfile* in, Node& n, int depth) {
  if (depth > 64) return false;
  int count = gsf_infile_num_children(in);
  for (int i = 0; i < count; ++i) {
    GsfInput* child = gsf_infile_child_by_index(in, i);
    if (!child) return false;
    auto c = std::make_shared<Node>();
    c->name = WideOfUtf8(gsf_infile_name_by_index(in, i));
    bool ok = true;
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
      c->storage = true;
      gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), reinterpret_cast<guint8*>(&c->clsid));
      ok = Read(GSF_INFILE(child), *c, depth + 1);
    } else {
      gsf_off_t size = gsf_input_size(child);
      c->data.resize(static_cast<std::size_t>(size));
      ok = size == 0 || gsf_input_read(child, static_cast<std::size_t>(size), reinterpret_cast<guint8*>(c->data.data()));
    }
    g_object_unref(child);
    if (!ok) return false;
    n.children.push_back(std::move(c));
  }
  return true;
}

HRESULT Commit(Storage* s) {
  if (!s->root || !s->file->writable || !s->file->changed) return S_OK;
  if (!Save(*s->node, s->file->path)) return STG_E_WRITEFAULT;
  s->file->changed = false;
  return S_OK;
}

HRESULT SgQuery(IStorage* s, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IStorage)) {
    *out = s;
    ++G(s)->refs;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG SgAddRef(IStorage* s) { return ++G(s)->refs; }
ULONG SgRelease(IStorage* s) {
  Storage* g = G(s);
  ULONG n = --g->refs;
  if (n) return n;
  if (g->root) {
    if (g->file->deleteOnRelease) unlink(g->file->path.c_str());
    else Commit(g);
  }
  delete g;
  return 0;
}

std::shared_ptr<Node> Element(Storage* s, LPCOLESTR name) {
  if (!name) return nullptr;
  for (auto& c : s->node->children)
    if (c->name == name) return c;
  return nullptr;
}

HRESULT Make(Storage* s, LPCOLESTR name, DWORD mode, bool storage, std::shared_ptr<Node>* out) {
  if (!name || !*name || std::char_traits<char16_t>::length(name) > 31) return STG_E_INVALIDNAME;
  if (!s->file->writable) return STG_E_ACCESSDENIED;
  std::shared_ptr<Node> old = Element(s, name);
  if (old && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
  if (old) std::erase(s->node->children, old);
  auto n = std::make_shared<Node>();
  n->name = name;
  n->storage = storage;
  s->node->children.push_back(n);
  s->file->changed = true;
  *out = n;
  return S_OK;
}

IStorage* NewStorage(std::shared_ptr<Node> n, std::shared_ptr<File> f, bool root) {
  auto* s = new Storage;
  s->itf.lpVtbl = nullptr;
  s->node = std::move(n);
  s->file = std::move(f);
  s->root = root;
  return &s->itf;
}

HRESULT SgCreateStream(IStorage* s, LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  std::shared_ptr<Node> n;
  HRESULT h = Make(G(s), name, mode, false, &n);
  *out = SUCCEEDED(h) ? NewStream(n, G(s)->file) : nullptr;
  return h;
}
HRESULT SgOpenStream(IStorage* s, LPCOLESTR name, void*, DWORD, DWORD, IStream** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  std::shared_ptr<Node> n = Element(G(s), name);
  *out = n && !n->storage ? NewStream(n, G(s)->file) : nullptr;
  return *out ? S_OK : STG_E_FILENOTFOUND;
}
HRESULT SgCreateStorage(IStorage* s, LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** out);
HRESULT SgOpenStorage(IStorage* s, LPCOLESTR name, IStorage*, DWORD, void*, DWORD, IStorage** out);

void CopyInto(const Node& from, Node& to) {
  to.clsid = from.clsid;
  for (const auto& c : from.children) {
    std::erase_if(to.children, [&](const std::shared_ptr<Node>& t) { return t->name == c->name; });
    auto n = std::make_shared<Node>(*c);
    n->children.clear();
    CopyInto(*c, *n);
    to.children.push_back(std::move(n));
  }
}

HRESULT SgCopyTo(IStorage* s, DWORD, const IID*, void*, IStorage* to) {
  if (!to) return STG_E_INVALIDPOINTER;
  // Another kind of storage would be written element by element; only
  // ours is met here.
  if (to->lpVtbl != s->lpVtbl) return STG_E_INVALIDFUNCTION;
  if (!G(to)->file->writable) return STG_E_ACCESSDENIED;
  CopyInto(*G(s)->node, *G(to)->node);
  G(to)->file->changed = true;
  return S_OK;
}
HRESULT SgMove(IStorage*, LPCOLESTR, IStorage*, LPCOLESTR, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT SgCommit(IStorage* s, DWORD) { return Commit(G(s)); }
HRESULT SgRevert(IStorage*) { return S_OK; }  // direct mode: nothing to take back
HRESULT SgEnum(IStorage*, DWORD, void*, DWORD, void** out) {
  if (out) *out = nullptr;
  return STG_E_INVALIDFUNCTION;
}
HRESULT SgDestroy(IStorage* s, LPCOLESTR name) {
  std::shared_ptr<Node> n = Element(G(s), name);
  if (!n) return STG_E_FILENOTFOUND;
  if (!G(s)->file->writable) return STG_E_ACCESSDENIED;
  std::erase(G(s)->node->children, n);
  G(s)->file->changed = true;
  return S_OK;
}
HRESULT SgRename(IStorage* s, LPCOLESTR from, LPCOLESTR to) {
  std::shared_ptr<Node> n = Element(G(s), from);
  if (!n) return STG_E_FILENOTFOUND;
  if (!to || !*to) return STG_E_INVALIDNAME;
  if (Element(G(s), to)) return STG_E_FILEALREADYEXISTS;
  n->name = to;
  G(s)->file->changed = true;
  return S_OK;
}
HRESULT SgTimes(IStorage*, LPCOLESTR, const void*, const void*, const void*) { return S_OK; }
HRESULT SgSetClass(IStorage* s, REFCLSID clsid) {
  if (!G(s)->file->writable) return STG_E_ACCESSDENIED;
  G(s)->node->clsid = clsid;
  G(s)->file->changed = true;
  return S_OK;
}
HRESULT SgStateBits(IStorage* s, DWORD bits, DWORD mask) {
  G(s)->node->stateBits = (G(s)->node->stateBits & ~mask) | (bits & mask);
  return S_OK;
}
HRESULT SgStat(IStorage* s, STATSTG* out, DWORD flags) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = {};
  out->type = STGTY_STORAGE;
  out->clsid = G(s)->node->clsid;
  if (!(flags & STATFLAG_NONAME)) out->pwcsName = Copy(G(s)->node->name);
  return S_OK;
}

constexpr IStorageVtbl kStorage = {SgQuery,    SgAddRef,  SgRelease, SgCreateStream, SgOpenStream, SgCreateStorage,
                                   SgOpenStorage, SgCopyTo, SgMove,    SgCommit,       SgRevert,     SgEnum,
                                   SgDestroy,  SgRename,  SgTimes,   SgSetClass,     SgStateBits,  SgStat};

IStorage* Storage(std::shared_ptr<Node> n, std::shared_ptr<File> f, bool root) {
  IStorage* s = NewStorage(std::move(n), std::move(f), root);
  s->lpVtbl = &kStorage;
  return s;
}

HRESULT SgCreateStorage(IStorage* s, LPCOLESTR name, DWORD mode, DWORD, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  std::shared_ptr<Node> n;
  HRESULT h = Make(G(s), name, mode, true, &n);
  *out = SUCCEEDED(h) ? Storage(n, G(s)->file, false) : nullptr;
  return h;
}
HRESULT SgOpenStorage(IStorage* s, LPCOLESTR name, IStorage*, DWORD, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  std::shared_ptr<Node> n = Element(G(s), name);
  *out = n && n->storage ? Storage(n, G(s)->file, false) : nullptr;
  return *out ? S_OK : STG_E_FILENOTFOUND;
}

void InitGsf() {
  static const bool done = [] {
    gsf_init();
    return true;
  }();
  (void)done;
}

bool LinuxOf(LPCOLESTR name, std::string* out) {
  return dos::LinuxPath(AnsiOfWide(name).c_str(), out) == 0;
}

}  // namespace

HRESULT StgCreateDocfile(LPCOLESTR name, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  InitGsf();
  auto f = std::make_shared<File>();
  f->writable = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
  if (name) {
    if (!LinuxOf(name, &f->path)) return STG_E_FILENOTFOUND;
    if (!(mode & STGM_CREATE) && access(f->path.c_str(), F_OK) == 0) return STG_E_FILEALREADYEXISTS;
    f->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
  } else {
    static std::atomic<unsigned> serial{0};
    std::string dir = session::Root() + "/temp";
    file::MakeFolders(dir);
    f->path = dir + "/~DF" + std::to_string(getpid()) + "_" + std::to_string(serial++) + ".TMP";
    f->deleteOnRelease = true;
  }
  auto root = std::make_shared<Node>();
  root->storage = true;
  root->name = u"Root Entry";
  f->changed = true;
  IStorage* s = Storage(root, f, true);
  if (HRESULT h = Commit(G(s)); FAILED(h)) {
    G(s)->file->deleteOnRelease = false;
    G(s)->file->writable = false;
    SgRelease(s);
    return h;
  }
  *out = s;
  return S_OK;
}

HRESULT StgOpenStorage(LPCOLESTR name, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  InitGsf();
  auto f = std::make_shared<File>();
  if (!name || !LinuxOf(name, &f->path) || access(f->path.c_str(), R_OK) != 0) return STG_E_FILENOTFOUND;
  f->writable = (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
  f->deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
  GError* err = nullptr;
  GsfInput* input = gsf_input_stdio_new(f->path.c_str(), &err);
  if (err) g_error_free(err), err = nullptr;
  if (!input) return STG_E_FILENOTFOUND;
  GsfInfile* in = gsf_infile_msole_new(input, &err);
  g_object_unref(input);
  if (err) g_error_free(err);
  if (!in) return STG_E_INVALIDHEADER;
  auto root = std::make_shared<Node>();
  root->storage = true;
  root->name = u"Root Entry";
  gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), reinterpret_cast<guint8*>(&root->clsid));
  bool ok = Read(in, *root, 0);
  g_object_unref(in);
  if (!ok) return STG_E_READFAULT;
  *out = Storage(root, f, true);
  return S_OK;
}

HRESULT WriteClassStg(IStorage* stg, REFCLSID clsid) {
  return stg ? stg->lpVtbl->SetClass(stg, clsid) : STG_E_INVALIDPOINTER;
}

HRESULT ReadClassStg(IStorage* stg, CLSID* clsid) {
  if (!stg || !clsid) return STG_E_INVALIDPOINTER;
  STATSTG st;
  HRESULT h = stg->lpVtbl->Stat(stg, &st, STATFLAG_NONAME);
  *clsid = SUCCEEDED(h) ? st.clsid : CLSID_NULL;
  return h;
}

bool ReadWholeStream(IStorage* stg, const std::u16string& name, std::string* out) {
  IStream* s = nullptr;
  if (FAILED(stg->lpVtbl->OpenStream(stg, name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) return false;
  STATSTG st;
  bool ok = SUCCEEDED(s->lpVtbl->Stat(s, &st, STATFLAG_NONAME)) && st.cbSize < (1u << 30);
  if (ok) {
    out->resize(static_cast<std::size_t>(st.cbSize));
    ULONG n = 0;
    ok = SUCCEEDED(s->lpVtbl->Read(s, out->data(), static_cast<ULONG>(out->size()), &n)) && n == out->size();
  }
  s->lpVtbl->Release(s);
  return ok;
}

bool WriteWholeStream(IStorage* stg, const std::u16string& name, const std::string& bytes) {
  IStream* s = nullptr;
  if (FAILED(stg->lpVtbl->CreateStream(stg, name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       &s)))
    return false;
  ULONG n = 0;
  bool ok = SUCCEEDED(s->lpVtbl->Write(s, bytes.data(), static_cast<ULONG>(bytes.size()), &n)) && n == bytes.size();
  s->lpVtbl->Release(s);
  return ok;
}

}  // namespace win
