#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace mesavo::online {

// A failure of the online ordering client: the text shown to the user, whether a pending publication is to
// be tried again, the service's error code when it gave one, and the HTTP status of the reply when there was
// one (none for a lost connection). The text and the flag are the request layer's table; callers that must
// tell a refusal from a lost connection (a 403 reads "Sem conexão…" there) decide by the status.
class OnlineMenuException : public std::runtime_error {
public:
    OnlineMenuException(QString message, bool retryable, std::optional<QString> code = std::nullopt,
                        std::optional<int> httpStatus = std::nullopt)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_retryable(retryable),
          m_code(std::move(code)), m_httpStatus(httpStatus)
    {
    }
    const QString& message() const { return m_message; }
    bool retryable() const { return m_retryable; }
    const std::optional<QString>& code() const { return m_code; }
    const std::optional<int>& httpStatus() const { return m_httpStatus; }

private:
    QString m_message;
    bool m_retryable;
    std::optional<QString> m_code;
    std::optional<int> m_httpStatus;
};

// The catalog document or the photo staging refused the catalog; the text is shown as it is.
class OnlineCatalogError : public std::runtime_error {
public:
    explicit OnlineCatalogError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace mesavo::online
