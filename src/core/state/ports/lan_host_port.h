#pragma once

#include "models/garcom_order_summary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {

enum class GarcomHostStatus { stopped, starting, running, error };

// What the state and its diagnostics need of the waiters' LAN host. The host subsystem implements it.
class LanHostPort {
public:
    virtual ~LanHostPort() = default;

    // Sends the summaries to every approved waiter; synchronous.
    virtual void broadcastOrdersSnapshot(const QList<GarcomOrderSummary>& summaries) = 0;
    // Sends the menu, then the payment methods, to every approved waiter; may fail.
    virtual QCoro::Task<> broadcastMenu() = 0;

    virtual GarcomHostStatus status() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // Oldest first, each line prefixed with the time of day in brackets.
    virtual QStringList logs() const = 0;
    // Whether the host has run since the program started; it may be stopped now.
    virtual bool ranThisSession() const { return false; }
};

} // namespace mesavo
