#pragma once

#include "platform/MessageBus.h"

class CVantoraDoc;

// What the window must do itself after the main frame's handling of a message.
enum class FrameAction {
    None,
    Close,       // the program closes now (the close runs the document's close sequence)
    RefreshView, // the active view refreshes its lists (the main view; not in quiet mode)
};

// What the main frame does with the analyzer's messages to it, on the user-interface thread,
// with or without a window: an import's end stops the analyzer, the session timer stops it and
// closes the program, the end of a recording run starts the automatic replay, a replay's
// progress refreshes the view. The peer fabric's messages go to the document: a received peer
// message, a connect asked for, a link that came up or went down, a keep-alive period; so do a
// recording that stopped itself (the aggregators hear of it), a full recording chunk and a restart
// of the analyzer. `quiet`: the program runs without the main view.
FrameAction HandleFrameMessage(CVantoraDoc* document, const ViewMessage& message,
                               bool quiet = true);
