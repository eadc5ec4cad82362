#pragma once

#include "models/json_read.h"
#include "models/local_date_time.h"

#include <string_view>

namespace mesavo {

// An epoch-milliseconds stamp of a stored record or a frame (a trusted device's "lastApprovedAt", a history
// entry's "timestamp"): a JSON integer within the years 1 to 9999. Further out the stamp cannot be written
// back as it was read (and the microseconds would not fit), so it is refused with JsonReadError.
inline LocalDateTime requireEpochStamp(const Json& object, std::string_view key)
{
    // 0001-01-02 and 9999-12-30 UTC: a day inside the range, so that no time zone moves a stamp out of it.
    constexpr qint64 first = -62135596800000LL + 86400000LL;
    constexpr qint64 last = 253402300799999LL - 86400000LL;
    const qint64 ms = json::requireInteger(object, key);
    if (ms < first || ms > last)
        json::fail(key, "epoch milliseconds within the years 1 to 9999");
    return LocalDateTime::fromEpochMilliseconds(ms);
}

} // namespace mesavo
