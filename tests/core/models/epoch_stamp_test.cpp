#include "models/garcom_update.h"
#include "models/order_history_entry.h"
#include "models/trusted_device.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mesavo;

// Epoch-millisecond stamps come from stored files and waiters' frames: any integer may arrive. One the type
// cannot hold (or could not write back as it was read) is refused like any other wrong field, instead of
// overflowing on the way to microseconds.
TEST(EpochStamps, OutOfRangeStampsAreRefusedAndInRangeOnesRoundTrip)
{
    struct Reader {
        const char* name;
        const char* json; // %1: the stamp
        std::function<Json(const Json&)> readAndWrite;
        const char* key;
    };
    const Reader readers[] = {
        {"trusted device", R"({"deviceId":"d","name":"n","lastApprovedAt":%1,"ipAddress":""})",
         [](const Json& j) { return TrustedDevice::fromJson(j).toJson(); }, "lastApprovedAt"},
        {"history entry", R"({"timestamp":%1,"action":0,"description":"d","user":"u"})",
         [](const Json& j) { return OrderHistoryEntry::fromJson(j).toJson(); }, "timestamp"},
        {"waiter update", R"({"type":0,"ts":%1})", [](const Json& j) { return GarcomUpdate::fromJson(j).toJson(); }, "ts"},
    };
    // The year -8383 (found by fuzzing) wrote back a year later: no year 0 in the date type the writer uses.
    const char* refused[] = {"9223372036854775807", "-9223372036854775808", "100000000000000000", "253402300799999",
                             "-62135596800000", "-326706542400000"};
    const qint64 kept[] = {0, 1741356309120, -2208988800000, 32503680000000}; // 1970, 2025, 1900, 3000
    for (const Reader& r : readers) {
        for (const char* stamp : refused) {
            const Json input = Json::parse(QString::fromUtf8(r.json).arg(QString::fromLatin1(stamp)).toStdString());
            EXPECT_THROW(r.readAndWrite(input), JsonReadError) << r.name << " " << stamp;
        }
        for (qint64 stamp : kept) {
            const Json input = Json::parse(QString::fromUtf8(r.json).arg(stamp).toStdString());
            EXPECT_EQ(r.readAndWrite(input).at(r.key).get<qint64>(), stamp) << r.name << " " << stamp;
        }
    }
}
