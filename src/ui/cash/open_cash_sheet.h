#pragma once

#include "kit/rounded_dialog.h"

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class MoneyLineEdit;

// Opens a cash session with the float counted into the drawer and an optional note. Accepted once the
// session is open; a failure to open keeps the sheet open with its text.
class OpenCashSheet : public RoundedDialog {
    Q_OBJECT
public:
    OpenCashSheet(AppState& state, const AppLocalizations& l10n, QWidget* parent);

private:
    QCoro::Task<> openSession();

    AppState& m_state;
    const AppLocalizations& m_l10n;
    MoneyLineEdit* m_amount;
    QLineEdit* m_note;
    QLabel* m_error;
    QPushButton* m_confirm;
};

// Shows the sheet over the parent; true when a session was opened.
QCoro::Task<bool> showOpenCashSheet(AppState& state, const AppLocalizations& l10n, QWidget* parent);

} // namespace mesavo::ui
