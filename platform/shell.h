// Running a command line and waiting for it to end.
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace patmap::platform {

class Console;

// Splits `line` into words at blanks and tabs. When the first word is "del" or
// "erase" (any case), deletes the regular files of the current folder whose
// names match each further word as a pattern ("*" and "?", letters compared
// without regard to case). Otherwise the first word, without enclosing double
// quotes, names a program found in the current folder first, then along PATH;
// it is started directly (never through a shell) with the further words as
// its arguments, and waited for. A program that cannot be started or ends
// with a non-zero status is not reported. `console` (may be null) gives the
// terminal to the program while it runs; `fs` is the folder "del" works on.
void run_command(std::string_view line, Console* console, FileSystem& fs);

}  // namespace patmap::platform
