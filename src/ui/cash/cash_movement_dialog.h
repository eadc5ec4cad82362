#pragma once

#include "kit/rounded_dialog.h"
#include "models/cash_session.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace mesavo {
class AppLocalizations;
class AppState;
}

namespace mesavo::ui {

class MoneyLineEdit;

// A supply (green) or a withdrawal (red): an amount typed as money and an optional note.
class CashMovementDialog : public RoundedDialog {
    Q_OBJECT
public:
    CashMovementDialog(const AppState& state, const AppLocalizations& l10n, CashMovementType type, QWidget* parent);
    QString amountText() const;
    QString noteText() const;

private:
    MoneyLineEdit* m_amount;
    QLineEdit* m_note;
};

struct CashMovementInput {
    QString amountText;
    QString note;
};

// Shows the dialog; none when it was closed without confirming.
QCoro::Task<std::optional<CashMovementInput>> askCashMovement(const AppState& state, const AppLocalizations& l10n,
                                                              CashMovementType type, QWidget* parent);

} // namespace mesavo::ui
