// MQSC execution: DEFINE/ALTER/DELETE/CLEAR/DISPLAY of QLOCAL and PROCESS objects,
// ALTER/DISPLAY QMGR and DISPLAY QSTATUS.
#include "mqsc_runner.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "mqsc_attributes.h"
#include "mqsc_display.h"

namespace qmlite {
namespace {

std::string Label(MqscObject object, const std::string& name) {
  return std::string(ObjectName(object)) + "(" + name + ")";
}

bool IsGeneric(const std::string& name) { return !name.empty() && name.back() == '*'; }

bool MatchesGeneric(const std::string& pattern, const std::string& name) {
  const std::string prefix = pattern.substr(0, pattern.size() - 1);
  return name.compare(0, prefix.size(), prefix) == 0;
}

// The queues a DISPLAY names: every queue matching a generic name, or the one named.
std::vector<std::string> QueuesNamed(Admin& admin, const std::string& pattern) {
  if (!IsGeneric(pattern)) return {pattern};
  std::vector<std::string> names;
  for (const std::string& name : admin.QueueNames()) {
    if (MatchesGeneric(pattern, name)) names.push_back(name);
  }
  return names;
}

// DISPLAY QSTATUS(name) [TYPE(QUEUE)]: TYPE(HANDLE) lists handles, which qmlite does not.
void RunQueueStatusCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  MqscCommand rest = command;
  auto type = std::find_if(rest.attributes.begin(), rest.attributes.end(),
                           [](const MqscAttribute& a) { return a.keyword == "TYPE"; });
  if (type != rest.attributes.end()) {
    if (type->value != std::optional<std::string>("QUEUE")) {
      throw MqscError("DISPLAY QSTATUS takes TYPE(QUEUE) only: qmlite does not list handles");
    }
    rest.attributes.erase(type);
  }
  const DisplaySelection selection = ParseDisplaySelection(rest);
  std::string lines;
  for (const std::string& name : QueuesNamed(admin, command.name)) {
    if (!admin.FindQueue(name)) throw MqscError(Label(MqscObject::kQlocal, name) + " not found");
    lines += FormatQueueStatus(name, admin.QueueStatus(name), selection) + '\n';
  }
  out << lines;
}

void RunQueueManagerCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  const std::string& qmname = admin.Name();
  if (command.verb == MqscVerb::kAlter) {
    admin.AlterQueueManager(
        [&](QueueManagerAttributes& attrs) { ApplyQueueManagerAttributes(command, attrs); });
    out << "QMGR(" << qmname << ") changed." << '\n';
    return;
  }
  out << FormatQueueManager(qmname, admin.QueueManagerDefinition(), ParseDisplaySelection(command))
      << '\n';
}

void RunQueueCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  const std::string label = Label(command.object, command.name);
  switch (command.verb) {
    case MqscVerb::kDefine: {
      // DEFINE starts from the defaults, also with REPLACE, as MQ does; ALTER keeps the rest.
      QueueAttributes attrs;
      const MqscOptions options = ApplyQueueAttributes(command, attrs);
      const bool existed = admin.FindQueue(command.name).has_value();
      if (existed && !options.replace) {
        throw MqscError(label + " already exists; add REPLACE to redefine it");
      }
      admin.DefineQueue(command.name, attrs, options.replace);
      out << label << (existed ? " replaced." : " created.") << '\n';
      return;
    }
    case MqscVerb::kAlter: {
      if (!admin.FindQueue(command.name)) throw MqscError(label + " not found");
      // Applied to the stored definition in the transaction that writes it, so that a
      // program's MQSET meanwhile is kept.
      admin.AlterQueue(command.name,
                       [&](QueueAttributes& attrs) { ApplyQueueAttributes(command, attrs); });
      out << label << " changed." << '\n';
      return;
    }
    case MqscVerb::kDelete:
      RequireNoAttributes(command);
      if (!admin.FindQueue(command.name)) throw MqscError(label + " not found");
      admin.DeleteQueue(command.name, true);
      out << label << " deleted." << '\n';
      return;
    case MqscVerb::kClear:
      RequireNoAttributes(command);
      if (!admin.FindQueue(command.name)) throw MqscError(label + " not found");
      admin.ClearQueue(command.name);
      out << label << " cleared." << '\n';
      return;
    case MqscVerb::kDisplay: {
      const DisplaySelection selection = ParseDisplaySelection(command);
      const bool need_depth =
          selection.all || std::find(selection.keywords.begin(), selection.keywords.end(),
                                     "CURDEPTH") != selection.keywords.end();
      // Format every line first so that an error prints nothing half-done.
      std::string lines;
      for (const std::string& name : QueuesNamed(admin, command.name)) {
        const std::optional<QueueAttributes> attrs = admin.FindQueue(name);
        if (!attrs) throw MqscError(Label(command.object, name) + " not found");
        std::optional<std::int64_t> depth;
        if (need_depth) depth = admin.CurrentDepth(name);
        lines += FormatQueue(name, *attrs, depth, selection) + '\n';
      }
      out << lines;
      return;
    }
  }
}

void RunProcessCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  const std::string label = Label(command.object, command.name);
  switch (command.verb) {
    case MqscVerb::kDefine: {
      ProcessAttributes attrs;
      const MqscOptions options = ApplyProcessAttributes(command, attrs);
      const bool existed = admin.FindProcess(command.name).has_value();
      if (existed && !options.replace) {
        throw MqscError(label + " already exists; add REPLACE to redefine it");
      }
      admin.DefineProcess(command.name, attrs, options.replace);
      out << label << (existed ? " replaced." : " created.") << '\n';
      return;
    }
    case MqscVerb::kAlter: {
      if (!admin.FindProcess(command.name)) throw MqscError(label + " not found");
      admin.AlterProcess(command.name,
                         [&](ProcessAttributes& attrs) { ApplyProcessAttributes(command, attrs); });
      out << label << " changed." << '\n';
      return;
    }
    case MqscVerb::kDisplay: {
      const DisplaySelection selection = ParseDisplaySelection(command);
      if (IsGeneric(command.name)) {
        throw MqscError("DISPLAY PROCESS needs a full name: qmlite cannot list processes");
      }
      const std::optional<ProcessAttributes> attrs = admin.FindProcess(command.name);
      if (!attrs) throw MqscError(label + " not found");
      out << FormatProcess(command.name, *attrs, selection) << '\n';
      return;
    }
    case MqscVerb::kDelete:
    case MqscVerb::kClear:
      break;
  }
  throw MqscError(std::string(VerbName(command.verb)) + " PROCESS is not supported by qmlite");
}

}  // namespace

void RunMqscCommand(Admin& admin, const MqscCommand& command, std::ostream& out) {
  switch (command.object) {
    case MqscObject::kQlocal:
      RunQueueCommand(admin, command, out);
      return;
    case MqscObject::kProcess:
      RunProcessCommand(admin, command, out);
      return;
    case MqscObject::kQmgr:
      RunQueueManagerCommand(admin, command, out);
      return;
    case MqscObject::kQstatus:
      RunQueueStatusCommand(admin, command, out);
      return;
  }
}

bool RunMqscText(Admin& admin, const std::string& text, int line, std::ostream& out,
                 std::ostream& err) {
  const std::string where = line > 0 ? "line " + std::to_string(line) + ": " : "";
  try {
    RunMqscCommand(admin, ParseMqscCommand(text), out);
    out.flush();
    return true;
  } catch (const MqscError& e) {
    err << "qmlite: " << where << e.what() << '\n';
  } catch (const AdminError& e) {
    err << "qmlite: " << where << e.what() << '\n';
  }
  return false;
}

bool RunMqscStream(Admin& admin, std::istream& in, std::ostream& out, std::ostream& err) {
  MqscLineJoiner joiner;
  bool ok = true;
  std::string line;
  while (std::getline(in, line)) {
    if (std::optional<MqscLineJoiner::Statement> statement = joiner.AddLine(line)) {
      ok = RunMqscText(admin, statement->text, statement->first_line, out, err) && ok;
    }
  }
  if (std::optional<MqscLineJoiner::Statement> rest = joiner.Unfinished()) {
    err << "qmlite: line " << rest->first_line
        << ": the input ends inside a continued command (a line ending in + or -)\n";
    ok = false;
  }
  return ok;
}

}  // namespace qmlite
