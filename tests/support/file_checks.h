// Whether the table, memo and index files in a folder are sound, judged from
// their own bytes, independently of the engine that wrote them: what every
// stop of the program (Quit, a signal, a full disk) must leave behind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace patmap::testing {

// "" when `dbf` is a sound table file: its header and field descriptors agree,
// the file holds every record the header counts, in full, and each of those
// records begins with a deletion flag (" " or "*"). For a table with memo
// fields, every memo block it names lies before the memo file's next free block.
std::string table_file_problem(const std::filesystem::path& dbf);

// "" when `dbt` is a sound memo file: at least its 4-byte header, which names a
// block that is free (at or past the end of the file).
std::string memo_file_problem(const std::filesystem::path& dbt);

// "" when `idx` is a whole index file: the end-of-file pointer is its size, the
// tree from the root reaches every node once, all leaves lie at one depth,
// node counts fit, routing keys are the highest key below them, and the leaf
// level is in key order and chained left to right.
std::string index_file_problem(const std::filesystem::path& idx);

// Every .dbf, .dbt and .idx of `folder` checked, but for those named in
// `inputs` (the user's files, checked apart): one line per unsound file.
std::vector<std::string> unsound_files(const std::filesystem::path& folder,
                                       const std::vector<std::string>& inputs = {});
// The same for the current folder of `files` (the twin in memory, say).
std::vector<std::string> unsound_files(platform::FileSystem& files, const std::vector<std::string>& inputs = {});

}  // namespace patmap::testing
