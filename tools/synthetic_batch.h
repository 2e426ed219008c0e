// Synthetic batch generator: patent full-text pages in the layout that the
// page extraction's section markers expect, for tests, benchmarks and the
// bundled sample. Standard library only; it is a tool, not part of the
// program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace patmap::tools {

// One page file's bytes. The content depends only on `seed` and `number`, so
// a page is the same whichever batch or start number it is written in. Each
// page is 20480 to 60000 bytes long and names what it holds in an HTML
// comment on its third line:
//   <!-- synthetic seed=S page=N kind=grant number=6123456 hr=1 title=1 abstract=1
//        inventors=3 address=0 assignee=2 serial=1 filed=1 usclass=2 intclass=4
//        usref=7 foreignref=0 otherref=3 crlf=1 -->
// (one line; 0 means the section is absent, any other number is how many
// inventors, assignees, classes or references it has, or 1 for a single-value
// section).
std::string make_page(std::uint64_t seed, long long number);

// Writes `count` pages p<start>.htm, p<start+1>.htm, ... into `folder`,
// creating the folder when it is missing and replacing pages of the same
// names. Throws std::runtime_error when a file cannot be written.
void write_batch(const std::filesystem::path& folder, long long count, std::uint64_t seed, long long start);

// The IPC subclasses that the pages' "International Class:" lines are drawn
// from (a sample class table must hold every one of them).
std::vector<std::string> ipc_subclasses();

}  // namespace patmap::tools
