/*
 * Keeps the first stop signal in one flag that the handler sets and the rest of the program reads.
 * install_break_handler sends every stop signal to a handler that only notes it. check_break turns
 * a noted signal into RunEnded, with status 128 plus the signal's number and a reason in words.
 */
#include "platform/error.h"

#include <csignal>
#include <string>

namespace patmap::platform {

namespace {
volatile std::sig_atomic_t g_break = 0;  // the signal that came, 0 for none

extern "C" void on_stop_signal(int signal) {
  // A later signal keeps the first one's status and reason. request_break writes the flag without
  // this test, so it can also clear it.
  if (g_break == 0) g_break = signal;
}

std::string why(int signal) {
  switch (signal) {
    case SIGINT:
      return "interrupted by Ctrl-C";
    case SIGTERM:
      return "terminated (SIGTERM)";
    case SIGHUP:
      return "the terminal was closed (SIGHUP)";
    case SIGPIPE:
      return "the reader of the output has gone (SIGPIPE)";
    default:
      return "stopped by signal " + std::to_string(signal);
  }
}
}  // namespace

void install_break_handler() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking key read returns EINTR
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

int break_signal() { return g_break; }

void request_break(int signal) { g_break = signal; }

void check_break() {
  // Ctrl-C gives SIGINT, 2, so the run ends with status 130.
  if (int signal = g_break; signal != 0) throw RunEnded(128 + signal, why(signal));
}

}  // namespace patmap::platform
