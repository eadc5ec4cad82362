#pragma once

#include "models/local_date_time.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace mesavo::notifications {

enum class LocalNotificationKind { cashReminder, onlineOrder };

// A response to a notification: a click on it (no action) or one of its buttons.
struct LocalNotificationResponse {
    int id = 0;
    std::optional<QString> actionId;
    QString input;
    std::optional<QString> payload;
};

// The platform's local notifications as the notification service asks for them. Show, schedule and cancel
// throw on failure; a time that is not in the future is refused.
class LocalNotificationFacility {
public:
    using ResponseHandler = std::function<void(const LocalNotificationResponse&)>;
    virtual ~LocalNotificationFacility() = default;
    virtual QCoro::Task<> initialize(ResponseHandler onResponse) = 0;
    virtual QCoro::Task<> show(int id, QString title, QString body, QString payload, LocalNotificationKind kind) = 0;
    virtual QCoro::Task<> schedule(int id, QString title, QString body, QDateTime at, QString payload,
                                   LocalNotificationKind kind) = 0;
    virtual QCoro::Task<> cancel(int id) = 0;
};

} // namespace mesavo::notifications
