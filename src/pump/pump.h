// The get loop: gets messages one at a time under syncpoint, disposes of each (poison
// to the backout queue, the rest to delivery), and commits in batches bounded by a
// message count and a byte count, and whenever the queue runs dry.
#pragma once

#include <cmqc.h>

#include <cstdint>

#include "startup/run_options.h"

namespace vantrel {

// Runs the loop on the input queue of RunState until a waiting get finds nothing and
// nothing is uncommitted, then ends through TidyUp with status 0. Never returns: every
// way out is TidyUp.
[[noreturn]] void RunPump(const RunOptions& options);

// The get's WaitInterval for `wait` seconds: wait times 1000, negative values included.
// Throws std::range_error, naming the value as given, when the product does not fit the
// 32-bit field.
MQLONG WaitIntervalFor(const WholeNumber& wait);

}  // namespace vantrel
