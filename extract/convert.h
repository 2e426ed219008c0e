// Page conversion: copies each page file p<n>.htm, from the start number up to
// the first number without one, into its text copy p<n>.txt with the line ends
// normalised to CR LF.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

namespace patmap::extract {

// A text copy that the conversion could not make whole, and why.
struct CopyFailure {
  long long page = 0;
  platform::Status why;
};

// What the conversion wrote: the text copies of the pages from `start` up to
// `end`, the first number without a page file. The page extraction reads these
// copies and no other file.
struct ConvertedPages {
  long long start = 1;
  long long end = 1;
  std::vector<CopyFailure> not_made;    // the copy could not be created: its page reads as empty
  std::vector<CopyFailure> incomplete;  // a write failed: the copy holds what was written before
};

// Converts from `start` on. A page file that cannot be opened or read, and a
// text copy that cannot be created or written, are the platform's errors
// (Ignore: an unreadable page gives an empty copy, the rest of a page that
// fails to read is left out, and the bytes of a failed write are dropped).
ConvertedPages convert_pages(platform::FileSystem& fs, platform::ErrorHandler& errors, long long start);

// The page file of page number `n`: "p<n>.htm"; its text copy: "p<n>.txt".
std::string page_file_name(long long n);
std::string text_copy_name(long long n);

// How many page files of numbers above `n` the current folder holds, named
// as page_file_name() names them; 0 when the folder cannot be listed.
long long count_page_files_after(platform::FileSystem& fs, long long n);

}  // namespace patmap::extract
