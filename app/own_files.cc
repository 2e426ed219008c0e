/*
 * Lists, once, the names of every file a run writes: a .dbf and a .dbt for each of twelve tables,
 * four .idx indexes and twelve text outputs, forty in all. It then removes the work file of each
 * of those names that a stopped run left, and adds a notice for any that cannot be erased.
 */
#include "app/own_files.h"

namespace patmap::app {

const std::vector<std::string>& own_file_names() {
  // The lambda builds the list on the first call only, and the same vector is returned for the
  // rest of the program; the language runs a function-local static's initializer once.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const char* table :
         {"ti", "patref", "litref", "inv", "ass", "usclass", "intclass", "data", "temp", "words", "temp2", "vos"}) {
      all.push_back(std::string(table) + ".dbf");
      all.push_back(std::string(table) + ".dbt");
    }
    for (const char* index : {"nr", "word", "city2", "ipc"}) all.push_back(std::string(index) + ".idx");
    for (const char* text : {"list0.txt", "list.txt", "temp.txt", "cit_inv.txt", "labels.txt", "vos3.txt", "vos4.txt",
                             "ipc3.vec", "ipc4.vec", "ipc3.cls", "ipc4.cls", "ipc_rao.txt"})
      all.emplace_back(text);
    return all;
  }();
  return names;
}

void remove_stale_work_files(platform::FileSystem& files, platform::Notices& notices) {
  for (const std::string& name : own_file_names()) {
    const std::string work = platform::work_file_name(name);
    const platform::EntryKind kind = files.kind(work);
    // An absent work file needs nothing. A folder of that name is left alone rather than erased.
    if (kind == platform::EntryKind::kMissing || kind == platform::EntryKind::kFolder) continue;
    if (platform::Status s = files.erase(work); !s.ok())
      notices.push_back("the work file " + work + " of a stopped run cannot be erased" + s.in_parentheses() + ".");
  }
}

}  // namespace patmap::app
