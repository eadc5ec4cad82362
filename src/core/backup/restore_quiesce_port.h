#pragma once

#include <qcoro/qcorotask.h>

namespace mesavo::backup {

// What writes into the state from outside while a restore replaces it (the waiters' commands, the online
// intake). hold() completes once the running writer has ended; until release() they are refused or paused.
class RestoreQuiescePort {
public:
    virtual ~RestoreQuiescePort() = default;
    virtual QCoro::Task<> hold() = 0;
    virtual void release() = 0;
};

class NullRestoreQuiesce final : public RestoreQuiescePort {
public:
    QCoro::Task<> hold() override { co_return; }
    void release() override {}
};

} // namespace mesavo::backup
