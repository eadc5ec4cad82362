#pragma once

#include <QString>
#include <stdexcept>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::cloud {

// Any failure of the cloud layer. The text carries statuses and ids only, never a server's own words.
class CloudError : public std::runtime_error {
public:
    CloudError(const QString& message, int httpStatus = 0, QString status = {})
        : std::runtime_error(message.toStdString()), m_httpStatus(httpStatus), m_status(std::move(status))
    {
    }
    int httpStatus() const { return m_httpStatus; }
    // The backend's status name ("NOT_FOUND", "ABORTED", "PERMISSION_DENIED"), when it gave one.
    const QString& status() const { return m_status; }

private:
    int m_httpStatus;
    QString m_status;
};

// No answer: no connection, refused, TLS failure, cut short.
class CloudNetworkError : public CloudError {
public:
    using CloudError::CloudError;
};

// The whole exchange took longer than its limit.
class CloudTimeoutError : public CloudNetworkError {
public:
    using CloudNetworkError::CloudNetworkError;
};

// An answer that is not what the protocol says: bad JSON, too large, too deep, a redirect.
class CloudProtocolError : public CloudError {
public:
    using CloudError::CloudError;
};

// Not configured: no project, or a base address that is not https.
class CloudNotConfiguredError : public CloudError {
public:
    using CloudError::CloudError;
};

// Authentication failures, with the client code the screens map ("wrong-password", "user-not-found", ...).
class CloudAuthError : public CloudError {
public:
    CloudAuthError(QString code, const QString& message, int httpStatus = 0, QString serverCode = {})
        : CloudError(message, httpStatus, std::move(serverCode)), m_code(std::move(code))
    {
    }
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

// What a screen says of a cloud failure, in the chosen language: the errors' own texts are for the log.
QString cloudFailureText(const AppLocalizations& l10n, const std::exception& error);

} // namespace mesavo::cloud
