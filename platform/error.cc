#include "platform/error.h"

#include <csignal>

namespace patmap::platform {

namespace {
volatile std::sig_atomic_t g_break = 0;

extern "C" void on_interrupt(int) { g_break = 1; }
}  // namespace

void install_break_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking key read returns EINTR
  sigaction(SIGINT, &action, nullptr);
}

bool break_requested() { return g_break != 0; }

void request_break() { g_break = 1; }

void check_break() {
  if (g_break) throw RunEnded(130, "interrupted by Ctrl-C");
}

}  // namespace patmap::platform
