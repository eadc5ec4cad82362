/*
 * Keeps the approved devices in memory and mirrors them, with the trust period, to the preference
 * store as a JSON array. load() replaces the memory copy from the store and drops entries whose
 * trust has run out; the changing methods alter memory first, then call persist(). Listeners get
 * the whole list through the emitter, and a failed read or write ends up in the log or console
 * instead of reaching the caller.
 */
#include "lan/local_net_trusted_devices_registry.h"

#include "lan/local_net_localizations.h"
#include "models/clock.h"
#include "state/store/preference_store.h"

#include <QDebug>
#include <stdexcept>

namespace mesavo::lan {

LocalNetTrustedDevicesRegistry::LocalNetTrustedDevicesRegistry(PreferenceStore& store, LogSink log, Emitter emit)
    : m_store(store), m_log(std::move(log)), m_emit(std::move(emit))
{
}

// Matches on the id alone: the trust period is not checked here, so a device that expired after
// load() is still returned. The result is a copy, and changing it leaves the list as it was.
std::optional<TrustedDevice> LocalNetTrustedDevicesRegistry::findByDeviceId(const QString& deviceId) const
{
    for (const TrustedDevice& d : m_devices)
        if (d.deviceId == deviceId)
            return d;
    return std::nullopt;
}

std::optional<QString> LocalNetTrustedDevicesRegistry::getNameByDeviceId(const QString& deviceId) const
{
    if (auto d = findByDeviceId(deviceId))
        return d->name;
    return std::nullopt;
}

void LocalNetTrustedDevicesRegistry::addOrUpdateTrustedDevice(const QString& deviceId, const QString& address,
                                                              const QString& name, const QString& role)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].deviceId == deviceId) {
            index = i;
            break;
        }
    }
    // The entry is built afresh, so a renewal replaces name, address and role together and
    // restarts the trust period from now.
    TrustedDevice device;
    device.deviceId = deviceId;
    device.name = name;
    device.ipAddress = address;
    device.role = role;
    device.lastApprovedAt = Clock::now();
    if (index < 0) {
        // Only a new device is held to this role. The throw comes before the list, the log or the
        // store is touched, so a refused device leaves no trace.
        if (role != QLatin1String("garcom"))
            throw std::runtime_error(localNetAppLocalizations()->errorKitchenFeatureNotSupported().toStdString());
        m_devices.append(device);
        m_log(QStringLiteral("➕ Novo dispositivo confiável: ") + name);
    } else {
        m_devices[index] = device;
        m_log(QStringLiteral("🔄 Dispositivo renovado: ") + name);
    }
    // Emitted before saving, so listeners see the change even when the commit fails; a successful
    // persist() emits the list once more.
    m_emit(m_devices);
    persist();
}

void LocalNetTrustedDevicesRegistry::load()
{
    // Stays empty when the key is missing or the read throws, and the period then falls back to 12
    // hours. It has its own try block so that a bad period does not keep the devices from loading.
    std::optional<qint64> hours;
    try {
        hours = m_store.getInt(QString::fromLatin1(kTrustPeriodHoursKey));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[LocalNetTrustedDevicesRegistry] Erro ao ler período:" << e.what();
    }
    // The period must be set before the devices are read, because the expiry filter below depends
    // on it.
    m_period = trustPeriodFromHours(hours.value_or(12));
    m_devices.clear();
    try {
        const QString text = m_store.getString(QString::fromLatin1(kTrustedDevicesKey)).value_or(QString());
        // A missing or empty value means no devices yet and is not an error: the list stays empty
        // and is still logged and emitted.
        if (!text.isEmpty()) {
            const auto parsed = json::parse(text.toStdString());
            if (!parsed || !parsed->is_array())
                throw JsonReadError("trusted_devices is not a JSON array");
            for (const Json& element : *parsed) {
                if (!element.is_object())
                    throw JsonReadError("trusted device is not an object");
                TrustedDevice d = TrustedDevice::fromJson(element);
                // Entries with another role are skipped without a log line. They leave the store
                // only at the next persist(), since load() writes nothing back.
                if (d.role == QLatin1String("garcom"))
                    m_devices.append(d);
            }
            const auto period = duration(m_period);
            m_devices.removeIf([&](const TrustedDevice& d) { return !d.isValid(period); });
        }
    } catch (const std::exception& e) {
        m_log(QStringLiteral("Erro ao carregar dispositivos confiáveis: ") + QString::fromUtf8(e.what()));
        return;
    }
    m_log(QStringLiteral("📋 %1 dispositivo(s) confiável(eis) carregado(s)").arg(m_devices.size()));
    m_emit(m_devices);
}

void LocalNetTrustedDevicesRegistry::persist()
{
    try {
        Json list = Json::array();
        for (const TrustedDevice& d : m_devices)
            list.push_back(d.toJson());
        // Period and list go into one batch and one commit, so every save writes both, whichever
        // of them changed.
        PreferenceBatch batch;
        batch.setInt(QString::fromLatin1(kTrustPeriodHoursKey), duration(m_period).count());
        batch.setString(QString::fromLatin1(kTrustedDevicesKey), QString::fromStdString(list.dump()));
        m_store.commit(batch);
        // Counts only: device names and addresses stay out of the console.
        qDebug().noquote() << "[LocalNetTrustedDevicesRegistry] Dispositivos confiáveis salvos:" << m_devices.size();
        m_emit(m_devices);
    } catch (const std::exception& e) {
        // The error stops here: callers carry on, and the change in memory stays without having
        // been saved.
        m_log(QStringLiteral("Erro ao salvar dispositivos confiáveis: ") + QString::fromUtf8(e.what()));
    }
}

void LocalNetTrustedDevicesRegistry::setTrustPeriod(TrustPeriod period)
{
    m_period = period;
    // Also the only emit on this path, so listeners hear of a new period once it is stored. The
    // list is not filtered again here; load() applies the period.
    persist();
    m_log(QStringLiteral("Período de confiança alterado para: ") + label(period));
}

void LocalNetTrustedDevicesRegistry::removeTrustedDevice(const QString& deviceId)
{
    // An unknown id removes nothing, yet the list is still emitted, saved and logged.
    m_devices.removeIf([&](const TrustedDevice& d) { return d.deviceId == deviceId; });
    m_emit(m_devices);
    persist();
    m_log(QStringLiteral("Dispositivo %1 removido da lista de confiança").arg(deviceId));
}

void LocalNetTrustedDevicesRegistry::clearAllTrustedDevices()
{
    m_devices.clear();
    m_emit(m_devices);
    persist();
    m_log(QStringLiteral("Todos os dispositivos confiáveis foram removidos"));
}

} // namespace mesavo::lan
