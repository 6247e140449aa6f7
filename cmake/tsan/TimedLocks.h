// Forced into every C++ translation unit of the ThreadSanitizer build (--include).
//
// libstdc++ takes the timed locks of std::timed_mutex and std::recursive_timed_mutex with
// pthread_mutex_clocklock when the C library has it. The ThreadSanitizer runtimes of clang 14 and
// gcc 12 do not intercept that call: they miss the lock, then report its unlock as "unlock of an
// unlocked mutex" and every access it guards as a data race. Without the macro, libstdc++ takes
// the same locks through pthread_mutex_timedlock (on the system clock), which the runtimes do
// intercept, so the build checks the locking the program really does.
#include <bits/c++config.h>
#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
