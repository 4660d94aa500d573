// MQSC execution: DEFINE, ALTER, DELETE and DISPLAY of QLOCAL, QMODEL and PROCESS objects,
// CLEAR QLOCAL, ALTER, DISPLAY and PING QMGR, DISPLAY QUEUE, QSTATUS and QMSTATUS; and the
// reading of an input stream as runmqsc reads it.
#include "mqsc_runner.h"

#include <cstdio>
#include <functional>
#include <istream>
#include <ostream>

#include "mqsc_attributes.h"
#include "mqsc_display.h"
#include "mqsc_messages.h"

namespace qmlite {
namespace {

// A command that could not be processed, with runmqsc's message for it.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// runmqsc's lines for a refusal of the administration interface about object `name`; a
// line of qmlite's own gives the cause where IBM's message cannot.
std::string RefusalLines(const AdminError& e, const std::string& name) {
  // The four reasons that IBM reports with their own messages are mapped to them. MQRC_NONE
  // carries no MQ reason, so only qmlite's text is written; any other reason gets AMQ8101S with
  // its hex value, then qmlite's cause on a second line.
  switch (e.reason()) {
    case MQRC_UNKNOWN_OBJECT_NAME:
      return amq::ObjectNotFound(name);
    case MQRC_OBJECT_ALREADY_EXISTS:
      return amq::kObjectExists;
    case MQRC_OBJECT_IN_USE:
      return amq::kObjectInUse;
    case MQRC_Q_NOT_EMPTY:
      return amq::kQueueNotEmpty;
    case MQRC_NONE:
      return std::string("qmlite: ") + e.what();
    default:
      return amq::ErrorOccurred(e.reason()) + "\nqmlite: " + e.what();
  }
}

// What DEFINE and ALTER do with one kind of object definition; a DEFINE starts from
// `defaults`.
template <typename Record>
struct Definitions {
  Record defaults;
  const char* created;
  const char* changed;
  // find returns nullopt when no object of that name exists. DEFINE uses it for LIKE and REPLACE,
  // and ALTER uses it for its not-found check.
  std::function<std::optional<Record>(const std::string&)> find;
  std::function<void(const MqscCommand&, Record&)> apply;
  std::function<void(const std::string&, const Record&, bool replace)> define;
  std::function<void(const std::string&, const std::function<void(Record&)>&)> alter;
};

// DEFINE starts from the defaults, or LIKE's object, also with REPLACE, as MQ does. The
// attributes are checked on a copy first, so that a syntax error is one whatever exists.
template <typename Record>
void Define(const Definitions<Record>& kind, const MqscCommand& command, std::ostream& out) {
  const MqscOptions options = ReadOptions(command);
  Record attrs = kind.defaults;
  // The attributes are first applied to the defaults, so an attribute error is raised even when
  // LIKE names an object that does not exist.
  kind.apply(command, attrs);
  if (options.like) {
    const std::optional<Record> like = kind.find(*options.like);
    if (!like) throw Refusal(amq::ObjectNotFound(*options.like));
    // LIKE's definition replaces the defaults, and the command's attributes are applied again on
    // top of it.
    attrs = *like;
    kind.apply(command, attrs);
  }
  // Without REPLACE an existing object is refused; with REPLACE it is overwritten.
  if (!options.replace && kind.find(command.name)) throw Refusal(amq::kObjectExists);
  kind.define(command.name, attrs, options.replace);
  out << kind.created << '\n';
}

// ALTER applies the attributes to the stored definition in the transaction that writes
// it, so that a program's MQSET meanwhile is kept.
template <typename Record>
void Alter(const Definitions<Record>& kind, const MqscCommand& command, std::ostream& out) {
  ReadOptions(command);
  Record checked;
  // As in Define, the attributes are applied to a throwaway record first, so a bad attribute is
  // reported the same way whether or not the object exists.
  kind.apply(command, checked);
  if (!kind.find(command.name)) throw Refusal(amq::ObjectNotFound(command.name));
  // The edit captures kind and command by reference; it runs inside the alter call, so both are
  // still alive when it does.
  kind.alter(command.name, [&](Record& attrs) { kind.apply(command, attrs); });
  out << kind.changed << '\n';
}

// A queue made LIKE a dynamic one is PREDEFINED, as every queue DEFINE QLOCAL makes.
Definitions<QueueAttributes> Queues(Admin& admin) {
  // The lambdas hold a pointer to admin, so the returned Definitions must not outlive it. Each
  // command builds a fresh one.
  Admin* a = &admin;
  return {QueueAttributes(),
          amq::kQueueCreated,
          amq::kQueueChanged,
          [a](const std::string& name) { return a->FindQueue(name); },
          ApplyQueueAttributes,
          [a](const std::string& name, QueueAttributes attrs, bool replace) {
            // attrs is taken by value, so forcing PREDEFINED changes only this copy, and it also
            // overrides a deftype copied from a LIKE model.
            attrs.deftype = MQQDT_PREDEFINED;
            a->DefineQueue(name, attrs, replace);
          },
          [a](const std::string& name, const std::function<void(QueueAttributes&)>& edit) {
            a->AlterQueue(name, edit);
          }};
}

// A model queue is TEMPDYN unless its DEFINE says otherwise, as IBM MQ's default model.
Definitions<QueueAttributes> Models(Admin& admin) {
  Admin* a = &admin;
  QueueAttributes defaults;
  defaults.deftype = MQQDT_TEMPORARY_DYNAMIC;
  return {defaults,
          amq::kQueueCreated,
          amq::kQueueChanged,
          [a](const std::string& name) { return a->FindModel(name); },
          ApplyQueueAttributes,
          [a](const std::string& name, const QueueAttributes& attrs, bool replace) {
            a->DefineModel(name, attrs, replace);
          },
          [a](const std::string& name, const std::function<void(QueueAttributes&)>& edit) {
            a->AlterModel(name, edit);
          }};
}

Definitions<ProcessAttributes> Processes(Admin& admin) {
  Admin* a = &admin;
  return {ProcessAttributes(),
          amq::kProcessCreated,
          amq::kProcessChanged,
          [a](const std::string& name) { return a->FindProcess(name); },
          ApplyProcessAttributes,
          [a](const std::string& name, const ProcessAttributes& attrs, bool replace) {
            a->DefineProcess(name, attrs, replace);
          },
          [a](const std::string& name, const std::function<void(ProcessAttributes&)>& edit) {
            a->AlterProcess(name, edit);
          }};
}

// The names among `names` that a DISPLAY's name takes in.
std::vector<std::string> Matching(const std::vector<std::string>& names,
                                  const std::string& pattern) {
  // The matching names keep the order of `names`.
  std::vector<std::string> matching;
  for (const std::string& name : names) {
    if (MatchesName(pattern, name)) matching.push_back(name);
  }
  return matching;
}

// runmqsc's default when a DISPLAY names no attributes: all of them for one object, its
// name and `generic_defaults` for a generic name. A WHERE's keyword is shown too.
DisplaySelection Effective(DisplaySelection selection, const MqscCommand& command,
                           const std::vector<std::string>& generic_defaults) {
  // DISPLAY QLOCAL(APP.*) with no attributes named gets generic_defaults, while DISPLAY
  // QLOCAL(APP.IN) gets every attribute. The WHERE keyword is added either way so that the
  // filtered value is shown.
  if (!selection.all && selection.keywords.empty()) {
    if (IsGenericName(command.name)) {
      selection.keywords = generic_defaults;
    } else {
      selection.all = true;
    }
  }
  if (command.where) selection.keywords.push_back(command.where->keyword);
  return selection;
}

// A DISPLAY of the objects `build` makes of `names` (which `command.name` matched), each
// under `header`: the selection and the filter are checked on `sample` first, and every
// object is formatted before the first is written, so that a failure writes nothing
// half-done.
void Display(const MqscCommand& command, const DisplaySelection& selection,
             const DisplayObject& sample, const std::vector<std::string>& names,
             const std::function<std::vector<DisplayObject>(const std::string&)>& build,
             const char* header, std::ostream& out) {
  // Formatting the sample first means a bad attribute or filter keyword is reported as such even
  // when no object matches. Its result is thrown away.
  SelectedTexts(sample, selection);
  if (command.where) CheckFilter(sample, *command.where);
  // This check comes after the checks on the sample, so a bad keyword wins over a name that
  // matches nothing.
  if (names.empty()) throw Refusal(amq::ObjectNotFound(command.name));
  std::string shown;
  for (const std::string& name : names) {
    for (const DisplayObject& object : build(name)) {
      // Objects that fail the filter are skipped. If every object fails, nothing is written and
      // the command still counts as processed.
      if (command.where && !Matches(object, *command.where)) continue;
      shown += std::string(header) + "\n" + Columns(SelectedTexts(object, selection));
    }
  }
  out << shown;
}

std::vector<std::string> QueuesNamed(Admin& admin, const std::string& pattern) {
  // A generic pattern takes every queue name it matches. A full name is returned only if that
  // queue exists, so an empty list leads to AMQ8147E in Display.
  if (IsGenericName(pattern)) return Matching(admin.QueueNames(), pattern);
  if (!admin.FindQueue(pattern)) return {};
  return {pattern};
}

void DisplayModels(Admin& admin, const MqscCommand& command, const DisplaySelection& asked,
                   std::ostream& out) {
  std::vector<std::string> names = Matching(admin.ModelNames(), command.name);
  Display(
      command, Effective(asked, command, {}), ModelDisplay("", QueueAttributes()), names,
      [&](const std::string& name) -> std::vector<DisplayObject> {
        const std::optional<QueueAttributes> attrs = admin.FindModel(name);
        // A name listed by ModelNames but gone by the time of this lookup is skipped.
        if (!attrs) return {};  // deleted meanwhile
        return {ModelDisplay(name, *attrs)};
      },
      amq::kQueueDetails, out);
}

// DISPLAY QUEUE shows the local queues, or with TYPE(QMODEL) the model queues.
void DisplayQueues(Admin& admin, const MqscCommand& command, std::ostream& out) {
  const DisplaySelection asked = ParseDisplaySelection(command);
  // With no TYPE given, QLOCAL is assumed.
  const std::string type = asked.type ? *asked.type->value : "QLOCAL";
  // Both DISPLAY QMODEL(...) and DISPLAY QUEUE(...) TYPE(QMODEL) or TYPE(QM) go to the model
  // queues. TYPE(ALL) falls through to the local queues below.
  if (command.object == MqscObject::kQmodel || type == "QMODEL" || type == "QM") {
    DisplayModels(admin, command, asked, out);
    return;
  }
  if (type != "QLOCAL" && type != "QL" && type != "ALL") {
    throw MqscError(
        "qmlite has local and model queues only: TYPE(QLOCAL), TYPE(QMODEL) or "
        "TYPE(ALL)",
        asked.type->end);
  }
  Display(
      command, Effective(asked, command, {}), QueueDisplay("", QueueAttributes(), {}),
      QueuesNamed(admin, command.name),
      [&](const std::string& name) -> std::vector<DisplayObject> {
        const std::optional<QueueAttributes> attrs = admin.FindQueue(name);
        if (!attrs) return {};  // deleted meanwhile
        return {QueueDisplay(name, *attrs, admin.QueueStatus(name))};
      },
      amq::kQueueDetails, out);
}

void DisplayQueueStatus(Admin& admin, const MqscCommand& command, std::ostream& out) {
  DisplaySelection asked = ParseDisplaySelection(command);
  // QSTATUS's TYPE defaults to QUEUE.
  const std::string type = asked.type ? *asked.type->value : "QUEUE";
  const std::vector<std::string> names = QueuesNamed(admin, command.name);
  if (type == "QUEUE") {
    Display(
        command, Effective(asked, command, {"CURDEPTH"}), QueueStatusDisplay("", {}), names,
        [&](const std::string& name) -> std::vector<DisplayObject> {
          return {QueueStatusDisplay(name, admin.QueueStatus(name))};
        },
        amq::kQueueStatusDetails, out);
    return;
  }
  if (type != "HANDLE") {
    throw MqscError("QSTATUS takes TYPE(QUEUE) or TYPE(HANDLE)", asked.type->end);
  }
  // Every handle shows all it has unless attributes are named, whatever the name.
  if (asked.keywords.empty()) asked.all = true;
  Display(
      command, Effective(asked, command, {}), HandleDisplay("", {}), names,
      [&](const std::string& name) {
        std::vector<DisplayObject> handles;
        // Each handle becomes its own display object, so a queue with no handles shows nothing.
        for (const HandleStatus& h : admin.QueueHandles(name)) {
          handles.push_back(HandleDisplay(name, h));
        }
        return handles;
      },
      amq::kQueueStatusDetails, out);
}

void DisplayProcesses(Admin& admin, const MqscCommand& command, std::ostream& out) {
  std::vector<std::string> names = Matching(admin.ProcessNames(), command.name);
  Display(
      command, Effective(ParseDisplaySelection(command), command, {}),
      ProcessDisplay("", ProcessAttributes()), names,
      [&](const std::string& name) -> std::vector<DisplayObject> {
        const std::optional<ProcessAttributes> attrs = admin.FindProcess(name);
        if (!attrs) return {};  // deleted meanwhile
        return {ProcessDisplay(name, *attrs)};
      },
      amq::kProcessDetails, out);
}

void RunQueueCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  // The default branch is DISPLAY, because DISPLAY is the only other verb Takes allows for QLOCAL
  // and QUEUE besides the four handled here.
  switch (command.verb) {
    case MqscVerb::kDefine:
      Define(Queues(admin), command, out);
      return;
    case MqscVerb::kAlter:
      Alter(Queues(admin), command, out);
      return;
    case MqscVerb::kDelete: {
      const MqscOptions options = ReadOptions(command);
      RequireNoAttributes(command);
      // Only DELETE QLOCAL passes the purge option; model and process deletes have none.
      admin.DeleteQueue(command.name, options.purge);
      out << amq::kQueueDeleted << '\n';
      return;
    }
    case MqscVerb::kClear:
      RequireNoAttributes(command);
      admin.ClearQueue(command.name);
      out << amq::kQueueCleared << '\n';
      return;
    default:
      DisplayQueues(admin, command, out);
  }
}

void RunProcessCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  switch (command.verb) {
    case MqscVerb::kDefine:
      Define(Processes(admin), command, out);
      return;
    case MqscVerb::kAlter:
      Alter(Processes(admin), command, out);
      return;
    case MqscVerb::kDelete:
      ReadOptions(command);
      RequireNoAttributes(command);
      admin.DeleteProcess(command.name);
      out << amq::kProcessDeleted << '\n';
      return;
    default:
      DisplayProcesses(admin, command, out);
  }
}

void RunQueueManagerCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  switch (command.verb) {
    case MqscVerb::kAlter: {
      ReadOptions(command);
      // As with ALTER of a queue, the attributes are applied to a throwaway record first so that
      // errors surface before the stored definition is edited.
      QueueManagerAttributes checked;
      ApplyQueueManagerAttributes(command, checked);
      admin.AlterQueueManager(
          [&](QueueManagerAttributes& attrs) { ApplyQueueManagerAttributes(command, attrs); });
      out << amq::kQueueManagerChanged << '\n';
      return;
    }
    case MqscVerb::kPing:
      RequireNoAttributes(command);
      out << amq::kPingComplete << '\n';
      return;
    default: {
      DisplaySelection selection = ParseDisplaySelection(command);
      // DISPLAY QMGR with no attributes named shows all of them.
      if (selection.keywords.empty()) selection.all = true;
      const DisplayObject object =
          QueueManagerDisplay(admin.Name(), admin.QueueManagerDefinition());
      out << amq::kQueueManagerDetails << '\n' << Columns(SelectedTexts(object, selection));
    }
  }
}

void RunQueueManagerStatusCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  const DisplayObject object =
      QueueManagerStatusDisplay(admin.Name(), admin.Stopped(), admin.Connections());
  const std::vector<std::string> texts = SelectedTexts(object, ParseDisplaySelection(command));
  out << amq::kQueueManagerStatusDetails << '\n' << Columns(texts);
}

void RunModelCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  switch (command.verb) {
    case MqscVerb::kDefine:
      Define(Models(admin), command, out);
      return;
    case MqscVerb::kAlter:
      Alter(Models(admin), command, out);
      return;
    case MqscVerb::kDelete:
      ReadOptions(command);
      RequireNoAttributes(command);
      admin.DeleteModel(command.name);
      out << amq::kQueueDeleted << '\n';
      return;
    default:
      DisplayQueues(admin, command, out);
  }
}

void RunCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  switch (command.object) {
    case MqscObject::kQlocal:
    case MqscObject::kQueue:
      RunQueueCommand(admin, command, out);
      return;
    case MqscObject::kQmodel:
      RunModelCommand(admin, command, out);
      return;
    case MqscObject::kProcess:
      RunProcessCommand(admin, command, out);
      return;
    case MqscObject::kQmgr:
      RunQueueManagerCommand(admin, command, out);
      return;
    case MqscObject::kQstatus:
      DisplayQueueStatus(admin, command, out);
      return;
    case MqscObject::kQmstatus:
      RunQueueManagerStatusCommand(admin, command, out);
      return;
    case MqscObject::kNone:
      // kNone belongs only to END, which RunMqscCommand returns on before this point.
      return;
  }
}

void WriteSyntaxError(const std::string& text, const MqscError& e, std::ostream& out) {
  // The echoed segment is the command's text up to e.at(), clamped to its length.
  out << amq::kSyntaxError << '\n' << text.substr(0, std::min(e.at(), text.size())) << '\n';
  // Only an unknown verb adds AMQ8426I and the sorted list of verbs.
  if (dynamic_cast<const MqscUnknownCommand*>(&e) != nullptr) {
    out << amq::kValidCommands << '\n';
    for (const std::string& verb : VerbNames()) out << verb << '\n';
  }
  out << "qmlite: " << e.what() << '\n';
}

bool IsCommentOrBlank(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '*';
}

}  // namespace

MqscOutcome RunMqscCommand(Admin& admin, const std::string& text, std::ostream& out) {
  // The name is kept outside the try so that the AdminError handler can name the object in
  // AMQ8147E.
  std::string name;
  try {
    const MqscCommand command = ParseMqscCommand(text);
    // END returns before any command runs, and the caller does not count it as read.
    if (command.verb == MqscVerb::kEnd) return MqscOutcome::kEnd;
    name = command.name;
    RunCommand(admin, command, out);
    return MqscOutcome::kProcessed;
  } catch (const MqscError& e) {
    WriteSyntaxError(text, e, out);
    return MqscOutcome::kSyntaxError;
  } catch (const Refusal& e) {
    out << e.what() << '\n';
  } catch (const AdminError& e) {
    out << RefusalLines(e, name) << '\n';
  }
  // Refusals and administration errors both end here, as a command that could not be processed.
  return MqscOutcome::kFailed;
}

int RunMqscScript(Admin& admin, std::istream& in, bool echo, std::ostream& out) {
  MqscLineJoiner joiner;
  int numbered = 0;
  int read = 0;
  int syntax_errors = 0;
  int failed = 0;
  bool ended = false;
  std::string line;
  // Reading stops at END, so the lines after it are neither echoed nor run.
  while (!ended && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (echo) {
      // Only a command's first line gets a number, formatted as "%6d : " so that 1 prints as "
      // 1 : ". Continuation, comment and blank lines get a blank number column of the same width.
      if (!joiner.continuing() && !IsCommentOrBlank(line)) {
        char number[16];
        std::snprintf(number, sizeof number, "%6d : ", ++numbered);
        out << number << line << '\n';
      } else {
        out << "       : " << line << '\n';
      }
    }
    const std::optional<MqscLineJoiner::Statement> statement = joiner.AddLine(line);
    if (!statement) continue;
    const MqscOutcome outcome = RunMqscCommand(admin, statement->text, out);
    ended = outcome == MqscOutcome::kEnd;
    // END is not counted as a command read.
    read += ended ? 0 : 1;
    syntax_errors += outcome == MqscOutcome::kSyntaxError ? 1 : 0;
    failed += outcome == MqscOutcome::kFailed ? 1 : 0;
  }
  // A command still waiting for its continuation at end of input counts as read and as a syntax
  // error, with the whole pending text as its segment.
  if (const std::optional<MqscLineJoiner::Statement> rest = joiner.Unfinished(); rest && !ended) {
    WriteSyntaxError(rest->text,
                     MqscError("the input ends inside a continued command (a line ending in + or "
                               "-)",
                               rest->text.size()),
                     out);
    ++read;
    ++syntax_errors;
  }
  out << amq::Summary(read, syntax_errors, failed);
  // The script succeeds only when no command had a syntax error or failed.
  return syntax_errors + failed == 0 ? kMqscAllProcessed : kMqscSomeFailed;
}

}  // namespace qmlite
