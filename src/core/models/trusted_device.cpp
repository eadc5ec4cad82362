/*
 * Judges the age of a device's approval against the clock and converts the record to and from
 * JSON. Validity and the age text are both computed from lastApprovedAt on each call, so renewing
 * the approval resets both. The renewed approval comes back as a copy, and the caller has to store
 * it for it to count.
 */
#include "models/trusted_device.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/epoch_stamp.h"

namespace mesavo {

TrustedDevice TrustedDevice::renew() const
{
    TrustedDevice copy = *this;
    copy.lastApprovedAt = Clock::now();
    return copy;
}

bool TrustedDevice::isValid(std::chrono::microseconds duration) const
{
    // Compared as instants, so a daylight-saving change does not stretch or shorten the validity.
    return Clock::currentEpochMicroseconds() < lastApprovedAt.toEpochMicroseconds() + duration.count();
}

QString TrustedDevice::approvedAgo(const AppLocalizations& l10n) const
{
    // An approval stamped ahead of the clock gives a negative age and reads as just now.
    const qint64 ageMs = Clock::currentEpochMilliseconds() - lastApprovedAt.toEpochMilliseconds();
    const qint64 minutes = ageMs / 60'000;
    if (minutes < 1)
        return l10n.uiAgoraMesmo();
    if (minutes < 60)
        return l10n.uiHaMinutos(minutes);
    // Divisions drop the remainder: 119 minutes read as 1 hour, 47 hours as 1 day.
    const qint64 hours = minutes / 60;
    if (hours > 23)
        return l10n.uiHaDias(hours / 24);
    return l10n.uiHaHoras(hours);
}

QString TrustedDevice::approvedAgo() const { return approvedAgo(*catalogue::systemLocale()); }

Json TrustedDevice::toJson() const
{
    Json j = Json::object();
    j["deviceId"] = json::text(deviceId);
    j["name"] = json::text(name);
    j["lastApprovedAt"] = lastApprovedAt.toEpochMilliseconds();
    j["ipAddress"] = json::text(ipAddress);
    j["role"] = json::text(role);
    return j;
}

TrustedDevice TrustedDevice::fromJson(const Json& json)
{
    TrustedDevice d;
    d.deviceId = json::requireText(json, "deviceId");
    d.name = json::requireText(json, "name");
    d.lastApprovedAt = requireEpochStamp(json, "lastApprovedAt");
    d.ipAddress = json::requireText(json, "ipAddress");
    // The only field with a fallback.
    d.role = json::textOr(json, "role", QStringLiteral("garcom"));
    return d;
}

} // namespace mesavo
