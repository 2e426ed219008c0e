#include "diversity/ipc_rao.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/echo_session.h"
#include "platform/text.h"

namespace patmap::diversity {

namespace p = patmap::platform;

namespace {

// The 4-character classes follow the 124 of the 3-character level in the
// class table, so their matrix rows and fields lie 124 lower.
constexpr std::int64_t kLevel4Offset = 124;

// The platform's division: a division by zero yields 0, without a message.
double quotient(double a, double b) { return b == 0 ? 0.0 : a / b; }

// One similarity matrix. An entry is found by a field's position: the name of
// field n, then the field of that name in a record. The names are resolved
// once, since the pair loops read up to 630 x 630 / 2 entries; the field
// found for a name is the one a lookup by that name finds (the first of that
// name), so the entry is exactly "the field named h".
class Matrix {
 public:
  Matrix(p::Table& table, std::string file) : table_(table), file_(std::move(file)) {
    int n = table_.field_count();
    named_.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) named_.push_back(table_.field_index(table_.field_name(i)));
  }

  // `vcos` := 0 + the field named after field number `field` in record
  // `record`. A record outside the table reads as the blank record (0). An
  // empty name or a field that is not numeric reads as a text, and adding a
  // text to a number is the platform's error; after Ignore the sum stays 0.
  double similarity(std::int64_t record, std::int64_t field, p::ErrorHandler& errors) {
    table_.go_to(record);
    double vcos = 0;
    int index = field >= 1 && field <= static_cast<std::int64_t>(named_.size())
                    ? named_[static_cast<std::size_t>(field - 1)]
                    : -1;
    char type = index >= 0 ? table_.field(index).type : '\0';
    if (type == 'N' || type == 'F') {
      vcos = vcos + table_.number(index);
    } else {
      std::string subject = index >= 0 ? file_ + ", field " + table_.field(index).name
                                       : file_ + ", no field number " + std::to_string(field);
      // A matrix that lacks fields lacks them for many pairs: asked once.
      errors.report({"only dates or numerics can be added to numerics", subject, file_});
    }
    return vcos;
  }

 private:
  p::Table& table_;
  std::string file_;
  std::vector<int> named_;  // field n (from 1) at [n - 1] -> index of the field of its name
};

// The value of one level: 2 x the sum of p_i x p_j x (1 - s(i, j)) over the
// pairs of classes of the level with non-zero counts, i before j.
double level_diversity(p::Table& vos, Matrix& matrix, std::size_t code_length, std::int64_t offset,
                       p::ErrorHandler& errors) {
  vos.set_filter([code_length](const p::Table& t) { return t.text_view("ipc").size() == code_length; });
  vos.go_top();
  // Every record of the level counts in the sum, whatever its count.
  double vsum = vos.sum("count");
  vos.go_top();

  double d = 0;
  while (!vos.eof()) {
    p::check_break();
    if (vos.number("count") == 0) {
      vos.skip();
      continue;
    }
    std::int64_t vrecno = vos.recno();
    double vcount = vos.number("count");
    vos.skip();
    while (!vos.eof()) {
      if (vos.number("count") == 0) {
        vos.skip();
        continue;
      }
      std::int64_t vrecno2 = vos.recno();
      double vcount2 = vos.number("count");
      double vcos = matrix.similarity(vrecno - offset, vrecno2 - offset, errors);
      // In this order: the two quotients, their product, 1 - vcos, the
      // product of those two, then the addition.
      double pi = quotient(vcount, vsum);
      double pj = quotient(vcount2, vsum);
      double share = pi * pj;
      double distance = 1 - vcos;
      double term = share * distance;
      d = d + term;
      vos.skip();
    }
    vos.go_to(vrecno);
    vos.skip();
  }
  return d * 2;
}

// Rounded to 4 decimals, 8 wide, without the leading blanks; eight asterisks
// when it does not fit.
std::string rendered(double value) { return p::ltrim(p::str(p::round_half_away(value, 4), 8, 4)); }

}  // namespace

void ipc_rao(p::Env& env, const DiversityTables& tables) {
  p::Table& cos3 = tables.matrix3;
  p::Table& cos4 = tables.matrix4;
  p::Table& vos = tables.classes;
  cos3.open("cos_ipc3.dbf");
  cos4.open("cos_ipc4.dbf");
  vos.open("vos.dbf");

  Matrix matrix3(cos3, "cos_ipc3.dbf");
  Matrix matrix4(cos4, "cos_ipc4.dbf");
  double d3 = level_diversity(vos, matrix3, 3, 0, env.errors);
  double d4 = level_diversity(vos, matrix4, 4, kLevel4Offset, env.errors);

  // The report is opened only now, so a run stopped during the computation
  // leaves an earlier report as it was.
  {
    p::EchoSession echo(env.console, env.errors, env.files, "ipc_rao.txt");
    env.console.print_line("The Rao-Stirling diversity at 3-digit level IPC (124 classes) is: " + rendered(d3));
    env.console.print_line("The Rao-Stirling diversity at 4-digit level IPC (630 classes) is: " + rendered(d4));
    // Ends the second line.
    env.console.print_line("");
    echo.finish();
  }
  p::close_tables({&cos3, &cos4, &vos});
}

}  // namespace patmap::diversity
