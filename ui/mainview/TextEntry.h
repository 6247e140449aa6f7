#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// The small modal prompt of the lists' header search: "Search For:" and a one-line field. The
// title is the caption given, or "Search" without one.
class CTextEntry : public QDialog {
public:
    CTextEntry(QWidget* parent, const QString& caption);

    std::string GetText() const;
    QLineEdit* Field() const { return m_field; }

private:
    QLineEdit* m_field;
};
