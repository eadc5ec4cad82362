/*
 * Reads a client's hello into a request with defaults, then decides whether it is refused,
 * approved at once or left pending. The checks run in a fixed order, role, PIN, then trusted
 * device, and the first refusal ends the decision with its error code and text.
 */
#include "lan/local_net_hello.h"

namespace mesavo::lan {

LocalNetHelloRequest parseLocalNetHelloRequest(const Json& hello)
{
    LocalNetHelloRequest r;
    const QString role = json::textFormOr(hello, "role").trimmed();
    if (!role.isEmpty())
        r.roleText = role;
    r.pin = json::textFormOr(hello, "pin");
    const QString name = json::textFormOr(hello, "name").trimmed();
    if (!name.isEmpty())
        r.name = name;
    const QString deviceId = json::textFormOr(hello, "deviceId");
    if (!deviceId.isEmpty())
        r.deviceId = deviceId;
    return r;
}

bool pinsMatch(const QString& given, const QString& expected)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths count as a difference from the start, because the shorter text is padded
    // with zero bytes below and could otherwise equal a longer one that ends in them.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences accumulate without an early exit, so the loop always runs to the longer
        // length.
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

LocalNetHelloDecision evaluateLocalNetHello(const QString& address, const LocalNetHelloRequest& request,
                                            const QString& hostPin, std::chrono::microseconds trustPeriod,
                                            const std::optional<TrustedDevice>& trustedDevice)
{
    LocalNetHelloDecision d;
    d.displayName = request.name ? *request.name : QStringLiteral("Garcom ") + address;
    if (request.roleText != QLatin1String("garcom")) {
        d.outcome = LocalNetHelloOutcome::rejectUnsupportedRole;
        d.errorCode = QStringLiteral("UNSUPPORTED_ROLE");
        d.errorMessage = QStringLiteral("Recurso de cozinha/KTS nao suportado nesta versao");
        return d;
    }
    // An empty host PIN means that none is asked for, and whatever the client sent is ignored.
    if (!hostPin.isEmpty() && !pinsMatch(request.pin, hostPin)) {
        d.outcome = LocalNetHelloOutcome::rejectInvalidPin;
        d.errorCode = QStringLiteral("invalid_pin");
        d.errorMessage = QStringLiteral("PIN incorreto");
        return d;
    }
    d.trustedDevice = trustedDevice;
    // A device record with another role or an expired period still travels in the decision, but
    // the outcome is pending.
    if (trustedDevice && trustedDevice->role == QLatin1String("garcom") && trustedDevice->isValid(trustPeriod))
        d.outcome = LocalNetHelloOutcome::autoApproved;
    else
        d.outcome = LocalNetHelloOutcome::pendingApproval;
    return d;
}

} // namespace mesavo::lan
