// Making tables: the structure table, a table from its rows, and a table
// from a field list.
#include "platform/table.h"

#include "platform/dbf_format.h"
#include "platform/table_impl.h"
#include "platform/text.h"

namespace patmap::platform {

namespace {

// A structure row's number as a whole count; -1 when it is none.
int whole(double v) {
  if (!(v >= 0 && v <= 1e6) || v != static_cast<double>(static_cast<int>(v))) return -1;
  return static_cast<int>(v);
}

}  // namespace

void Table::create_structure(std::string_view name) {
  impl_->close();
  create(impl_->fs, name,
         {{"FIELD_NAME", 'C', dbf::kMaxName, 0},
          {"FIELD_TYPE", 'C', 1, 0},
          {"FIELD_LEN", 'N', 3, 0},
          {"FIELD_DEC", 'N', 4, 0}},
         impl_->errors, impl_->clock);
  open(name);
}

void Table::create_from_structure(std::string_view new_name) {
  Impl& m = *impl_;
  if (!m.ensure_open()) return;
  const int f_name = m.find_field("FIELD_NAME"), f_type = m.find_field("FIELD_TYPE");
  const int f_len = m.find_field("FIELD_LEN"), f_dec = m.find_field("FIELD_DEC");
  if (f_name < 0 || f_type < 0 || f_len < 0 || f_dec < 0 ||
      !numeric_type(m.fields()[static_cast<std::size_t>(f_len)].type) ||
      !numeric_type(m.fields()[static_cast<std::size_t>(f_dec)].type)) {
    m.report("not a structure table", m.dbf_path, m.dbf_path);
    return;
  }
  const std::string new_path = with_extension(new_name, ".dbf");
  std::vector<FieldSpec> specs;
  // Every row in record order, deleted or not.
  for (std::int64_t r = 1; r <= m.dbf.count(); ++r) {
    m.pos = r;
    const std::string row = m.dbf_path + ", record " + std::to_string(r);
    FieldSpec f;
    f.name = upper(trim(text(f_name)));
    if (f.name.size() > dbf::kMaxName) f.name.resize(dbf::kMaxName);
    std::string type = upper(trim(text(f_type)));
    double len = number(f_len), dec = number(f_dec);
    f.type = type.empty() ? ' ' : type[0];
    if (f.type == 'C') {
      f.width = whole(len) < 0 || whole(dec) < 0 ? -1 : whole(dec * 256 + len);
    } else if (f.type == 'N') {
      f.width = whole(len);
      f.decimals = whole(dec);
    } else if (f.type == 'M') {
      f.width = dbf::kMemoWidth;  // deliberate: a memo row's width and decimals are not read
    } else {
      m.report("unknown field type \"" + type + "\"", row);
      continue;
    }
    std::vector<FieldSpec> trial = specs;
    trial.push_back(f);
    const Problem p = check_new_fields(trial);
    if (!p.ok() && p.message() != "record longer than 65535 bytes" && p.message() != "too many fields") {
      m.report(p.message(), row);
      continue;
    }
    specs.push_back(f);
  }
  if (Problem p = check_new_fields(specs); !p.ok()) {
    m.report(p.message(), new_path, new_path);
    m.close();
    return;
  }
  m.close();
  create(m.fs, new_name, specs, m.errors, m.clock);
  open(new_name);
}

void Table::create(FileSystem& fs, std::string_view name, const std::vector<FieldSpec>& fields, ErrorHandler& errors,
                   Clock& clock) {
  const std::string path = with_extension(name, ".dbf");
  if (Problem p = check_new_fields(fields); !p.ok()) {
    errors.report({p.message(), p.field().empty() ? path : path + ", field " + p.field(), path});
    return;
  }
  DbfLayout layout;
  layout.fields = fields;
  complete_layout(layout);
  // A new memo file replaces an earlier one even though only the table file
  // was erased. It comes first: a table with memo fields never stands on disk
  // without its memo file.
  if (layout.has_memo()) {
    if (Status s = replace_file(fs, memo_path_of(name), MemoFile::empty_file()); !s.ok()) {
      errors.report({"the file cannot be created", memo_path_of(name) + s.in_parentheses(), memo_path_of(name)});
      return;
    }
  }
  // Made whole beside the old file and renamed into place, so that no moment
  // leaves a file of that name that is not a table.
  if (Status s = replace_file(fs, path, dbf_header_bytes(layout, clock.today()) + dbf::kFileEnd); !s.ok())
    errors.report({"the file cannot be created", path + s.in_parentheses(), path});
}

}  // namespace patmap::platform
