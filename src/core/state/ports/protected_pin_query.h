#pragma once

#include <qcoro/qcorotask.h>

namespace mesavo {

// Whether the waiters' host PIN is set in the protected store. The PIN itself never leaves that store here.
class ProtectedPinQuery {
public:
    virtual ~ProtectedPinQuery() = default;
    virtual QCoro::Task<bool> isPinConfigured() = 0;
};

} // namespace mesavo
