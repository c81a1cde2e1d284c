#pragma once
// What a process stopped by a signal finds of the results AtomicOutputFile writes: each one
// complete under its name or absent, and every temporary file that has a name listed here,
// so that the stop can remove it. A temporary file has a name only where the file system
// cannot make one without (see AtomicOutputFile.h). One lock covers putting a result in
// place, making and removing such a name, and the stop, which takes it and never gives it
// back (StopOnSignals.h). It is one for the whole process because signals are.

#include <functional>
#include <mutex>
#include <string>

namespace greylab::formats {

// Proof that the caller holds the lock; every function below needs it.
using PlacingHold = std::unique_lock<std::mutex>;

// Waits for whatever result is being put in place, then keeps every other one out until
// the hold is given back.
[[nodiscard]] PlacingHold holdOutputPlacing();

// A named temporary file just made, and one removed or renamed over its target.
void listNamedTemporary(const PlacingHold& hold, const std::string& path);
void unlistNamedTemporary(const PlacingHold& hold, const std::string& path);
// Removes every listed file: what a stop does before the process ends.
void removeNamedTemporaries(const PlacingHold& hold) noexcept;

// Told of each result put in place under a name, with the name it was given (before links
// are followed), while the hold is still kept: whoever watches it knows exactly which
// results are complete when a stop takes the hold. Results copied to a stream are not
// reported. An empty function stops the watching.
void watchOutputPlacing(const PlacingHold& hold,
                        std::function<void(const std::string& path)> placed);
void reportOutputPlaced(const PlacingHold& hold, const std::string& path);

}  // namespace greylab::formats
