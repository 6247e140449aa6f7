#pragma once

#include "capture/Loaders.h"

#include <memory>
#include <string>

class QProgressDialog;
class QWidget;

// The progress window of replays and imports: a title line, a detail line, a bar and a Cancel
// button. The load's worker thread calls it; each call is handed to the user-interface thread,
// and a Cancel is kept for the worker's next SetProgress. Made on the user-interface thread;
// the window may go before this object (with the frame): later calls then show nothing.
class CStatusDlg final : public CLoadProgress {
public:
    explicit CStatusDlg(QWidget* parent);
    ~CStatusDlg() override;

    void SetTitleText(const std::string& text) override;
    void SetDetailText(const std::string& text) override;
    bool SetProgress(int percent) override;
    void HideProgress() override;

    // The window, for tests and screenshots (user-interface thread).
    QProgressDialog* GetDialog() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
