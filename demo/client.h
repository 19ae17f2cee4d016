// A client program of the demonstration: registered with the runtime, with
// an interpreter context, running Sarbo modules assembled from text as its
// own code.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "lib/sbasm.h"
#include "win/task.h"

class DemoClient {
 public:
  // Starts the task and registers it; ok() tells whether it is registered.
  explicit DemoClient(const char* name);
  ~DemoClient();
  DemoClient(const DemoClient&) = delete;
  DemoClient& operator=(const DemoClient&) = delete;
  bool ok() const { return ok_; }
  // Assembles and declares the modules of a text; an empty text, or what is wrong.
  std::string Declare(const std::string& source);
  // Runs a declared module as a procedure: an empty text, or why it failed
  // (its run-time error and the last box shown).
  std::string Run(const char* module);

 private:
  win::HTASK task_ = 0;
  void* data_ = nullptr;
  bool ok_ = false;
  std::list<kvfix::SbModule> modules_;  // declared in place: kept while the client runs
};

// The value of an item of a file's record buffer as text (spaces trimmed;
// a memo's text), or "<none>" when the name is unknown.
std::string DemoItem(const char* file, const char* item);
