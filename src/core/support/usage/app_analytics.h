#pragma once

// Usage telemetry: analytics events, and usage counters in the document database (per day, per installation,
// per installation and day). Counting is switched remotely by "support_settings"/"app_usage_tracking" and is the
// user's consent: while it is off the only request is the switch read, at most once per 300 s. Nothing here
// ever fails towards a caller.

#include "support/usage/usage_labels.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
}

namespace mesavo::support {

struct AppVersionInfo {
    QString versionText; // "1.4.2"
    QString buildNumber; // "45"
    static AppVersionInfo fromBuild();
};

class AppAnalytics : public QObject {
    Q_OBJECT
public:
    using LocaleSource = std::function<AppUsageLocaleLabels()>;

    AppAnalytics(PreferenceStore& store, cloud::CloudApp& cloud, AppVersionInfo version = AppVersionInfo::fromBuild(),
                 LocaleSource locale = currentUsageLocaleLabels, QObject* parent = nullptr);
    ~AppAnalytics() override;

    // Over the program's preference store and cloud app.
    static AppAnalytics& instance();

    // Initialises the cloud app when needed; cloud-ready once it is, analytics-ready when events can go out.
    QCoro::Task<void> initialize();
    void setUsageInstallationId(const QString& id);
    QString getOrCreateUsageInstallId();

    QCoro::Task<void> logEvent(QString name, QVariantMap params = {});
    QCoro::Task<void> logAppUsageOperationalMetric(QString metric);
    QCoro::Task<void> logAppUsageOperationalMetrics(QStringList metrics);
    QCoro::Task<void> logAppUsageHeartbeat(bool isWaiter, QString trigger, bool force = false);
    QCoro::Task<void> logAppUsageMode(bool isWaiter);
    QCoro::Task<void> logWaiterCommand(QString type);
    QCoro::Task<void> logWaiterConnection(std::optional<QString> waiterId);

    bool cloudReady() const;
    bool analyticsReady() const { return m_analyticsReady; }
    // How long counters of close calls wait to land as one commit; tests shorten it.
    void setCoalesceDelay(std::chrono::milliseconds delay) { m_coalesce.setInterval(delay); }
    // Lands the waiting counters now; completes when the queue is empty.
    QCoro::Task<void> flush();
    int droppedBatches() const { return m_dropped; }

    // The remote switch as read through its cache.
    struct TrackingConfig {
        bool enabled = false;
        int intervalMinutes = 60;
    };
    QCoro::Task<TrackingConfig> trackingConfig();

Q_SIGNALS:
    void switchSettled();
    void queueDrained();

private:
    struct Snapshot {
        QString dayKey;
        QString installId;
        AppUsageLocaleLabels labels;
        QString versionSegment;
    };
    // Counters of one day, one set of labels: document 1 gets daily, documents 4 and 5 get device.
    struct Batch {
        Snapshot at;
        std::vector<std::pair<QString, qint64>> daily;
        std::vector<std::pair<QString, qint64>> device;
    };

    Snapshot snapshot();
    void addCounters(const Snapshot& at, const QStringList& daily, const QStringList& device);
    void queuePending();
    void startDrain();
    QCoro::Task<void> drain();
    QCoro::Task<void> landBatch(Batch batch);
    cloud::CloudMap deviceCommon(const Snapshot& at) const;
    cloud::CloudMap breakdowns(const Snapshot& at, const cloud::CloudMap& counters) const;
    QCoro::Task<bool> gate();
    QCoro::Task<bool> markWaiterFirstOrderEvent();

    PreferenceStore& m_store;
    cloud::CloudApp& m_cloud;
    AppVersionInfo m_version;
    LocaleSource m_locale;
    bool m_cloudReady = false;
    bool m_analyticsReady = false;
    QString m_installId; // kept once read: only this class writes it, and every counter asks for it

    std::optional<TrackingConfig> m_switch;
    qint64 m_switchExpiresAtMs = 0;
    bool m_switchReading = false;

    QTimer m_coalesce;
    std::vector<Batch> m_pending;   // adding up until the timer fires
    std::deque<Batch> m_queue;      // waiting to land, one request at a time
    bool m_draining = false;
    int m_dropped = 0;
};

} // namespace mesavo::support
