#pragma once

// Values of the document database in its JSON form ("integerValue", "mapValue", ...), with the two
// sentinels a write may carry instead of a value: the server's time and an increment.

#include "models/local_date_time.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <variant>
#include <vector>

namespace mesavo::cloud {

class CloudValue;
using CloudMap = std::vector<std::pair<QString, CloudValue>>; // in the order given
using CloudArray = std::vector<CloudValue>;

struct CloudGeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const CloudGeoPoint&) const = default;
};

struct CloudTimestamp {
    qint64 epochMicroseconds = 0;
    LocalDateTime local() const { return LocalDateTime::fromEpochMicroseconds(epochMicroseconds); }
    bool operator==(const CloudTimestamp&) const = default;
};

struct CloudReference {
    QString name; // the full resource name
    bool operator==(const CloudReference&) const = default;
};

struct CloudServerTimestamp {
    bool operator==(const CloudServerTimestamp&) const = default;
};

struct CloudIncrement {
    std::variant<qint64, double> by;
    bool operator==(const CloudIncrement&) const = default;
};

class CloudValue {
public:
    using Storage = std::variant<std::monostate, bool, qint64, double, CloudTimestamp, QString, QByteArray,
                                 CloudReference, CloudGeoPoint, CloudArray, CloudMap, CloudServerTimestamp,
                                 CloudIncrement>;

    CloudValue() = default;
    CloudValue(std::nullptr_t) {}
    CloudValue(bool v) : m_value(v) {}
    CloudValue(int v) : m_value(static_cast<qint64>(v)) {}
    CloudValue(qint64 v) : m_value(v) {}
    CloudValue(double v) : m_value(v) {}
    CloudValue(const char* v) : m_value(QString::fromUtf8(v)) {}
    CloudValue(QString v) : m_value(std::move(v)) {}
    CloudValue(QByteArray v) : m_value(std::move(v)) {}
    CloudValue(CloudTimestamp v) : m_value(v) {}
    CloudValue(LocalDateTime v) : m_value(CloudTimestamp{v.toEpochMicroseconds()}) {}
    CloudValue(CloudReference v) : m_value(std::move(v)) {}
    CloudValue(CloudGeoPoint v) : m_value(v) {}
    CloudValue(CloudArray v) : m_value(std::move(v)) {}
    CloudValue(CloudMap v) : m_value(std::move(v)) {}
    CloudValue(CloudServerTimestamp v) : m_value(v) {}
    CloudValue(CloudIncrement v) : m_value(std::move(v)) {}

    static CloudValue serverTimestamp() { return CloudValue(CloudServerTimestamp{}); }
    static CloudValue increment(qint64 by) { return CloudValue(CloudIncrement{by}); }
    static CloudValue increment(double by) { return CloudValue(CloudIncrement{by}); }

    const Storage& storage() const { return m_value; }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isSentinel() const
    {
        return std::holds_alternative<CloudServerTimestamp>(m_value) || std::holds_alternative<CloudIncrement>(m_value);
    }
    template <typename T>
    const T* as() const { return std::get_if<T>(&m_value); }
    // The map's value under a key, or nullptr.
    const CloudValue* field(const QString& key) const;

    // The database's JSON form. Throws CloudProtocolError for a sentinel (writes carry them as transforms).
    nlohmann::ordered_json toJson() const;
    // Throws CloudProtocolError for a malformed value: unknown kind, integer beyond 64 bits, bad timestamp,
    // nesting deeper than 64 levels.
    static CloudValue fromJson(const nlohmann::ordered_json& json, int depth = 0);

    bool operator==(const CloudValue&) const = default;

private:
    Storage m_value;
};

const CloudValue* findField(const CloudMap& map, const QString& key);
nlohmann::ordered_json mapFieldsToJson(const CloudMap& map);
CloudMap mapFieldsFromJson(const nlohmann::ordered_json& fields, int depth = 0);

// RFC 3339 in UTC with microseconds, and back (any offset; fractions beyond microseconds dropped).
QString formatTimestamp(qint64 epochMicroseconds);
std::optional<qint64> parseTimestamp(const QString& text);

// A field's path: segments that are not [A-Za-z_][A-Za-z_0-9]* are back-quoted, ` and \ escaped.
class FieldPath {
public:
    FieldPath() = default;
    explicit FieldPath(QStringList segments) : m_segments(std::move(segments)) {}
    static FieldPath of(std::initializer_list<QString> segments) { return FieldPath(QStringList(segments)); }
    // The dotted form back into segments; throws CloudProtocolError when malformed.
    static FieldPath parse(const QString& text);

    const QStringList& segments() const { return m_segments; }
    FieldPath child(const QString& segment) const;
    QString toString() const;
    static QString quoteSegment(const QString& segment);

    bool operator==(const FieldPath&) const = default;

private:
    QStringList m_segments;
};

} // namespace mesavo::cloud
