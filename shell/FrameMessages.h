#pragma once

#include "platform/MessageBus.h"

class CVantoraDoc;

// What the main frame does with the analyzer's messages to it, on the user-interface thread:
// an import's end stops the analyzer, the session timer stops it and closes the program, the
// end of a recording run starts the automatic replay. Returns true when the program should
// close now.
bool HandleFrameMessage(CVantoraDoc* document, const ViewMessage& message);
