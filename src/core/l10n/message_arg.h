#pragma once

#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <concepts>
#include <type_traits>
#include <utility>

namespace mesavo {

// An argument of a message whose kind is not fixed: whatever a caller has at hand (a text, a number),
// turned into text by the catalogue's rules. Integers give their decimal digits without grouping (1234, -5);
// reals the shortest form that reads back as the same number, always with a fractional part (10.0, 12.5).
class MessageArg {
public:
    MessageArg(const QString& text) : m_text(text) {}
    MessageArg(QString&& text) : m_text(std::move(text)) {}
    MessageArg(QStringView text) : m_text(text.toString()) {}
    MessageArg(QLatin1String text) : m_text(text) {}
    MessageArg(const char* utf8) : m_text(QString::fromUtf8(utf8)) {}
    MessageArg(const char16_t* text) : m_text(QString::fromUtf16(text)) {}
    MessageArg(QChar c) : m_text(c) {}
    MessageArg(bool value) : m_text(value ? QStringLiteral("true") : QStringLiteral("false")) {}
    MessageArg(double value);
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t>
                 && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
    MessageArg(T value)
        : m_text(std::is_signed_v<T> ? QString::number(static_cast<qlonglong>(value))
                                     : QString::number(static_cast<qulonglong>(value)))
    {
    }

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace mesavo
