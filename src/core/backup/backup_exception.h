#pragma once

#include <QString>
#include <stdexcept>

namespace mesavo::backup {

// The one error the backup service raises itself: a snake_case code and the Portuguese text for the user.
// what() is the text form the service logs: "BackupException(<code>): <message>". `cause` is the code of what
// went wrong underneath (a pick that failed on a file that is no backup: backup_pick_failed, cause
// invalid_format), so that a screen can say it in the user's words; empty when there is nothing below.
class BackupException : public std::runtime_error {
public:
    BackupException(QString code, QString message, QString cause = {})
        : std::runtime_error(QString(QStringLiteral("BackupException(") + code + QStringLiteral("): ") + message).toStdString()),
          m_code(std::move(code)), m_message(std::move(message)), m_cause(std::move(cause))
    {
    }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& cause() const { return m_cause; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString m_code;
    QString m_message;
    QString m_cause;
};

// A payload whose content cannot be what a backup writer wrote: a key of another JSON type, a list with no
// record that reads. The restore refuses it before anything changes.
class BackupContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace causes {
inline const QString invalidFormat = QStringLiteral("invalid_format");     // not a backup, or damaged
inline const QString invalidContent = QStringLiteral("invalid_content");   // a backup whose data cannot be right
inline const QString fileUnavailable = QStringLiteral("backup_file_unavailable");
inline const QString writeFailed = QStringLiteral("write_failed");         // the data read, but could not be stored
} // namespace causes

// The text form of any failure, as the messages quote it.
inline QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace mesavo::backup
