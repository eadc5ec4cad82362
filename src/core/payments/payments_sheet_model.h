#pragma once

#include "models/currency_format.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/order_enums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace mesavo {

class AppLocalizations;

// Operations of the sheet that must not start again while one of the same kind runs.
enum class PaymentsOperation { add, remove, clear, discount, close };

// The money texts of one sheet: the store's format and the money-input form of its fields.
struct PaymentsMoneyFormat {
    CurrencyFormat currency;
    QString localeName;
    QString inputSymbol;
};

// What the payments sheet knows of its order, without any widget: the totals, the recording checks of
// normal mode, the discount entry and what an update of the order changes. The order is the sheet's own
// object (on the desktop the state's own record); items are the opener's and never reloaded.
class PaymentsSheetModel {
public:
    PaymentsSheetModel(GenericOrderPtr order, QList<GenericOrderItem> items, const AppLocalizations& l10n,
                       PaymentsMoneyFormat format);

    const GenericOrderPtr& order() const { return m_order; }
    const QList<GenericOrderItem>& items() const { return m_items; }
    const PaymentsMoneyFormat& format() const { return m_format; }
    QString money(double amount) const { return m_format.currency.format(amount); }

    // Totals.
    double itemsTotal() const;
    double totalWithDiscount() const; // not floored: a discount above the bill shows negative
    double paymentsTotal() const { return m_order->paymentsTotal(); }
    double remaining() const;         // clamped at 0 from below
    double receivedAmount() const { return m_order->receivedAmount; }
    double cashPaymentsTotal() const; // the trimmed cash test, as recording and the state use
    double change() const;

    // Payment mode.
    PaymentMode mode() const { return m_mode; }
    void setMode(PaymentMode mode) { m_mode = mode; }
    // A mode is offered while the order's stored mode is absent or that mode.
    bool modeEnabled(PaymentMode mode) const;

    // Methods.
    const QStringList& methods() const { return m_methods; }
    // The loaded list; the first name is chosen when nothing is chosen yet.
    void setMethods(const QStringList& methods);
    const std::optional<QString>& selectedMethod() const { return m_selectedMethod; }
    void selectMethod(std::optional<QString> method) { m_selectedMethod = std::move(method); }

    bool discountLocked() const { return m_discountLocked; }

    // An update of the order from its owner: payments (copied first, so it may be the sheet's own order),
    // received cash, stored mode and discount; the discount fields follow, and payments lock the discount.
    void takeUpdate(const GenericOrder& updated);

    // Normal-mode recording. The typed amount's digits are cents.
    struct PaymentPlan {
        enum class Refusal { none, noMethod, noAmount, message };
        Refusal refusal = Refusal::none;
        QString message; // the refusal text (orange for noMethod and noAmount)
        QString method;
        double typed = 0;
        double applied = 0;
        std::optional<Json> metadata;
        double changeDue = 0;
        bool cash = false;
    };
    // receivedText: for cash, what was handed over ("Valor recebido"); empty means the amount itself. The
    // amount is what is applied (at most the remaining), the received amount is kept on the payment and the
    // change is received − applied.
    PaymentPlan planPayment(const QString& amountText, const QString& receivedText = QString()) const;
    // The change line the typed texts would give ("Troco: R$ 42,29"), empty when none.
    QString changeText(const QString& amountText, const QString& receivedText) const;
    // After the owner accepted the payment: the discount locks; the change message when change is due.
    std::optional<QString> paymentAccepted(const PaymentPlan& plan);
    // A removal acts only on the row the operator saw.
    bool stillShown(int index, const OrderPayment& shown) const;
    // After an accepted removal: with no payment left the mode is free again and the discount unlocks.
    void paymentRemoved();
    // After "Limpar tudo": no payment, no discount entry, no stored mode or settlement plan.
    void cleared();
    // "Concluir": the refusal while more than a cent is left.
    std::optional<QString> closeRefusal() const;

    // Discount entry.
    bool showDiscount() const { return m_showDiscount; }
    void setShowDiscount(bool show) { m_showDiscount = show; }
    const QString& discountAmountText() const { return m_discountAmountText; }
    const QString& discountPercentText() const { return m_discountPercentText; }
    // Typing in one field empties the other.
    void setDiscountAmountText(const QString& text);
    void setDiscountPercentText(const QString& text); // filtered
    void clearDiscountFields();
    // The amount field wins when it has any digit; else the percent of the items total; else 0.
    double typedDiscount() const;
    // Edit from the tag: the amount field shows the discount in force, the percent field is empty.
    void editDiscountFromTag();
    // The tag's whole percent of the items total (halves up); none when it is not above 0.
    std::optional<int> discountTagPercent() const;

    // Operations in flight: a second start of the same kind is refused until the first ends.
    bool beginOperation(PaymentsOperation operation);
    void endOperation(PaymentsOperation operation);
    bool isRunning(PaymentsOperation operation) const { return m_running.contains(int(operation)); }

    // The digits of a money field as cents: no digit, or more than 64 bits hold, gives 0.
    static qint64 digitsAsCents(const QString& text);
    // The percent field keeps its longest leading run of digits with one point and two decimals at most.
    static QString filterPercent(const QString& text);
    static std::optional<PaymentMode> modeFromStorage(const std::optional<QString>& stored);

private:
    GenericOrderPtr m_order;
    QList<GenericOrderItem> m_items;
    const AppLocalizations& m_l10n;
    PaymentsMoneyFormat m_format;
    PaymentMode m_mode = PaymentMode::normal;
    QStringList m_methods;
    std::optional<QString> m_selectedMethod;
    bool m_discountLocked = false;
    bool m_showDiscount = false;
    QString m_discountAmountText;
    QString m_discountPercentText;
    QSet<int> m_running;
};

} // namespace mesavo
