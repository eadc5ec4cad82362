/*
 * Turns the client list into the text and buttons of the host's notification, and turns a pressed
 * button's id back into an action. The two halves share the id prefixes, so a prefix changed on
 * one side must change on the other.
 */
#include "lan/local_net_main_notification.h"

#include "l10n/app_localizations.h"

namespace mesavo::lan {

LocalNetMainNotificationPlan buildLocalNetMainNotification(const QList<LocalNetClientEntry>& clients,
                                                           int lastApproved, int lastPending, bool silent,
                                                           const AppLocalizations& l10n)
{
    int approved = 0;
    QList<const LocalNetClientEntry*> pending;
    for (const LocalNetClientEntry& c : clients) {
        if (c.state == GarcomConnectionState::approved)
            ++approved;
        else if (c.state == GarcomConnectionState::pending)
            pending.append(&c);
    }
    LocalNetMainNotificationPlan plan;
    // An unchanged silent refresh returns the default plan, whose counts are 0, so check changed
    // before reading the rest. A change of names with equal counts is not noticed here.
    if (silent && approved == lastApproved && pending.size() == lastPending)
        return plan;
    plan.changed = true;
    plan.approvedCount = approved;
    plan.pendingCount = static_cast<int>(pending.size());
    if (pending.isEmpty()) {
        plan.text = approved > 0 ? l10n.networkConnectedDevices(approved) : l10n.networkNoDeviceConnected();
    } else {
        plan.text = l10n.networkConnectedAndPending(approved, pending.size());
        const LocalNetClientEntry& first = *pending.first();
        plan.text += u'\n' + first.displayName() + QStringLiteral(" (") + first.address + u')';
        plan.buttons.append({QStringLiteral("approve_") + first.id, l10n.approveDevice()});
        plan.buttons.append({QStringLiteral("reject_") + first.id, l10n.rejectDevice()});
    }
    plan.buttons.append({QStringLiteral("stop_server"), l10n.stopServer()});
    return plan;
}

NotificationAction notificationActionForButton(const QString& buttonId)
{
    if (buttonId == QLatin1String("stop_server"))
        return {QStringLiteral("stop_server"), {}};
    // 8 is the length of "approve_", and the rest is taken whole: "approve_a_b" gives the client
    // id "a_b".
    if (buttonId.startsWith(QLatin1String("approve_")))
        return {QStringLiteral("approve"), buttonId.mid(8)};
    if (buttonId.startsWith(QLatin1String("reject_")))
        return {QStringLiteral("reject"), buttonId.mid(7)};
    return {};
}

QString buildNotificationText(int hour, int minute, const AppLocalizations& l10n)
{
    // Both parts are padded to two digits, so 9 and 5 give "09:05".
    const QString time = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    return l10n.networkNotificationHeartbeat(time);
}

} // namespace mesavo::lan
