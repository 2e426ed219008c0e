// Location normalisation: the city, state and country of one inventor or one
// assignee, cut out of the page lines and folded so that the ways of writing
// one place count as one place in the location statistics.
//
// Pure text work: nothing here reads a table or keeps state between persons.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "extract/lines.h"

namespace patmap::extract {

// The three working texts `vcity`, `vstate` and `vcountry`. While they are
// worked on they have no length limit; the city of an inventor line that holds
// no "," still carries the line's blank fill.
struct Location {
  std::string city;
  std::string state;
  std::string country;
};

// Inventor form: the location in parentheses on the inventor's line, ending
// with the city normalisation. `line` is the line as read; a line given
// without its blank fill (or shorter than the field) is taken as padded with
// blanks to kLineWidth, and a longer one as cut to it.
Location inventor_location(std::string_view line);

// Assignee form: the two lines that follow an assignee's name line (blank past
// the last line of the page), ending with the city normalisation.
Location assignee_location(std::string_view city_line, std::string_view state_line);

// The location of an assignee whose name line is followed by a "<BR>" line:
// all three texts empty, after the city normalisation (which keeps them so).
Location empty_location();

// City normalisation: cuts the city at its first ",", drops its leading
// blanks, capitalises it and applies the first of the seven city rules that
// holds. Changes the city only.
void normalise_city(Location& location);

// The location as the row's fields take it: city, state and country cut to
// the widths of their fields in "inv.dbf" and "ass.dbf" (the table pads them
// with blanks).
Location stored(const Location& location);

}  // namespace patmap::extract
