#pragma once

#include <QString>
#include <stdexcept>

namespace mesavo::backup {

// The one error the backup service raises itself: a snake_case code and the Portuguese text for the user.
// what() is the text form the screens show: "BackupException(<code>): <message>".
class BackupException : public std::runtime_error {
public:
    BackupException(QString code, QString message)
        : std::runtime_error(QString(QStringLiteral("BackupException(") + code + QStringLiteral("): ") + message).toStdString()),
          m_code(std::move(code)), m_message(std::move(message))
    {
    }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString m_code;
    QString m_message;
};

// The text form of any failure, as the messages quote it.
inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace mesavo::backup
