/*
 * Converts database values between CloudValue and a JSON form in which an object with a single key
 * names the kind, and reads and writes timestamps and dotted field paths as text. Encoding visits
 * the stored variant and recurses through mapFieldsToJson; decoding recurses between
 * CloudValue::fromJson and mapFieldsFromJson, which hand each other a growing depth so that nested
 * input stays bounded. Refusals go through malformedValue, which throws CloudProtocolError, while
 * parseInteger64 and parseTimestamp return nullopt and leave that step to their caller. No state
 * is kept between calls apart from the compiled timestamp pattern.
 */
#include "cloud/cloud_value.h"

#include "cloud/cloud_errors.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <limits>

namespace mesavo::cloud {

namespace {

using Json = nlohmann::ordered_json;
// Bounds the recursion of the decoders, so a deeply nested answer raises an error instead of
// exhausting the stack. An array level adds one to the depth; a map level adds two, one in
// fromJson and one in mapFieldsFromJson.
constexpr int kMaxValueDepth = 64;

// Marked noreturn so that fromJson may end in a call to it without returning a value.
[[noreturn]] void malformedValue(const char* what)
{
    throw CloudProtocolError(QStringLiteral("valor malformado: %1").arg(QLatin1String(what)));
}

std::string utf8Of(const QString& text) { return text.toStdString(); }
// get throws the JSON library's own type error for a non-string, so callers test is_string first
// to keep the failure a CloudProtocolError.
QString textOf(const Json& json) { return QString::fromStdString(json.get<std::string>()); }

std::optional<qint64> parseInteger64(const std::string& digits)
{
    // Twenty characters is the longest form without leading zeros, reached by
    // -9223372036854775808.
    if (digits.empty() || digits.size() > 20)
        return std::nullopt;
    std::size_t used = 0;
    try {
        const long long v = std::stoll(digits, &used, 10);
        // stoll stops at the first character it cannot use: "12x" gives 12 with used at 2 against
        // a size of 3, and is refused here.
        if (used != digits.size())
            return std::nullopt;
        return static_cast<qint64>(v);
    } catch (const std::exception&) {
        return std::nullopt; // out of range included
    }
}

// Decides whether a field name can stand unquoted in a path. It compares against ASCII ranges, not
// Unicode letter classes, so "a1" passes while "1a", "ação" and the empty name need quoting.
bool isSimpleSegment(const QString& segment)
{
    if (segment.isEmpty())
        return false;
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const QChar c = segment.at(i);
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

} // namespace

// Linear search; with a repeated name the first entry wins. The pointer refers into the map and is
// good until the map is changed or destroyed.
const CloudValue* findField(const CloudMap& map, const QString& key)
{
    for (const auto& [name, value] : map)
        if (name == key)
            return &value;
    return nullptr;
}

// Gives nullptr both when this value is not a map and when the key is absent; a stored null comes
// back as a pointer to a value whose isNull is true.
const CloudValue* CloudValue::field(const QString& key) const
{
    const auto* map = as<CloudMap>();
    return map ? findField(*map, key) : nullptr;
}

QString formatTimestamp(qint64 epochMicroseconds)
{
    using namespace std::chrono;
    const sys_time<microseconds> point{microseconds(epochMicroseconds)};
    // floor rounds toward the past, which keeps the time of day non-negative before 1970: -1
    // becomes 1969-12-31T23:59:59.999999Z.
    const auto day = floor<days>(point);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> time{point - day};
    return QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02d.%06lldZ", static_cast<int>(ymd.year()),
                             static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                             static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                             static_cast<int>(time.seconds().count()), static_cast<long long>(time.subseconds().count()));
}

std::optional<qint64> parseTimestamp(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,12}))?(?:([Zz])|([+-])(\\d{2}):(\\d{2}))$"));
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{year(m.captured(1).toInt()), month(m.captured(2).toUInt()), day(m.captured(3).toUInt())};
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // ok rejects days the month lacks, such as 2023-02-29. Second 60, a leap second, is let
    // through and the sum below carries it into the next minute.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    // Scales the fraction to exactly six digits so that it reads as microseconds: "5" becomes
    // 500000, "1234567" is cut to 123456, and a missing fraction becomes 000000.
    QString fraction = m.captured(7).left(6);
    while (fraction.size() < 6)
        fraction += QLatin1Char('0');
    qint64 us = duration_cast<microseconds>(sys_days(ymd).time_since_epoch()).count()
        + ((hour * 60LL + minute) * 60LL + second) * 1000000LL + fraction.toLongLong();
    // Group 8 holds the Z; when it is empty the text carried an offset, which is subtracted to
    // reach UTC. 1970-01-01T02:00:00+02:00 starts as 7200000000 and loses 120 * 60000000, giving
    // 0.
    if (m.captured(8).isEmpty()) {
        const qint64 offsetMinutes = m.captured(10).toInt() * 60LL + m.captured(11).toInt();
        us -= (m.captured(9) == QLatin1String("-") ? -1 : 1) * offsetMinutes * 60000000LL;
    }
    return us;
}

Json CloudValue::toJson() const
{
    // The branch is picked at compile time from the stored type. The two sentinel types reach the
    // final else and throw, also when nested in an array or map, so a write has to take them out
    // first.
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return Json{{"nullValue", nullptr}};
            else if constexpr (std::is_same_v<T, bool>)
                return Json{{"booleanValue", v}};
            else if constexpr (std::is_same_v<T, qint64>)
                return Json{{"integerValue", std::to_string(v)}};
            else if constexpr (std::is_same_v<T, double>) {
                // JSON has no literal for NaN or the infinities, so they travel as strings that
                // fromJson maps back.
                if (std::isnan(v))
                    return Json{{"doubleValue", "NaN"}};
                if (std::isinf(v))
                    return Json{{"doubleValue", v > 0 ? "Infinity" : "-Infinity"}};
                return Json{{"doubleValue", v}};
            } else if constexpr (std::is_same_v<T, CloudTimestamp>)
                return Json{{"timestampValue", utf8Of(formatTimestamp(v.epochMicroseconds))}};
            else if constexpr (std::is_same_v<T, QString>)
                return Json{{"stringValue", utf8Of(v)}};
            else if constexpr (std::is_same_v<T, QByteArray>)
                return Json{{"bytesValue", v.toBase64().toStdString()}};
            else if constexpr (std::is_same_v<T, CloudReference>)
                return Json{{"referenceValue", utf8Of(v.name)}};
            else if constexpr (std::is_same_v<T, CloudGeoPoint>)
                return Json{{"geoPointValue", Json{{"latitude", v.latitude}, {"longitude", v.longitude}}}};
            else if constexpr (std::is_same_v<T, CloudArray>) {
                // Made an array up front so that an empty CloudArray encodes as [] and not as
                // null.
                Json values = Json::array();
                for (const auto& item : v)
                    values.push_back(item.toJson());
                return Json{{"arrayValue", Json{{"values", values}}}};
            } else if constexpr (std::is_same_v<T, CloudMap>)
                return Json{{"mapValue", Json{{"fields", mapFieldsToJson(v)}}}};
            else
                throw CloudProtocolError(QStringLiteral("sentinela fora de uma escrita"));
        },
        m_value);
}

// ordered_json keeps insertion order, so the fields come out in the order of the map. A repeated
// name overwrites the earlier value but keeps its first position.
Json mapFieldsToJson(const CloudMap& map)
{
    Json fields = Json::object();
    for (const auto& [name, value] : map)
        fields[utf8Of(name)] = value.toJson();
    return fields;
}

CloudMap mapFieldsFromJson(const Json& fields, int depth)
{
    if (depth > kMaxValueDepth)
        malformedValue("aninhamento profundo demais");
    CloudMap map;
    // An explicit null counts as no fields; other non-objects are refused.
    if (fields.is_null())
        return map;
    if (!fields.is_object())
        malformedValue("campos");
    map.reserve(fields.size());
    for (auto it = fields.begin(); it != fields.end(); ++it)
        map.emplace_back(QString::fromStdString(it.key()), CloudValue::fromJson(it.value(), depth + 1));
    return map;
}

// Checks the shape, then compares the single key with the known kinds. Branches test the JSON type
// before reading, so a wrong type surfaces as CloudProtocolError; a kind without a branch falls to
// the throw at the end.
CloudValue CloudValue::fromJson(const Json& json, int depth)
{
    if (depth > kMaxValueDepth)
        malformedValue("aninhamento profundo demais");
    if (!json.is_object() || json.size() != 1)
        malformedValue("forma");
    // A named proxy: the key it hands out lives inside it.
    const auto only = json.items().begin();
    const std::string& kind = only.key();
    const Json& v = only.value();
    if (kind == "nullValue")
        return CloudValue();
    if (kind == "booleanValue") {
        if (!v.is_boolean())
            malformedValue("booleanValue");
        return CloudValue(v.get<bool>());
    }
    if (kind == "integerValue") {
        // Arrives as text; a plain JSON integer is accepted too.
        if (v.is_number_integer() && !v.is_number_unsigned())
            return CloudValue(static_cast<qint64>(v.get<std::int64_t>()));
        // The parser stores non-negative integers as unsigned, so the range is tested before the
        // cast: 9223372036854775807 is accepted, while 9223372036854775808 drops through to the
        // string test and is refused.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return CloudValue(static_cast<qint64>(v.get<std::uint64_t>()));
        if (!v.is_string())
            malformedValue("integerValue");
        const auto parsed = parseInteger64(v.get<std::string>());
        if (!parsed)
            malformedValue("integerValue");
        return CloudValue(*parsed);
    }
    if (kind == "doubleValue") {
        if (v.is_number())
            return CloudValue(v.get<double>());
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (s == "NaN")
                return CloudValue(std::numeric_limits<double>::quiet_NaN());
            if (s == "Infinity")
                return CloudValue(std::numeric_limits<double>::infinity());
            if (s == "-Infinity")
                return CloudValue(-std::numeric_limits<double>::infinity());
        }
        malformedValue("doubleValue");
    }
    if (kind == "timestampValue") {
        const auto us = v.is_string() ? parseTimestamp(textOf(v)) : std::nullopt;
        if (!us)
            malformedValue("timestampValue");
        return CloudValue(CloudTimestamp{*us});
    }
    if (kind == "stringValue") {
        if (!v.is_string())
            malformedValue("stringValue");
        return CloudValue(textOf(v));
    }
    if (kind == "bytesValue") {
        if (!v.is_string())
            malformedValue("bytesValue");
        // The abort flag makes one bad character fail the whole decode; without it Qt skips such
        // characters and returns different bytes.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            malformedValue("bytesValue");
        return CloudValue(*decoded);
    }
    if (kind == "referenceValue") {
        if (!v.is_string())
            malformedValue("referenceValue");
        return CloudValue(CloudReference{textOf(v)});
    }
    if (kind == "geoPointValue") {
        if (!v.is_object())
            malformedValue("geoPointValue");
        // An absent coordinate reads as 0, but one present with a non-number type is refused.
        const auto lat = v.value("latitude", Json(0.0)), lng = v.value("longitude", Json(0.0));
        if (!lat.is_number() || !lng.is_number())
            malformedValue("geoPointValue");
        return CloudValue(CloudGeoPoint{lat.get<double>(), lng.get<double>()});
    }
    if (kind == "arrayValue") {
        if (!v.is_object())
            malformedValue("arrayValue");
        CloudArray items;
        // An empty array may arrive without this key, so its absence gives no items and no error;
        // a map without "fields" is treated alike below.
        const auto values = v.find("values");
        if (values != v.end()) {
            if (!values->is_array())
                malformedValue("arrayValue");
            for (const auto& item : *values)
                items.push_back(fromJson(item, depth + 1));
        }
        return CloudValue(std::move(items));
    }
    if (kind == "mapValue") {
        if (!v.is_object())
            malformedValue("mapValue");
        const auto fields = v.find("fields");
        return CloudValue(fields == v.end() ? CloudMap{} : mapFieldsFromJson(*fields, depth + 1));
    }
    malformedValue("tipo desconhecido");
}

// Wraps names that are not simple in back quotes and escapes inner back quotes and backslashes, so
// a dot inside a name is not taken for a separator. parse undoes this.
QString FieldPath::quoteSegment(const QString& segment)
{
    if (isSimpleSegment(segment))
        return segment;
    QString quoted = QStringLiteral("`");
    for (const QChar c : segment) {
        if (c == QLatin1Char('`') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('`');
}

QString FieldPath::toString() const
{
    QStringList parts;
    parts.reserve(m_segments.size());
    for (const QString& segment : m_segments)
        parts.push_back(quoteSegment(segment));
    return parts.join(QLatin1Char('.'));
}

// Works on a copy, so one prefix can serve many children.
FieldPath FieldPath::child(const QString& segment) const
{
    QStringList segments = m_segments;
    segments.push_back(segment);
    return FieldPath(std::move(segments));
}

// Walks the text once with two flags: quoted is set between back quotes, and wasQuoted stays set
// until the next dot, so that nothing may follow a closing quote. The text a, a dot, then b.c in
// back quotes gives the two segments "a" and "b.c".
FieldPath FieldPath::parse(const QString& text)
{
    QStringList segments;
    QString current;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\')) {
                // A backslash takes the next character as it stands; one at the very end has
                // nothing to escape and is refused.
                if (++i >= text.size())
                    malformedValue("caminho de campo");
                current += text.at(i);
            } else if (c == QLatin1Char('`')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('`') && current.isEmpty() && !wasQuoted) {
            // Quoting opens only at the start of a segment. A back quote later in a bare segment
            // is appended like other text and fails isSimpleSegment at the dot or at the end.
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char('.')) {
            if (!wasQuoted && !isSimpleSegment(current))
                malformedValue("caminho de campo");
            segments.push_back(current);
            current.clear();
            wasQuoted = false;
        } else {
            if (wasQuoted)
                malformedValue("caminho de campo");
            current += c;
        }
    }
    // The last segment has no dot after it, so it is checked here. This also refuses an unclosed
    // quote, empty text and a trailing dot, while a quoted empty name is accepted.
    if (quoted || (!wasQuoted && !isSimpleSegment(current)))
        malformedValue("caminho de campo");
    segments.push_back(current);
    return FieldPath(std::move(segments));
}

} // namespace mesavo::cloud
