#pragma once

#include "models/cash_session.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace mesavo {

// The cash-closing reminders; both are started and not waited for.
class CashReminderPort {
public:
    virtual ~CashReminderPort() = default;
    virtual QCoro::Task<> syncOpenSession(CashSession session) = 0;
    virtual QCoro::Task<> cancelSession(QString sessionId) = 0;
};

} // namespace mesavo
