#include "shell/gui/FrameDialogs.h"

namespace {

FrameDialogs& Installed() {
    static FrameDialogs dialogs;
    return dialogs;
}

} // namespace

void SetFrameDialogs(FrameDialogs dialogs) {
    Installed() = std::move(dialogs);
}

const FrameDialogs& GetFrameDialogs() {
    return Installed();
}
