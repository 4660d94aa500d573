// Connection set-up and tidy-up: connect, open the input queue, read its backout
// settings into RunState; and TidyUp, the single way out of the process once connected
// (back out, close, disconnect, exit).
#pragma once

#include <optional>
#include <string>

#include "startup/startup.h"

namespace vantrel {

// Copies the queue-manager and queue names of start-up into RunState, then connects
// (with the user id and password when a user id is given), opens the input queue and
// reads BOQNAME and BOTHRESH. A failed connect ends the process with "Connection
// Failed"; a failed open or inquire ends it through TidyUp.
void SetUp(const StartUpResult& startup);

// Backs out, closes the input queue when it is open, disconnects and exits: with no
// `exitMsg` status 0; with one, the text on standard error and status 1. Never returns
// and throws nothing. A failing step is logged at ERROR and the remaining steps still
// run, except that a disconnect never follows a failed back out (MQ would commit the
// open unit of work); the process then ends with `exitMsg`, or with "Tidy Up Failed"
// when there was none.
[[noreturn]] void TidyUp(const std::optional<std::string>& exitMsg);

}  // namespace vantrel
