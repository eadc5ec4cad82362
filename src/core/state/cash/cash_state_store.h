#pragma once

#include "models/cash_session.h"

#include <QList>
#include <memory>

namespace mesavo {

// The cash service closes sessions and appends movements in place: screens keep the state's own session.
using CashSessionPtr = std::shared_ptr<CashSession>;

struct CashStateStore {
    QList<CashSessionPtr> sessions;

    QList<CashSession> values() const
    {
        QList<CashSession> result;
        result.reserve(sessions.size());
        for (const auto& s : sessions)
            if (s)
                result.append(*s);
        return result;
    }
};

} // namespace mesavo
