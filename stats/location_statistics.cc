// The inventor location statistics: per distinct location the number of
// inventor records there (`wordcount`), the number of patents with an inventor
// there (`patcount`) and a fractional count in which each inventor weighs one
// over the number of inventors of the patent (`fwordcount`); and the sorted
// location list. Every count is reached through an index search.
#include <string>
#include <string_view>

#include "platform/echo_session.h"
#include "platform/files.h"
#include "platform/structure_table.h"
#include "platform/text.h"
#include "stats/head_strip.h"
#include "stats/phases.h"

namespace patmap::stats {

namespace p = patmap::platform;

namespace {

// The text by which a location is counted (stored in `word`). The parts may
// carry their field's blank fill; it is dropped.
std::string location_string(std::string_view city, std::string_view state, std::string_view country) {
  std::string_view c = p::rtrim_view(city);
  std::string_view s = p::rtrim_view(state);
  std::string_view k = p::rtrim_view(country);
  std::string text(c);
  if (p::equals_exact(k, "US")) {
    text += ' ';
    text += s;
  }
  text += ", ";
  text += k;
  return text;
}

// The line of the location list: the location string, with Israel spelt out.
std::string printed_location(std::string_view city, std::string_view state, std::string_view country) {
  if (p::equals_exact(p::rtrim_view(country), "IL")) return std::string(p::rtrim_view(city)) + ", Israel";
  return location_string(city, state, country);
}

void close(const LocationTables& tables) { p::close_tables({&tables.words, &tables.copy, &tables.patents}); }

bool outside_us(const p::Table& t) { return !p::equals_exact(t.text_view("country"), "US"); }

// "words.dbf", made empty from its field list in `words`.
void create_words_table(p::Env& env, p::Table& words) {
  p::erase_file(env.files, env.errors, "temp.dbf");
  words.create_structure("temp");
  p::empty_structure(words);
  p::make_table_from_rows(words, env.files, env.errors, "words",
                          {{"word", "c", 80, {}},
                           {"varname", "c", 10, {}},
                           {"patcount", "n", 6, 0},
                           {"wordcount", "n", 6, 0},
                           {"fwordcount", "n", 10, 5}});
  words.open("words");
}

// One location per entry of a unique index on city, state and country, in key
// order: a `words` record and a line of the location list each.
void location_list(p::Env& env, const LocationTables& tables, const std::string& inventors) {
  p::Table& words = tables.words;
  p::Table& temp2 = tables.copy;

  temp2.open(inventors);
  p::erase_file(env.files, env.errors, "temp2.dbf");
  temp2.copy_to("temp2");
  temp2.open("temp2");
  // Abroad the state plays no part: "XX" makes one key per city and country.
  temp2.replace_all([](p::Table& t) { t.set_text("state", "XX"); }, outside_us);

  temp2.create_index("city2", "city+state+country", /*unique=*/true);

  p::erase_file(env.files, env.errors, "temp.txt");
  {
    p::EchoSession echo(env.console, env.errors, env.files, "temp.txt");
    for (temp2.go_top(); !temp2.eof(); temp2.skip()) {
      std::string city = temp2.text("city");
      std::string state = temp2.text("state");
      std::string country = temp2.text("country");
      env.console.print_line(printed_location(city, state, country));
      words.append_blank();
      words.set_text("word", location_string(city, state, country));
    }
    // The list's last line gets its line end from this empty line.
    env.console.print_line("");
    echo.finish();
  }
  head_strip_copy(env.files, env.errors, {"temp.txt", "cit_" + inventors + ".txt", 4, "", BlockConversion::kNone});

  temp2.close_indexes();
  close(tables);
}

// `wordcount` and `fwordcount`, one inventor record at a time.
void record_counts(const LocationTables& tables, const std::string& inventors) {
  p::Table& words = tables.words;
  p::Table& temp2 = tables.copy;
  p::Table& ti = tables.patents;

  ti.open("ti", {"nr"});
  words.open("words");
  words.create_index("word", "word", /*unique=*/false);
  temp2.open("temp2");

  const std::string count_field = "nr" + inventors;
  for (temp2.go_top(); !temp2.eof(); temp2.skip()) {
    std::string word = location_string(temp2.text("city"), temp2.text("state"), temp2.text("country"));
    // The whole key, trailing blanks included: page "n1" must not find "n10".
    ti.seek(temp2.text("nr"));
    // Past the end when the page is not found: the count reads 0.
    double count = ti.number(count_field);
    if (words.seek(word)) {
      words.set_number("wordcount", words.number("wordcount") + 1);
      // Stored, and so rounded to its decimals, after every addition.
      if (count > 0) words.set_number("fwordcount", words.number("fwordcount") + 1 / count);
    }
  }
  close(tables);
}

// `patcount`, one patent and one distinct location of that patent at a time.
void patent_counts(const LocationTables& tables) {
  p::Table& words = tables.words;
  p::Table& temp2 = tables.copy;
  p::Table& ti = tables.patents;

  ti.open("ti");
  temp2.open("temp2");
  // Replaces the page extraction's index file of the same name on "ti.dbf".
  temp2.create_index("nr", "nr+city+state+country", /*unique=*/false);
  words.open("words");
  words.create_index("word", "word", /*unique=*/false);

  for (ti.go_top(); !ti.eof(); ti.skip()) {
    const std::string page = ti.text("nr");
    temp2.seek(page);
    while (!temp2.eof() && p::equals_exact(temp2.text("nr"), page)) {
      const std::string city = temp2.text("city");
      const std::string state = temp2.text("state");
      const std::string country = temp2.text("country");
      // Every location of temp2 has its word from the location list, so the
      // seek reaches it; its result is deliberately not tested.
      words.seek(location_string(city, state, country));
      words.set_number("patcount", words.number("patcount") + 1);
      // The patent's other inventors at this location follow directly.
      do {
        temp2.skip();
      } while (!temp2.eof() && p::equals_exact(temp2.text("nr"), page) && p::equals_exact(temp2.text("city"), city) &&
               p::equals_exact(temp2.text("state"), state) && p::equals_exact(temp2.text("country"), country));
    }
  }

  temp2.replace_all([](p::Table& t) { t.set_text("state", ""); }, outside_us);
}

}  // namespace

void location_statistics(p::Env& env, const LocationTables& tables, const std::string& inventors) {
  create_words_table(env, tables.words);
  location_list(env, tables, inventors);
  record_counts(tables, inventors);
  patent_counts(tables);
  close(tables);
}

}  // namespace patmap::stats
