#pragma once

#include "kit/material_icon.h"
#include "models/currency_format.h"
#include "models/order_payment.h"
#include "payments/payments_sheet_model.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class MoneyLineEdit;

// The payments sheet's panels. Each is built anew from the values the sheet hands it and reports every
// press through its callbacks; none changes data itself.

// Icon of a stored method name: the first of cash, pix, credit and debit that the lower-cased name holds.
MaterialIcon paymentMethodIcon(const QString& method);
// Object-name form of a method name ("Cartão X" → "cartão-x").
QString methodObjectKey(const QString& method);

struct PaymentsMethodChipsInput {
    QStringList methods;
    std::optional<QString> selectedMethod;
    bool showError = false;
    bool pulse = false; // the chosen chip pulses once
    std::function<void(const QString&)> onSelected;
};
QWidget* buildPaymentsMethodChips(const AppLocalizations& l10n, const PaymentsMethodChipsInput& input, QWidget* parent);

struct PaymentsQuickPaymentInput {
    QStringList methods;
    std::optional<QString> selectedMethod;
    QString amountText;
    bool showError = false;
    bool busy = false;
    double remaining = 0;
    const PaymentsMoneyFormat* format = nullptr;
    std::function<void(const QString&)> onAmountChanged;
    std::function<void()> onAddPayment;
    // Cash only: what the customer handed over, empty meaning the amount, and the change text it leaves
    // (empty when none) for the amount and received texts.
    bool cash = false;
    QString receivedText;
    std::function<void(const QString&)> onReceivedChanged;
    std::function<QString(const QString& amountText, const QString& receivedText)> changeText;
};
QWidget* buildPaymentsQuickPaymentCard(const AppLocalizations& l10n, const PaymentsQuickPaymentInput& input,
                                       QWidget* parent);

QWidget* buildPaymentsTotalsRow(const AppLocalizations& l10n, const CurrencyFormat& format, double total, double paid,
                                double remaining, QWidget* parent);
QWidget* buildPaymentsChangeBanner(const AppLocalizations& l10n, const CurrencyFormat& format, double change,
                                   QWidget* parent);
QWidget* buildPaymentsSectionLabel(const QString& text, QWidget* parent);

struct PaymentsModeSelectorInput {
    PaymentMode mode = PaymentMode::normal;
    bool normalEnabled = true;
    bool splitEnabled = true;
    std::function<void(PaymentMode)> onModeChanged;
};
QWidget* buildPaymentsModeSelector(const AppLocalizations& l10n, const PaymentsModeSelectorInput& input,
                                   QWidget* parent);

struct PaymentsRecordedListInput {
    QList<OrderPayment> payments;
    double discount = 0;
    std::optional<int> discountPercent;
    bool discountLocked = false;
    bool removing = false;
    std::optional<int> insertedRow; // animates in
    const CurrencyFormat* format = nullptr;
    std::function<void()> onEditDiscount;
    std::function<void(int, const OrderPayment&)> onRemovePayment;
};
QWidget* buildPaymentsRecordedList(const AppLocalizations& l10n, const PaymentsRecordedListInput& input,
                                   QWidget* parent);

struct PaymentsDiscountInput {
    bool expanded = false;
    bool discountLocked = false;
    bool busy = false;
    double discount = 0;
    QString amountText;
    QString percentText;
    const PaymentsMoneyFormat* format = nullptr;
    std::function<void()> onShow;
    std::function<void()> onHide;
    std::function<void(const QString&)> onAmountChanged;
    std::function<void(const QString&)> onPercentChanged;
    std::function<void()> onRemove;
    std::function<void()> onApply;
};
// Nothing (null) while the discount is in force and the panel is closed: the tag heads the payments then.
QWidget* buildPaymentsDiscountSection(const AppLocalizations& l10n, const PaymentsDiscountInput& input,
                                      QWidget* parent);

// A rounded white panel with the theme border, for grouping.
QWidget* paymentsPanel(QWidget* parent, const QString& objectName = QString());

} // namespace mesavo::ui
