#pragma once

#include "payments/payments_sheet_model.h"
#include "payments/payments_split_state.h"

#include <QMap>
#include <QWidget>
#include <functional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// Split mode's area: the customer header, one card per line, the amount of the next payment, the method
// chips and the add button. Built from the split state; every press goes to a callback.
struct PaymentsSplitSectionInput {
    const PaymentsSplitState* split = nullptr;
    const GenericOrder* order = nullptr;
    const QList<GenericOrderItem>* items = nullptr;
    const PaymentsMoneyFormat* format = nullptr;
    QStringList methods;
    std::optional<QString> selectedMethod;
    bool discountLocked = false;
    bool busy = false;
    QString amountText;
    QMap<int, QString> countTexts;
    std::function<QString(const QString&)> productName;
    std::function<void(int, bool)> onSelectionChanged;
    std::function<void(int)> onDiscountToggle;
    std::function<void(int, const QString&)> onConfirmCount;
    std::function<void(int)> onResetCount;
    std::function<void(int, const QString&)> onCountEdited;
    std::function<void(const QString&)> onMethodSelected;
    std::function<void(const QString&)> onAmountChanged;
    std::function<void()> onAddPayment;
};

QWidget* buildPaymentsSplitSection(const AppLocalizations& l10n, const PaymentsSplitSectionInput& input,
                                   QWidget* parent);

} // namespace mesavo::ui
