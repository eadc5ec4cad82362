#pragma once

#include "lan/local_net_types.h"

#include <QList>
#include <QString>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::lan {

struct NotificationButton {
    QString id;
    QString label;
    bool operator==(const NotificationButton&) const = default;
};

struct LocalNetMainNotificationPlan {
    bool changed = false;
    int approvedCount = 0;
    int pendingCount = 0;
    QString text;
    QList<NotificationButton> buttons;
};

// The host's service notification for the client list. With a waiting client its approve and reject buttons
// act on the first of them, and the text names that device so the operator knows whom the button admits.
LocalNetMainNotificationPlan buildLocalNetMainNotification(const QList<LocalNetClientEntry>& clients,
                                                           int lastApproved, int lastPending, bool silent,
                                                           const AppLocalizations& l10n);

// "approve_<id>" → ("approve", id), "reject_<id>" → ("reject", id), "stop_server" → ("stop_server", "");
// anything else → empty action.
struct NotificationAction {
    QString action;
    QString clientId;
};
NotificationAction notificationActionForButton(const QString& buttonId);

// "Serviço ativo. Última atualização às HH:MM" in the catalogue's words.
QString buildNotificationText(int hour, int minute, const AppLocalizations& l10n);

} // namespace mesavo::lan
