// The head-strip copy: turns a work text file (an echo file or a delimited
// copy) into a final output file. The first few bytes lose their line ends
// and trailing blanks; the rest is copied in 512-byte blocks, each converted
// as the use says, the block that brings fewer than 512 bytes without its
// trailing blanks.
#pragma once

#include <string>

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

// Creates or truncates the final file and copies; the work file stays as it
// is. Nothing is reported: a work file that cannot be read gives a final file
// with the header line alone.
void head_strip_copy(platform::FileSystem& fs, const HeadStripUse& use);

}  // namespace patmap::stats
