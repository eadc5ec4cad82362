#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"

#include <QHashFunctions>
#include <QString>
#include <chrono>

namespace mesavo {

class AppLocalizations;

// A waiter terminal the host accepts without asking. Two devices are the same device when their ids match.
struct TrustedDevice {
    QString deviceId;
    QString name;
    LocalDateTime lastApprovedAt; // stored as epoch milliseconds
    QString ipAddress;
    QString role = QStringLiteral("garcom");

    TrustedDevice renew() const; // approved again now
    bool isValid(std::chrono::microseconds duration) const; // now is before approval + duration
    // "agora mesmo", "há 5min", "há 3h", "há 2d"; the one-argument form uses the system locale's catalogue.
    QString approvedAgo(const AppLocalizations& l10n) const;
    QString approvedAgo() const;

    Json toJson() const;
    // Throws JsonReadError unless "deviceId", "name", "ipAddress" are texts and "lastApprovedAt" an integer.
    static TrustedDevice fromJson(const Json& json);

    bool operator==(const TrustedDevice& other) const { return deviceId == other.deviceId; }
};

inline size_t qHash(const TrustedDevice& device, size_t seed = 0) { return qHash(device.deviceId, seed); }

} // namespace mesavo
