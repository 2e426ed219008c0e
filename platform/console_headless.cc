// The headless console: keys are bytes of an input stream, and what is shown
// is written as plain lines, one per write, printed line or prompt.
#include <cerrno>

#include "platform/console_screen.h"

namespace patmap::platform {

namespace {

class HeadlessConsole : public ScreenConsole {
 public:
  HeadlessConsole(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  void suspend() override { std::fflush(out_); }
  void resume() override {}
  void note(std::string_view text) override { show_line(text); }

 protected:
  void show_line(std::string_view text) override { write_plain_line(out_, text); }

  void refresh() override {}

  int read_key() override {
    while (true) {
      errno = 0;
      int c = std::fgetc(in_);
      if (c == '\r' || c == '\n') return kKeyEnter;
      if (c == 0x1B) return kKeyEsc;
      if (c != EOF) return c;
      if (std::ferror(in_) && errno == EINTR) {
        // Ctrl-C interrupts the read (the handler does not restart it).
        std::clearerr(in_);
        check_break();
        continue;
      }
      return kKeyEnd;
    }
  }

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace

void write_plain_line(std::FILE* out, std::string_view text) {
  // An empty view may carry no buffer at all, which fwrite must not see.
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

std::unique_ptr<Console> make_headless_console(std::FILE* in, std::FILE* out) {
  return std::make_unique<HeadlessConsole>(in, out);
}

}  // namespace patmap::platform
