#pragma once

#include "platform/MessageBus.h"

class CVantoraDoc;

// The program's window as start-up and the close see it: the headless window of `vantora -q`,
// or the GUI's main frame. It receives the analyzer's messages (it is the message bus's sink
// from the document's creation on) and handles them on the user-interface thread.
class CAppWindow : public ViewMessageSink {
public:
    // Builds the window over the document; false when it cannot be made (start-up then ends).
    virtual bool Create(CVantoraDoc& document) = 0;
    // Shows it: minimised in quiet mode, else across the screen.
    virtual void Show(bool minimised) = 0;
    // Handles messages until the window is asked to close; then returns.
    virtual void RunUntilClosed() = 0;
    // Asks the window to close; any thread may call it.
    virtual void RequestClose() = 0;
    // Start-up's "Current Settings": a window shows them without holding start-up up; without
    // one there is nothing to show them in.
    virtual void ShowSettingsSummary() {}
};
