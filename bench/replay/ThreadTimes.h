#pragma once

#include <optional>
#include <string_view>

// The processor time one of this process's threads has had, as the system counts it: its own
// work (user) and the system's on its behalf (system: page faults among it, where a machine that
// backs fresh memory slowly shows up, apart from the analysis itself).
struct ThreadSeconds {
    double user = 0;
    double system = 0;
};

// The thread named `name` (its first, if several carry it), read from /proc; nothing when no
// thread has that name or the system does not say.
std::optional<ThreadSeconds> NamedThreadSeconds(std::string_view name);

// The calling thread's processor time so far (getrusage's microseconds, finer than /proc's
// ticks): the replay loads its file on its own thread, and the loader's time is the difference
// over the load.
ThreadSeconds CallingThreadSeconds();
