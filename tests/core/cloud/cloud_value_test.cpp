/*
 * Pins down how field paths and typed values are written as text and JSON and read back. Most
 * cases are tables whose rows are decoded, compared and then sent through the opposite direction,
 * so the reader and writer must agree. Malformed input has to throw a protocol error and never
 * yield a partial value. Sentinels, which stand for work done by the server, have no JSON value
 * form at all.
 */
#include "cloud/cloud_errors.h"
#include "cloud/cloud_value.h"

#include <gtest/gtest.h>

namespace mesavo::cloud {
namespace {

using Json = nlohmann::ordered_json;

TEST(FieldPathTest, QuotesSegmentsOutsideTheSimpleForm)
{
    // A segment stays bare when it starts with a letter or underscore and goes on with letters,
    // digits or underscores. So _a9 is plain, while 1_4_2_45 is quoted for its leading digit and
    // pt-BR for its hyphen. Inside quotes, a back-quote or backslash gets a backslash in front.
    const struct {
        QStringList segments;
        const char* text;
    } cases[] = {
        {{"totals", "pings"}, "totals.pings"},
        {{"versions", "1_4_2_45", "pings"}, "versions.`1_4_2_45`.pings"},
        {{"_a9"}, "_a9"},
        {{"pt-BR"}, "`pt-BR`"},
        {{"a`b"}, "`a\\`b`"},
        {{"a\\b"}, "`a\\\\b`"},
        {{"with.dot", "x"}, "`with.dot`.x"},
        {{""}, "``"},
    };
    for (const auto& c : cases) {
        const FieldPath path(c.segments);
        EXPECT_EQ(path.toString(), QString::fromUtf8(c.text));
        // Reading back shows that the quotes do their job: with.dot has to return as one segment,
        // not two.
        EXPECT_EQ(FieldPath::parse(path.toString()), path) << c.text;
    }
    // In order: nothing at all, an empty segment, an unclosed quote, a trailing dot, text after a
    // closing quote, and a backslash outside quotes.
    for (const char* bad : {"", "a..b", "`open", "a.", "`x`y", "a\\"})
        EXPECT_THROW(FieldPath::parse(QString::fromUtf8(bad)), CloudProtocolError) << bad;
}

TEST(CloudValueTest, DecodesTheDatabaseForms)
{
    // Integers come as strings, since many JSON readers can't hold 64 bits exactly, but a bare
    // number is accepted too. Timestamps are microseconds in UTC: 00:04:05.1 at -03:00 is
    // 03:04:05.1, so it matches the row above except for the fraction. The byte row gives its
    // length because the data begins with a zero byte.
    const struct {
        const char* json;
        CloudValue expected;
    } cases[] = {
        {R"({"nullValue": null})", CloudValue()},
        {R"({"booleanValue": true})", CloudValue(true)},
        {R"({"integerValue": "42"})", CloudValue(qint64(42))},
        {R"({"integerValue": "-9223372036854775808"})", CloudValue(std::numeric_limits<qint64>::min())},
        {R"({"integerValue": 7})", CloudValue(qint64(7))},
        {R"({"doubleValue": 2.0})", CloudValue(2.0)},
        {R"({"doubleValue": 2})", CloudValue(2.0)},
        {R"({"stringValue": "olá"})", CloudValue(QStringLiteral("olá"))},
        {R"({"bytesValue": "AAH/"})", CloudValue(QByteArray("\x00\x01\xff", 3))},
        {R"({"referenceValue": "projects/p/databases/(default)/documents/a/b"})",
         CloudValue(CloudReference{QStringLiteral("projects/p/databases/(default)/documents/a/b")})},
        {R"({"geoPointValue": {"latitude": -23.5, "longitude": -46.6}})", CloudValue(CloudGeoPoint{-23.5, -46.6})},
        {R"({"timestampValue": "2024-01-02T03:04:05.123456Z"})", CloudValue(CloudTimestamp{1704164645123456})},
        {R"({"timestampValue": "2024-01-02T00:04:05.1-03:00"})", CloudValue(CloudTimestamp{1704164645100000})},
        {R"({"arrayValue": {}})", CloudValue(CloudArray{})},
        {R"({"arrayValue": {"values": [{"integerValue": "1"}, {"stringValue": "x"}]}})",
         CloudValue(CloudArray{CloudValue(qint64(1)), CloudValue("x")})},
        {R"({"mapValue": {"fields": {"b": {"integerValue": "1"}, "a": {"booleanValue": false}}}})",
         CloudValue(CloudMap{{"b", CloudValue(qint64(1))}, {"a", CloudValue(false)}})},
    };
    for (const auto& c : cases) {
        const CloudValue value = CloudValue::fromJson(Json::parse(c.json));
        EXPECT_EQ(value, c.expected) << c.json;
        // Doubles stay doubles: 2.0 never reads as an integer.
        if (c.expected.as<double>()) {
            EXPECT_EQ(value.as<qint64>(), nullptr) << c.json;
        }
        // Compares values and not text, since 7 and "7" decode to the same integer but are written
        // in one form.
        EXPECT_EQ(CloudValue::fromJson(value.toJson()), value) << c.json;
    }
}

TEST(CloudValueTest, MalformedValuesAreRefused)
{
    // The first number is one above the largest 64-bit integer, and the date has a month 13. An
    // object without a type key and a bare string are refused as well.
    for (const char* json : {
             R"({"integerValue": "9223372036854775808"})",
             R"({"integerValue": "12x"})",
             R"({"integerValue": 1.5})",
             R"({"timestampValue": "yesterday"})",
             R"({"timestampValue": "2024-13-01T00:00:00Z"})",
             R"({"bytesValue": "***"})",
             R"({"unknownValue": 1})",
             R"({"stringValue": 3})",
             R"({})",
             R"("plain")",
         })
        EXPECT_THROW(CloudValue::fromJson(Json::parse(json)), CloudProtocolError) << json;
}

TEST(CloudValueTest, NestingBeyondSixtyFourLevelsIsMalformed)
{
    // Wraps an integer in the given number of maps, each under the key k.
    const auto nested = [](int levels) {
        Json value{{"integerValue", "1"}};
        for (int i = 0; i < levels; ++i)
            value = Json{{"mapValue", Json{{"fields", Json{{"k", value}}}}}};
        return value;
    };
    // 30 and 100 lie well to either side of the limit, so the test doesn't settle how the
    // innermost value is counted.
    EXPECT_NO_THROW(CloudValue::fromJson(nested(30)));
    EXPECT_THROW(CloudValue::fromJson(nested(100)), CloudProtocolError);
}

TEST(CloudValueTest, TimestampsKeepMicrosecondsAndReadAsLocalTime)
{
    const LocalDateTime local = LocalDateTime::fromParts(2025, 3, 7, 14, 5, 9, 120, 345);
    const CloudValue value(local);
    const Json json = value.toJson();
    ASSERT_TRUE(json.contains("timestampValue"));
    // 120 ms and 345 µs make the fraction .120345. Only the end of the text is checked, because
    // the hours before it depend on the machine's time zone.
    EXPECT_TRUE(QString::fromStdString(json["timestampValue"].get<std::string>()).endsWith(QLatin1String(".120345Z")));
    EXPECT_EQ(CloudValue::fromJson(json).as<CloudTimestamp>()->local(), local);
}

TEST(CloudValueTest, SentinelsHaveNoValueForm)
{
    // They are sent as transforms beside the fields of a write, so turning one into a plain value
    // is an error.
    EXPECT_THROW(CloudValue::serverTimestamp().toJson(), CloudProtocolError);
    EXPECT_THROW(CloudValue::increment(qint64(1)).toJson(), CloudProtocolError);
    EXPECT_TRUE(CloudValue::increment(2.5).isSentinel());
}

} // namespace
} // namespace mesavo::cloud
