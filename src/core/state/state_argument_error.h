#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace mesavo {

// A value the state refuses before changing anything. what() reads "Invalid argument(s) (name): message".
class StateArgumentError : public std::invalid_argument {
public:
    StateArgumentError(QString name, QVariant value, QString message)
        : std::invalid_argument(
              QStringLiteral("Invalid argument(s) (%1): %2").arg(name, message).toStdString()),
          m_name(std::move(name)), m_value(std::move(value)), m_message(std::move(message))
    {
    }
    const QString& name() const { return m_name; }
    const QVariant& value() const { return m_value; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    QVariant m_value;
    QString m_message;
};

} // namespace mesavo
