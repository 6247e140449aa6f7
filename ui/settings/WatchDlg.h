#pragma once

#include "ui/model/WatchDialogModel.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Watches": the operator's watches with their three options, or (list mode) a list of values
// the opener hands over and takes back after OK. Thin over CWatchDialogModel, which holds the
// list until OK stores it; Cancel changes nothing.
class CWatchDlg : public QDialog {
public:
    // `editList` set: list mode, the dialog edits that list (the opener keeps it).
    explicit CWatchDlg(QWidget* parent, std::vector<std::string>* editList = nullptr);

    const CWatchDialogModel& Model() const { return m_model; }
    void accept() override;

protected:
    CWatchDlg(QWidget* parent, CWatchDialogModel::Mode mode, std::vector<std::string>* editList);

private:
    void Build();
    void OnChangeValue();
    void OnChangeRange();
    void OnSelChangeList();
    void OnAddSingle();
    void OnAddMultiple();
    void OnEdit();
    void OnDelete();
    void OnClear();
    void OnReset();
    // The controls take the model's texts, list and enabled states.
    void ShowModel(bool refillList);
    void Refuse(const SettingsRefusal& refusal);
    QLineEdit* FieldEdit(int field) const;

    CWatchDialogModel m_model;
    std::vector<std::string>* m_editList = nullptr;
    // Set while the controls are being filled from the model, so that their change signals
    // are not taken for the operator's.
    bool m_showing = false;

    QGroupBox* m_singleGroup = nullptr;
    QGroupBox* m_multipleGroup = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_addSingle = nullptr;
    QPushButton* m_addMultiple = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_reset = nullptr;
    QCheckBox* m_persistent = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QGroupBox* m_matching = nullptr;
    QRadioButton* m_exact = nullptr;
    QRadioButton* m_pattern = nullptr;
};
