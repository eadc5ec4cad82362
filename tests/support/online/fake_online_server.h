#pragma once

// A loopback fake of the online ordering service: the device API over https and its event socket over wss on
// one ephemeral port of 127.0.0.1, and the backend function that links a device to a store. It keeps one store,
// its catalog version and the photos it holds, so publishing runs end to end; every request is logged with its
// headers and raw body, and each route can be scripted to fail.

#include "support/throwaway_ca.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mesavo::test {

struct FakeOnlineRequest {
    QByteArray method;
    QString path; // decoded, without the query
    QString rawPath; // as sent
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& name) const;
};

// What the next matching requests get instead of the route's own answer.
struct FakeOnlineScript {
    int status = 500;
    QString code;                   // answered as {"error": {"code": code}}
    std::optional<QByteArray> body; // answered as it is (wins over code)
    bool hang = false;              // never answered (past the client's limit)
    // The connection closed unanswered. The client's network layer sends a request cut that way again a few
    // times by itself, so a lost reply takes a larger count (and clearScripts after).
    bool drop = false;
    bool redirect = false;          // 302 to another address
    bool afterApplying = false;     // the route does its work first, then the script answers
    int delayMs = 0;                // the route's own answer (or the scripted one), sent this much later
    int count = 1;
};

class FakeOnlineServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    FakeOnlineServer();
    ~FakeOnlineServer() override;
    // Serves https with a certificate of the given authority on 127.0.0.1; throws when it cannot listen.
    void start(const ThrowawayCa& ca);
    quint16 port() const { return m_port; }
    QString deviceApiBaseUrl() const;  // ends with "/"
    QString functionsBaseUrl() const;  // the cloud layer's functions address
    static QString publicMenuBaseUrl() { return QStringLiteral("https://menu.invalid/"); }

    // --- scripting ---
    // The next requests whose path contains the fragment (and whose method is this one, when given).
    void script(const QString& pathFragment, FakeOnlineScript script, QByteArray method = {});
    void clearScripts();
    const std::vector<FakeOnlineRequest>& requests() const { return m_requests; }
    std::vector<FakeOnlineRequest> requestsTo(const QString& pathFragment) const;
    int countRequests(const QString& pathFragment) const;
    void clearLog() { m_requests.clear(); }

    // --- the service's state ---
    // The store handed to a linked device; none until the first link (or set).
    void setStore(Json store) { m_store = std::move(store); }
    const Json& store() const { return m_store; }
    void holdPhoto(const QString& hash) { m_held.insert(hash); }
    const std::set<QString>& heldPhotos() const { return m_held; }
    const std::vector<QString>& uploadedHashes() const { return m_uploaded; }
    const Json& lastCatalogSync() const { return m_lastSync; }
    void takeSlug(const QString& slug) { m_takenSlugs.insert(slug); }
    // Tokens of linked devices; a device request with another bearer is refused with 401.
    const std::set<QString>& deviceTokens() const { return m_tokens; }
    void setRequireDeviceToken(bool require) { m_requireToken = require; }

    // --- the event socket ---
    int socketCount() const;
    std::optional<FakeOnlineRequest> lastSocketRequest() const { return m_lastSocket; }
    void pushEvent(const QString& text);
    void closeSockets();

    // --- the store's online orders ---
    // Adds an order (version 1 and "awaiting_confirmation" unless given) and tells the sockets.
    void addOrder(Json order);
    // Forgets every online order, the status changes applied to them and their answered requests.
    void clearOrders();
    std::optional<Json> onlineOrder(const QString& id) const;
    // The order settings as the heartbeat answers them, the receiver included.
    Json orderSettings() const;
    void setOrderSetting(const std::string& key, Json value);
    QString receiverDeviceId() const { return m_receiver; }
    // How long a receiver may stay silent before another device may take its place (90 s in the texts).
    void setReceiverSilence(std::chrono::milliseconds silence) { m_silence = silence; }
    // Status changes applied, in order: {"orderId", "status", "requestId", "deviceId"}.
    const std::vector<Json>& appliedChanges() const { return m_applied; }

    // Seeds the store, held photos, linked devices' tokens and taken slugs from
    // {"store", "heldPhotos", "deviceTokens", "takenSlugs"}.
    void seed(const Json& json);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
    };
    struct Pending {
        QString fragment;
        QByteArray method;
        FakeOnlineScript script;
    };
    Answer route(const FakeOnlineRequest& request);
    Answer deviceRoute(const FakeOnlineRequest& request, const QString& path);
    Answer link(const FakeOnlineRequest& request);
    Answer ordersRoute(const FakeOnlineRequest& request, const QString& path);
    QString deviceOf(const FakeOnlineRequest& request) const;
    QString currentReceiver();
    Json settingsReply();
    void acceptSockets();

    quint16 m_port = 0;
    std::deque<Pending> m_scripts;
    std::vector<FakeOnlineRequest> m_requests;
    std::vector<QPointer<QTcpSocket>> m_hanging;
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
    std::optional<FakeOnlineRequest> m_lastSocket;
    Json m_store;
    std::set<QString> m_held;
    std::vector<QString> m_uploaded;
    std::set<QString> m_tokens;
    std::set<QString> m_takenSlugs;
    Json m_lastSync;
    QString m_lastRequestId;
    bool m_requireToken = true;
    std::map<QString, QString> m_deviceOfToken;
    std::vector<Json> m_onlineOrders;
    Json m_orderSettings = Json{{"enabled", false}, {"autoAccept", false}, {"deliveryFeeCents", nullptr}};
    std::map<QString, Json> m_answeredRequests; // requestId: the reply it got
    std::vector<Json> m_applied;
    QString m_receiver;
    std::map<QString, qint64> m_lastBeat;
    std::chrono::milliseconds m_silence{90000};
};

} // namespace mesavo::test
