#include "app/run.h"

#include <exception>
#include <string>
#include <vector>

#include "diversity/ipc_rao.h"
#include "extract/convert.h"
#include "extract/page_loop.h"
#include "extract/page_names.h"
#include "extract/tables.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/workspace.h"
#include "stats/phases.h"

namespace patmap::app {

namespace p = patmap::platform;

namespace {

// What the dialog sets and the phases read.
struct RunContext {
  long long start = 1;        // the start number, the first page of both passes
  std::string table = "inv";  // the inventor table of the location statistics
};

// Closes the tables of every work area; the echo file, if any, is closed by
// the phase that opened it.
void close_everything(p::Env& env, p::Workspace& tables) {
  tables.close_all();
  env.console.set_echo(nullptr);
}

// A line the user must see although the next screen wipes it: in the
// headless transcript now, on standard error when the run is over.
void tell(p::Env& env, std::string text) {
  env.console.note(text);
  env.notices.push_back(std::move(text));
}

// What the downloader's end says to the user; "" when it ended well.
std::string downloader_trouble(const p::CommandResult& result) {
  switch (result.outcome) {
    case p::CommandResult::kEnded:
      return result.status == 0 ? "" : "patget.exe ended with exit status " + std::to_string(result.status) + ".";
    case p::CommandResult::kSignalled:
      return "patget.exe was ended by signal " + std::to_string(result.status) + ".";
    case p::CommandResult::kNotFound:
      return "patget.exe could not be started: it was not found.";
    case p::CommandResult::kNotStarted:
      return "patget.exe could not be started: " + result.reason + ".";
  }
  return {};
}

// What the screen does not say about the pages read: none at all, a gap that
// left later pages unread, copies that could not be made whole.
void tell_about_pages(p::Env& env, const extract::ConvertedPages& pages) {
  // The batch ends at its first gap; a page beyond it would go unread without a word.
  const long long later = extract::count_page_files_after(env.files, pages.end);
  const std::string unread = std::to_string(later) + (later == 1 ? " later page file was" : " later page files were");
  const std::string missing = extract::page_file_name(pages.end);
  if (pages.end == pages.start)
    env.notices.push_back("no page file " + missing + " in this folder: no page was read" +
                          (later > 0 ? "; " + unread + " not read." : "."));
  else if (later > 0)
    env.notices.push_back("page file " + missing + " is missing; " + unread + " not read.");
  const auto copies = [&](const std::vector<extract::CopyFailure>& failures, const std::string& what,
                          const std::string& read_as_one, const std::string& read_as_many) {
    if (failures.empty()) return;
    const extract::CopyFailure& first = failures.front();
    const std::string name = extract::text_copy_name(first.page);
    if (failures.size() == 1)
      env.notices.push_back("the text copy " + name + " " + what + first.why.in_parentheses() + ": its page was read " +
                            read_as_one + ".");
    else
      env.notices.push_back(std::to_string(failures.size()) + " text copies " + what + ", the first " + name +
                            first.why.in_parentheses() + ": their pages were read " + read_as_many + ".");
  };
  copies(pages.not_made, "could not be made", "as empty", "as empty");
  copies(pages.incomplete, "could not be written in full", "as far as it was written", "as far as they were written");
}

// Asks the two questions, runs the shell commands that follow from the first
// answer, and returns the start number and the inventor choice. The deletions
// take only the run's own pages and text copies (extract::page_number). When
// the downloader is asked for but cannot be found, or is no program this
// system can start, no page is deleted and the run goes on as without it;
// that, or a downloader that fails, goes to the notices and into the headless
// transcript.
RunContext start_up_dialog(p::Env& env) {
  p::Console& console = env.console;
  RunContext context;

  console.clear();
  std::string v2 = "Y";
  console.write_at(15, 2, "Run downloading of patents by patget.exe first? ");
  v2 = p::upper(console.edit_char(15, 51, v2));
  bool download = p::begins_with(v2, "Y");
  // The pages go only when a downloader is there that this system can start
  // to fetch new ones.
  if (download) {
    if (const std::string why = env.shell.why_not_startable("patget.exe"); !why.empty()) {
      tell(env, "patget.exe " + why + "; the pages are kept.");
      download = false;
    }
  }
  // "del p*.htm" and "del p*.txt": the run's own pages and text copies only,
  // never the user's "plan.txt" or "portfolio.htm".
  const auto own = [](std::string_view extension) {
    return [extension](std::string_view name) {
      return extract::page_number(name, extension, extract::Letters::kAnyCase).has_value();
    };
  };
  if (download) {
    env.shell.del(own(".htm"));
    env.shell.del(own(".txt"));
    const std::string trouble = downloader_trouble(env.shell.run("\"patget.exe\""));
    if (!trouble.empty()) tell(env, trouble);
  } else {
    env.shell.del(own(".txt"));
  }

  console.clear();
  console.write_at(16, 2, "Begin with number" + p::space(28));
  console.write_at(22, 2, "Any key >> ");
  context.start = console.edit_number(16, 48, 10, 1);

  console.clear();
  console.write_at(13, 1, "Processing >> ");
  // Ctrl-C is this platform's interrupt key.
  console.write_at(14, 1, "(One can interrupt with Ctrl-C.) ");
  return context;
}

// The whole run: the dialog, then every phase in its order, each in the work
// areas of `tables` that its rules name. A phase closes the tables it opened;
// the work areas are closed all together where the run order ends a phase.
void patmap(p::Env& env, p::Workspace& tables) {
  RunContext context = start_up_dialog(env);

  // A file answered with Ignore in one phase is asked about again in the next.
  env.errors.begin_phase();
  const extract::ConvertedPages pages = extract::convert_pages(env.files, env.errors, context.start);
  env.errors.begin_phase();
  extract::create_record_tables(tables);
  extract::extract_pages(tables, env.errors, pages);
  tell_about_pages(env, pages);
  tables.close_all();
  p::erase_file(env.files, env.errors, "data.dbf");

  env.errors.begin_phase();
  stats::patent_number_list(env, tables.area(1));
  env.errors.begin_phase();
  stats::location_statistics(env, {.words = tables.area(1), .copy = tables.area(2), .patents = tables.area(3)},
                             context.table);
  close_everything(env, tables);

  // tc goes back to 0 in every record, whether the class weights run or not.
  env.errors.begin_phase();
  p::Table& ti = tables.area(2);
  ti.open("ti");
  ti.replace_all([](p::Table& t) { t.set_number("tc", 0); });
  ti.close();
  env.console.clear();

  if (!env.files.exists("ipc.dbf")) {
    env.notices.push_back(
        "ipc.dbf is missing: no class weights and no diversity were computed; the class outputs and ipc_rao.txt of "
        "an earlier run, if any, were left as they were.");
    env.console.write_at(12, 3, "The file ipc.dbf is missing.");
    env.console.clear_row_from(22, 3);
    env.console.set_cursor(22, 3);
    env.console.wait_key();
    close_everything(env, tables);
    return;
  }

  env.errors.begin_phase();
  stats::class_weights(env, {.intclass = tables.area(1), .classes = tables.area(2)});
  close_everything(env, tables);

  // The second matrix is looked for only when the first exists.
  env.errors.begin_phase();
  const char* missing = !env.files.exists("cos_ipc3.dbf")   ? "cos_ipc3.dbf"
                        : !env.files.exists("cos_ipc4.dbf") ? "cos_ipc4.dbf"
                                                            : nullptr;
  if (missing == nullptr)
    diversity::ipc_rao(env, {.matrix3 = tables.area(1), .matrix4 = tables.area(2), .classes = tables.area(3)});
  else
    env.notices.push_back(std::string(missing) +
                          " is missing: the diversity was not computed; the ipc_rao.txt of an earlier run, if any, was "
                          "left as it was.");
  close_everything(env, tables);
}

}  // namespace

RunOutcome run(p::Console& console, p::FileSystem& files) {
  RunOutcome outcome;
  p::ConsoleErrorHandler errors(console);
  p::Workspace tables(errors, files);
  p::Shell shell(files, errors, &console);
  p::Notices notices;
  p::Env env{console, errors, files, shell, notices};
  std::string why;
  try {
    patmap(env, tables);
  } catch (const p::RunEnded& ended) {
    outcome.status = ended.status();
    why = ended.what();
  } catch (const std::exception& failure) {
    outcome.status = 2;
    why = std::string("unexpected failure: ") + failure.what();
  } catch (...) {
    outcome.status = 2;
    why = "unexpected failure";
  }
  // Whatever ended the run, the tables written so far are closed properly,
  // without asking again.
  errors.stop_asking();
  try {
    tables.close_all();
  } catch (const std::exception& failure) {
    if (outcome.status == 0) why = std::string("unexpected failure while closing the tables: ") + failure.what();
    outcome.status = 2;
  } catch (...) {
    if (outcome.status == 0) why = "unexpected failure while closing the tables";
    outcome.status = 2;
  }
  for (const std::string& line : notices) outcome.notices.push_back("patmap: " + line);
  if (outcome.status != 0) outcome.notices.push_back("patmap: run ended: " + why);
  for (const std::string& line : errors.unasked()) outcome.notices.push_back("patmap: " + line);
  for (const auto& [source, count] : errors.repeats())
    outcome.notices.push_back("patmap: " + source + ": " + std::to_string(count) +
                              (count == 1 ? " more error" : " more errors") + " after Ignore, not asked again.");
  return outcome;
}

}  // namespace patmap::app
