#pragma once

// Repeating reminders keyed by an online order id: a periodic timer per key whose tick runs an async
// callback, skipped while the previous tick is still running. Starting a key that runs leaves it as it is.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace mesavo::online {

class OnlineOrderReminders {
public:
    using Callback = std::function<QCoro::Task<>()>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    explicit OnlineOrderReminders(std::chrono::milliseconds period = std::chrono::seconds(20));
    ~OnlineOrderReminders();
    OnlineOrderReminders(const OnlineOrderReminders&) = delete;
    OnlineOrderReminders& operator=(const OnlineOrderReminders&) = delete;

    // The first call comes one period after the start. A callback's failure goes to onError, or is dropped.
    void start(const QString& key, Callback callback, ErrorHandler onError = {});
    void cancel(const QString& key);
    bool contains(const QString& key) const { return m_entries.count(key) > 0; }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry;
    static QCoro::Task<> runTick(std::weak_ptr<Entry> weak);
    std::chrono::milliseconds m_period;
    std::map<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace mesavo::online
