/*
 * Runs an async callback per key on a repeating Qt timer. The map owns one shared entry per key;
 * timeouts and ticks reach it only through weak references. A timeout marks the entry as running
 * before it launches a tick, and the tick clears the mark once its callback has ended.
 */
#include "online/online_order_reminders.h"

#include <QTimer>

namespace mesavo::online {

struct OnlineOrderReminders::Entry {
    std::unique_ptr<QTimer> timer;
    Callback callback;
    ErrorHandler onError;
    bool running = false;
};

OnlineOrderReminders::OnlineOrderReminders(std::chrono::milliseconds period) : m_period(period) {}

OnlineOrderReminders::~OnlineOrderReminders()
{
    for (auto& [key, entry] : m_entries)
        entry->timer->stop();
}

void OnlineOrderReminders::start(const QString& key, Callback callback, ErrorHandler onError)
{
    if (m_entries.count(key))
        return;
    auto entry = std::make_shared<Entry>();
    entry->timer = std::make_unique<QTimer>();
    entry->callback = std::move(callback);
    entry->onError = std::move(onError);
    std::weak_ptr<Entry> weak = entry;
    QObject::connect(entry->timer.get(), &QTimer::timeout, entry->timer.get(), [weak] {
        auto held = weak.lock();
        if (!held || held->running)
            return;
        held->running = true;
        runTick(weak);
    });
    entry->timer->start(m_period);
    m_entries.emplace(key, std::move(entry));
}

void OnlineOrderReminders::cancel(const QString& key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    it->second->timer->stop();
    m_entries.erase(it);
}

// The entry is held by a weak reference, so a cancel while a tick runs simply forgets it.
QCoro::Task<> OnlineOrderReminders::runTick(std::weak_ptr<Entry> weak)
{
    std::exception_ptr failure;
    ErrorHandler onError;
    {
        auto held = weak.lock();
        if (!held)
            co_return;
        onError = held->onError;
        try {
            // The callback is copied into this frame and the strong reference dropped, so a cancel
            // during the wait destroys the entry while the callback's captures stay valid until
            // its task ends.
            Callback callback = held->callback;
            held.reset();
            auto tick = callback();
            co_await std::move(tick);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure && onError)
        onError(failure);
    // A key cancelled and started again has a fresh entry, so the old tick finds its reference
    // expired and leaves the new mark alone.
    if (auto held = weak.lock())
        held->running = false;
}

} // namespace mesavo::online
