#pragma once

// The desktop's client of the online ordering service: the device identity, every device API request, the
// account link with the store profile, publishing the catalog with its photos, and the public link. One
// operation runs at a time; the status text and the flags tell the screens where it stands. Everything runs
// on the UI event loop and no state is shared between instances.

#include "models/change_notifier.h"
#include "online/online_device_record_store.h"
#include "online/online_service_config.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class QTimer;
class QWebSocket;

namespace mesavo {
class PreferenceStore;
}
namespace mesavo::cloud {
class FunctionsClient;
class SecretStore;
}

namespace mesavo::online {

class CompanyAccountPort;

// How a run ended. The status text says the same to the user; callers that keep a draft read this.
struct OnlineRunOutcome {
    enum class Kind { completed, failed, refused };
    Kind kind = Kind::completed;
    QString message;             // failed: the text the status shows
    std::optional<QString> code; // failed: the service's error code, when it gave one
    bool completed() const { return kind == Kind::completed; }
    bool failed() const { return kind == Kind::failed; }
    bool refused() const { return kind == Kind::refused; }
};

class OnlineMenuService : public ChangeNotifier {
public:
    using Json = nlohmann::ordered_json;
    using Action = std::function<QCoro::Task<>()>;

    OnlineMenuService(OnlineServiceConfig config, CompanyAccountPort& account, cloud::SecretStore& secrets,
                      PreferenceStore& preferences, cloud::FunctionsClient& functions);
    ~OnlineMenuService() override;
    OnlineMenuService(const OnlineMenuService&) = delete;
    OnlineMenuService& operator=(const OnlineMenuService&) = delete;

    // --- start, runner, end ---
    QCoro::Task<> initialize();
    QCoro::Task<OnlineRunOutcome> run(Action action);
    QCoro::Task<OnlineRunOutcome> retryPending();
    void dispose();

    // --- requests for the order receiver and the store settings (throw OnlineMenuException) ---
    QCoro::Task<Json> orderRequest(QString method, QString path, std::optional<Json> body = std::nullopt);
    // The order-event socket, connected; throws when it does not connect in time.
    QCoro::Task<std::unique_ptr<QWebSocket>> connectOrderEvents();

    // --- account link and store profile ---
    QCoro::Task<OnlineRunOutcome> openAccount(std::optional<Json> profile = std::nullopt);
    QCoro::Task<> syncBusinessProfileFromPreferences();
    QCoro::Task<Json> accountRequest(QString action, Json body);

    // --- publishing and the public link ---
    QCoro::Task<OnlineRunOutcome> publish(Json catalog, QHash<QString, QString> photoPaths,
                                          std::optional<Json> initialSetup = std::nullopt);
    QCoro::Task<OnlineRunOutcome> discardPending();
    QCoro::Task<OnlineRunOutcome> unpublish();
    QCoro::Task<bool> changePublicLink(QString slug);
    QString urlForSlug(const QString& slug) const;
    std::optional<QString> publicUrl() const;
    QCoro::Task<bool> isSlugAvailable(QString slug);
    QCoro::Task<Json> validateDeliveryAddress(QString address);

    // --- what the screens read ---
    bool linked() const;
    bool setupRequired() const;
    QString onlineDeviceId() const;
    bool busy() const { return m_busy; }
    bool pending() const { return m_pending; }
    const QString& status() const { return m_status; }
    const std::optional<Json>& store() const { return m_store; }
    bool accountRequired() const { return m_accountRequired; }
    bool profileRequired() const { return m_profileRequired; }
    // The last account link got no answer (time-out, no connection): the screens offer to link again.
    bool linkRetryOffered() const { return m_linkRetryOffered; }
    bool disposed() const { return m_disposed; }

    // --- the files and the retry, for the runtime and the tests ---
    QString onlineMenuDirectory() const { return m_directory; }
    const OnlineServiceConfig& config() const { return m_config; }
    QString pendingFilePath() const;
    QString imageDirectoryPath() const;
    int retryDelaySeconds() const { return m_retryDelay; }
    bool retryArmed() const;
    // Every delay armed so far, in seconds, oldest first.
    const std::vector<int>& armedRetryDelays() const { return m_armedDelays; }

private:
    struct Body {
        QByteArray bytes;
        QByteArray contentType; // empty: JSON
    };
    QCoro::Task<Json> request(QByteArray method, QString path, std::optional<Body> body = std::nullopt);
    QCoro::Task<> refresh();
    QCoro::Task<> flush();
    QCoro::Task<> link(std::optional<Json> profile);
    QCoro::Task<> publishSteps(Json catalog, QHash<QString, QString> photoPaths, std::optional<Json> initialSetup);
    QCoro::Task<> accountChanged();
    // A pending publication file found after a link (at start or on an account change) while none is known.
    void resumeFoundPending();
    // Forgets and deletes a record that another account linked; with cleanUp also what came with it.
    QCoro::Task<> dropForeignRecord(std::optional<QString> uid, bool cleanUp);
    QCoro::Task<> writeRecord();
    std::optional<Json> localBusinessProfile() const;
    void saveBusinessProfileLocally(const Json& profile);
    void saveProfileImage(const Json* dataUrl, const QString& baseName, qint64 limit, const QString& key);
    void schedule();
    void cancelRetry();
    void notify();
    void clearImages();
    QString base() const { return m_config.deviceApiBaseUrl; }

    OnlineServiceConfig m_config;
    CompanyAccountPort& m_account;
    OnlineDeviceRecordStore m_records;
    PreferenceStore& m_preferences;
    cloud::FunctionsClient& m_functions;
    std::unique_ptr<QObject> m_context; // owns the timer and the connections
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QPointer<QNetworkReply>> m_openReplies;
    QTimer* m_retryTimer = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::optional<Json> m_record;
    QString m_directory;
    bool m_disposed = false;
    bool m_busy = false;
    bool m_pending = false;
    QString m_status; // "Carregando…" until the start
    int m_retryDelay = 5;
    std::vector<int> m_armedDelays;
    std::optional<Json> m_store;
    bool m_accountRequired = false;
    bool m_profileRequired = false;
    bool m_linkRetryOffered = false;
};

// What the store data page does after a save: a client of its own is started, sends the stored business
// profile (nothing when it is incomplete or nobody is signed in) and is ended, also when a step fails. The
// runtime's client, busy or not, is left alone.
QCoro::Task<> sendStoredBusinessProfile(OnlineServiceConfig config, CompanyAccountPort& account, cloud::SecretStore& secrets,
                                        PreferenceStore& preferences, cloud::FunctionsClient& functions);

} // namespace mesavo::online
