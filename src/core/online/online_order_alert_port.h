#pragma once

// How the receiver alerts the operator to a new online order and ends that alert. The program binds the
// desktop's order alert and notification services; headless states and tests keep the null one.

#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

namespace mesavo::online {

class OnlineOrderAlertPort {
public:
    virtual ~OnlineOrderAlertPort() = default;
    virtual void announce(QString customerName, QString orderId, qint64 totalCents) = 0;
    // Stops the alert and then the reminder of the order; failures are logged and swallowed.
    virtual QCoro::Task<> end(QString orderId) = 0;
};

class NullOnlineOrderAlertPort final : public OnlineOrderAlertPort {
public:
    void announce(QString, QString, qint64) override {}
    QCoro::Task<> end(QString) override { co_return; }
};

} // namespace mesavo::online
