/*
 * Offers a newer program version and carries out the update from one coroutine, start(). It
 * downloads and verifies the file, prepares the installer, runs the owner's beforeInstall hook,
 * commits, and at last calls installReady. The state lives in a few members that render() turns
 * into widgets, so each change to them is followed by a render(). The dialog can disappear during
 * a wait, so the coroutine works on copies and reaches the dialog through a guarded pointer.
 */
#include "shell/updates/desktop_update_dialog.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/material_icon.h"
#include "l10n/app_localizations.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/desktop_update_download.h"
#include "updates/desktop_update_installer.h"
#include "updates/update_errors.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>

namespace mesavo::ui {

namespace {
// 1024 × 1024, so 5242880 bytes show as 5.0.
constexpr double kBytesPerMegabyte = 1048576.0;
} // namespace

// With 5242880 of 20971520 bytes the figures are 5.0 and 20.0, followed by " · 25%" when
// determinate is set. Without a total only the received amount appears.
QString DesktopUpdateDialog::progressLine(const AppLocalizations& l10n, qint64 received, std::optional<qint64> total,
                                          bool determinate)
{
    // Decimals with a point whatever the locale.
    const auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / kBytesPerMegabyte, 'f', 1); };
    QString line = total ? l10n.desktopUpdateProgressOf(megabytes(received), megabytes(*total))
                         : l10n.desktopUpdateMegabytes(megabytes(received));
    // The lower bound of 1 keeps a total of zero out of the division.
    if (determinate && total && *total >= 1) {
        const double fraction = std::clamp(double(received) / double(*total), 0.0, 1.0);
        // The fraction is cut, not rounded: 99.9 percent shows as 99%, so 100% appears only once
        // the full total has arrived. The clamp holds it there if more bytes come than announced.
        line += QStringLiteral(" · %1%").arg(int(fraction * 100));
    }
    return line;
}

QString DesktopUpdateDialog::stageText(const AppLocalizations& l10n, Stage stage)
{
    switch (stage) {
    case Stage::downloading:
        return l10n.desktopUpdateStageDownloading();
    case Stage::verifying:
        return l10n.desktopUpdateStageVerifying();
    case Stage::preparing:
        return l10n.desktopUpdateStagePreparing();
    case Stage::idle:
        break;
    }
    return {};
}

// Creates every widget once, including those for progress and errors; the closing render() decides
// which of them show first.
DesktopUpdateDialog::DesktopUpdateDialog(const AppLocalizations& l10n, updates::DesktopUpdateManifest manifest,
                                         UpdatePort::InstallHooks hooks, Dependencies dependencies, QWidget* parent)
    : RoundedDialog(Frame{14}, parent), m_l10n(l10n), m_manifest(std::move(manifest)), m_hooks(std::move(hooks)),
      m_deps(std::move(dependencies))
{
    setObjectName(QStringLiteral("update-dialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);

    auto* heading = new QLabel(m_l10n.desktopUpdateNotice(m_manifest.version()), this);
    heading->setObjectName(QStringLiteral("update-dialog-title"));
    heading->setProperty(textRole::property, textRole::title);
    column->addWidget(heading);

    auto* body = new QWidget(this);
    m_body = body;
    body->setFixedWidth(460);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);
    auto* notes = new QLabel(m_manifest.notes().isEmpty() ? m_l10n.desktopUpdateDefaultNotes() : m_manifest.notes(),
                             body);
    notes->setObjectName(QStringLiteral("update-dialog-notes"));
    notes->setWordWrap(true);
    // The notes come from the manifest, so any markup in them is shown as typed and not
    // interpreted.
    notes->setTextFormat(Qt::PlainText);
    notes->setProperty(textRole::property, textRole::body);
    bodyColumn->addWidget(notes);
    auto* warning = new QLabel(m_l10n.desktopUpdateClosesWarning(), body);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #4A5257; font-size: 13px;"));
    bodyColumn->addWidget(warning);
    m_stageLabel = new QLabel(body);
    m_stageLabel->setObjectName(QStringLiteral("update-dialog-stage"));
    m_stageLabel->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    bodyColumn->addWidget(m_stageLabel);
    m_bar = new QProgressBar(body);
    m_bar->setObjectName(QStringLiteral("update-dialog-progress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    bodyColumn->addWidget(m_bar);
    m_progressLabel = new QLabel(body);
    m_progressLabel->setObjectName(QStringLiteral("update-dialog-progress-line"));
    m_progressLabel->setProperty(textRole::property, textRole::caption);
    bodyColumn->addWidget(m_progressLabel);
    m_errorLabel = new QLabel(body);
    m_errorLabel->setObjectName(QStringLiteral("update-dialog-error"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(theme::error.name()));
    bodyColumn->addWidget(m_errorLabel);

    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Same width as the body and as the width render() measures with; the three must change
    // together or the computed height will not fit the text.
    scroll->setFixedWidth(460);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(scroll);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_later = new QPushButton(m_l10n.uiAgoraNao(), this);
    m_later->setObjectName(QStringLiteral("update-dialog-later"));
    m_later->setProperty(variant::property, variant::text);
    m_cancel = new QPushButton(m_l10n.desktopUpdateCancelDownload(), this);
    m_cancel->setObjectName(QStringLiteral("update-dialog-cancel"));
    m_cancel->setProperty(variant::property, variant::text);
    m_primary = new QPushButton(this);
    m_primary->setObjectName(QStringLiteral("update-dialog-start"));
    m_primary->setProperty(variant::property, variant::filled);
    m_primary->setIcon(makeIcon(MaterialIcon::systemUpdate, Qt::white, 18));
    m_primary->setDefault(true);
    buttons->addWidget(m_later);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_primary);
    column->addLayout(buttons);

    connect(m_later, &QPushButton::clicked, this, &DesktopUpdateDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelDownload(); });
    // The click handler cannot await, so the coroutine runs detached under a log prefix.
    connect(m_primary, &QPushButton::clicked, this, [this] { startDetached(start(), "[UPDATE] Atualizacao:"); });
    render();
}

// start() holds its own reference to the download, which would therefore go on after the dialog is
// gone; the cancel asks it to end.
DesktopUpdateDialog::~DesktopUpdateDialog()
{
    if (m_download)
        m_download->cancel();
}

// Safe to call repeatedly, as it derives everything from the members. While busy it swaps the two
// start buttons for the stage, the bar and, if allowed, the cancel button.
void DesktopUpdateDialog::render()
{
    m_stageLabel->setText(stageText(m_l10n, m_stage));
    m_stageLabel->setVisible(m_busy);
    m_bar->setVisible(m_busy);
    const bool determinate = m_busy && m_stage == Stage::downloading && m_total && *m_total >= 1;
    if (determinate) {
        m_bar->setRange(0, 1000);
        // The bar counts in thousandths for smoother movement than percent: a quarter of the
        // download sets 250.
        m_bar->setValue(int(std::clamp(double(m_received) / double(*m_total), 0.0, 1.0) * 1000));
    } else {
        // An empty range makes QProgressBar show its moving "busy" pattern, used for an unknown
        // total and for the stages after the download.
        m_bar->setRange(0, 0);
    }
    m_progressLabel->setVisible(m_busy && m_stage == Stage::downloading);
    m_progressLabel->setText(progressLine(m_l10n, m_received, m_total, determinate));
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_later->setVisible(!m_busy);
    m_cancel->setVisible(m_busy && m_canCancel);
    m_primary->setVisible(!m_busy);
    // A cancelled attempt also leaves a message in m_error, so it too offers "try again".
    m_primary->setText(m_error ? m_l10n.uiTentarNovamente() : m_l10n.desktopUpdateNow());
    // The body scrolls only past what a screen allows; otherwise it takes the height of what it shows.
    m_body->layout()->activate();
    // The wrapped labels need more height the narrower they are, so the height is asked for at the
    // real width; the plain size hint does not take that width into account.
    const int wanted = m_body->layout()->hasHeightForWidth() ? m_body->layout()->totalHeightForWidth(460)
                                                              : m_body->sizeHint().height();
    m_scroll->setFixedHeight(std::min(wanted, 420));
    adjustSize();
}

// Refused during an attempt, so the "later" path and the Escape key cannot leave an installation
// half way; cancelDownload() is the way out while it is offered.
void DesktopUpdateDialog::reject()
{
    if (m_busy)
        return;
    RoundedDialog::reject();
}

// The window's close button follows the same rule as reject().
void DesktopUpdateDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    RoundedDialog::closeEvent(event);
}

void DesktopUpdateDialog::done(int result)
{
    // Leaving the screen ends the attempt's download.
    m_closed = true;
    if (m_download)
        m_download->cancel();
    RoundedDialog::done(result);
}

// Only asks for the end: m_busy stays set until start() has seen the cancellation and restored the
// buttons. The flag is kept so that a late progress report does not bring the cancel button back.
void DesktopUpdateDialog::cancelDownload()
{
    m_cancelRequested = true;
    if (m_download)
        m_download->cancel();
    m_canCancel = false;
    render();
}

// One attempt from click to hand-over. m_busy is set before the first wait, so a second click
// during an attempt returns at once; a retry begins with all progress and error state reset.
QCoro::Task<> DesktopUpdateDialog::start()
{
    if (m_busy)
        co_return;
    QPointer<DesktopUpdateDialog> self(this);
    m_closed = false;
    m_busy = true;
    m_cancelRequested = false;
    m_received = 0;
    m_total.reset();
    m_canCancel = true;
    m_error.reset();
    m_stage = Stage::downloading;
    render();

    // Everything the attempt needs after a wait is copied: the dialog may be gone by then.
    auto* telemetry = m_deps.telemetry ? m_deps.telemetry : &updates::DesktopDownloadTelemetry::instance();
    std::shared_ptr<updates::DesktopUpdateInstaller> installer =
        m_deps.makeInstaller ? std::shared_ptr<updates::DesktopUpdateInstaller>(m_deps.makeInstaller())
                             : std::make_shared<updates::DesktopUpdateInstaller>();
    const updates::DesktopUpdateManifest manifest = m_manifest;
    const UpdatePort::InstallHooks hooks = m_hooks;
    const QString server = m_deps.endpoints.serverLabel(manifest.downloadUrl());
    std::shared_ptr<updates::DesktopUpdateDownload> download;
    // Tells the failure handling below whether the error came after the download had finished.
    bool preparing = false;
    std::exception_ptr failure;
    try {
        QString folder = m_deps.updatesFolder;
        if (folder.isEmpty())
            folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("updates"));
        // Takes the same route as a cancelled download, ending in the handling of UpdateCancelled
        // below.
        if (m_cancelRequested || !onScreen())
            throw updates::UpdateCancelled();
        updates::DesktopUpdateDownload::Options options;
        options.network = m_deps.network;
        options.telemetry = telemetry;
        download = std::make_shared<updates::DesktopUpdateDownload>(folder, m_deps.endpoints, options);
        // Shared with the dialog so that cancelDownload(), done() and the destructor can reach it,
        // while the local reference keeps it alive through the waits.
        m_download = download;
        // Captures the guarded pointer instead of this, since a report may arrive after the dialog
        // is destroyed.
        auto onProgress = [self](qint64 received, std::optional<qint64> total) {
            if (!self || !self->onScreen())
                return;
            self->m_stage = Stage::downloading;
            self->m_canCancel = !self->m_cancelRequested;
            self->m_received = received;
            self->m_total = total;
            self->render();
        };
        auto onVerifying = [self] {
            if (!self || !self->onScreen())
                return;
            self->m_stage = Stage::verifying;
            // From verification on the cancel button is hidden for the rest of the attempt.
            self->m_canCancel = false;
            self->render();
        };
        auto downloadTask = download->download(manifest, onProgress, onVerifying);
        const QString file = co_await std::move(downloadTask);
        // With the dialog closed or destroyed during the download, the attempt ends here, before
        // the installer has touched the file.
        if (!self || !self->onScreen())
            co_return;
        m_stage = Stage::preparing;
        m_canCancel = false;
        preparing = true;
        render();
        // Preparation comes before the hook, so a file that fails here does not cause the owner to
        // shut its services down. After this point the steps use only local copies and no longer
        // depend on the dialog.
        auto prepareTask = installer->prepare(file, manifest.sha256());
        co_await std::move(prepareTask);
        if (hooks.beforeInstall) {
            auto beforeTask = hooks.beforeInstall();
            co_await std::move(beforeTask);
        }
        // Reached only if the hook completed; an exception from it skips the commit.
        auto commitTask = installer->commit();
        co_await std::move(commitTask);
        // Recorded before installReady, because that hook ends the program and nothing after it
        // can be relied on to run.
        auto markTask = telemetry->markInstallation(download->attemptId(), manifest.version(), server);
        co_await std::move(markTask);
        if (hooks.installReady)
            hooks.installReady();
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is stored and the
        // cleanup that has to wait is done afterwards.
        failure = std::current_exception();
    }
    if (failure) {
        bool cancelled = false;
        try {
            std::rethrow_exception(failure);
        } catch (const updates::UpdateCancelled&) {
            cancelled = true;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[UPDATE] Atualização falhou:" << e.what();
        } catch (...) {
        }
        // A cancellation is the user's choice: it shows its own message and skips the warning, the
        // failure event and the installer's abort.
        if (cancelled) {
            if (self && self->onScreen())
                self->m_error = self->m_l10n.desktopUpdateCancelled();
        } else {
            // Only failures after the download are reported here, as "installation". The pending
            // record is cleared first, so that a mark already made does not stand for an
            // installation that failed.
            if (download && preparing) {
                auto clearTask = telemetry->clearPending();
                co_await std::move(clearTask);
                auto eventTask = telemetry->event(download->attemptId(), server, QStringLiteral("failed"), manifest.version(),
                                                  download->bytesReceived(), QStringLiteral("installation"));
                co_await std::move(eventTask);
            }
            // Runs for every failure other than a cancellation, even when preparation never began
            // or the dialog is gone.
            auto abortTask = installer->abort();
            co_await std::move(abortTask);
            if (self && self->onScreen())
                self->m_error = self->m_l10n.desktopUpdateFailed();
        }
    }
    // Gives the buttons back after a failure or cancellation, and also when installReady returns
    // with the dialog still on screen.
    if (self && self->onScreen()) {
        self->m_busy = false;
        self->m_canCancel = false;
        self->render();
    }
}

} // namespace mesavo::ui
