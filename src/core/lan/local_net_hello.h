#pragma once

#include "lan/local_net_types.h"
#include "models/json_read.h"
#include "models/trusted_device.h"

#include <QString>
#include <chrono>
#include <optional>

namespace mesavo::lan {

struct LocalNetHelloRequest {
    LocalClientRole role = LocalClientRole::garcom;
    QString roleText = QStringLiteral("garcom"); // trimmed; "garcom" when absent or empty
    QString pin;                                  // as sent, not trimmed
    std::optional<QString> name;                  // trimmed, none when empty
    std::optional<QString> deviceId;              // as sent, none when empty
};

enum class LocalNetHelloOutcome { autoApproved, pendingApproval, rejectInvalidPin, rejectUnsupportedRole };

struct LocalNetHelloDecision {
    LocalNetHelloOutcome outcome = LocalNetHelloOutcome::pendingApproval;
    QString roleLabel = QStringLiteral("Garcom");
    QString displayName;
    QString errorCode;
    QString errorMessage;
    std::optional<TrustedDevice> trustedDevice;
};

// Any JSON value is read as its text form; nothing here throws.
LocalNetHelloRequest parseLocalNetHelloRequest(const Json& hello);

// Compares in time that depends on the lengths only, never on where the texts first differ.
bool pinsMatch(const QString& given, const QString& expected);

LocalNetHelloDecision evaluateLocalNetHello(const QString& address, const LocalNetHelloRequest& request,
                                            const QString& hostPin, std::chrono::microseconds trustPeriod,
                                            const std::optional<TrustedDevice>& trustedDevice);

} // namespace mesavo::lan
