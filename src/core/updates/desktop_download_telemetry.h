#pragma once

// The updater's events: kept in a small queue in the preference store (100 records, 7 days) and delivered
// in the background; the installation started last, so that the next start on its version confirms it.
// Nothing waits for delivery and no failure reaches a caller.

#include "backup/serial_gate.h"
#include "updates/update_endpoints.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>

namespace mesavo {
class Clock;
class PreferenceStore;
namespace cloud {
class CloudHttp;
}
} // namespace mesavo

namespace mesavo::updates {

inline const QString kDownloadEventsKey = QStringLiteral("desktop_download_events_v1");
inline const QString kPendingInstallKey = QStringLiteral("desktop_download_pending_install_v1");
// Set in processes run by the test harness: their instance records nothing.
inline constexpr const char* kTestHarnessEnv = "MESAVO_TEST_HARNESS";

class DesktopDownloadTelemetry : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool enabled = true;
        UpdateNetworkOptions network;
        std::shared_ptr<Clock> clock; // none: the installed clock
        std::chrono::milliseconds flushInterval{60000};
        int maxRecords = 100;
        int recordsPerPass = 20;
    };

    DesktopDownloadTelemetry(UpdateEndpoints endpoints, PreferenceStore& store, Options options);
    ~DesktopDownloadTelemetry() override;

    // The program's instance: the configured hosts, the program's store, disabled under the test harness.
    static DesktopDownloadTelemetry& instance();

    // Completes once the record is stored (at once when disabled); starts a delivery pass without waiting.
    QCoro::Task<void> event(QString attempt, QString server, QString stage, QString version, qint64 bytes = 0,
                            QString error = {});
    // One delivery pass: the oldest 20 records, stopping at the first answer that is not 202 or 400.
    QCoro::Task<void> flush();
    // Once per start: the delivery timer, the confirmation of an installation of this version.
    QCoro::Task<void> opened(QString runningVersion);
    QCoro::Task<void> markInstallation(QString attempt, QString version, QString server);
    QCoro::Task<void> clearPending();

    bool enabled() const { return m_options.enabled; }
    bool flushing() const { return m_flushing; }
    bool timerRunning() const { return m_timer && m_timer->isActive(); }
    const UpdateEndpoints& endpoints() const { return m_endpoints; }

    // The UTC text of the records' "at": ISO-8601 with milliseconds and "Z".
    static QString utcText(qint64 epochMs);
    static QString newUuid();

private:
    qint64 nowMs() const;
    nlohmann::ordered_json readQueue() const;
    void writeQueue(const nlohmann::ordered_json& records);
    void startFlushDetached();

    UpdateEndpoints m_endpoints;
    PreferenceStore& m_store;
    Options m_options;
    std::unique_ptr<cloud::CloudHttp> m_http;
    backup::SerialGate m_chain;
    bool m_flushing = false;
    QTimer* m_timer = nullptr;
};

// Starts an update task nobody waits for; its failure is logged, never let out of the event loop.
void startUpdateTaskDetached(QCoro::Task<> task, const char* context);

} // namespace mesavo::updates
