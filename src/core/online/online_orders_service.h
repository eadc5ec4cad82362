#pragma once

// The device's receiver of online orders: the store's current orders refreshed by a tick and the event
// socket, the device's status changes delivered through one pending action file, and, on the device the
// service names as the receiver, announcing, automatic acceptance, import, the once-only print and the
// completion of locally closed orders. Also the five store settings requests. Everything runs on the UI
// event loop; flags, not locks, keep a sync and a user request from overlapping.

#include "models/change_notifier.h"
#include "models/online_order_snapshot.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTimer;
class QWebSocket;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::online {

class OnlineMenuException;
class OnlineMenuService;

// What the receiver asks of the application; the runtime gives them their bodies.
struct OnlineOrdersCallbacks {
    using Json = nlohmann::ordered_json;
    std::function<bool()> canAccept;
    std::function<QSet<QString>()> closedOrderIds;
    // Whether the local order of an online id is closed, also one memory no longer holds (closedOrderIds
    // tells memory's only).
    std::function<bool(const QString& id)> closedLocally;
    std::function<QCoro::Task<>(Json record)> printOrder;
    // Creates the local order or applies the online status to it; throws with the user's text.
    std::function<QCoro::Task<>(OnlineOrderSnapshot snapshot)> importOrder;
    std::function<QCoro::Task<>(Json record)> announceOrder;
    // Ends the order's alert and reminder; failures are the callee's to swallow.
    std::function<QCoro::Task<>(QString orderId)> endAlert;
};

// A delivery distance band as the pricing request sends it.
struct OnlineDeliveryBand {
    QString id;
    int maxDistanceMeters = 0;
    int feeCents = 0;
    int sortOrder = 0;
};

class OnlineOrdersService : public ChangeNotifier {
public:
    using Json = nlohmann::ordered_json;

    OnlineOrdersService(OnlineMenuService& menu, OnlineOrdersCallbacks callbacks);
    ~OnlineOrdersService() override;
    OnlineOrdersService(const OnlineOrdersService&) = delete;
    OnlineOrdersService& operator=(const OnlineOrdersService&) = delete;

    // Loads the saved copies, runs a sync and starts the loop.
    QCoro::Task<> initialize();
    // Cancels the timers, starts a sync without waiting and starts the loop again.
    void setActive();
    QCoro::Task<> sync();
    // What the tick timer calls: a sync when the socket is closed or the last one began long enough ago.
    void tick();
    QCoro::Task<> changeStatus(Json record, QString target);
    void dispose();

    // --- the store settings requests ---
    QCoro::Task<> configure(bool enabled, std::optional<int> deliveryFeeCents, bool autoAccept);
    QCoro::Task<> saveSchedule(Json schedule);
    QCoro::Task<> saveDeliveryPricingSettings(QString mode, QString distanceMethod, std::optional<int> deliveryFeeCents,
                                              int minimumOrderCents, std::optional<int> deliveryEstimateMinutes,
                                              QString originAddress, QList<OnlineDeliveryBand> bands);
    QCoro::Task<> closeTemporarily(QString reason, int durationMinutes);
    QCoro::Task<> resumeTemporarily();

    // --- what the screens read ---
    const QList<Json>& orders() const { return m_orders; }
    std::optional<Json> findOrder(const QString& id) const;
    const Json& settings() const { return m_settings; }
    const QString& status() const { return m_status; }
    bool syncing() const { return m_syncing; }
    bool saving() const { return m_saving; }
    bool busy() const { return m_syncing || m_saving; }
    bool connected() const { return m_connected; }
    const std::optional<QString>& actionMessage() const { return m_actionMessage; }
    const QMap<QString, QString>& importErrors() const { return m_importErrors; }
    const QMap<QString, QString>& printWarnings() const { return m_printWarnings; }
    // Per order, what is no import failure but must be seen on it: a status change the service refused for
    // good (set aside, never sent again), or a step after the import that failed (the move to "preparing").
    // Dropped with the order when it leaves the list; not kept over a restart.
    QMap<QString, QString> orderNotices() const;
    void setPrintWarning(const QString& orderId, const QString& text);
    bool responsible() const;
    std::optional<QString> actionAvailabilityMessage() const;
    bool disposed() const { return m_disposed; }
    const QString& deviceId() const { return m_deviceId; }
    // Holds true while the receiver exists: what a screen that outlives it checks before touching it.
    std::weak_ptr<bool> lifetime() const { return m_alive; }

    // --- the restore's pause: while held, syncs neither accept, import, print nor complete ---
    void holdLocalChanges(bool held);
    bool localChangesHeld() const { return m_held; }

    // --- files and loop, for the runtime, the tests and the benchmark ---
    QString ordersFilePath() const;
    QString closuresFilePath() const;
    QString actionFilePath() const;
    // Where a pending action the service refused for good is set aside (replacing an older one).
    QString refusedActionFilePath() const;
    QString printMarkerPath(const QString& orderId) const;
    bool socketOpen() const;
    bool reconnectPending() const;
    bool tickRunning() const;
    int connectionAttempts() const { return m_connectAttempts; }
    qint64 bytesWritten() const { return m_bytesWritten; }

    // A record id the receiver acts on: letters, digits, "-" and "_", 1 to 128 characters.
    static bool isPlainOrderId(const QString& id);
    // The record as the state imports it; throws JsonReadError for a malformed record.
    static OnlineOrderSnapshot snapshotOf(const Json& record);
    // The request path of an order's status change, the id as one segment.
    static QString statusPath(const QString& orderId);
    // A reply that refuses a status change for good: sending the same action again cannot succeed. A 401 is
    // the device's authorization, not the action's, and is no such refusal.
    static bool refusedForGood(const OnlineMenuException& failure);
    // The status as the operator reads it ("Em preparo"), none for an unknown one; without a catalogue, in the
    // interface language.
    static std::optional<QString> statusLabel(const AppLocalizations& l10n, const QString& status);
    static std::optional<QString> statusLabel(const QString& status);

private:
    struct Gone {};
    // A status action the service refused for good, already set aside; text is the operator's note.
    struct Refused {
        QString text;
    };
    // Moves the action file aside with the reason in the log, notes it on the order; returns the note.
    QString setAsideRefused(const QString& orderId, const Json& body, const OnlineMenuException& failure);
    void checkAlive(const std::shared_ptr<bool>& alive) const;
    void notify();
    void startLoop();
    QCoro::Task<> connectSocket();
    void scheduleReconnect();
    void forgetSocket(QWebSocket* socket, bool close);
    void startSyncDetached();
    QCoro::Task<> syncSteps(std::shared_ptr<bool> alive);
    QCoro::Task<std::optional<QString>> drain();
    QCoro::Task<Json> transition(Json record, QString target);
    void writeAction(const Json& record, const QString& target);
    QCoro::Task<> autoAccept(QList<Json> awaiting);
    QCoro::Task<> importConfirmedOrders();
    QCoro::Task<> endAlert(QString orderId);
    void endAlertDetached(const QString& orderId);
    void replaceOrder(const Json& record);
    QList<Json> acceptedRecords(const Json& list);
    void writeClosures();
    void writeOrders(const QList<Json>& records);
    // Once, before the first sync touches the completion queue: a sync started ahead of initialize would
    // otherwise write a queue without the saved ids.
    void loadSavedCopies();
    bool writeWhole(const QString& path, const QByteArray& text);
    // Runs one settings request with its flags; the failure text comes from the handler.
    using Failure = std::function<std::optional<QString>(std::exception_ptr)>;
    QCoro::Task<> settingsRequest(QString method, QString path, std::optional<Json> body, QString success, Failure failure);

    OnlineMenuService& m_menu;
    OnlineOrdersCallbacks m_callbacks;
    QString m_deviceId;
    QString m_folder;
    std::chrono::milliseconds m_tickInterval;
    std::chrono::milliseconds m_fullSyncAge;
    std::chrono::milliseconds m_reconnectDelay;

    QList<Json> m_orders;
    Json m_settings = Json::object();
    QString m_status; // "Conectando…" until the first sync
    bool m_syncing = false;
    bool m_saving = false;
    bool m_connected = false;
    std::optional<QString> m_actionMessage;
    QMap<QString, QString> m_importErrors;
    QMap<QString, QString> m_printWarnings;
    QMap<QString, QString> m_refusalNotes; // set-aside actions, until the order leaves or a change goes through
    QMap<QString, QString> m_stepNotes;    // failed steps after the import, until the step goes through
    QSet<QString> m_refusedMoves; // order id + "\n" + target, refused for good in this run

    QSet<QString> m_announced;
    QStringList m_closures; // insertion order
    QSet<QString> m_closureSet;
    QSet<QString> m_warnedIds;
    std::optional<qint64> m_lastSyncStartUs;
    std::unique_ptr<QObject> m_context; // owns the timers and the socket's connections
    QTimer* m_tick = nullptr;
    QTimer* m_reconnect = nullptr;
    std::unique_ptr<QWebSocket> m_socket;
    bool m_connecting = false;
    int m_connectAttempts = 0;
    bool m_disposed = false;
    bool m_held = false;
    bool m_loaded = false;
    bool m_syncAfter = false;
    QByteArray m_lastClosuresText;
    QByteArray m_lastOrdersText;
    qint64 m_bytesWritten = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mesavo::online
