#pragma once

// The update check: the manifest from the download server, else from the fallback host, validated and
// cached; a failed check answers with the cached manifest. Used from the UI event loop only.

#include "updates/desktop_update_manifest.h"
#include "updates/update_endpoints.h"

#include <QCoroTask>
#include <functional>
#include <memory>

namespace mesavo {
class Clock;
class PreferenceStore;
namespace cloud {
class CloudHttp;
}
} // namespace mesavo

namespace mesavo::updates {

class DesktopDownloadTelemetry;

inline const QString kUpdateLastCheckKey = QStringLiteral("mesavo_desktop_update_last_check_v1");
inline const QString kUpdateManifestKey = QStringLiteral("mesavo_desktop_update_manifest_v1");
inline const QString kUpdateErrorKey = QStringLiteral("mesavo_desktop_update_error_v1");

class DesktopUpdateService {
public:
    struct Options {
        UpdateNetworkOptions network;
        std::shared_ptr<Clock> clock;            // none: the installed clock
        std::function<QString()> runningVersion; // none: the program's
        DesktopDownloadTelemetry* telemetry = nullptr; // none: the program's instance
    };

    DesktopUpdateService(UpdateEndpoints endpoints, PreferenceStore& store, Options options);
    ~DesktopUpdateService();

    // Absorbs every network, manifest and store-write failure (recorded under the error key).
    QCoro::Task<DesktopUpdateCheckResult> check();
    void dispose();

private:
    qint64 nowMs() const;
    std::optional<DesktopUpdateManifest> cachedManifest() const;
    QCoro::Task<QByteArray> fetch(QUrl url);

    UpdateEndpoints m_endpoints;
    PreferenceStore& m_store;
    Options m_options;
    std::unique_ptr<cloud::CloudHttp> m_http;
};

} // namespace mesavo::updates
