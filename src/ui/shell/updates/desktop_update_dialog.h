#pragma once

// The one place the user acts on an update: the version and its notes, the download with its progress, the
// hand-off, and the shell's hooks that save everything and end the program. Not closed by a click outside,
// nor by Esc or the window's close while an attempt runs.

#include "kit/rounded_dialog.h"
#include "shell/ports/desktop_ports.h"
#include "updates/desktop_update_manifest.h"
#include "updates/update_endpoints.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::updates {
class DesktopDownloadTelemetry;
class DesktopUpdateDownload;
class DesktopUpdateInstaller;
} // namespace mesavo::updates

namespace mesavo::ui {

class DesktopUpdateDialog : public RoundedDialog {
    Q_OBJECT
public:
    struct Dependencies {
        updates::UpdateEndpoints endpoints;
        updates::UpdateNetworkOptions network;
        updates::DesktopDownloadTelemetry* telemetry = nullptr; // none: the program's
        std::function<std::unique_ptr<updates::DesktopUpdateInstaller>()> makeInstaller; // none: the program's helper
        QString updatesFolder; // empty: "updates" under the application's local data folder
    };

    // What a running attempt is doing; idle between attempts.
    enum class Stage { idle, downloading, verifying, preparing };

    DesktopUpdateDialog(const AppLocalizations& l10n, updates::DesktopUpdateManifest manifest,
                        UpdatePort::InstallHooks hooks, Dependencies dependencies, QWidget* parent);
    ~DesktopUpdateDialog() override;

    bool busy() const { return m_busy; }
    bool canCancel() const { return m_canCancel; }
    Stage stage() const { return m_stage; }
    const std::optional<QString>& errorText() const { return m_error; }

    // "12.5 MB de 80.0 MB · 15%", or "3.0 MB" without a length.
    static QString progressLine(const AppLocalizations& l10n, qint64 received, std::optional<qint64> total,
                                bool determinate);
    // "Baixando", "Verificando arquivo", "Preparando instalação"; empty when idle.
    static QString stageText(const AppLocalizations& l10n, Stage stage);

public Q_SLOTS:
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<> start();
    void cancelDownload();
    void render();
    bool onScreen() const { return !m_closed; }

    const AppLocalizations& m_l10n;
    updates::DesktopUpdateManifest m_manifest;
    UpdatePort::InstallHooks m_hooks;
    Dependencies m_deps;
    std::shared_ptr<updates::DesktopUpdateDownload> m_download;
    bool m_busy = false;
    bool m_canCancel = false;
    bool m_cancelRequested = false;
    bool m_closed = false;
    std::optional<QString> m_error;
    Stage m_stage = Stage::idle;
    qint64 m_received = 0;
    std::optional<qint64> m_total;

    QWidget* m_body;
    QScrollArea* m_scroll;
    QLabel* m_stageLabel;
    QProgressBar* m_bar;
    QLabel* m_progressLabel;
    QLabel* m_errorLabel;
    QPushButton* m_later;
    QPushButton* m_cancel;
    QPushButton* m_primary;
};

} // namespace mesavo::ui
