/*
 * Checks that run_and_close returns the expected status and reason for a normal end, a RunEnded
 * Quit, a std::bad_alloc and a thrown int. It also checks that in every case the open table ends
 * closed, with its cached record written to the file.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "platform/table.h"
#include "platform/test_scratch.h"

namespace {

namespace p = patmap::platform;

TEST(RunAndClose, EveryTableIsClosedWhateverEndsTheRun) {
  struct Case {
    const char* what;
    std::function<void()> run;
    int status;
    std::string why;
  };
  const Case cases[] = {
      {"normal end", [] {}, 0, ""},
      {"Quit", [] { throw p::RunEnded(1, "value too wide for its field"); }, 1, "value too wide for its field"},
      {"out of memory", [] { throw std::bad_alloc(); }, 2, "unexpected failure: std::bad_alloc"},
      {"anything else", [] { throw 42; }, 2, "unexpected failure"},
  };
  // Each case gets a fresh scratch folder, so one case's table never carries into the next.
  for (const Case& c : cases) {
    patmap::testing::ScratchDir dir;
    p::IgnoringErrorHandler errors;
    p::Workspace tables(errors);
    p::Table::create("t", {{"NAME", 'C', 8, 0}}, errors);
    p::Table& t = tables.area(3);
    t.open("t");
    t.append_blank();  // held in the cache until the table is closed
    t.set_text("name", "kept");

    std::string why;
    EXPECT_EQ(patmap::app::run_and_close(tables, c.run, why), c.status) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    EXPECT_FALSE(t.is_open()) << c.what;
    // Reopening through a second Table shows that the record reached the file, not only that
    // is_open turned false.
    p::Table again(errors);
    again.open("t");
    ASSERT_EQ(again.record_count(), 1) << c.what;
    EXPECT_EQ(again.text_view("name"), "kept") << c.what;
  }
}

}  // namespace
