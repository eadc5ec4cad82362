#pragma once

#include <QLineEdit>

namespace mesavo::ui {

// A money field: only digits get through, read as cents and shown in the money-input form of the locale
// with the prefix (typing 1, 2, 3, 4 shows "R$ 12,34"); the caret stays at the end and entering the field
// selects its whole text.
class MoneyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    MoneyLineEdit(QString localeName, QString prefix, QWidget* parent = nullptr);

    void setFormat(const QString& localeName, const QString& prefix);
    // The digits as cents: no digit, or more than 64 bits hold, gives 0.
    qint64 cents() const;
    double value() const { return double(cents()) / 100.0; }
    // Writes an amount in the field's form, caret at the end, and reports it as an edit.
    void setAmount(double amount);

Q_SIGNALS:
    // After each edit by the user (or setAmount), with the field's text as now shown.
    void amountEdited(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void reformat(const QString& edited);

    QString m_localeName;
    QString m_prefix;
    QString m_last;
    QString m_before;
    bool m_selectOnPress = false;
};

} // namespace mesavo::ui
