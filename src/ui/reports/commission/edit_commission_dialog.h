#pragma once

#include "kit/rounded_dialog.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// A commission rate as typed: trimmed, "," read as ".", a finite number from 0 to 100; else none.
std::optional<double> parseCommissionRate(const QString& text);
// The typed text read as a number (any finite value, range not checked), "," read as "."; else none.
std::optional<double> readCommissionNumber(const QString& text);

// Changes one card's rate: the name, the rate field (two decimals with a comma), the note on later orders.
class EditCommissionDialog : public RoundedDialog {
    Q_OBJECT
public:
    EditCommissionDialog(const QString& displayName, double rate, const AppLocalizations& l10n, QWidget* parent);

    QLineEdit* field() const { return m_field; }
    QString errorText() const;
    std::optional<double> result() const { return m_result; }
    // "Salvar" and Enter: closes with the rate, or shows the error and stays.
    void submit();

private:
    QLineEdit* m_field;
    QLabel* m_error;
    const AppLocalizations& m_l10n;
    std::optional<double> m_result;
};

// The new rate, or none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<double>> askCommissionRate(QWidget* parent, QString displayName, double rate,
                                                     const AppLocalizations& l10n);

} // namespace mesavo::ui
