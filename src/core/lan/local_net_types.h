#pragma once

#include "models/garcom_client_info.h"
#include "state/ports/lan_host_port.h"

#include <QString>
#include <chrono>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::lan {

// One status for the host and the state's port, so nothing converts between them.
using GarcomHostStatus = mesavo::GarcomHostStatus;
enum class GarcomClientStatus { disconnected, connecting, pendingApproval, connected, error };
enum class LocalClientRole { garcom };

QString name(GarcomHostStatus status);            // "running"
QString name(GarcomConnectionState state);        // "approved"
QString name(GarcomClientStatus status);          // "pendingApproval"
QString typeAndName(GarcomHostStatus status);     // "GarcomHostStatus.running"
QString typeAndName(GarcomConnectionState state); // "GarcomConnectionState.approved"
QString name(LocalClientRole role);               // "garcom"

// How long an approval is trusted and a session lasts.
enum class TrustPeriod { sixHours, twelveHours, twentyFourHours, always };

std::chrono::hours duration(TrustPeriod period); // "always" is 36500 days
QString label(TrustPeriod period);               // "6 horas" … "Sempre confiar", for the log
// As a screen shows it, in the catalogue's language.
QString label(TrustPeriod period, const AppLocalizations& l10n);
// By whole hours: up to 6, up to 12, up to 24, above 24 is always.
TrustPeriod trustPeriodFromHours(qint64 hours);

// One waiter socket as the host lists it. The id is the socket's client id (decimal text of a counter).
struct LocalNetClientEntry {
    QString id;
    QString address;
    GarcomConnectionState state = GarcomConnectionState::pending;
    std::optional<QString> name;

    // The name, or "Garcom " and the host octet of the address.
    QString displayName() const;
    GarcomClientInfo toInfo() const { return GarcomClientInfo{state, name.value_or(QString()), address}; }
    bool operator==(const LocalNetClientEntry&) const = default;
};

} // namespace mesavo::lan
