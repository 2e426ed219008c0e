#include "extract/location.h"

#include "extract/tables.h"
#include "extract/text_rules.h"
#include "platform/text.h"

namespace patmap::extract {

namespace pt = patmap::platform;

Location inventor_location(std::string_view given) {
  const std::string line = as_read(given);
  Location loc;

  std::size_t open = pt::at("(", line);
  loc.city = open == 0 ? line : pt::substr(line, open + 1);

  // The character right after the comma is skipped whatever it is (a blank on
  // a well-formed page); without a comma the state starts at position 2.
  std::size_t comma = pt::at(",", loc.city);
  std::string state = text_before(pt::substr(loc.city, comma == 0 ? 2 : comma + 2), ")");

  if (pt::contains(state, "<B>")) {
    // Abroad: the page sets the country code in bold italics.
    std::string country = text_before(state, "</I>");
    std::size_t italic = pt::at("<I>", country);
    // Without "<I>" the first two characters go, whatever they are (deliberate).
    loc.country = pt::substr(country, italic == 0 ? 3 : italic + 3);
  } else {
    loc.state = std::move(state);
    loc.country = "US";
  }
  normalise_city(loc);
  return loc;
}

Location assignee_location(std::string_view city_line, std::string_view state_line) {
  Location loc;
  loc.city = remove_tags(pt::trim(pt::left(city_line, kLineWidth)), {"<B>", "</B>", "<BR>"});
  std::string state = pt::trim(pt::left(state_line, kLineWidth));

  if (pt::contains(state, "<I>")) {
    // Abroad: the country is what is left once the tags are gone.
    std::string country = remove_tags(std::move(state), {"<B>", "</B>", "<BR>", "<I>", "</I>"});
    std::size_t gt = pt::rat(">", country);
    loc.country = gt == 0 ? std::move(country) : pt::substr(country, gt + 1);
  } else {
    loc.state = remove_tags(std::move(state), {"<B>", "</B>", "<BR>"});
    loc.country = "US";
  }
  normalise_city(loc);
  return loc;
}

Location empty_location() {
  Location loc;
  normalise_city(loc);
  return loc;
}

void normalise_city(Location& loc) {
  std::string& city = loc.city;
  if (std::size_t comma = pt::at(",", city)) city = pt::left(city, comma - 1);
  city = pt::ltrim(city);
  if (!city.empty()) city = pt::upper(pt::left(city, 1)) + pt::lower(pt::substr(city, 2));

  auto region_begins = [&loc](std::string_view code) {
    return pt::begins_with(loc.country, code) || pt::begins_with(loc.state, code);
  };
  // A position the city does not reach is not a blank.
  auto blank_at = [&city](std::size_t pos) { return pt::substr(city, pos, 1) == " "; };

  // The rules see the capitalised city, so only a leading name can start with
  // a capital; the first rule that holds is the only one applied.

  // Changes nothing that is stored (the city is lowered already and trailing
  // blanks vanish in the field); it keeps Korean cities away from the
  // post-code rules below. Deliberate.
  if (region_begins("KR") && pt::contains(city, "-")) {
    std::string trimmed = pt::rtrim(city);
    std::size_t dash = pt::at("-", trimmed);
    city = pt::left(trimmed, dash) + pt::lower(pt::substr(trimmed, dash + 1));
    return;
  }
  if (region_begins("DE") && pt::contains(city, "Gottingen")) {
    city = "Goettingen";
    return;
  }
  // A five-digit post code and its blank, for every country.
  if (pt::val(pt::left(city, 5)) > 0 && blank_at(6)) {
    city = pt::substr(city, 7);
    return;
  }
  // A Dutch post code: four digits, a blank, two letters, a blank.
  if (pt::val(pt::left(city, 4)) > 0 && blank_at(5) && blank_at(8) && region_begins("NL")) {
    city = pt::substr(city, 9);
    return;
  }
  if ((pt::begins_with(city, "Den haag") || pt::begins_with(city, "The haag") || pt::contains(city, "gravenhage")) &&
      region_begins("NL")) {
    city = "The Hague";
    return;
  }
  if ((pt::contains(city, "Hertogenbosch") || pt::contains(city, "hertogenbosch")) && region_begins("NL")) {
    city = "Den bosch";
    return;
  }
  if ((pt::contains(city, "Gravenzande") || pt::contains(city, "gravenzande")) && region_begins("NL")) {
    city = "Gravenzande";
    return;
  }
}

Location stored(const Location& loc) {
  return Location{pt::left(loc.city, PersonWidths::kCity), pt::left(loc.state, PersonWidths::kState),
                  pt::left(loc.country, PersonWidths::kCountry)};
}

}  // namespace patmap::extract
