#include "engine.h"

#include <cstring>

#include "gtest/gtest.h"
#include "win/task.h"

namespace qftest {

void* Engine::Proc(const char* name) const { return win::GetProcAddress(h, name); }

namespace {

template <class F>
void Bind(const Engine& e, F*& f, const char* name) {
  f = reinterpret_cast<F*>(e.Proc(name));
}

Engine Load(const char* library, const char* zo4) {
  Engine e;
  e.h = win::LoadLibrary(library);
  if (e.h < 32) {
    ADD_FAILURE() << library << " cannot be loaded: " << e.h;
    return e;
  }
  Bind(e, e.WDLLGUSI, "WDLLGUSI");
  Bind(e, e.WDLLINIT, "WDLLINIT");
  Bind(e, e.WDLLQUIT, "WDLLQUIT");
  Bind(e, e.WDLLBUF, "WDLLBUF");
  Bind(e, e.ZO4, zo4);
  Bind(e, e.MEMCOPY, "MEMCOPY");
  Bind(e, e.FARTOLONG, "FARTOLONG");
  Bind(e, e.WSIPSETKVD, "WSIPSETKVD");
  Bind(e, e.WSIPERR, "WSIPERR");
  Bind(e, e.WSIPGRAVE, "WSIPGRAVE");
  Bind(e, e.WSIPSUBSTR, "WSIPSUBSTR");
  Bind(e, e.WSIPSUBSTN, "WSIPSUBSTN");
  Bind(e, e.WSIPPASSE, "WSIPPASSE");
  Bind(e, e.WSIPLGCLE, "WSIPLGCLE");
  Bind(e, e.NQFINITKVD, "NQFINITKVD");
  Bind(e, e.NOMBREFICHIER, "BQFKVDNOMBREFICHIER");
  Bind(e, e.OCTOBRE, "BQFKVDOCTOBRE");
  Bind(e, e.PREFIXE, "BQFKVDPREFIXE");
  Bind(e, e.INFOFICHIER, "BQFKVDINFOFICHIER");
  Bind(e, e.NOMBRERUBRIQUE, "BQFKVDNOMBRERUBRIQUE");
  Bind(e, e.INFORUBRIQUE, "BQFKVDINFORUBRIQUE");
  Bind(e, e.NOMBRECLE, "BQFKVDNOMBRECLE");
  Bind(e, e.INFOCLE, "BQFKVDINFOCLE");
  Bind(e, e.FICHIER, "BQFKVDFICHIER");
  return e;
}

}  // namespace

const Engine& Qf16() {
  static Engine e = Load("KVQF416", "ZO4RIZIDAVAZUVI");
  return e;
}

const Engine& Qf32() {
  static Engine e = Load("KVQF432.DLL", "ZO4RiziDavazuvi");
  return e;
}

kv::qf::ANA_Reference Reference(const std::string& dosPath) {
  kv::qf::ANA_Reference r{};
  std::strncpy(r.szChemin, dosPath.c_str(), sizeof r.szChemin - 1);
  r.hFichier = -1;
  return r;
}

}  // namespace qftest
