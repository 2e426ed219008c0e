// An echo file switched on for the lifetime of a scope: printed lines go to the
// screen and into the file. The echo is switched off when the scope ends, also
// when the run ends early, so the console never keeps a pointer to a closed
// file; a file not finished by then (the run stopped) is dropped, and its name
// keeps what it held before.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/echo.h"
#include "platform/error.h"

namespace patmap::platform {

class EchoSession {
 public:
  // Starts `path` anew (a file that cannot be created is the platform's
  // error) and switches the echo on.
  EchoSession(Console& console, ErrorHandler& errors, FileSystem& fs, const std::string& path) : console_(console) {
    file_.start(fs, path, errors);
    console_.set_echo(&file_);
  }
  ~EchoSession() { console_.set_echo(nullptr); }
  EchoSession(const EchoSession&) = delete;
  EchoSession& operator=(const EchoSession&) = delete;

  // Switches the echo off and puts the file in place; nothing more is written.
  void finish() {
    console_.set_echo(nullptr);
    file_.finish();
  }

 private:
  Console& console_;
  EchoFile file_;
};

}  // namespace patmap::platform
