// Object rows, with their columns taken from the attribute tables.
#include "queue/objects.h"

#include <algorithm>

namespace qmlite {
namespace {

// Builds ", c1, c2" from the columns of the attributes that are alterable, each with a leading
// comma so it can follow fixed columns such as "name". This function, ReadRecord, BindRecord,
// Placeholders and Assignments all walk the table in the same order and skip the same attributes,
// so the Nth column, mark and bound value line up.
template <typename Record>
std::string ColumnList(const AttributeTable<Record>& table) {
  std::string columns;
  for (const Attribute<Record>& a : table) {
    if (!a.alterable()) continue;
    columns += std::string(", ") + a.column;
  }
  return columns;
}

// Reads the stored attributes from the row's columns, starting at `column`.
template <typename Record>
void ReadRecord(Statement& st, int column, const AttributeTable<Record>& table, Record& record) {
  // `column` moves on only for alterable attributes, matching the columns ColumnList added to the
  // SELECT.
  for (const Attribute<Record>& a : table) {
    if (!a.alterable()) continue;
    if (a.is_text()) {
      record.*a.text = st.Text(column++);
    } else {
      // The stored integer is narrowed to the record's 32-bit field.
      record.*a.number = static_cast<std::int32_t>(st.Int(column++));
    }
  }
}

// Returns the next free parameter index so the caller can bind trailing parameters; with 3
// alterable attributes and `index` 1, it binds 1..3 and returns 4, which UpdateQueue then uses for
// the id in its WHERE.
template <typename Record>
int BindRecord(Statement& st, int index, const AttributeTable<Record>& table,
               const Record& record) {
  for (const Attribute<Record>& a : table) {
    if (!a.alterable()) continue;
    if (a.is_text()) {
      st.Bind(index++, record.*a.text);
    } else {
      st.Bind(index++, static_cast<std::int64_t>(record.*a.number));
    }
  }
  return index;
}

// "?, ?, ..." for the table's stored columns and `extra` more.
template <typename Record>
std::string Placeholders(const AttributeTable<Record>& table, int extra) {
  // With 2 alterable attributes and `extra` 3 this gives "?, ?, ?, ?, ?". The extra marks cover
  // the fixed leading columns: id, owner and name for a queue, name for a model or a process.
  std::string marks;
  for (const Attribute<Record>& a : table) {
    if (a.alterable()) marks += marks.empty() ? "?" : ", ?";
  }
  for (int i = 0; i < extra; ++i) marks += marks.empty() ? "?" : ", ?";
  return marks;
}

template <typename Record>
std::string Assignments(const AttributeTable<Record>& table) {
  // Gives "c1=?, c2=?" in table order for the UPDATE, leaving BindRecord's next index for the id.
  std::string sets;
  for (const Attribute<Record>& a : table) {
    if (!a.alterable()) continue;
    sets += (sets.empty() ? std::string() : std::string(", ")) + a.column + "=?";
  }
  return sets;
}

// The SQL of the object tables, made once from the attribute tables' constant column
// names (never from anything a user gives).
struct ObjectSql {
  std::string select_queue_by_name;
  std::string select_queue_by_id;
  std::string insert_queue;
  std::string update_queue;
  std::string select_model;
  std::string save_model;
  std::string select_process;
  std::string save_process;
};

const ObjectSql& Sql() {
  // A function-local static is initialized once, on first use, and C++ makes that initialization
  // thread-safe, so the strings are built a single time.
  static const ObjectSql sql = [] {
    const std::string kQueueColumns = ColumnList(QueueAttributeTable());
    const std::string kQueueMarks = Placeholders(QueueAttributeTable(), 3);
    const std::string kModelMarks = Placeholders(QueueAttributeTable(), 1);
    const std::string kQueueSets = Assignments(QueueAttributeTable());
    const std::string kProcessColumns = ColumnList(ProcessAttributeTable());
    const std::string kProcessMarks = Placeholders(ProcessAttributeTable(), 1);
    ObjectSql s;
    // The four fixed columns come first, so ReadQueue reads the attribute record from column 4.
    // IFNULL makes a queue with no owner read back as an empty owner.
    const std::string kQueueSelect = "SELECT id, name, depth, IFNULL(owner, '')" + kQueueColumns;
    s.select_queue_by_name = kQueueSelect + " FROM queues WHERE name=?";
    s.select_queue_by_id = kQueueSelect + " FROM queues WHERE id=?";
    // Column order is id, owner, name, then attributes, matching InsertQueue's binds 1, 2, 3 and
    // BindRecord from 4.
    s.insert_queue =
        "INSERT INTO queues(id, owner, name" + kQueueColumns + ") VALUES(" + kQueueMarks + ")";
    s.update_queue = "UPDATE queues SET " + kQueueSets + " WHERE id=?";
    s.select_model = "SELECT name" + kQueueColumns + " FROM models WHERE name=?";
    // INSERT OR REPLACE overwrites an existing row that conflicts on a unique constraint instead
    // of failing, so saving serves both define and alter.
    s.save_model =
        "INSERT OR REPLACE INTO models(name" + kQueueColumns + ") VALUES(" + kModelMarks + ")";
    s.select_process = "SELECT name" + kProcessColumns + " FROM processes WHERE name=?";
    s.save_process = "INSERT OR REPLACE INTO processes(name" + kProcessColumns + ") VALUES(" +
                     kProcessMarks + ")";
    return s;
  }();
  return sql;
}

// Reads only the first row; nullopt when the statement yields none.
std::optional<QueueRow> ReadQueue(Statement& st) {
  if (!st.Step()) return std::nullopt;
  QueueRow row;
  row.id = st.Int(0);
  row.name = st.Text(1);
  row.depth = st.Int(2);
  row.owner = st.Text(3);
  ReadRecord(st, 4, QueueAttributeTable(), row.attrs);
  return row;
}

}  // namespace

std::optional<QueueRow> LoadQueue(Database& db, const std::string& name) {
  Statement st(db, Sql().select_queue_by_name.c_str());
  st.Bind(1, name);
  return ReadQueue(st);
}

std::optional<QueueRow> LoadQueue(Database& db, std::int64_t id) {
  Statement st(db, Sql().select_queue_by_id.c_str());
  st.Bind(1, id);
  return ReadQueue(st);
}

std::optional<bool> GetInhibited(Database& db, std::int64_t qid) {
  Statement st(db, "SELECT inhibit_get FROM queues WHERE id=?");
  st.Bind(1, qid);
  if (!st.Step()) return std::nullopt;
  // nullopt tells a missing queue apart from one whose gets are allowed; any value other than
  // MQQA_GET_INHIBITED counts as allowed.
  return st.Int(0) == MQQA_GET_INHIBITED;
}

std::vector<std::string> QueueNames(Database& db) {
  std::vector<std::string> names;
  Statement st(db, "SELECT name FROM queues ORDER BY name");
  while (st.Step()) names.push_back(st.Text(0));
  return names;
}

// The new id is one past the larger of the recorded high mark and the largest id present. With the
// mark at 7 and queues up to 5 left (6 and 7 deleted) the id is 8, not 6; with no mark and queues
// up to 5 it is 6.
void InsertQueue(Database& db, const std::string& name, const QueueAttributes& attrs,
                 const std::string& owner) {
  // The highest id ever given is kept in `meta`; a file without it has given no higher
  // id than its queues have.
  std::int64_t highest = std::stoll(db.Meta("queue_id_high").value_or("0"));
  {
    Statement st(db, "SELECT IFNULL(MAX(id), 0) FROM queues");
    // MAX over no rows is NULL, turned into 0 by IFNULL, so this step always yields a row and an
    // empty table starts ids at 1.
    st.Step();
    highest = std::max(highest, st.Int(0));
  }
  const std::int64_t id = highest + 1;
  Statement st(db, Sql().insert_queue.c_str());
  st.Bind(1, id);
  if (owner.empty()) {
    // An empty owner is stored as NULL, which QueueOwners' IS NOT NULL leaves out and ReadQueue's
    // IFNULL reads back as "".
    st.BindNull(2);
  } else {
    st.Bind(2, owner);
  }
  st.Bind(3, name);
  BindRecord(st, 4, QueueAttributeTable(), attrs);
  st.Run();
  // Recording the id given keeps it from being reused once this queue, the highest, is deleted.
  db.SetMeta("queue_id_high", std::to_string(id));
}

void UpdateQueue(Database& db, std::int64_t id, const QueueAttributes& attrs) {
  Statement st(db, Sql().update_queue.c_str());
  // `next` is the index after the last attribute, the WHERE's id.
  const int next = BindRecord(st, 1, QueueAttributeTable(), attrs);
  st.Bind(next, id).Run();
}

void DeleteQueueRow(Database& db, std::int64_t id) {
  // The queue's messages and trigger state are removed with it, so no rows keyed by its id remain.
  Statement messages(db, "DELETE FROM messages WHERE qid=?");
  messages.Bind(1, id).Run();
  Statement triggers(db, "DELETE FROM trigger_state WHERE qid=?");
  triggers.Bind(1, id).Run();
  Statement queue(db, "DELETE FROM queues WHERE id=?");
  queue.Bind(1, id).Run();
}

std::vector<std::int64_t> QueuesOwnedBy(Database& db, const std::string& owner) {
  std::vector<std::int64_t> ids;
  Statement st(db, "SELECT id FROM queues WHERE owner=?");
  st.Bind(1, owner);
  while (st.Step()) ids.push_back(st.Int(0));
  return ids;
}

std::vector<std::string> QueueOwners(Database& db) {
  std::vector<std::string> owners;
  Statement st(db, "SELECT DISTINCT owner FROM queues WHERE owner IS NOT NULL");
  while (st.Step()) owners.push_back(st.Text(0));
  return owners;
}

std::optional<QueueAttributes> LoadModel(Database& db, const std::string& name) {
  Statement st(db, Sql().select_model.c_str());
  st.Bind(1, name);
  if (!st.Step()) return std::nullopt;
  QueueAttributes attrs;
  ReadRecord(st, 1, QueueAttributeTable(), attrs);
  return attrs;
}

std::vector<std::string> ModelNames(Database& db) {
  std::vector<std::string> names;
  Statement st(db, "SELECT name FROM models ORDER BY name");
  while (st.Step()) names.push_back(st.Text(0));
  return names;
}

void SaveModel(Database& db, const std::string& name, const QueueAttributes& attrs) {
  Statement st(db, Sql().save_model.c_str());
  st.Bind(1, name);
  BindRecord(st, 2, QueueAttributeTable(), attrs);
  st.Run();
}

bool DeleteModel(Database& db, const std::string& name) {
  Statement st(db, "DELETE FROM models WHERE name=?");
  st.Bind(1, name).Run();
  // Changes() counts the rows the last statement touched, so this is true only when a model was
  // removed.
  return db.Changes() > 0;
}

std::int64_t RankFor(const QueueAttributes& queue, MQLONG priority) {
  // A higher priority gives a smaller rank, so it sorts first in ascending order. On a FIFO queue
  // with defprty 5, messages put at 8 and at 2 both rank as 5 would, and their seq alone orders
  // them.
  const MQLONG queued_at = queue.msgdlvsq == MQMDS_FIFO ? queue.defprty : priority;
  return kMaxPriority - queued_at;
}

std::optional<ProcessAttributes> LoadProcess(Database& db, const std::string& name) {
  Statement st(db, Sql().select_process.c_str());
  st.Bind(1, name);
  if (!st.Step()) return std::nullopt;
  ProcessAttributes attrs;
  ReadRecord(st, 1, ProcessAttributeTable(), attrs);
  return attrs;
}

std::vector<std::string> ProcessNames(Database& db) {
  std::vector<std::string> names;
  Statement st(db, "SELECT name FROM processes ORDER BY name");
  while (st.Step()) names.push_back(st.Text(0));
  return names;
}

void SaveProcess(Database& db, const std::string& name, const ProcessAttributes& attrs) {
  Statement st(db, Sql().save_process.c_str());
  st.Bind(1, name);
  BindRecord(st, 2, ProcessAttributeTable(), attrs);
  st.Run();
}

void DeleteProcessRow(Database& db, const std::string& name) {
  Statement st(db, "DELETE FROM processes WHERE name=?");
  st.Bind(1, name).Run();
}

// The queue manager's attributes are rows of `meta`, one per stored attribute.
QueueManagerAttributes LoadQueueManager(Database& db) {
  QueueManagerAttributes attrs;
  for (const auto& a : QueueManagerAttributeTable()) {
    if (!a.alterable()) continue;
    const std::optional<std::string> value = db.Meta(a.column);
    // An attribute absent from `meta` keeps the default of QueueManagerAttributes.
    if (!value) continue;
    if (a.is_text()) {
      attrs.*a.text = *value;
    } else {
      attrs.*a.number = static_cast<std::int32_t>(std::stol(*value));
    }
  }
  return attrs;
}

void SaveQueueManager(Database& db, const QueueManagerAttributes& attrs) {
  for (const auto& a : QueueManagerAttributeTable()) {
    if (!a.alterable()) continue;
    // Every alterable attribute is written, numbers as decimal text that LoadQueueManager converts
    // back with std::stol.
    db.SetMeta(a.column, a.is_text() ? attrs.*a.text : std::to_string(attrs.*a.number));
  }
}

}  // namespace qmlite
