// The process's one RunState. It is never destroyed before exit, so TidyUp may run from
// anywhere, including while static objects are being torn down.
#include "mq/run_state.h"

namespace vantrel {

RunState& State() {
  static RunState* state = new RunState();  // deliberately never freed
  return *state;
}

}  // namespace vantrel
