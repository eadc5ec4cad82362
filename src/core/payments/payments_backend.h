#pragma once

#include "models/generic_order.h"
#include "models/json_read.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The answer to one operation of the payments sheet: accepted, or refused with the text the sheet shows.
struct PaymentsOutcome {
    bool accepted = false;
    QString refusal;

    static PaymentsOutcome accept() { return {true, {}}; }
    static PaymentsOutcome refuse(QString text) { return {false, std::move(text)}; }
};

// Where the payments sheet of one order sends its operations: the application state on the desktop, the
// host on a waiter terminal. An outcome is accepted only once the owner of the order has taken the change,
// so the sheet moves on (change message, emptied field, locked discount) only then.
class PaymentsBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The method names offered, in their stored order.
    virtual QCoro::Task<QStringList> paymentMethods() = 0;
    // mode is "normal" or "split".
    virtual QCoro::Task<PaymentsOutcome> addPayment(QString method, double amount, std::optional<Json> metadata,
                                                    QString mode) = 0;
    virtual QCoro::Task<PaymentsOutcome> removePayment(int index) = 0;
    virtual QCoro::Task<PaymentsOutcome> clearPayments() = 0;
    virtual QCoro::Task<PaymentsOutcome> updateAdjustments(double deliveryFee, double discount,
                                                           double serviceFeePercent) = 0;
    virtual QCoro::Task<PaymentsOutcome> closeOrder() = 0;

Q_SIGNALS:
    // This order as its owner now holds it.
    void orderUpdated(mesavo::GenericOrderPtr order);
};

} // namespace mesavo
