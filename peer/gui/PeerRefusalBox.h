#pragma once

#include "peer/PeerDialogRules.h"

class QWidget;

// Shows a refusal of a peer dialog in its box and puts the focus on the control it names (the
// dialog's child whose object name is the control's number).
void ShowPeerRefusal(QWidget& dialog, const PeerRefusal& refusal);
