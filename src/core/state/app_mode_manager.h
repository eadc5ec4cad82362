#pragma once

#include "models/garcom_update.h"
#include "state/store/preference_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace mesavo {

enum class AppMode { servidor, garcom };
QString toStorage(AppMode mode);    // "servidor", "garcom"
QString diagnosticText(AppMode mode); // "AppMode.servidor"

// Whether this desktop hosts the waiters' network or is a waiter terminal, and the installation's device id.
class AppModeManager {
public:
    explicit AppModeManager(PreferenceStore& store) : m_store(store) {}
    AppMode mode() const { return m_mode; }
    std::optional<QString> deviceId() const { return m_deviceId; }

    // Never fails; the legacy value "kts" is rewritten as "servidor"; a missing device id is made once.
    void loadMode();
    // The mode changes in memory only when the write succeeded. Does not notify.
    void setMode(AppMode mode);
    // "mesavo_" + 32 hex digits of a random 128-bit value. An id stored in the older form is kept as it is.
    static QString generateDeviceId();

private:
    PreferenceStore& m_store;
    AppMode m_mode = AppMode::servidor;
    std::optional<QString> m_deviceId;
};

// Per order, the changes waiters made, until the operator opens the order.
class GarcomUpdatesManager {
public:
    GarcomUpdatesManager(PreferenceStore& store, std::function<void()> notify)
        : m_store(store), m_notify(std::move(notify))
    {
    }
    // Writes a save still pending.
    ~GarcomUpdatesManager();

    void markUpdate(const QString& orderId, GarcomUpdateType type, std::optional<int> itemIndex = std::nullopt,
                    std::optional<QString> itemProductId = std::nullopt);
    void clearUpdates(const QString& orderId);
    bool hasUpdates(const QString& orderId) const;
    bool hasItemUpdate(const QString& orderId, const QString& productId, int itemIndex) const;
    std::optional<GarcomUpdateType> getItemUpdateType(const QString& orderId, const QString& productId, int itemIndex) const;
    QList<GarcomUpdate> getUpdates(const QString& orderId) const { return m_updates.value(orderId); }

    // Never fails, does not notify; entries read before a failure stay.
    void loadFromPrefs();
    // Writes now a save that a mark started.
    void flushPendingSave();

private:
    void saveToPrefs();
    // A mark's save runs on the next event-loop turn: the waiter's acknowledgement does not wait for it,
    // and marks made in one turn are written once.
    void scheduleSave();

    PreferenceStore& m_store;
    std::function<void()> m_notify;
    QList<QString> m_order; // order ids in the order first marked, for a stable stored form
    QHash<QString, QList<GarcomUpdate>> m_updates;
    bool m_savePending = false;
    QObject m_saveContext; // cancels a scheduled save when the manager goes
};

} // namespace mesavo
