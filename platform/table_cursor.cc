/*
 * Moves a table's record pointer through either record-number order or the order of the
 * controlling index, skipping records the filter rejects. The candidate functions give the first,
 * last, next or previous record in that order, with 0 past either end. forward_passing and
 * backward_passing walk candidates until the filter passes, and skip and go_top are built on them.
 * A move through an index notes the entry it reached (index, version, position, record number), so
 * the next step goes on from it without rebuilding the record's key, unless the index has changed
 * since. Testing the filter sets pos to the tested record, so a failed backward move must put pos
 * back.
 */
#include "platform/table.h"

#include "platform/table_impl.h"

namespace patmap::platform {

// --- Impl: order and moves -------------------------------------------------------

bool Table::Impl::passes(std::int64_t recno) {
  // With no filter every record passes, and pos is left alone.
  if (!filter) return true;
  // The filter reads the current record through the Table, so pos must name the tested record
  // first; pos stays changed even when the test fails.
  pos = recno;
  return filter(self);
}

Index::Pos Table::Impl::entry_of(const Index& idx, std::int64_t recno) {
  // The entry the last move reached, while the index has not changed since:
  // no need to read the record for its key.
  if (&idx == cursor_index && idx.version() == cursor_version && recno == cursor_recno) return cursor_pos;
  // Otherwise the key is rebuilt from the record and looked up together with its record number.
  return idx.find(key_of(idx, recno), static_cast<std::uint32_t>(recno));
}

std::int64_t Table::Impl::reached(const Index& idx, Index::Pos p) {
  // At the end of the index the noted entry stays as it was and 0 is returned.
  if (p == idx.end()) return 0;
  cursor_index = &idx;
  cursor_version = idx.version();
  cursor_pos = p;
  cursor_recno = idx.recno(p);
  return cursor_recno;
}

std::int64_t Table::Impl::first_candidate() {
  if (Index* idx = controlling()) return reached(*idx, idx->first());
  // Without an index the order is record numbers 1 to count; an empty table has no first record.
  return dbf.count() >= 1 ? 1 : 0;
}

std::int64_t Table::Impl::last_candidate() {
  if (Index* idx = controlling()) return reached(*idx, idx->last());
  return dbf.count();
}

std::int64_t Table::Impl::next_candidate(std::int64_t recno) {
  if (Index* idx = controlling()) {
    Index::Pos p = entry_of(*idx, recno);
    return p == idx->end() ? 0 : reached(*idx, idx->next(p));
  }
  // With 5 records, the record after 5 is 0, past the end.
  return recno < dbf.count() ? recno + 1 : 0;
}

std::int64_t Table::Impl::prev_candidate(std::int64_t recno) {
  if (Index* idx = controlling()) {
    Index::Pos p = entry_of(*idx, recno);
    return p == idx->end() ? 0 : reached(*idx, idx->prev(p));
  }
  return recno > 1 ? recno - 1 : 0;
}

std::int64_t Table::Impl::forward_passing(std::int64_t r) {
  while (r != 0 && !passes(r)) r = next_candidate(r);
  return r;
}

std::int64_t Table::Impl::backward_passing(std::int64_t r) {
  while (r != 0 && !passes(r)) r = prev_candidate(r);
  return r;
}

void Table::Impl::skip(std::int64_t n) {
  if (!open) return;
  if (n > 0) {
    // Each step takes the next candidate and then the first one that passes; once past the end,
    // the remaining steps do nothing.
    for (std::int64_t k = 0; k < n && !at_end(); ++k) pos = forward_passing(next_candidate(pos));
    if (at_end()) pos = 0;
  } else if (n < 0) {
    for (std::int64_t k = 0; k < -n; ++k) {
      std::int64_t from = pos;
      // A backward step from past the end starts at the last record in order, not at pos.
      std::int64_t r = at_end() ? backward_passing(last_candidate()) : backward_passing(prev_candidate(pos));
      // Example: on the first passing record, skip(-1) leaves the pointer on that record and drops
      // any remaining steps.
      if (r == 0) {
        pos = from;  // stays where it was (the filter test moved it)
        return;
      }
      pos = r;
    }
  }
}

// --- position ---------------------------------------------------------------------

void Table::go_top() {
  if (impl_->open) impl_->go_top();
}
void Table::go_to(std::int64_t recno) {
  Impl& m = *impl_;
  // It ignores the filter and the index; any number outside 1..count puts the pointer past the
  // end.
  m.pos = (recno >= 1 && recno <= m.dbf.count()) ? recno : 0;
}
void Table::skip(std::int64_t n) {
  check_break();
  impl_->skip(n);
}
bool Table::eof() const { return impl_->at_end(); }
// Past the end reads as count + 1, so an empty table reports 1.
std::int64_t Table::recno() const { return impl_->at_end() ? impl_->dbf.count() + 1 : impl_->pos; }
std::int64_t Table::record_count() const { return impl_->dbf.count(); }

bool Table::locate(const RecordCondition& condition) {
  Impl& m = *impl_;
  m.found = false;
  if (!m.open) return false;
  for (m.go_top(); !m.at_end(); m.skip(1))
    if (!condition || condition(*this)) return m.found = true;
  return false;
}

}  // namespace patmap::platform
