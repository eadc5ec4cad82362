#pragma once

// Fetches the release a validated manifest names into the updates folder: only from the update hosts, only
// over https, following redirects by hand under the same rule, streamed to "<sha256>.zip.part" and moved to
// "<sha256>.zip" once its digest matches. A verified file is reused by later attempts.

#include "updates/desktop_update_manifest.h"
#include "updates/update_endpoints.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace mesavo::updates {

class DesktopDownloadTelemetry;

class DesktopUpdateDownload {
public:
    using ProgressCallback = std::function<void(qint64 received, std::optional<qint64> total)>;
    using VerifyingCallback = std::function<void()>;

    struct Options {
        UpdateNetworkOptions network;
        DesktopDownloadTelemetry* telemetry = nullptr; // none: the program's instance
    };

    DesktopUpdateDownload(QString targetFolder, UpdateEndpoints endpoints, Options options);
    ~DesktopUpdateDownload();

    // The verified file. Throws UpdateCancelled, or a failure of one of the update error kinds.
    QCoro::Task<QString> download(DesktopUpdateManifest manifest, ProgressCallback onProgress,
                                  VerifyingCallback onVerifying);
    // Takes effect at the next check, or at once for a running request (it is aborted).
    void cancel();

    // True when the SHA-256 of the file's whole content, in lowercase hexadecimal, is exactly this text.
    static QCoro::Task<bool> verify(QString filePath, QString sha256);
    bool allowed(const QUrl& url) const { return m_endpoints.allowed(url); }

    const QString& attemptId() const { return m_attempt; }
    qint64 bytesReceived() const { return m_received; }
    bool inProgress() const { return m_inProgress; }
    static QString targetFileName(const QString& sha256) { return sha256 + QStringLiteral(".zip"); }

private:
    QCoro::Task<QString> run(const DesktopUpdateManifest& manifest, const ProgressCallback& onProgress,
                             const VerifyingCallback& onVerifying, const QString& target, const QString& part,
                             const QString& server);
    void throwIfCancelled() const;

    QString m_folder;
    UpdateEndpoints m_endpoints;
    Options m_options;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
    bool m_inProgress = false;
    QString m_attempt;
    qint64 m_received = 0;
};

} // namespace mesavo::updates
