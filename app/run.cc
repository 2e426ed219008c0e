#include "app/run.h"

#include "diversity/ipc_rao.h"
#include "extract/convert.h"
#include "extract/page_loop.h"
#include "extract/tables.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "stats/phases.h"

namespace patmap::app {

namespace p = patmap::platform;

namespace {

// Closes the tables of every work area; the echo file, if any, is closed by
// the phase that opened it.
void close_everything(p::Env& env) {
  env.tables.close_all();
  env.console.set_echo(nullptr);
}

}  // namespace

RunContext start_up_dialog(p::Env& env) {
  p::Console& console = env.console;
  RunContext context;

  console.clear();
  std::string v2 = "Y";
  console.write_at(15, 2, "Run downloading of patents by patget.exe first? ");
  v2 = p::upper(console.edit_char(15, 51, v2));
  if (p::begins_with(v2, "Y")) {
    p::run_command("del p*.htm", &console, env.files);
    p::run_command("del p*.txt", &console, env.files);
    p::run_command("\"patget.exe\"", &console, env.files);
  } else {
    p::run_command("del p*.txt", &console, env.files);
  }

  console.clear();
  console.write_at(16, 2, "Begin with number" + p::space(28));
  console.write_at(22, 2, "Any key >> ");
  context.start = console.edit_number(16, 48, 10, 1);

  console.clear();
  console.write_at(13, 1, "Processing >> ");
  console.write_at(14, 1, "(One can interrupt with Ctrl-Break.) ");
  return context;
}

void patmap(p::Env& env) {
  RunContext context = start_up_dialog(env);
  p::Workspace& tables = env.tables;

  extract::convert_pages(env.files, context.start);
  extract::create_record_tables(tables);
  extract::extract_pages(tables, context.start);
  tables.close_all();
  env.files.erase("data.dbf");

  stats::patent_number_list(env, tables.area(1));
  stats::location_statistics(env, {tables.area(1), tables.area(2), tables.area(3)}, context.table);
  close_everything(env);

  // tc goes back to 0 in every record, whether the class weights run or not.
  p::Table& ti = tables.area(2);
  ti.open("ti");
  ti.replace_all([](p::Table& t) { t.set_number("tc", 0); });
  ti.close();
  env.console.clear();

  if (!env.files.exists("ipc.dbf")) {
    env.console.write_at(12, 3, "The file ipc.dbf is missing.");
    env.console.clear_row_from(22, 3);
    env.console.set_cursor(22, 3);
    env.console.wait_key();
    close_everything(env);
    return;
  }

  stats::class_weights(env, tables.area(1), tables.area(2));
  close_everything(env);

  // The second matrix is looked for only when the first exists.
  if (env.files.exists("cos_ipc3.dbf") && env.files.exists("cos_ipc4.dbf"))
    diversity::ipc_rao(env, {tables.area(1), tables.area(2), tables.area(3)});
  close_everything(env);
}

RunOutcome run(p::Console& console, p::FileSystem& files) {
  RunOutcome outcome;
  p::ConsoleErrorHandler errors(console);
  p::Workspace tables(errors, files);
  p::Env env{console, errors, tables, files};
  std::string why;
  try {
    patmap(env);
  } catch (const p::RunEnded& ended) {
    outcome.status = ended.status();
    why = ended.what();
  } catch (const std::exception& failure) {
    outcome.status = 2;
    why = failure.what();
  } catch (...) {
    outcome.status = 2;
    why = "an unknown failure";
  }
  // Whatever ended the run, the tables written so far are closed properly,
  // without asking again.
  errors.stop_asking();
  try {
    tables.close_all();
  } catch (const std::exception& failure) {
    outcome.notices.push_back(std::string("patmap: ") + failure.what());
  }
  if (outcome.status != 0) outcome.notices.insert(outcome.notices.begin(), "patmap: run ended: " + why);
  for (const std::string& line : errors.unasked()) outcome.notices.push_back("patmap: " + line);
  return outcome;
}

}  // namespace patmap::app
