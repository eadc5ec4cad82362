/*
 * Turns the host's enums into fixed text and converts trust periods to hours and back. The
 * unlocalized names and labels are literals independent of the screen language; only the label
 * overload taking a catalogue is translated. The hours from duration() are what the registry
 * stores, and trustPeriodFromHours() must map each of them back to the same period.
 */
#include "lan/local_net_types.h"

#include "l10n/app_localizations.h"

namespace mesavo::lan {

QString name(GarcomHostStatus status)
{
    switch (status) {
    case GarcomHostStatus::stopped: return QStringLiteral("stopped");
    case GarcomHostStatus::starting: return QStringLiteral("starting");
    case GarcomHostStatus::running: return QStringLiteral("running");
    case GarcomHostStatus::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new enumerator is not handled.
    return {};
}

QString name(GarcomConnectionState state)
{
    switch (state) {
    case GarcomConnectionState::pending: return QStringLiteral("pending");
    case GarcomConnectionState::approved: return QStringLiteral("approved");
    case GarcomConnectionState::rejected: return QStringLiteral("rejected");
    }
    return {};
}

QString name(GarcomClientStatus status)
{
    switch (status) {
    case GarcomClientStatus::disconnected: return QStringLiteral("disconnected");
    case GarcomClientStatus::connecting: return QStringLiteral("connecting");
    case GarcomClientStatus::pendingApproval: return QStringLiteral("pendingApproval");
    case GarcomClientStatus::connected: return QStringLiteral("connected");
    case GarcomClientStatus::error: return QStringLiteral("error");
    }
    return {};
}

QString typeAndName(GarcomHostStatus status) { return QStringLiteral("GarcomHostStatus.") + name(status); }
QString typeAndName(GarcomConnectionState state) { return QStringLiteral("GarcomConnectionState.") + name(state); }
// The role has a single enumerator, so the argument is not looked at. The registry compares stored
// roles with this same text.
QString name(LocalClientRole) { return QStringLiteral("garcom"); }

std::chrono::hours duration(TrustPeriod period)
{
    switch (period) {
    case TrustPeriod::sixHours: return std::chrono::hours(6);
    case TrustPeriod::twelveHours: return std::chrono::hours(12);
    case TrustPeriod::twentyFourHours: return std::chrono::hours(24);
    // A finite span, so expiry arithmetic needs no special case: in microseconds it is about
    // 3.15e15, well within 64 bits.
    case TrustPeriod::always: return std::chrono::hours(876000);
    }
    return std::chrono::hours(12);
}

QString label(TrustPeriod period)
{
    switch (period) {
    case TrustPeriod::sixHours: return QStringLiteral("6 horas");
    case TrustPeriod::twelveHours: return QStringLiteral("12 horas");
    case TrustPeriod::twentyFourHours: return QStringLiteral("24 horas");
    case TrustPeriod::always: return QStringLiteral("Sempre confiar");
    }
    return {};
}

QString label(TrustPeriod period, const AppLocalizations& l10n)
{
    // Handled first because its hour count, 876000, would make no sense on a screen; the others
    // fit an int easily.
    if (period == TrustPeriod::always)
        return l10n.trustPeriodAlways();
    return l10n.trustPeriodHours(int(duration(period).count()));
}

TrustPeriod trustPeriodFromHours(qint64 hours)
{
    // Values between the steps round up: 7 gives twelve hours and 13 gives twenty-four. Zero and
    // negative values land on six hours, the shortest trust. The stored 876000 is above 24 and
    // comes back as always.
    if (hours <= 6)
        return TrustPeriod::sixHours;
    if (hours <= 12)
        return TrustPeriod::twelveHours;
    if (hours > 24)
        return TrustPeriod::always;
    return TrustPeriod::twentyFourHours;
}

QString LocalNetClientEntry::displayName() const
{
    // An empty name counts as none, so the list does not show a blank entry.
    if (name && !name->isEmpty())
        return *name;
    // An address ending in .17 gives "Garcom 17"; an address without a dot is used whole.
    return QStringLiteral("Garcom ") + address.section(u'.', -1);
}

} // namespace mesavo::lan
