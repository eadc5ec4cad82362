#pragma once

#include <QString>
#include <stdexcept>

namespace mesavo {

// A refusal of the application state. message() is the text for the user; what() carries the "Bad state: "
// prefix that some screens show and others cut.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message)
        : std::runtime_error(QString(QStringLiteral("Bad state: ") + message).toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace mesavo
