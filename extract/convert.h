// Page conversion: copies each page file p<n>.htm, from the start number up to
// the first number without one, into its text copy p<n>.txt with the line ends
// normalised to CR LF.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace patmap::extract {

void convert_pages(platform::FileSystem& fs, long long start);

// The page file of page number `n`: "p<n>.htm".
std::string page_file_name(long long n);

// How many page files of numbers above `n` the current folder holds, named
// as page_file_name() names them.
long long count_page_files_after(platform::FileSystem& fs, long long n);

}  // namespace patmap::extract
