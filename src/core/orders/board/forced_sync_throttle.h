#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace mesavo {

// At most one forced sync of the orders per window. A request inside the window is not dropped: it schedules
// one sync at the window's end, so a change made in place is always heard by the listeners.
class ForcedSyncThrottle : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWindowUs = 400000;

    explicit ForcedSyncThrottle(std::function<void()> sync, QObject* parent = nullptr);

    void request();
    bool hasPendingSync() const { return m_trailing.isActive(); }
    int syncCount() const { return m_count; }

private:
    void fire();

    std::function<void()> m_sync;
    QTimer m_trailing;
    qint64 m_lastUs = 0; // the epoch: the first request always syncs
    int m_count = 0;
};

} // namespace mesavo
