#pragma once

#include "ui/model/AdapterDialogModel.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// "Select The Network Adapter And Packet Capture Filter": the capture devices to mark, the
// address filter entries, the protocol switches, the low port limit and the filter text, over
// CAdapterDialogModel. Everything is edited on copies; OK checks every field, then stores the
// adapters, the filter and the switches, writes the address filters file and saves the options.
class CAdapterDlg : public QDialog {
public:
    // Reads the device list (libpcap) and the options and address filters now held.
    explicit CAdapterDlg(QWidget* parent);
    // Over a model loaded by the caller.
    CAdapterDlg(QWidget* parent, const CAdapterDialogModel& model);

    const CAdapterDialogModel& Model() const { return m_model; }
    QTreeWidget* Adapters() const { return m_adapters; }
    QListWidget* Addresses() const { return m_addresses; }
    QListWidget* Protocols() const { return m_protocols; }
    QPlainTextEdit* FilterBox() const { return m_filter; }
    QLineEdit* LowPortBox() const { return m_lowPort; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* SelectButton() const { return m_select; }

    void accept() override;

    // The operations behind the buttons, also for tests that drive the dialog.
    void ToggleAdapterSelection();
    void OnAddAddressFilter();
    void EditAddressFilter(int row);
    void OnDeleteAddressFilter();
    void OnResetFilter();
    void OnTestFilter();

private:
    void Build();
    void Fill();
    void FillAdapters();
    void FillAddresses();
    void ShowFilterText();
    void UpdateSelectButton();
    void OnLowPortChanged(const QString& text);
    std::vector<int> SelectedAdapterRows() const;
    void Refuse(const SettingsRefusal& refusal);
    QWidget* Control(int id) const;

    CAdapterDialogModel m_model;
    QTreeWidget* m_adapters = nullptr;
    QPushButton* m_select = nullptr;
    QPlainTextEdit* m_filter = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_reset = nullptr;
    QListWidget* m_addresses = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QListWidget* m_protocols = nullptr;
    QLineEdit* m_lowPort = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_problem = nullptr;
};
