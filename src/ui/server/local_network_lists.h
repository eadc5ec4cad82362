#pragma once

// The two panels the waiters' network screens embed: the terminals connected to the host (waiting ones
// with approve and reject, connected ones with disconnect) and the trusted devices with the trust period.
// They only show and call back; the hosting screen carries out each action.

#include "lan/local_net_types.h"
#include "models/trusted_device.h"

#include <QFrame>
#include <QList>
#include <chrono>
#include <functional>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
namespace lan {
class LocalNetService;
}
} // namespace mesavo

namespace mesavo::ui {

class LocalNetworkClientsSection : public QFrame {
    Q_OBJECT
public:
    using ClientAction = std::function<void(const lan::LocalNetClientEntry&)>;
    // Shows `current` until the host publishes its next list, then follows the host's lists.
    LocalNetworkClientsSection(const AppLocalizations& l10n, lan::LocalNetService* host, QList<lan::LocalNetClientEntry> current,
                               ClientAction onApprove, ClientAction onReject, ClientAction onDisconnect,
                               QWidget* parent = nullptr);

private:
    void show(const QList<lan::LocalNetClientEntry>& clients);

    const AppLocalizations& m_l10n;
    ClientAction m_approve;
    ClientAction m_reject;
    ClientAction m_disconnect;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout;
};

class LocalNetworkTrustedDevicesSection : public QFrame {
    Q_OBJECT
public:
    LocalNetworkTrustedDevicesSection(const AppLocalizations& l10n, QList<TrustedDevice> devices, lan::TrustPeriod period,
                                      std::function<void()> onPeriod, std::function<void(const TrustedDevice&)> onRemove,
                                      std::function<void()> onClearAll, QWidget* parent = nullptr);
};

} // namespace mesavo::ui
