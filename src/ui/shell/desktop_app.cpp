#include "shell/desktop_app.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations_lookup.h"
#include "shell/desktop_identity.h"
#include "shell/desktop_runtime_gate.h"
#include "shell/desktop_window_control.h"
#include "shell/mode_transition_screen.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace mesavo::ui {

namespace {

void logOptionalFailure(const char* prefix, const QString& error)
{
    qWarning().noquote() << QString::fromUtf8(prefix) + error;
}

} // namespace

DesktopApp::DesktopApp(PreferenceStore& store, DesktopServices services, DesktopWindowControl& window,
                       std::function<std::unique_ptr<AppState>(PreferenceStore&)> makeState, QWidget* parent)
    : QWidget(parent), m_store(store), m_services(std::move(services)), m_window(window), m_makeState(std::move(makeState)),
      m_heartbeat(new QTimer(this))
{
    setObjectName(QStringLiteral("desktop-app"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SnackbarHost::install(this);
    m_heartbeat->setInterval(kHeartbeatMs);
    connect(m_heartbeat, &QTimer::timeout, this, [this] { logHeartbeat(QStringLiteral("desktop_periodic")); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_wasInactive)
            logHeartbeat(QStringLiteral("desktop_resumed"));
        m_wasInactive = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    });
    showLoading();
    QTimer::singleShot(0, this, [this] { startDetached(initialize(), "[DESKTOP] Inicializacao:"); });
}

DesktopApp::~DesktopApp()
{
    m_heartbeat->stop();
    delete m_content; // the screens hold the scope and the state: they go first
    m_content = nullptr;
}

bool DesktopApp::heartbeatRunning() const { return m_heartbeat->isActive(); }

QCoro::Task<> DesktopApp::initialize()
{
    QPointer<DesktopApp> self(this);
    auto telemetry = m_services.telemetry;
    auto lan = m_services.lanHost;
    try {
        co_await telemetry->initializeCloudBackend();
    } catch (const std::exception& error) {
        logOptionalFailure("[DESKTOP] Firebase Auth indisponivel: ", QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;

    std::unique_ptr<AppState> state;
    QString failure;
    try {
        state = m_makeState(m_store);
        co_await state->initialize();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        try {
            co_await telemetry->initialize();
            getOrCreateDesktopInstallId(m_store);
        } catch (const std::exception& error) {
            logOptionalFailure("[DESKTOP] Telemetria indisponivel: ", QString::fromUtf8(error.what()));
        }
        if (!self)
            co_return;
        try {
            lan->attach(*state);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    if (!failure.isEmpty()) {
        m_error = failure;
        showFailed();
        co_return;
    }

    m_state = std::move(state);
    showReady();
    logHeartbeat(QStringLiteral("desktop_startup"));
    m_heartbeat->start();
    // Loads the trusted waiter devices only: a server that was running is not restarted at start.
    startDetached(lan->restoreState(false), "[DESKTOP] Servidor local:");
}

void DesktopApp::logHeartbeat(const QString& trigger)
{
    if (!m_state)
        return;
    const bool waiter = m_state->modeManager().mode() == AppMode::garcom;
    startDetached(m_services.telemetry->logHeartbeat(waiter, trigger), "[DESKTOP] Telemetria:");
}

void DesktopApp::setContent(QWidget* content)
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
    content->show();
}

void DesktopApp::showLoading()
{
    m_phase = Phase::loading;
    auto* screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("desktop-loading"));
    auto* column = new QVBoxLayout(screen);
    column->addWidget(new ProgressRing(44, 4, {}, screen), 0, Qt::AlignCenter);
    setContent(screen);
}

void DesktopApp::showFailed()
{
    m_phase = Phase::failed;
    auto* screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("desktop-start-error"));
    auto* column = new QVBoxLayout(screen);
    auto* text = new QLabel(QStringLiteral("Nao foi possivel iniciar o Mesavo Desktop: ") + m_error, screen);
    text->setObjectName(QStringLiteral("desktop-start-error-text"));
    text->setWordWrap(true);
    text->setMaximumWidth(520);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(theme::onSurface.name()));
    column->addWidget(text, 0, Qt::AlignCenter);
    setContent(screen);
}

void DesktopApp::showReady()
{
    m_phase = Phase::ready;
    if (!m_l10n) {
        const auto chosen = m_state->appLocale();
        const AppLocale locale = chosen ? *chosen : resolveInterfaceLocale(AppLocale::systemPreferred());
        m_l10n = lookupAppLocalizations(locale);
        m_scope.emplace(DesktopScope{*m_state, m_store, *m_l10n, m_services, m_window,
                                     [this](const QString& label) { showModeTransition(label); }});
    }
    m_gate = new DesktopRuntimeGate(*m_scope, this);
    setContent(m_gate);
}

void DesktopApp::showModeTransition(const QString& modeLabel)
{
    if (!m_scope)
        return;
    m_gate = nullptr;
    auto* screen = new ModeTransitionScreen(*m_l10n, modeLabel, this);
    connect(screen, &ModeTransitionScreen::finished, this, [this] { showReady(); });
    setContent(screen);
}

} // namespace mesavo::ui
