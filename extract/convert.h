// Page conversion: copies each page file p<n>.htm, from the start number up to
// the first number without one, into its text copy p<n>.txt with the line ends
// normalised to CR LF.
#pragma once

#include "platform/file_system.h"

namespace patmap::extract {

void convert_pages(platform::FileSystem& fs, long long start);

}  // namespace patmap::extract
