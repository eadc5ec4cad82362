/*
 * Declares the list of approved devices that the host consults and edits, together with the keys
 * it is stored under. The owner calls load() to fill it from the store; each later change is saved
 * at once and handed to the emitter, so no separate save call is needed.
 */
#pragma once

#include "lan/local_net_types.h"
#include "models/trusted_device.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::lan {

inline constexpr const char* kTrustedDevicesKey = "trusted_devices";
inline constexpr const char* kTrustPeriodHoursKey = "trust_period_hours";

// Devices the operator approved, with the trust period, kept in the preference store.
class LocalNetTrustedDevicesRegistry {
public:
    using LogSink = std::function<void(const QString&)>;
    using Emitter = std::function<void(const QList<TrustedDevice>&)>;

    // The store is held by reference and must outlive this object. Both callbacks are called
    // without a check, so neither may be empty.
    LocalNetTrustedDevicesRegistry(PreferenceStore& store, LogSink log, Emitter emit);

    QList<TrustedDevice> devices() const { return m_devices; }
    TrustPeriod trustPeriod() const { return m_period; }
    std::optional<TrustedDevice> findByDeviceId(const QString& deviceId) const;
    std::optional<QString> getNameByDeviceId(const QString& deviceId) const;

    // Throws std::runtime_error (the catalogue's kitchen-feature text) for a new device of another role.
    void addOrUpdateTrustedDevice(const QString& deviceId, const QString& address, const QString& name,
                                  const QString& role);
    void load();
    void setTrustPeriod(TrustPeriod period);
    void removeTrustedDevice(const QString& deviceId);
    void clearAllTrustedDevices();

private:
    // Does not throw for a failed commit: it logs the error and leaves the memory copy as it is.
    void persist();

    PreferenceStore& m_store;
    LogSink m_log;
    Emitter m_emit;
    QList<TrustedDevice> m_devices;
    // In force until load() or setTrustPeriod() sets another.
    TrustPeriod m_period = TrustPeriod::twelveHours;
};

} // namespace mesavo::lan
