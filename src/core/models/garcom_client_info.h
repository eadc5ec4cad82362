#pragma once

#include <QString>

namespace mesavo {

// The waiter connection as the LAN host sees it, in the minimal form the operational alerts read. The LAN
// host grows it; these fields keep their meaning.
enum class GarcomConnectionState { pending, approved, rejected };

struct GarcomClientInfo {
    GarcomConnectionState state = GarcomConnectionState::pending; // pending until the operator approves
    QString name;    // as the waiter gave it
    QString address; // the connection's address

    // The given name, or "Garcom " and the last dot-separated part of the address.
    QString displayName() const
    {
        if (!name.isEmpty())
            return name;
        return QStringLiteral("Garcom ") + address.section(u'.', -1);
    }
};

} // namespace mesavo
