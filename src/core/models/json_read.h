#pragma once

// The one set of JSON helpers of the project: typed readers with the leniencies our stored forms need, and
// the few writers that keep texts and money in their JSON types. Every record reads and writes through here.
//
// Reading rules used throughout:
// - an "integer" is a JSON integer only: 3.0 is a real and never reads as an integer;
// - a "number" is either kind, and a non-finite value (which JSON itself cannot hold) counts as no number;
// - "absent" covers a missing key and a JSON null, unless a function says otherwise;
// - "strict" readers throw JsonReadError for a value of another JSON type, lenient ones fall back.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mesavo {

using Json = nlohmann::ordered_json;

// A stored value that cannot be read as the record it should be. The caller decides whether the record is
// skipped, replaced or reported.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// --- texts crossing between QString and JSON (always UTF-8) ---
inline std::string utf8(const QString& text) { return text.toStdString(); }
inline QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
// The compact text of a value, the form of stored records and of the waiters' frames; a text that is not
// valid UTF-8 has its bad bytes replaced instead of throwing.
inline std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// --- finding values ---
// The value under key, or nullptr when the key is missing or value is not an object. Null stays a value.
const Json* find(const Json& object, std::string_view key);
// True for a missing key and for null.
bool isAbsent(const Json* value);
inline bool isAbsent(const Json& object, std::string_view key) { return isAbsent(find(object, key)); }
[[noreturn]] void fail(std::string_view key, std::string_view expected);

// The value's text form as a loosely typed reader would print it: texts as they are, integers in decimal,
// reals in their shortest form with a fractional part (3.0, 12.5), booleans as true/false, arrays and objects
// as compact JSON. None for absent values.
std::optional<QString> textForm(const Json* value);
QString realText(double value);

// --- texts ---
QString requireText(const Json& object, std::string_view key);                          // must be text
std::optional<QString> optionalText(const Json& object, std::string_view key);          // absent → none; strict
QString textOr(const Json& object, std::string_view key, const QString& fallback);      // absent → fallback; strict
QString textFormOr(const Json& object, std::string_view key, const QString& fallback = {}); // lenient
std::optional<QString> optionalTextForm(const Json& object, std::string_view key);      // lenient

// --- numbers ---
bool isNumber(const Json* value);  // a finite JSON number of either kind
bool isInteger(const Json* value); // a JSON integer (signed or unsigned) that fits 64 bits
double numberOr(const Json& object, std::string_view key, double fallback = 0.0);      // lenient
std::optional<double> optionalNumber(const Json& object, std::string_view key);        // lenient
std::optional<double> strictOptionalNumber(const Json& object, std::string_view key);  // absent → none
double requireNumber(const Json& object, std::string_view key);

qint64 requireInteger(const Json& object, std::string_view key);
std::optional<qint64> strictOptionalInteger(const Json& object, std::string_view key);  // absent → none
qint64 integerOr(const Json& object, std::string_view key, qint64 fallback);            // lenient
// Any number cut toward zero; none for absent values and for values that are no number.
std::optional<qint64> truncatedInteger(const Json& object, std::string_view key);
// Narrowing for record fields held as int: out-of-range values count as a wrong type.
int toInt(qint64 value, std::string_view key);
int clampToInt(qint64 value);

// --- booleans ---
bool isTrue(const Json& object, std::string_view key);   // true only for the value true
bool notFalse(const Json& object, std::string_view key); // false only for the value false
std::optional<bool> strictOptionalBool(const Json& object, std::string_view key); // absent → none

// --- lists ---
// The array under key; nullptr when absent (and, for the lenient form, for any non-array value). The strict
// form throws for a value that is neither an array nor absent.
const Json* lenientArray(const Json& object, std::string_view key);
const Json* strictArray(const Json& object, std::string_view key);
// The text elements of an array, other elements skipped.
QStringList textElements(const Json* array);

// --- writing ---
inline Json text(const QString& value) { return Json(value.toStdString()); }
inline Json textOrNull(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }
// Money and other reals are always written as JSON reals (10.0), never as integers.
inline Json real(double value) { return Json(static_cast<double>(value)); }
inline Json realOrNull(const std::optional<double>& value) { return value ? real(*value) : Json(nullptr); }
Json textArray(const QStringList& values);

// Parses a JSON text; none when it is not valid JSON.
std::optional<Json> parse(std::string_view text);
// Parses a JSON object keeping only the named top-level members; the others are read past without being
// built, which is most of the cost of a large frame. None when the text is not a valid JSON object.
std::optional<Json> parseKeeping(std::string_view text, std::initializer_list<std::string_view> topLevelKeys);

// Builds an object of many keys (a catalog keyed by id). The object's own insert searches its keys one by
// one, which makes thousands of keys quadratic. A repeated key keeps its first place and takes the last
// value, as assigning through operator[] does.
class ObjectBuilder {
public:
    void set(std::string key, Json value);
    Json take();

private:
    Json m_object = Json::object();
    std::unordered_map<std::string, std::size_t> m_positions;
};

} // namespace json
} // namespace mesavo
