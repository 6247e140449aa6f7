#include "shell/FrameMessages.h"

#include "core/Log.h"
#include "core/ViewMessages.h"
#include "shell/VantoraDoc.h"

bool HandleFrameMessage(CVantoraDoc* document, const ViewMessage& message) {
    switch (message.id) {
    case UM_IMPORT_EOF:
        if (document) {
            LogInfo("MainFrame: UM_IMPORT_EOF, calling stop analyzer...");
            document->StopAnalyzer(false);
        }
        return false;
    case UM_TERMINATE_ANALYZER:
        LogDebug("Terminating analyzer");
        if (!document)
            return false;
        LogInfo("MainFrame: UM_TERMINATE_ANALYZER, calling stop analyzer...");
        document->StopAnalyzer(false);
        // The close that follows runs the document's close sequence.
        return true;
    case UM_START_IMPORT:
        if (document)
            document->StartAutoReplay();
        return false;
    default:
        return false;
    }
}
