#include "shell/TerminationSignals.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void BlockTerminationSignals() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchTerminationSignals(std::function<void(int)> onSignal) {
    std::thread([onSignal = std::move(onSignal)] {
        const sigset_t set = TerminationSet();
        for (;;) {
            int number = 0;
            if (sigwait(&set, &number) == 0)
                onSignal(number);
        }
    }).detach();
}
