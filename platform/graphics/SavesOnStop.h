#pragma once
// The windows' saves when SIGTERM, SIGINT or SIGHUP stops the program (a session ending,
// `kill`): the program ends at once with status 128 + the signal's number, a save being put
// in place is finished first, and a save's named temporary file (made only where the file
// system cannot make one without a name) is removed. main() makes one before the
// application object, so that no thread of the toolkit ever takes those signals.

#include "formats/StopOnSignals.h"

namespace greylab {

using SavesOnStop = formats::StopOnSignals;

}  // namespace greylab
