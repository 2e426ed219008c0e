// The head-strip copy: turns a work text file (an echo file or a delimited
// copy) into a final output file. The first few bytes lose their line ends
// and trailing blanks; the rest is copied in 512-byte blocks, each converted
// as the use says, the block that brings fewer than 512 bytes without its
// trailing blanks.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/file_system.h"

namespace patmap::stats {

enum class BlockConversion {
  kNone,
  kLineFeedToCrLf,  // every line feed becomes CR LF
  kEofToBlank,      // every byte 26 becomes a blank
};

struct HeadStripUse {
  std::string work_file;
  std::string final_file;
  int head_length;          // 4, 10 or 1
  std::string header_line;  // written first with a line feed; empty for none
  BlockConversion conversion;
};

// Writes the final file anew (see platform::NewFile) from the work file, which
// stays as it is. A work file that cannot be opened or read, and a final file
// that cannot be written, are the platform's errors; after Ignore the final
// file holds what could be copied (the header line alone when nothing could
// be read). A work file that is not there gives the header line alone without
// a word: the phase that failed to write it has asked about that.
void head_strip_copy(platform::FileSystem& fs, platform::ErrorHandler& errors, const HeadStripUse& use);

}  // namespace patmap::stats
