#include "peer/gui/PeerRefusalBox.h"

#include "platform/UserPrompt.h"

#include <QWidget>

void ShowPeerRefusal(QWidget& dialog, const PeerRefusal& refusal) {
    UserPrompt::MessageBox(refusal.text, refusal.caption, PromptButtons::Ok, refusal.icon);
    if (auto* control = dialog.findChild<QWidget*>(QString::number(refusal.field)))
        control->setFocus();
}
