/*
 * Generates synthetic saved patent full-text pages in HTML and writes batches of them to a folder.
 * Each page is fixed by a seed and a page number. PageBuilder first draws a plan: the kind, the
 * line ends, a target size and how many items each section gets. It then appends lines section by
 * section in a fixed order, all drawing from one Rng, so moving or adding a draw anywhere changes
 * every later part of the page. The plan's counts are written into a comment line in the head, so
 * each page carries the values it was built with. The description fills the page up to its target,
 * leaving room for the footer, and build joins the lines with CRLF or LF.
 */
#include "tools/synthetic_batch.h"

#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace patmap::tools {
namespace {

// A small generator with a fixed algorithm (splitmix64), so that a seed gives
// the same pages with every compiler and standard library; the standard
// distributions do not promise that.
class Rng {
 public:
  // The state starts at the seed, so two generators with equal seeds give equal sequences.
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  // Adds a fixed step to the state, then scrambles the new state with two xor-shift-multiply
  // rounds and a final xor-shift. The state itself only ever grows by the step, so no output
  // depends on an earlier output.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from `lo` to `hi`, both included.
  long long range(long long lo, long long hi) {
    // Maps one draw onto hi - lo + 1 values by remainder; for example, range(1, 6) is 1 + next() %
    // 6. Needs hi >= lo.
    return lo + static_cast<long long>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // True with a chance of p in 100, because range(0, 99) < p. So percent(0) is never true and
  // percent(100) always is.
  bool percent(int p) { return range(0, 99) < p; }
  // Keeps the top 53 bits of a draw and scales them, giving a double from 0 up to but not
  // including 1.
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // Chooses a uniform index from 0 to N - 1. N comes from the array type, so the bound is fixed
    // at compile time.
    return items[static_cast<std::size_t>(range(0, static_cast<long long>(N) - 1))];
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    // Chooses a uniform index into the vector, which must not be empty.
    return items[static_cast<std::size_t>(range(0, static_cast<long long>(items.size()) - 1))];
  }

 private:
  // The only state, so copying an Rng forks its sequence.
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Word lists. None of them may hold a section marker; the generator's test
// checks every page for markers it does not claim.

const char* const kSurnames[] = {
    "Dykstra",  "Heuser",   "Doster",   "Oldham",       "Watts",    "Smith",   "Johnson",  "Miller",  "Nakamura",
    "Tanaka",   "Suzuki",   "Kim",      "Lee",          "Park",     "Mueller", "Schmidt",  "Wagner",  "Jansen",
    "de Vries", "van Dijk", "Bakker",   "Visser",       "Cohen",    "Levi",    "Mizrahi",  "Rossi",   "Dubois",
    "Martin",   "Garcia",   "Nguyen",   "Wang",         "Chen",     "O'Brien", "Zaleski",  "Fischer", "Hoffmann",
    "Svensson", "Virtanen", "Tremblay", "Okafor",       "Patel",    "Singh",   "Kowalski", "Novak",   "Ruff",
    "Walzel",   "Evans",    "Radtke",   "Beuershausen", "Evenhaim", "Choi",    "Yamamoto", "Sato",    "Goldberg"};

// Given names, some with a middle initial, printed after "; " on inventor and examiner lines.
const char* const kGivenNames[] = {"Mark W.",    "William",   "Michael L.", "Theodore E.", "Jack T.", "Terry D.",
                                   "Daniel E.",  "Rodney B.", "Hans",       "Ingrid",      "Pieter",  "Johannes",
                                   "Anke",       "Hiroshi",   "Yuki",       "Takashi",     "Min-Soo", "Ji-Hoon",
                                   "Seung Hwan", "Asaf",      "Yael",       "Dov",         "Marie",   "Jean-Luc",
                                   "Giulia",     "Carlos",    "Mei",        "Wei",         "Linh",    "Christopher C.",
                                   "Susan M.",   "Karen",     "Robert J.",  "Elena",       "Olli",    "Sven",
                                   "Priya",      "Tomasz",    "Ana",        "Kwame"};

// A city with its two-letter state code. Inventor lines print it as "city, ST"; the correspondence
// address splits it over two lines.
struct UsCity {
  const char* city;
  const char* state;
};
// Holds one city in two spellings, mixed case and all capitals, so both occur on pages.
const UsCity kUsCities[] = {
    {"Kingwood", "TX"},       {"Spring", "TX"},        {"Houston", "TX"},    {"Austin", "TX"},
    {"San Jose", "CA"},       {"Palo Alto", "CA"},     {"Sunnyvale", "CA"},  {"San Diego", "CA"},
    {"New York", "NY"},       {"NEW YORK", "NY"},      {"Rochester", "NY"},  {"Chicago", "IL"},
    {"Springfield", "IL"},    {"Naperville", "IL"},    {"Boston", "MA"},     {"Cambridge", "MA"},
    {"Seattle", "WA"},        {"Redmond", "WA"},       {"Portland", "OR"},   {"Minneapolis", "MN"},
    {"St. Paul", "MN"},       {"Ann Arbor", "MI"},     {"Princeton", "NJ"},  {"Pittsburgh", "PA"},
    {"Atlanta", "GA"},        {"Raleigh", "NC"},       {"Boulder", "CO"},    {"Phoenix", "AZ"},
    {"Madison", "WI"},        {"Columbus", "OH"},      {"Wilmington", "DE"}, {"Indianapolis", "IN"},
    {"Salt Lake City", "UT"}, {"The Woodlands", "TX"}, {"Midland", "MI"},    {"Armonk", "NY"}};

// A city outside the United States with a two-letter country code, which inventor lines print in
// bold italics.
struct AbroadCity {
  const char* city;
  const char* country;
};
// Post codes, Dutch and German spellings and Korean "-si" cities on purpose:
// they are what the location normalisation folds.
const AbroadCity kAbroadCities[] = {{"80331 Munich", "DE"},
                                    {"Munich", "DE"},
                                    {"Erlangen", "DE"},
                                    {"91058 Erlangen", "DE"},
                                    {"Gottingen", "DE"},
                                    {"G&ouml;ttingen", "DE"},
                                    {"Bovenden Gottingen", "DE"},
                                    {"70569 Stuttgart", "DE"},
                                    {"Darmstadt", "DE"},
                                    {"Ludwigshafen", "DE"},
                                    {"Berlin", "DE"},
                                    {"12489 Berlin", "DE"},
                                    {"Eindhoven", "NL"},
                                    {"5656 AA Eindhoven", "NL"},
                                    {"'s-Gravenhage", "NL"},
                                    {"Den Haag", "NL"},
                                    {"Delft", "NL"},
                                    {"2628 CD Delft", "NL"},
                                    {"'s-Hertogenbosch", "NL"},
                                    {"'s-Gravenzande", "NL"},
                                    {"Amsterdam", "NL"},
                                    {"1012 AB Amsterdam", "NL"},
                                    {"Nijmegen", "NL"},
                                    {"de Bilt", "NL"},
                                    {"Suwon-si", "KR"},
                                    {"Suwon-Si", "KR"},
                                    {"Seoul", "KR"},
                                    {"Yongin-si, Gyeonggi-do", "KR"},
                                    {"Daejeon", "KR"},
                                    {"Seongnam-si", "KR"},
                                    {"16677 Suwon-Si", "KR"},
                                    {"Tokyo", "JP"},
                                    {"Osaka", "JP"},
                                    {"Kawasaki", "JP"},
                                    {"Yokohama", "JP"},
                                    {"Kyoto", "JP"},
                                    {"Haifa", "IL"},
                                    {"Tel Aviv", "IL"},
                                    {"Jerusalem", "IL"},
                                    {"Herzliya", "IL"},
                                    {"Ra'anana", "IL"},
                                    {"Rehovot", "IL"},
                                    {"Paris", "FR"},
                                    {"Grenoble", "FR"},
                                    {"London", "GB"},
                                    {"Cambridge", "GB"},
                                    {"Toronto", "CA"},
                                    {"Waterloo", "CA"},
                                    {"Basel", "CH"},
                                    {"Zurich", "CH"},
                                    {"Stockholm", "SE"},
                                    {"Lund", "SE"},
                                    {"Espoo", "FI"},
                                    {"Hsinchu", "TW"},
                                    {"Beijing", "CN"},
                                    {"Milan", "IT"}};

// An assignee entry. The name may be printed in capitals; the city and region go on lines of their
// own below it.
struct Company {
  const char* name;
  const char* city;
  const char* region;  // a state code, or a country code when `abroad`
  bool abroad;
};
// Assignees for the Assignee list and for technical-report references. Some cities carry post
// codes, as in the abroad list.
const Company kCompanies[] = {
    {"Baker Hughes Incorporated", "Houston", "TX", false},
    {"International Business Machines Corporation", "Armonk", "NY", false},
    {"Intel Corporation", "Santa Clara", "CA", false},
    {"Hewlett-Packard Development Company, L.P.", "Houston", "TX", false},
    {"The Regents of the University of California", "Oakland", "CA", false},
    {"Massachusetts Institute of Technology", "Cambridge", "MA", false},
    {"General Electric Company", "Schenectady", "NY", false},
    {"Minnesota Mining and Manufacturing Company", "St. Paul", "MN", false},
    {"Xerox Corporation", "Stamford", "CT", false},
    {"Eastman Kodak Company", "Rochester", "NY", false},
    {"Lucent Technologies Inc.", "Murray Hill", "NJ", false},
    {"Microsoft Corporation", "Redmond", "WA", false},
    {"Genentech, Inc.", "South San Francisco", "CA", false},
    {"Applied Materials, Inc.", "Santa Clara", "CA", false},
    {"Texas Instruments Incorporated", "Dallas", "TX", false},
    {"Motorola, Inc.", "Schaumburg", "IL", false},
    {"Dow Global Technologies Inc.", "Midland", "MI", false},
    {"Siemens Aktiengesellschaft", "80333 Munich", "DE", true},
    {"BASF Aktiengesellschaft", "Ludwigshafen", "DE", true},
    {"Robert Bosch GmbH", "70469 Stuttgart", "DE", true},
    {"Georg-August-Universitat Gottingen", "Gottingen", "DE", true},
    {"Koninklijke Philips Electronics N.V.", "Eindhoven", "NL", true},
    {"Akzo Nobel N.V.", "Arnhem", "NL", true},
    {"Nederlandse Organisatie voor Toegepast-Natuurwetenschappelijk Onderzoek TNO", "Delft", "NL", true},
    {"Oce-Technologies B.V.", "5914 CA Venlo", "NL", true},
    {"Samsung Electronics Co., Ltd.", "Suwon-si, Gyeonggi-do", "KR", true},
    {"LG Electronics Inc.", "Seoul", "KR", true},
    {"Hyundai Motor Company", "Seoul", "KR", true},
    {"Sony Corporation", "Tokyo", "JP", true},
    {"Matsushita Electric Industrial Co., Ltd.", "Osaka", "JP", true},
    {"Canon Kabushiki Kaisha", "Tokyo", "JP", true},
    {"Teva Pharmaceutical Industries Ltd.", "Petah Tiqva", "IL", true},
    {"Rafael Advanced Defense Systems Ltd.", "Haifa", "IL", true},
    {"Yissum Research Development Company of the Hebrew University of Jerusalem", "Jerusalem", "IL", true},
    {"Nokia Corporation", "Espoo", "FI", true},
    {"Telefonaktiebolaget LM Ericsson", "Stockholm", "SE", true},
    {"EPAS", "Paris", "FR", true}};

// Real IPC subclasses across the sections A to H.
const char* const kIpcSubclasses[] = {
    "A01B", "A01K", "A01N", "A23L", "A47J", "A47L", "A61B", "A61F", "A61K", "A61M", "A61N", "A61P", "A63B", "A63F",
    "B01D", "B01F", "B01J", "B05D", "B08B", "B21D", "B23K", "B29C", "B32B", "B41J", "B60K", "B60R", "B62D", "B65D",
    "B65G", "B65H", "C01B", "C02F", "C03C", "C07C", "C07D", "C07H", "C07K", "C08F", "C08G", "C08K", "C08L", "C09D",
    "C09J", "C09K", "C10G", "C10M", "C12N", "C12P", "C12Q", "C22C", "C23C", "C25D", "D01F", "D04H", "D06M", "D21H",
    "E01B", "E01D", "E02F", "E04B", "E04F", "E04G", "E05B", "E06B", "E21B", "F01D", "F01N", "F02B", "F02D", "F02M",
    "F04B", "F16B", "F16C", "F16D", "F16H", "F16K", "F16L", "F21V", "F24F", "F25B", "F25D", "F28D", "F28F", "G01B",
    "G01C", "G01J", "G01L", "G01N", "G01R", "G01S", "G01V", "G02B", "G02F", "G03B", "G03F", "G03G", "G05B", "G05D",
    "G06F", "G06K", "G06N", "G06Q", "G06T", "G07F", "G08B", "G08G", "G09G", "G10L", "G11B", "G11C", "G21C", "H01F",
    "H01J", "H01L", "H01M", "H01P", "H01Q", "H01R", "H01S", "H02H", "H02J", "H02K", "H02M", "H02P", "H03F", "H03K",
    "H03L", "H03M", "H04B", "H04J", "H04L", "H04M", "H04N", "H04Q", "H04R", "H04W", "H05B", "H05K"};

// Main classes for the "main/sub" U.S. class strings and for the field-of-search line.
const int kUsMainClasses[] = {73,  81,  106, 117, 166, 175, 257, 264, 280, 307, 324, 345, 348, 356, 358, 359, 365,
                              370, 375, 382, 385, 424, 428, 435, 438, 455, 502, 514, 523, 530, 536, 548, 600, 604,
                              606, 623, 700, 701, 702, 705, 707, 709, 710, 711, 713, 714, 715, 717, 725};

// Full month names, used in dates such as "March 7, 2003" and in cited-patent rows.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Short month names, used in "Mon YYYY" dates and in journal references.
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An optional adjective placed before a noun by noun_phrase. All are lowercase, which the article
// test in a_noun relies on.
const char* const kAdjectives[] = {"first",       "second",    "third",     "conductive", "flexible",   "rotary",
                                   "thermal",     "optical",   "digital",   "porous",     "liquid",     "adjacent",
                                   "upper",       "lower",     "outer",     "inner",      "modular",    "annular",
                                   "elongated",   "planar",    "hydraulic", "magnetic",   "dielectric", "polymeric",
                                   "aqueous",     "wireless",  "redundant", "primary",    "auxiliary",  "removable",
                                   "transparent", "resilient", "composite", "tubular",    "cylindrical"};
// Some nouns are two words, so plural changes only the last one, as in "memory cells". Others
// exercise its endings: battery becomes batteries and lens becomes lenses.
const char* const kNouns[] = {"substrate",
                              "semiconductor device",
                              "drill bit",
                              "cutter",
                              "controller",
                              "signal",
                              "data packet",
                              "network node",
                              "polymer composition",
                              "catalyst",
                              "housing",
                              "sensor",
                              "electrode",
                              "membrane",
                              "valve",
                              "rotor",
                              "image",
                              "pixel",
                              "memory cell",
                              "compound",
                              "antibody",
                              "layer",
                              "coating",
                              "fiber",
                              "channel",
                              "frame",
                              "module",
                              "interface",
                              "processor",
                              "circuit",
                              "transistor",
                              "battery",
                              "lens",
                              "light beam",
                              "fluid",
                              "pump",
                              "gear",
                              "shaft",
                              "bearing",
                              "engine",
                              "vehicle",
                              "display panel",
                              "receiver",
                              "transmitter",
                              "antenna",
                              "blade",
                              "nozzle",
                              "filter",
                              "carrier",
                              "bracket",
                              "spring",
                              "piston",
                              "chamber",
                              "waveguide",
                              "encoder",
                              "buffer",
                              "register",
                              "solvent",
                              "emulsion",
                              "resin",
                              "formation",
                              "borehole"};
// Verb phrases placed between two noun phrases in sentences, claims and titles.
const char* const kVerbs[] = {"is coupled to",
                              "is disposed on",
                              "is configured to receive",
                              "extends from",
                              "communicates with",
                              "is formed in",
                              "is mounted on",
                              "controls",
                              "engages",
                              "surrounds",
                              "supports",
                              "is connected to",
                              "transmits",
                              "stores",
                              "detects",
                              "regulates",
                              "is bonded to",
                              "overlies",
                              "is spaced apart from",
                              "cooperates with",
                              "is adapted to rotate relative to",
                              "receives"};
// Gerunds that follow "for" or "without" in titles, objects and reference titles.
const char* const kGerunds[] = {"forming",      "controlling", "measuring", "producing", "detecting", "treating",
                                "transmitting", "coating",     "drilling",  "encoding",  "cooling",   "aligning"};
// Journal names for the first style of other reference.
const char* const kJournals[] = {"IEEE Transactions on Electron Devices",
                                 "Journal of Applied Physics",
                                 "Nature",
                                 "Applied Physics Letters",
                                 "J. Org. Chem.",
                                 "Proc. Natl. Acad. Sci. USA",
                                 "Communications of the ACM",
                                 "J. Am. Chem. Soc.",
                                 "Optics Letters",
                                 "Tetrahedron Letters",
                                 "SPE Drilling Engineering",
                                 "Journal of Immunology",
                                 "IBM Technical Disclosure Bulletin",
                                 "Electronics Letters"};
// Firm names for the attorney line, and in capitals for the correspondence address.
const char* const kFirms[] = {"Blakely, Sokoloff, Taylor & Zafman LLP",
                              "Fish & Richardson P.C.",
                              "Finnegan, Henderson, Farabow, Garrett & Dunner",
                              "Trask Britt",
                              "Oblon, Spivak, McClelland, Maier & Neustadt, P.C.",
                              "Kenyon & Kenyon",
                              "Sughrue Mion, PLLC",
                              "Birch, Stewart, Kolasch & Birch, LLP"};
// Used in order by description, each at most once, so a page has at most eight headings.
const char* const kDescriptionHeadings[] = {"BACKGROUND OF THE INVENTION",
                                            "1. Field of the Invention",
                                            "2. Description of Related Art",
                                            "SUMMARY OF THE INVENTION",
                                            "BRIEF DESCRIPTION OF THE DRAWINGS",
                                            "DETAILED DESCRIPTION OF THE PREFERRED EMBODIMENTS",
                                            "EXAMPLES",
                                            "INDUSTRIAL APPLICABILITY"};

// ---------------------------------------------------------------------------

// Texts joined in the order written. The parts of a braced list are
// evaluated left to right, unlike the operands of `+`, so the random draws
// inside them happen in the same order with every compiler.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  // Each view must outlive this call. Temporaries built in the braced list last until the end of
  // the caller's full expression, which covers it.
  for (std::string_view p : parts) out += p;
  return out;
}

std::string capitalised(std::string text) {
  // Only an ASCII lowercase first letter changes, so "a rotor" becomes "A rotor". Empty text comes
  // back unchanged.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Bytes outside a to z pass through unchanged, so digits, punctuation and entity text such as
// "&ouml;" keep their form.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string plural(std::string noun) {
  // Only the last letter decides the ending: "battery" becomes "batteries", "lens" becomes
  // "lenses" and "rotor" becomes "rotors". The noun must not be empty.
  if (noun.back() == 'y') return noun.substr(0, noun.size() - 1) + "ies";
  if (noun.back() == 's' || noun.back() == 'x' || noun.back() == 'h') return noun + "es";
  return noun + "s";
}

std::string zero_padded(long long value, int width) {
  std::string digits = std::to_string(value);
  // Pads on the left to `width` and never cuts, so zero_padded(7, 3) is "007" and
  // zero_padded(1234, 3) stays "1234".
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

std::string str(long long value) { return std::to_string(value); }

// Breaks `text` into lines of about `width` characters at blanks; the lines
// after the first begin with `indent`.
std::vector<std::string> wrapped(const std::string& text, std::size_t width, const std::string& indent) {
  std::vector<std::string> out;
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    // Words are the runs between single blanks; two blanks in a row yield an empty word, joined
    // with one blank.
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    // A line breaks only when it already holds something, so a word longer than `width` stands
    // alone rather than being cut. The width counts the indent too. With width 10, "the rotor
    // engages" gives "the rotor" (9 characters) and then the indent plus "engages".
    if (!current.empty() && current.size() + 1 + word.size() > width) {
      out.push_back(current);
      current = indent + word;
    } else {
      current += current.empty() ? word : " " + word;
    }
    // After the last word `start` passes the end of the text, which ends the loop.
    start = end + 1;
  }
  // Empty text yields no lines at all.
  if (!current.empty()) out.push_back(current);
  return out;
}

// How many items each section or field gets, with 0 leaving it out. plan fills these and manifest
// records them.
struct Counts {
  int abstract = 0, inventors = 0, address = 0, assignee = 0, serial = 0, filed = 0, usclass = 0, intclass = 0,
      usref = 0, foreignref = 0, otherref = 0;
};

class PageBuilder {
 public:
  // The stream depends on both the seed and the page number, so make_page(seed, n) gives the same
  // page whichever other pages are made. One draw is spent before plan starts.
  PageBuilder(std::uint64_t seed, long long number)
      : seed_(seed), number_(number), rng_(seed ^ (0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(number))) {
    rng_.next();
  }

  // Each call runs plan and appends to lines_, so one builder yields one page; make_page uses a
  // fresh builder each time.
  std::string build();

 private:
  // Lines are stored without line ends; build adds them, choosing CRLF or LF from crlf_.
  void line(std::string text) { lines_.push_back(std::move(text)); }
  // The page size so far, counting a line end after every line, even one that build may leave
  // without an end.
  std::size_t bytes_so_far() const;

  void plan();
  void head();
  void header();
  void title();
  void abstract_section();
  void people_and_filing();
  void inventors();
  void correspondence_address();
  void assignees();
  void classes();
  void references();
  void examiner();
  void claims();
  void description(std::size_t target, std::size_t tail_bytes);
  std::vector<std::string> footer() const;

  std::string noun_phrase();
  std::string a_noun();  // a noun phrase with "a" or "an" before it
  std::string sentence();
  std::string sentences(int count);
  std::string verb() { return rng_.pick(kVerbs); }
  std::string noun() { return rng_.pick(kNouns); }
  std::string surname() { return rng_.pick(kSurnames); }
  std::string date_text(int year);
  std::string short_date(int year) { return cat({rng_.pick(kShortMonths), " ", str(year)}); }
  std::string ipc_class();
  std::string us_class();
  std::string other_reference();
  // One comment line in the head that records the seed, page number, kind, document number and
  // every count of the plan.
  std::string manifest() const;

  // seed_ and number_ are used only to write the manifest; the stream is already derived from
  // them.
  std::uint64_t seed_;
  long long number_;
  Rng rng_;
  std::vector<std::string> lines_;

  // These defaults are all overwritten by plan before any section is written.
  bool grant_ = true;
  bool crlf_ = false;
  bool final_line_end_ = true;
  bool long_lines_ = false;  // claims and description paragraphs on one line each
  // The issue or publication year; filed_year_ is up to four years earlier.
  int year_ = 2000;
  int filed_year_ = 1998;
  // Always digits only, so references and footer can parse it with std::stoll.
  std::string doc_number_;
  // Drawn in plan because header prints it before inventors() writes the inventor list.
  std::string first_inventor_;
  // Size in bytes that description fills the page up to, counting the footer.
  std::size_t target_size_ = 30000;
  Counts counts_;
  // The subclass that 60 percent of this page's international classes share.
  std::string ipc_home_;
};

std::size_t PageBuilder::bytes_so_far() const {
  std::size_t n = 0;
  for (const std::string& l : lines_) n += l.size() + (crlf_ ? 2 : 1);
  return n;
}

std::string PageBuilder::date_text(int year) {
  // Days run from 1 to 28, so every month is valid: for example "March 7, 2003".
  return cat({rng_.pick(kMonths), " ", str(rng_.range(1, 28)), ", ", str(year)});
}

std::string PageBuilder::noun_phrase() {
  std::string np = noun();
  // Adds an adjective in 55 percent of cases, as in "porous membrane".
  if (rng_.percent(55)) np = cat({rng_.pick(kAdjectives), " ", np});
  return np;
}

std::string PageBuilder::a_noun() {
  std::string np = noun_phrase();
  // Chooses the article from the first letter, giving "an outer housing" but "a rotor". Every
  // phrase is non-empty, so np[0] exists.
  return (std::string_view("aeiou").find(np[0]) != std::string_view::npos ? "an " : "a ") + np;
}

std::string PageBuilder::sentence() {
  // Six sentence templates. The draws inside each braced list happen left to right, so a given
  // state always gives the same sentence.
  switch (rng_.range(0, 5)) {
    case 0:
      return cat({"The ", noun_phrase(), " ", verb(), " the ", noun_phrase(), "."});
    case 1:
      return cat({capitalised(a_noun()), " ", verb(), " ", a_noun(), " so that the ", noun_phrase(), " ", verb(),
                  " the ", noun_phrase(), "."});
    case 2:
      return cat({"In one embodiment, the ", noun_phrase(), " ", verb(), " a plurality of ", plural(noun()),
                  ", and each ", noun(), " ", verb(), " the ", noun_phrase(), "."});
    case 3:
      return cat({"As shown in FIG. ", str(rng_.range(1, 12)), ", the ", noun_phrase(), " ", verb(), " the ",
                  noun_phrase(), " at a distance of about ", str(rng_.range(1, 500)), " micrometers."});
    case 4:
      return cat({"It is an object of the present invention to provide ", a_noun(), " which ", verb(), " ", a_noun(),
                  " without ", rng_.pick(kGerunds), " the ", noun_phrase(), "."});
    default:
      return cat({"The ", noun_phrase(), " may be made of ", a_noun(), " having a thickness of ",
                  str(rng_.range(1, 99)), ".", str(rng_.range(0, 9)), " mm, and the ", noun_phrase(), " ", verb(),
                  " it."});
  }
}

// Sentences joined by single blanks; a count of 0 gives an empty string.
std::string PageBuilder::sentences(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += sentence();
  }
  return text;
}

std::string PageBuilder::ipc_class() {
  // Most classes of a patent share its first subclass; the others are spread.
  std::string code = rng_.percent(60) ? ipc_home_ : rng_.pick(kIpcSubclasses);
  // Mostly two-digit subgroups, with a few of three and four digits.
  static const char* const kSubgroups[] = {"00", "02", "04", "06", "08", "10", "12", "14", "16",  "18",  "20", "22",
                                           "24", "26", "28", "30", "32", "34", "36", "38", "40",  "42",  "44", "46",
                                           "48", "50", "56", "60", "64", "68", "70", "80", "567", "1335"};
  // Gives a string such as "H01L 21/02": subclass, group from 1 to 99, then subgroup.
  return cat({code, " ", str(rng_.range(1, 99)), "/", rng_.pick(kSubgroups)});
}

std::string PageBuilder::us_class() {
  // "main/sub" with a sub from 1 to 499; one in five also gets a decimal part, such as
  // "438/200.5".
  std::string text = cat({str(rng_.pick(kUsMainClasses)), "/", str(rng_.range(1, 499))});
  if (rng_.percent(20)) text += "." + str(rng_.range(1, 99));
  return text;
}

std::string PageBuilder::other_reference() {
  // One of three styles: a journal article, a company technical report or a conference paper, each
  // with a drawn title.
  std::string title = cat({capitalised(noun_phrase()), " for ", rng_.pick(kGerunds), " ", noun_phrase()});
  std::string text;
  switch (rng_.range(0, 2)) {
    case 0: {
      long long page = rng_.range(1, 2400);
      text = cat({surname(), " et al., \"", title, "\", ", rng_.pick(kJournals), ", vol. ", str(rng_.range(1, 120)),
                  ", No. ", str(rng_.range(1, 12)), ", pp. ", str(page), "-", str(page + rng_.range(2, 30)), " (",
                  rng_.pick(kShortMonths), ". ", str(rng_.range(1960, year_ - 1)), ")."});
      break;
    }
    case 1:
      text = cat({"\"", title, "\", ", rng_.pick(kCompanies).name, " Technical Report, ",
                  str(rng_.range(1970, year_ - 1)), "."});
      break;
    default:
      text =
          cat({surname(), ", \"", title, "\", Proceedings of the ", str(rng_.range(2, 40)),
               "th International Conference on ", capitalised(plural(noun())), ", pp. ", str(rng_.range(1, 900)), "."});
  }
  // Now and then a long one, which needs more than the field's 254 characters.
  if (rng_.percent(12)) text += " Summary: " + sentences(static_cast<int>(rng_.range(3, 5)));
  return text;
}

void PageBuilder::plan() {
  // Drawn in a fixed order from the one stream: 65 percent of pages are grants, and half use CRLF
  // and half long lines.
  grant_ = rng_.percent(65);
  crlf_ = rng_.percent(50);
  final_line_end_ = rng_.percent(70);
  long_lines_ = rng_.percent(50);
  // Sizes lean towards the small end: 21 000 to 57 000 bytes before the last
  // paragraph, which stays well below 3 000.
  double u = rng_.unit();
  // Cubing u leans the size towards the small end. For u = 0.5 the cube is 0.125, which gives
  // 21000 + 4500 = 25500.
  target_size_ = 21000 + static_cast<std::size_t>(36000.0 * u * u * u);

  if (grant_) {
    year_ = static_cast<int>(rng_.range(1990, 2009));
    // Grant numbers climb by 130000 a year from 4890000 in 1990. For 2000 they run from 6190000 to
    // 6319999, and they stay seven digits up to 2009.
    long long base = 4890000 + static_cast<long long>(year_ - 1990) * 130000;
    doc_number_ = str(base + rng_.range(0, 129999));
  } else {
    year_ = static_cast<int>(rng_.range(2001, 2009));
    // Application numbers are the year plus seven digits: 2003 with 42 gives "20030000042".
    doc_number_ = str(year_) + zero_padded(rng_.range(1, 299999), 7);
  }
  // Grants are filed one to four years before issue; applications are filed up to four years
  // before publication, including the same year.
  filed_year_ = year_ - static_cast<int>(rng_.range(grant_ ? 1 : 0, 4));
  ipc_home_ = rng_.pick(kIpcSubclasses);

  // The repeats set the odds: 1 and 2 each have 5 chances in 22, and 8 has 1.
  static const int kInventorWeights[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 7, 8};
  counts_.abstract = rng_.percent(96) ? 1 : 0;
  counts_.inventors = rng_.percent(97) ? rng_.pick(kInventorWeights) : 0;
  counts_.address = !grant_ && rng_.percent(85) ? 1 : 0;
  long long a = rng_.range(0, 99);
  // No assignee 20 percent of the time, one 65 percent, two 12 percent and three 3 percent.
  counts_.assignee = a < 20 ? 0 : a < 85 ? 1 : a < 97 ? 2 : 3;
  counts_.serial = rng_.percent(95) ? 1 : 0;
  counts_.filed = rng_.percent(97) ? 1 : 0;
  counts_.usclass = rng_.percent(95) ? static_cast<int>(rng_.range(1, 6)) : 0;
  counts_.intclass = rng_.percent(95) ? static_cast<int>(rng_.range(1, 6)) : 0;
  // Only grants cite references; applications keep all three counts at 0, so references writes
  // nothing for them.
  if (grant_) {
    counts_.usref = rng_.percent(90) ? static_cast<int>(rng_.range(1, 24)) : 0;
    counts_.foreignref = rng_.percent(35) ? static_cast<int>(rng_.range(1, 6)) : 0;
    counts_.otherref = rng_.percent(45) ? static_cast<int>(rng_.range(1, 10)) : 0;
  }
  // Drawn last in the plan. The header uses it, and inventors reuses it as the first inventor's
  // surname.
  first_inventor_ = surname();
}

std::string PageBuilder::manifest() const {
  const Counts& c = counts_;
  // Key=value pairs on one line. hr and title are always 1 because every page has both. The final
  // line end and long_lines_ are not recorded.
  return cat({"<!-- synthetic seed=",
              std::to_string(seed_),
              " page=",
              str(number_),
              " kind=",
              grant_ ? "grant" : "application",
              " number=",
              doc_number_,
              " hr=1 title=1",
              " abstract=",
              str(c.abstract),
              " inventors=",
              str(c.inventors),
              " address=",
              str(c.address),
              " assignee=",
              str(c.assignee),
              " serial=",
              str(c.serial),
              " filed=",
              str(c.filed),
              " usclass=",
              str(c.usclass),
              " intclass=",
              str(c.intclass),
              " usref=",
              str(c.usref),
              " foreignref=",
              str(c.foreignref),
              " otherref=",
              str(c.otherref),
              " crlf=",
              crlf_ ? "1" : "0",
              " -->"});
}

// The head is noise before the first "<HR>": a style block of 6 to 30 classes, a script, and
// navigation tables. The manifest is its third line.
void PageBuilder::head() {
  line("<HTML>");
  line("<HEAD>");
  line(manifest());
  line("<STYLE TYPE=\"text/css\">");
  line("\tPRE { font-family: \"Times New Roman\"; font-size: 12pt; }");
  for (long long i = 0, n = rng_.range(6, 30); i < n; ++i) {
    line(cat({"\t.c", str(i), " { margin: ", str(rng_.range(0, 12)), "px ", str(rng_.range(0, 12)), "px; color: #",
              zero_padded(rng_.range(0, 999999), 6), "; font-size: ", str(rng_.range(8, 14)), "pt; }"}));
  }
  line("</STYLE>");
  line("<SCRIPT TYPE=\"text/javascript\">");
  line("<!--");
  // Four pages in ten get one long minified script line; the rest get many short functions.
  if (rng_.percent(40)) {
    // One long minified line, as some saved pages carry.
    std::string minified = "var _q=[];";
    long long goal = rng_.range(1500, 6000);
    // Whole functions are appended until the length reaches the goal, so the line ends somewhat
    // past it.
    for (int i = 0; static_cast<long long>(minified.size()) < goal; ++i) {
      minified += cat({"function f", str(i), "(a,b){var c=a*", str(rng_.range(2, 97)), "+b;if(c>",
                       str(rng_.range(100, 9999)), "){_q.push(c)}return c%", str(rng_.range(3, 31)), "};"});
    }
    line(minified);
  } else {
    for (long long i = 0, n = rng_.range(5, 25); i < n; ++i) {
      line("function track" + str(i) + "(id) {");
      line("  var el = document.getElementById(id);");
      line("  if (el) { el.style.display = (el.style.display == 'none') ? 'block' : 'none'; }");
      line("}");
    }
  }
  line("// -->");
  line("</SCRIPT>");
  line("<BASE TARGET=\"_top\">");
  // The title tag names the kind and repeats the document number.
  line(cat({"<TITLE>United States Patent", grant_ ? "" : " Application", ": ", doc_number_, "</TITLE></HEAD>"}));
  line("<BODY BGCOLOR=\"#FFFFFF\">");
  line("<A NAME=\"top\"></A>");
  line("<CENTER>");
  line(
      "<IMG SRC=\"/netaicon/PTO/patfthdr.gif\" ALT=\"[US Patent & Trademark Office, Patent Full Text and "
      "Image Database]\">");
  line("<BR>");
  line("<TABLE>");
  line("<TR><TD ALIGN=\"CENTER\">");
  static const char* const kNav[][3] = {{"index.html", "home", "Home"},
                                        {"search-bool.html", "boolean", "Boolean Search"},
                                        {"search-adv.htm", "manual", "Manual Search"},
                                        {"srchnum.htm", "number", "Number Search"},
                                        {"help/help.htm", "help", "Help"}};
  for (const auto& nav : kNav) {
    line(cat({"<A HREF=\"/netahtml/PTO/", nav[0], "\"><IMG SRC=\"/netaicon/PTO/", nav[1], ".gif\" ALT=\"[", nav[2],
              "]\" BORDER=\"0\" VALIGN=\"MIDDLE\"></A>"}));
  }
  line("</TD></TR>");
  line("<TR><TD ALIGN=\"CENTER\">");
  line(
      cat({"<A HREF=\"https://certifiedcopycenter.uspto.gov/other/patft/view.html?backUrl1=http%3A//patft.uspto.gov/"
           "netacgi/nph-Parser?Sect1%3DPTO1%26Sect2%3DHITOFF%26d%3DPALL%26p%3D1%26u%3D%25252Fnetahtml%25252FPTO%25252F"
           "srchnum.htm%26r%3D1%26f%3DG%26l%3D50%26s1%3D",
           doc_number_, ".PN.%26OS%3DPN%2F", doc_number_, "&backLabel1=Back%20to%20Document%3A%20", doc_number_,
           "\"><IMG BORDER=\"0\" SRC=\"/netaicon/PTO/cart.gif\" VALIGN=\"MIDDLE\" ALT=\"[View Shopping Cart]\"></A>"}));
  line(cat(
      {"<A HREF=\"https://certifiedcopycenter.uspto.gov/other/patft/order.html?docNumber=", doc_number_,
       "&backUrl1=http%3A//patft.uspto.gov/netacgi/nph-Parser?Sect1%3DPTO1%26Sect2%3DHITOFF%26d%3DPALL%26p%3D1\">"}));
  line("<IMG BORDER=\"0\" SRC=\"/netaicon/PTO/order.gif\" VALIGN=\"MIDDLE\" ALT=\"[Add to Shopping Cart]\"></A>");
  line("</TD></TR>");
  line("</TABLE>");
  line("</CENTER>");
  line("<TABLE WIDTH=\"100%\">");
  line("<TR><TD ALIGN=\"LEFT\" WIDTH=\"50%\">&nbsp;</TD>");
  // The result counter always reads "1 of 1", as for a single-result page.
  line(
      "<TD ALIGN=\"RIGHT\" VALIGN=\"BOTTOM\" WIDTH=\"50%\"><FONT SIZE=\"-1\">( <STRONG>1</STRONG></FONT> "
      "<FONT SIZE=-2>of</FONT> <STRONG><FONT SIZE=-1>1</STRONG> )</FONT></TD></TR></TABLE>");
}

// The first "<HR>" of the page; its third line after is the number line, a
// blank and "<B>" before the number. No line from there to the date line
// holds a comma.
void PageBuilder::header() {
  line("<HR>");
  line("<TABLE WIDTH=\"100%\">");
  line(cat({"<TR>\t<TD ALIGN=\"LEFT\" WIDTH=\"50%\"><B>United States Patent", grant_ ? "" : " Application",
            "</B></TD><TD ALIGN=\"RIGHT\" WIDTH=\"50%\">"}));
  // The third line after the "<HR>": a blank, "<B>" and the number with nothing after it.
  line(" <B>" + doc_number_);
  line("</B></TD>");
  line("</TR>");
  // The kind-code row comes after the number line, so the number keeps its place for both kinds.
  if (!grant_) {
    line(
        "<TR><TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"50%\"><B>Kind Code</B></TD><TD ALIGN=\"RIGHT\" "
        "WIDTH=\"50%\"><B>A1</B></TD></TR>");
  }
  line("<TR><TD ALIGN=\"LEFT\" WIDTH=\"50%\"><B>");
  // "et al." only when there is more than one inventor. With none, the drawn surname is still
  // printed here.
  line(first_inventor_ + (counts_.inventors > 1 ? " et al." : ""));
  line(" </B>");
  line("</TD><TD ALIGN=\"RIGHT\" WIDTH=\"50%\"> <B>");
  // The issue or publication date, such as "March 7, 2003".
  line(date_text(year_));
  line("</B></TD>");
  line("</TR>");
  line("</TABLE>");
  line("<HR>");
}

void PageBuilder::title() {
  std::string text;
  // Four title templates, drawn before the wrap width.
  switch (rng_.range(0, 3)) {
    case 0:
      text = cat({"Method and apparatus for ", rng_.pick(kGerunds), " ", a_noun()});
      break;
    case 1:
      text = cat({capitalised(noun_phrase()), " with ", noun_phrase()});
      break;
    case 2:
      text = capitalised(noun_phrase()) + " and method of making the same";
      break;
    default:
      text = cat({capitalised(noun_phrase()), " having ", a_noun(), " and ", a_noun(), " for use in ", a_noun()});
  }
  // The wrap width is drawn from 30 to 90 with no indent, so a title spans one or more lines.
  std::vector<std::string> parts = wrapped(text, static_cast<std::size_t>(rng_.range(30, 90)), "");
  // The title is never empty, so parts has a first element to take the font tag.
  parts[0] = "<font size=\"+1\">" + parts[0];
  for (std::string& p : parts) line(std::move(p));
  line("</font><BR>");
}

void PageBuilder::abstract_section() {
  // Four pages in a hundred have no abstract.
  if (!counts_.abstract) return;
  line("<BR><CENTER><B>Abstract</B></CENTER>");
  // Two to six sentences, wrapped at 72 with a five-blank indent on the continuation lines.
  std::vector<std::string> parts = wrapped(sentences(static_cast<int>(rng_.range(2, 6))), 72, "     ");
  parts[0] = "<P>" + parts[0];
  for (std::string& p : parts) line(std::move(p));
  line("</P>");
}

// One line per inventor, from the second line after the marker line; an
// empty line ends the list.
void PageBuilder::inventors() {
  if (!counts_.inventors) return;
  line("<TR> <TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">Inventors:</TD>");
  line("<TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // A team works mostly in one place: in the United States or in one country abroad.
  bool abroad_team = rng_.percent(45);
  const AbroadCity& home = rng_.pick(kAbroadCities);
  // same_country always holds `home` itself, so picking from it never meets an empty list.
  std::vector<const AbroadCity*> same_country;
  for (const AbroadCity& c : kAbroadCities)
    if (std::string_view(c.country) == home.country) same_country.push_back(&c);
  for (int i = 0; i < counts_.inventors; ++i) {
    std::string name = i == 0 ? first_inventor_ : surname();
    // Five percent of names get a suffix before the given name, which follows a semicolon.
    if (rng_.percent(5)) name += ", Jr.";
    name += "; " + std::string(rng_.pick(kGivenNames));
    // Members of an abroad team are abroad 90 percent of the time; members of other teams are
    // abroad 8 percent of the time.
    bool abroad = abroad_team ? rng_.percent(90) : rng_.percent(8);
    std::string location;
    if (abroad) {
      // An abroad team stays in home's country, while an abroad member of a United States team may
      // come from any country in the list.
      const AbroadCity& c = abroad_team ? *rng_.pick(same_country) : rng_.pick(kAbroadCities);
      location = cat({c.city, ", <B><I>", c.country, "</I></B>"});
    } else {
      const UsCity& c = rng_.pick(kUsCities);
      location = cat({c.city, ", ", c.state});
    }
    line(cat({" <B>", name, "</B> (", location, ")"}));
  }
  // The empty line that ends the list.
  line("");
  line("</TD>");
  line("</TR>");
}

// Name line at M+2, street at M+3 (never read), city M+4, state M+5, post
// code M+6, country M+7.
void PageBuilder::correspondence_address() {
  if (!counts_.address) return;
  const UsCity& c = rng_.pick(kUsCities);
  line("<TR><TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">Correspondence Address:");
  line("   </TD><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // The "<PRE>" block opens on the firm-name line, so the name sits two lines after the marker
  // line.
  line("   <B><PRE>    " + upper_ascii(rng_.pick(kFirms)));
  line(cat({"    ", str(rng_.range(1, 9999)), " ", upper_ascii(surname()), " AVENUE"}));
  line("    " + upper_ascii(c.city));
  line("    " + std::string(c.state));
  // A five-digit post code from 01001 to 99950.
  line("    " + zero_padded(rng_.range(1001, 99950), 5));
  line("    US");
  line("</PRE></B>");
  line("   </TD></TR>");
}

// From the third line after the marker line: a name line, then a city line
// and a state line (a country in italics abroad) and a "<BR>" separator, or a
// name line ending in "<BR>" and a "<BR>" line when no location is given. An
// empty line ends the list.
void PageBuilder::assignees() {
  if (!counts_.assignee) return;
  line("<TR> <TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">Assignee:</TD>");
  line("<TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // This empty line puts the first name on the third line after the marker line.
  line("");
  for (int i = 0; i < counts_.assignee; ++i) {
    const Company& c = rng_.pick(kCompanies);
    // One name in ten is printed in capitals.
    std::string name = rng_.percent(10) ? upper_ascii(c.name) : c.name;
    // Fifteen percent of assignees have no location: the name line ends in "<BR>" and a lone
    // "<BR>" line follows.
    if (rng_.percent(15)) {
      line("<B>" + name + "</B><BR>");
      line("<BR>");
    } else {
      line("<B>" + name + "</B>");
      line(c.city);
      // Abroad regions are country codes in bold italics; United States regions are bare state
      // codes.
      line(c.abroad ? cat({"<B><I>", c.region, "</I></B>"}) : std::string(c.region));
      line("<BR>");
    }
  }
  line("");
  line("</TD>");
  line("</TR>");
}

// The sections come in a fixed order: inventors, address, assignees, family number, serial number,
// filing date. Leaving one out only shifts the ones after it.
void PageBuilder::people_and_filing() {
  line("<TABLE WIDTH=\"100%\">");
  inventors();
  correspondence_address();
  assignees();
  line("<TR><TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\" NOWRAP>Family ID:");
  line("</TD><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
  // An eight-digit family number, present on every page.
  line("<B>" + str(rng_.range(10000000, 49999999)) + "</B></TD></TR>");
  // Serial and filing date stand 2 lines after their markers; the serial is
  // at most 10 and the date at most 18 characters, the widths of their fields.
  if (counts_.serial) {
    // The series follows the filing year: 1999 gives 09 and 2003 gives 10.
    long long series = filed_year_ < 1998 ? 8 : filed_year_ < 2002 ? 9 : filed_year_ < 2005 ? 10 : 11;
    long long serial = rng_.range(1, 999999);
    line("<TR><TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\" NOWRAP>Serial No.:");
    line("</TD><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
    // Series 9 and serial 42317 give "09/042,317", 10 characters long.
    line(cat({"<B>", zero_padded(series, 2), "/", zero_padded(serial / 1000, 3), ",", zero_padded(serial % 1000, 3),
              "</B></TD></TR>"}));
  }
  if (counts_.filed) {
    line("<TR><TD VALIGN=\"TOP\" ALIGN=\"LEFT\" WIDTH=\"10%\">Filed:");
    line("</TD><TD ALIGN=\"LEFT\" WIDTH=\"90%\">");
    // The longest form, such as "September 28, 2009", has 18 characters.
    line("<B>" + date_text(filed_year_) + "</B></TD></TR>");
  }
  line("</TABLE>");
}

// The classes stand on the one line after each marker line, separated by
// ";", the first in bold.
void PageBuilder::classes() {
  line("<p>");
  line("<TABLE BORDER=0 WIDTH=\"100%\">");
  if (counts_.usclass) {
    // The first class is in bold and the rest follow after "; ", all on one line.
    std::string text = "<B>" + us_class() + "</B>";
    for (int i = 1; i < counts_.usclass; ++i) text += "; " + us_class();
    line("<TR><TD VALIGN=TOP ALIGN=\"LEFT\" WIDTH=\"40%\"><B>Current U.S. Class:</B></TD>");
    line("<TD VALIGN=TOP ALIGN=\"RIGHT\" WIDTH=\"60%\">" + text + "</TD></TR>");
  }
  if (counts_.intclass) {
    std::string text = "<B>" + ipc_class() + "</B>";
    for (int i = 1; i < counts_.intclass; ++i) text += "; " + ipc_class();
    line("<TR><TD VALIGN=TOP ALIGN=\"LEFT\" WIDTH=\"40%\"><B>International Class:</B></TD>");
    line("<TD VALIGN=TOP ALIGN=\"RIGHT\" WIDTH=\"60%\">" + text + "</TD></TR>");
  }
  line("<TR><TD VALIGN=TOP ALIGN=\"LEFT\" WIDTH=\"40%\"><B>Field of Search:</B></TD>");
  // A "main/sub" class followed by 2 to 12 ",nnn" parts with no blanks.
  std::string search = cat({str(rng_.pick(kUsMainClasses)), "/", str(rng_.range(1, 99))});
  for (long long i = 0, n = rng_.range(2, 12); i < n; ++i) {
    search += ',';
    search += str(rng_.range(100, 999));
  }
  line("<TD VALIGN=TOP ALIGN=\"RIGHT\" WIDTH=\"60%\">" + search + "</TD></TR>");
  line("</TABLE>");
}

// Cited patents: rows of three lines (number, date, name), the number line
// holding "<a href=" (US) or "=left" (foreign); an empty line ends each table.
// Other references: one per line after "<BR>", the first on the marker line,
// the others after ".<BR>", some running over onto a second line; the last
// line holds "</TD>".
void PageBuilder::references() {
  // Applications always skip this, because plan gives them no references.
  if (!counts_.usref && !counts_.foreignref && !counts_.otherref) return;
  line(
      cat({"<HR><CENTER><B>References Cited  <A HREF=\"/netacgi/nph-Parser?Sect1=PTO2&Sect2=HITOFF&p=1&u=%2Fnetahtml"
           "%2Fsearch-adv.htm&r=0&f=S&l=50&d=PALL&Query=ref/",
           doc_number_, "\">[Referenced By]</A></B></CENTER>       <HR>"}));
  // Cited numbers are drawn below the page's own number.
  long long own = std::stoll(doc_number_);
  if (counts_.usref) {
    line("<CENTER><B>U.S. Patent Documents</B></CENTER>");
    line(
        "<TABLE WIDTH=\"100%\"> <TR><TH scope=\"col\" width=\"33%\"></TH> <TH scope=\"col\" width=\"33%\"></TH> "
        "<TH scope=\"col\" width=\"34%\"></TH></TR> <TR> <TD align=\"left\">");
    for (int i = 0; i < counts_.usref; ++i) {
      long long cited = rng_.range(1000000, own - 1);
      // The year grows linearly with the cited number. With own 6190000 in 2000, cited 3595000
      // gives 1930 + 2595000 * 70 / 5190000 = 1965. Multiplying before dividing keeps whole-number
      // precision.
      long long year = 1930 + (cited - 1000000) * (year_ - 1930) / (own - 1000000);
      std::string num = str(cited);
      line(
          cat({"<a href=\"/netacgi/nph-Parser?Sect2=PTO1&Sect2=HITOFF&p=1&u=%2Fnetahtml%2Fsearch-bool.html&r=1&f=G"
               "&l=50&d=PALL&RefSrch=yes&Query=PN%2F",
               num, "\">", num, "</a></TD><TD align=left>"}));
      line(cat({rng_.pick(kMonths), " ", str(year), "</TD><TD align=left>"}));
      // The name line ends by opening the next row's cell, so the empty line below closes the last
      // row.
      line(cat({surname(), rng_.percent(35) ? " et al." : "", "</TD></TR><TR><TD align=left>"}));
    }
    line("");
    line("</TD>");
    line("</TR> </TABLE>");
  }
  if (counts_.foreignref) {
    line("<CENTER><B>Foreign Patent Documents</B></CENTER>");
    line(
        "<TABLE WIDTH=\"100%\"> <TR><TD></TD><TH scope=\"col\"></TH> <TD></TD><TH scope=\"col\"></TH> <TD></TD>"
        "<TH scope=\"col\"></TH></TR> <TR> <TD align=\"left\">");
    static const char* const kOffices[] = {"DE", "EP", "JP", "WO", "GB", "FR", "NL", "KR"};
    for (int i = 0; i < counts_.foreignref; ++i) {
      std::string office = rng_.pick(kOffices);
      int year = static_cast<int>(rng_.range(1970, year_ - 1));
      std::string num;
      // WO numbers look like "WO 95/01234", JP numbers like "07-123456"; other offices get seven
      // digits.
      if (office == "WO")
        num = cat({"WO ", zero_padded(year % 100, 2), "/", zero_padded(rng_.range(1, 99999), 5)});
      else if (office == "JP")
        num = cat({zero_padded(rng_.range(1, 63), 2), "-", zero_padded(rng_.range(1, 299999), 6)});
      else
        num = zero_padded(rng_.range(1, 9999999), 7);
      // The number starts two characters after "=left", behind "> ".
      line("</TD><TD align=left> " + num + "</TD><TD></TD><TD align=left>");
      // The date line, such as "Mar 1987", then the office line.
      line(short_date(year) + "</TD><TD></TD><TD align=left>");
      line(office + "</TD></TR><TR><TD align=left>");
    }
    line("");
    line("</TD>");
    line("</TR> </TABLE>");
  }
  if (counts_.otherref) {
    for (int i = 0; i < counts_.otherref; ++i) {
      // Only the last reference gets the suffix that closes the table.
      bool last = i + 1 == counts_.otherref;
      std::string prefix = i == 0 ? "<TABLE WIDTH=\"90%\"> <BR> <CENTER><B>Other References</B></CENTER> <TR><TD>"
                                    "<align=\"left\"><BR>"
                                  : ".<BR>";
      std::string suffix = last ? " </TD></TR> </TABLE> <BR>" : "";
      std::string text = other_reference();
      // The first blank at or after the middle of the text. One reference in five is split there
      // onto two lines.
      std::size_t cut = text.find(' ', text.size() / 2);
      if (rng_.percent(20) && cut != std::string::npos) {
        line(prefix + text.substr(0, cut));
        line(text.substr(cut + 1) + suffix);
      } else {
        line(prefix + text + suffix);
      }
    }
  }
}

void PageBuilder::examiner() {
  // The examiner's name has the same "Surname; Given" form as an inventor's name.
  line(cat({"<I>Primary Examiner:</I>  ", surname(), "; ", rng_.pick(kGivenNames)}));
  line("<BR>");
  // The firm follows a literal "<coma>" tag.
  line(std::string("<I>Attorney, Agent or Firm:</I> <coma>") + rng_.pick(kFirms));
  line("<BR>");
  // Three pages in ten get a parent-case paragraph naming an application filed the year before
  // this one.
  if (rng_.percent(30)) {
    line("<HR>");
    line("<CENTER><B><I>Parent Case Text</B></I></CENTER>");
    line("<HR>");
    line(
        cat({"<BR><BR> This application is a continuation of U.S. patent application Ser. No. 0", str(rng_.range(7, 9)),
             "/", zero_padded(rng_.range(100, 999), 3), ",", zero_padded(rng_.range(0, 999), 3), ", filed ",
             rng_.pick(kShortMonths), ". ", str(rng_.range(1, 28)), ", ", str(filed_year_ - 1), ", now abandoned."}));
  }
}

void PageBuilder::claims() {
  line("<HR>");
  line("<CENTER><B><I>Claims</B></I></CENTER>");
  line("<HR>");
  // Each page has 3 to 24 claims.
  long long count = rng_.range(3, 24);
  for (long long i = 1; i <= count; ++i) {
    std::string text;
    // Claim 1 is always independent, so when i > 1 a dependent claim can always cite a claim from
    // 1 to i - 1.
    if (i == 1 || rng_.percent(15)) {
      text = cat({capitalised(a_noun()), " comprising: ", a_noun(), "; ", a_noun(), " which ", verb(), " the ",
                  noun_phrase(), "; and ", a_noun(), " ", verb(), " the ", noun_phrase(), "."});
    } else {
      text = cat({"The ", noun_phrase(), " of claim ", str(rng_.range(1, i - 1)), ", wherein the ", noun_phrase(), " ",
                  verb(), " the ", noun_phrase(), "."});
    }
    // Each claim starts with "<BR><BR> n. ". With long_lines_ it stays on one line; otherwise it
    // is wrapped at 72 with an indent.
    std::string first = "<BR><BR> " + str(i) + ". ";
    if (long_lines_) {
      line(first + text);
    } else {
      std::vector<std::string> parts = wrapped(text, 72, "     ");
      parts[0] = first + parts[0];
      for (std::string& p : parts) line(std::move(p));
    }
  }
}

// The bulk of the page, which no marker matches: paragraphs, headings and now
// and then a data table, up to the page's target size.
void PageBuilder::description(std::size_t target, std::size_t tail_bytes) {
  line("<HR>");
  line("<CENTER><B><I>Description</B></I></CENTER>");
  line("<HR>");
  std::size_t heading = 0;
  // Line-end bytes per line, matching what build writes.
  std::size_t eol = crlf_ ? 2 : 1;
  // A running total, kept up to date by `add`, so the lines need not be recounted on each round.
  std::size_t size = bytes_so_far();
  auto add = [&](std::string text) {
    size += text.size() + eol;
    line(std::move(text));
  };
  // Stops once the page plus the footer reaches the target. The last block may overshoot by its
  // own size, so a page ends up just above its target.
  while (size + tail_bytes < target) {
    // The percent(15) draw happens before the heading check, so the draws keep the same order
    // after all eight headings have been used.
    if (rng_.percent(15) && heading < std::size(kDescriptionHeadings)) {
      add(std::string("<BR><BR>") + kDescriptionHeadings[heading++]);
    } else if (rng_.percent(6)) {
      // A data table of 3 to 12 rows, with numbered samples and drawn values.
      add("<BR><BR><CENTER>TABLE " + str(rng_.range(1, 9)) + "</CENTER>");
      add("<TABLE BORDER=1 CELLPADDING=2>");
      add("<TR><TH>Sample</TH><TH>Temperature (&deg;C)</TH><TH>Pressure (kPa)</TH><TH>Yield (%)</TH></TR>");
      for (long long r = 1, n = rng_.range(3, 12); r <= n; ++r) {
        add(cat({"<TR><TD>", str(r), "</TD><TD>", str(rng_.range(20, 400)), "</TD><TD>", str(rng_.range(90, 900)),
                 "</TD><TD>", str(rng_.range(10, 99)), ".", str(rng_.range(0, 9)), "</TD></TR>"}));
      }
      add("</TABLE>");
    } else {
      std::string text = sentences(static_cast<int>(rng_.range(2, 9)));
      if (long_lines_) {
        add("<BR><BR>" + text);
      } else {
        std::vector<std::string> parts = wrapped(text, 72, "     ");
        parts[0] = "<BR><BR>" + parts[0];
        for (std::string& p : parts) add(std::move(p));
      }
    }
  }
}

// Uses no draws, so build can make it before description without changing the stream. The image
// link pads the number to 8 digits, so 6190000 becomes "06190000".
std::vector<std::string> PageBuilder::footer() const {
  return {"<BR><BR><CENTER><B>* * * * *</B></CENTER>",
          "<HR>",
          "<CENTER>",
          cat({"<a href=http://pdfpiw.uspto.gov/.piw?Docid=", zero_padded(std::stoll(doc_number_), 8),
               "&homeurl=http%3A%2F%2Fpatft.uspto.gov%2Fnetacgi%2Fnph-Parser%3FSect1%3DPTO1%2526Sect2%3DHITOFF"
               "&PageNum=&Rtype=&SectionNum=&idkey=NONE&Input=View+first+page><img src=\"/netaicon/PTO/image.gif\" "
               "alt=\"[Image]\" border=\"0\" valign=\"middle\"></A>"}),
          "<TABLE>",
          "<TR><TD ALIGN=\"CENTER\"><A HREF=\"#top\"><IMG VALIGN=\"MIDDLE\" SRC=\"/netaicon/PTO/top.gif\" BORDER=\"0\" "
          "ALT=\"[Top]\"></A>",
          "</TD></TR>",
          "</TABLE>",
          "<A NAME=\"bottom\"></A>",
          "<A HREF=\"/netahtml/PTO/index.html\"><IMG SRC=\"/netaicon/PTO/home.gif\" ALT=\"[Home]\" BORDER=\"0\" "
          "VALIGN=\"MIDDLE\"></A>",
          "</CENTER>",
          "</BODY>",
          "</HTML>"};
}

std::string PageBuilder::build() {
  plan();
  head();
  header();
  title();
  abstract_section();
  line("<HR>");
  people_and_filing();
  classes();
  references();
  examiner();
  claims();
  // The footer's size must be known first, so that description can fill the page up to the target
  // with the footer included.
  std::vector<std::string> tail = footer();
  std::size_t tail_bytes = 0;
  // Counts the footer's line ends the same way as bytes_so_far.
  for (const std::string& t : tail) tail_bytes += t.size() + (crlf_ ? 2 : 1);
  description(target_size_, tail_bytes);
  for (std::string& t : tail) line(std::move(t));

  const char* eol = crlf_ ? "\r\n" : "\n";
  std::string page;
  // bytes_so_far counts a final line end too, so the reserve is enough even when build omits it.
  page.reserve(bytes_so_far());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    page += lines_[i];
    // Three pages in ten end without a final line end.
    if (i + 1 < lines_.size() || final_line_end_) page += eol;
  }
  return page;
}

}  // namespace

// A fresh builder per call, so the same seed and number always give the same bytes.
std::string make_page(std::uint64_t seed, long long number) { return PageBuilder(seed, number).build(); }

// A copy of the subclass list; the class-table test checks that each one is in the tool's table.
std::vector<std::string> ipc_subclasses() { return {std::begin(kIpcSubclasses), std::end(kIpcSubclasses)}; }

// Creates the folder and its parents, then writes pages p<start>.htm to p<start+count-1>.htm,
// replacing files of the same name. Throws std::runtime_error on the first failure and leaves the
// pages already written.
void write_batch(const std::filesystem::path& folder, long long count, std::uint64_t seed, long long start) {
  std::error_code ec;
  // The error_code form reports a failure here, and it becomes a runtime_error with the system's
  // message.
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cannot create folder " + folder.string() + ": " + ec.message());
  for (long long i = 0; i < count; ++i) {
    long long number = start + i;
    std::filesystem::path path = folder / cat({"p", str(number), ".htm"});
    std::string page = make_page(seed, number);
    // Binary mode writes each CR and LF byte exactly as the page holds it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.close();
    // Checking after close catches a failure to open, to write or to flush.
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace patmap::tools
