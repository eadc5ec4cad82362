#pragma once

#include "models/currency_format.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The question before closing a settled order: close it, only keep its payments, or nothing.
enum class PaymentsCloseAnswer { nothing, onlySave, close };

// The desktop form (620 wide, 300 high, 340 with change) or the compact one, over the parent.
QDialog* makePaymentsCloseDialog(const AppLocalizations& l10n, const CurrencyFormat& format, double change,
                                 bool desktop, QWidget* parent);
QCoro::Task<PaymentsCloseAnswer> askToClosePaidOrder(const AppLocalizations& l10n, CurrencyFormat format,
                                                     double change, bool desktop, QWidget* parent);

} // namespace mesavo::ui
