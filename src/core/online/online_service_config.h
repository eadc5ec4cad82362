#pragma once

// Where the online ordering client talks to and how long it waits. The program reads the "online" section of
// the remote services' configuration; tests point it at their fake and shrink the timers.

#include "config/remote_services_config.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>

namespace mesavo::online {

struct OnlineServiceConfig {
    QString deviceApiBaseUrl;  // ends with "/"; empty: every device request fails as a lost connection
    QString publicMenuBaseUrl; // the public menu address a slug is appended to
    QString dataFolder;        // the parent of the "online-menu" folder
    std::chrono::milliseconds requestTimeout{20000};
    std::chrono::milliseconds uploadTimeout{60000};
    std::chrono::milliseconds socketTimeout{15000};
    // One second of the pending publication's retry delay (5, 10, 20, 40, 60 of them).
    std::chrono::milliseconds retryUnit{1000};
    // The order receiver's loop: its tick, the age after which an open socket still gets a sync, and the
    // pause before the event socket is opened again.
    std::chrono::milliseconds receiverTick{5000};
    std::chrono::milliseconds receiverFullSyncAge{20000};
    std::chrono::milliseconds receiverReconnectDelay{2000};
    qint64 maxReplyBytes = qint64(32) << 20;
    qint64 maxAccountReplyBytes = qint64(4) << 20; // the link reply carries the logo and the cover
    QList<QSslCertificate> extraCaCertificates;     // none in the program
    // A pending publication found after a link is shown and sent. The store data page's short-lived client
    // leaves it to the runtime's: a send under way would refuse the profile it is made for.
    bool resumeFoundPending = true;

    // "online": {"deviceApiUrl", "publicMenuUrl"}; the data folder is the preference store's.
    static OnlineServiceConfig fromRemoteServices(const config::RemoteServicesConfig& services, const QString& dataFolder);
};

} // namespace mesavo::online
