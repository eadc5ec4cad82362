/*
 * Reads typed values out of parsed JSON, parses text into JSON and builds large objects. The keyed
 * readers look a value up with find, check its JSON type, then convert it. Lenient readers answer
 * with a fallback or nothing, while strict ones go through fail, which throws JsonReadError naming
 * the key and what was expected. Pointers returned by find and the array readers point into the
 * caller's object, so they hold only while that object lives unchanged.
 */
#include "models/json_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace mesavo::json {

const Json* find(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isAbsent(const Json* value) { return value == nullptr || value->is_null(); }

void fail(std::string_view key, std::string_view expected)
{
    throw JsonReadError("\"" + std::string(key) + "\": expected " + std::string(expected));
}

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole values get a fixed form with ".0" added, so 3 gives "3.0" and stays recognisable as a
    // real. The 1e21 limit keeps the digits well inside the buffer; larger values use the shortest
    // form below. to_chars writes no terminator, hence the length from res.ptr.
    if (value == std::trunc(value) && std::fabs(value) < 1e21) {
        char buf[40];
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
        return QString::fromLatin1(buf, res.ptr - buf) + QStringLiteral(".0");
    }
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

std::optional<QString> textForm(const Json* value)
{
    if (isAbsent(value))
        return std::nullopt;
    switch (value->type()) {
    case Json::value_t::string:
        return fromUtf8(value->get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value->get<qint64>());
    // Unsigned values need their own case: those above the qint64 maximum would come out negative
    // if read as signed.
    case Json::value_t::number_unsigned:
        return QString::number(value->get<quint64>());
    case Json::value_t::number_float:
        return realText(value->get<double>());
    default:
        return fromUtf8(value->dump());
    }
}

QString requireText(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (v == nullptr || !v->is_string())
        fail(key, "text");
    return fromUtf8(v->get_ref<const std::string&>());
}

std::optional<QString> optionalText(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v->is_string())
        fail(key, "text or null");
    return fromUtf8(v->get_ref<const std::string&>());
}

QString textOr(const Json& object, std::string_view key, const QString& fallback)
{
    return optionalText(object, key).value_or(fallback);
}

QString textFormOr(const Json& object, std::string_view key, const QString& fallback)
{
    return textForm(find(object, key)).value_or(fallback);
}

std::optional<QString> optionalTextForm(const Json& object, std::string_view key)
{
    return textForm(find(object, key));
}

bool isNumber(const Json* value)
{
    if (value == nullptr || !value->is_number())
        return false;
    return !value->is_number_float() || std::isfinite(value->get<double>());
}

bool isInteger(const Json* value)
{
    if (value == nullptr)
        return false;
    // is_number_integer is also true for unsigned values, so they are excluded here and checked
    // against the qint64 maximum below. 9223372036854775808 is one too large and gives false.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return true;
    return value->is_number_unsigned()
        && value->get<quint64>() <= static_cast<quint64>(std::numeric_limits<qint64>::max());
}

static double numberOf(const Json& v)
{
    return v.get<double>();
}

double numberOr(const Json& object, std::string_view key, double fallback)
{
    const Json* v = find(object, key);
    return isNumber(v) ? numberOf(*v) : fallback;
}

std::optional<double> optionalNumber(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!isNumber(v))
        return std::nullopt;
    return numberOf(*v);
}

std::optional<double> strictOptionalNumber(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (isAbsent(v))
        return std::nullopt;
    if (!isNumber(v))
        fail(key, "number");
    return numberOf(*v);
}

double requireNumber(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!isNumber(v))
        fail(key, "number");
    return numberOf(*v);
}

qint64 requireInteger(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!isInteger(v))
        fail(key, "integer");
    return v->get<qint64>();
}

std::optional<qint64> strictOptionalInteger(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (isAbsent(v))
        return std::nullopt;
    if (!isInteger(v))
        fail(key, "integer");
    return v->get<qint64>();
}

qint64 integerOr(const Json& object, std::string_view key, qint64 fallback)
{
    const Json* v = find(object, key);
    return isInteger(v) ? v->get<qint64>() : fallback;
}

std::optional<qint64> truncatedInteger(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (isInteger(v))
        return v->get<qint64>();
    if (!isNumber(v))
        return std::nullopt;
    const double d = std::trunc(numberOf(*v));
    // The bound sits just under 2^63, about 9.22e18, because casting a double outside the qint64
    // range is undefined. Truncation goes toward zero: -2.7 gives -2, and 1e300 gives
    // 9200000000000000000.
    constexpr double kMax = 9.2e18;
    return static_cast<qint64>(std::clamp(d, -kMax, kMax));
}

int toInt(qint64 value, std::string_view key)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail(key, "integer within range");
    return static_cast<int>(value);
}

int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isTrue(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

bool notFalse(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    // A missing key, null, 0 and the text "false" all count as not false, so this suits flags that
    // are on by default.
    return !(v != nullptr && v->is_boolean() && !v->get<bool>());
}

std::optional<bool> strictOptionalBool(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v->is_boolean())
        fail(key, "boolean");
    return v->get<bool>();
}

const Json* lenientArray(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    return (v != nullptr && v->is_array()) ? v : nullptr;
}

const Json* strictArray(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    // nullptr stands for an absent list only; an empty array comes back as a pointer, so callers
    // can tell the two apart.
    if (isAbsent(v))
        return nullptr;
    if (!v->is_array())
        fail(key, "array or null");
    return v;
}

QStringList textElements(const Json* array)
{
    QStringList out;
    if (array == nullptr)
        return out;
    for (const Json& element : *array) {
        if (element.is_string())
            out.append(fromUtf8(element.get_ref<const std::string&>()));
    }
    return out;
}

Json textArray(const QStringList& values)
{
    Json out = Json::array();
    for (const QString& v : values)
        out.push_back(v.toStdString());
    return out;
}

std::optional<Json> parse(std::string_view text)
{
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error comes back as a discarded value, which is not the same
    // as a parsed null.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseKeeping(std::string_view text, std::initializer_list<std::string_view> topLevelKeys)
{
    const Json::parser_callback_t keep = [&topLevelKeys](int depth, Json::parse_event_t event, Json& parsed) {
        // Keys of the outermost object are reported at depth 1. Returning false drops that key
        // with its whole value; deeper keys pass, so a kept member stays complete. Dropped members
        // are still checked for syntax, and an error in one fails the whole parse.
        if (depth != 1 || event != Json::parse_event_t::key)
            return true;
        const std::string& key = parsed.get_ref<const std::string&>();
        return std::find(topLevelKeys.begin(), topLevelKeys.end(), key) != topLevelKeys.end();
    };
    Json value = Json::parse(text.begin(), text.end(), keep, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

void ObjectBuilder::set(std::string key, Json value)
{
    // Appending to the underlying vector skips the key search that the object's own insert does;
    // m_positions finds repeats instead. It stores indexes because growing the vector moves its
    // entries. Setting a to 1, b to 2, then a to 3 gives a: 3, b: 2.
    auto& entries = static_cast<Json::object_t::Container&>(m_object.get_ref<Json::object_t&>());
    const auto [it, inserted] = m_positions.try_emplace(key, entries.size());
    if (inserted)
        entries.emplace_back(std::move(key), std::move(value));
    else
        entries[it->second].second = std::move(value);
}

Json ObjectBuilder::take()
{
    // The positions must go together with the object: a leftover index would point past the end of
    // the new, empty one. The builder can then be used again.
    m_positions.clear();
    return std::exchange(m_object, Json::object());
}

} // namespace mesavo::json
