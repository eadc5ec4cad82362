/*
 * Brings the program up behind a loading screen and then shows one main screen at a time: loading,
 * start error, runtime gate or mode transition. The open function supplies the store, the services
 * and a state factory; initialize loads the state, attaches the LAN host and only then lets
 * showReady build the scope and the gate. Telemetry failures are logged and passed over, while
 * store, state or LAN attachment failures end on the error screen. The screens refer to the scope,
 * the state and the texts, so these must outlive them. A later locale change replaces the texts,
 * the scope and the gate together.
 */
#include "shell/desktop_app.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "share/desktop_share_hand_off.h"
#include "shell/desktop_environment_probe.h"
#include "shell/desktop_identity.h"
#include "shell/desktop_lan_host.h"
#include "shell/desktop_resume_watcher.h"
#include "settings/config_screen.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_runtime_gate.h"
#include "shell/desktop_shell.h"
#include "shell/desktop_usage_telemetry.h"
#include "shell/desktop_window_control.h"
#include "shell/mode_transition_screen.h"
#include "shell/qt_translations.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <qcoro/qcorotimer.h>

namespace mesavo::ui {

namespace {

void logOptionalFailure(const char* prefix, const QString& error)
{
    qWarning().noquote() << QString::fromUtf8(prefix) + error;
}

// Empty for a failure without a text of its own.
QString failureText(const std::exception_ptr& failure)
{
    // An exception_ptr reveals its type only when rethrown, so the text is recovered by throwing
    // and catching again.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

DesktopStartup openProgramStartup() { return openProgramStartupWith({}); }

DesktopStartup openProgramStartupWith(AppStatePorts ports)
{
    PreferenceStore& store = PreferenceStore::instance();
    DesktopLanHostOptions lanOptions;
    // One recorder object receives both the commands and the connections of the waiters.
    auto waiterUsage = std::make_shared<DesktopWaiterUsageRecorder>();
    lanOptions.commandRecorder = waiterUsage;
    lanOptions.connectionRecorder = waiterUsage;
    auto lanHost = std::make_shared<DesktopLanHost>(store, std::move(lanOptions));
    DesktopServices services = DesktopServices::nulls();
    services.lanHost = lanHost;
    services.share = std::make_shared<DesktopShareHandOff>();
    services.telemetry = std::make_shared<DesktopUsageTelemetry>();
    services.analytics = std::make_shared<DesktopAppAnalytics>();
    return DesktopStartup{store, std::move(services),
                          [lanHost, ports](PreferenceStore& s) {
                              AppStatePorts withTelemetry = ports;
                              if (!withTelemetry.telemetry)
                                  withTelemetry.telemetry = makeStateUsageTelemetry(s);
                              if (!withTelemetry.desktopEnvironment)
                                  withTelemetry.desktopEnvironment = std::make_shared<SessionDesktopEnvironment>();
                              return DesktopLanHost::makeState(lanHost, s, std::move(withTelemetry));
                          }};
}

// Wraps parts that are already open in an open function, so both constructors follow the same
// start-up path. The inner lambda copies services and makeState and can therefore be called
// repeatedly.
DesktopApp::DesktopApp(PreferenceStore& store, DesktopServices services, DesktopWindowControl& window,
                       MakeAppState makeState, QWidget* parent)
    : DesktopApp([&store, services = std::move(services), makeState = std::move(makeState)] {
          return DesktopStartup{store, services, makeState};
      }, window, parent)
{
}

// Until initialize has run the open function, the null services stand in and there is no state.
// The window control is held by reference and must outlive this widget.
DesktopApp::DesktopApp(std::function<DesktopStartup()> open, DesktopWindowControl& window, QWidget* parent)
    : QWidget(parent), m_open(std::move(open)), m_services(DesktopServices::nulls()), m_window(window),
      m_heartbeat(new QTimer(this))
{
    setObjectName(QStringLiteral("desktop-app"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SnackbarHost::install(this);
    m_heartbeat->setInterval(kHeartbeatMs);
    connect(m_heartbeat, &QTimer::timeout, this, [this] { logHeartbeat(QStringLiteral("desktop_periodic")); });
    auto* resume = new DesktopResumeWatcher(m_window.window(), this);
    connect(resume, &DesktopResumeWatcher::resumed, this, [this] { logHeartbeat(QStringLiteral("desktop_resumed")); });
    showLoading();
    // The zero timer defers start-up to the event loop, after construction has finished, so
    // opening the store does not run inside the constructor.
    QTimer::singleShot(0, this, [this] { startDetached(initialize(), "[DESKTOP] Inicializacao:"); });
}

// Members are destroyed before the QWidget base deletes its children. Screens left to the base
// would therefore outlive the scope and the state they refer to, which is why they are deleted by
// hand here, after the listener is removed.
DesktopApp::~DesktopApp()
{
    m_heartbeat->stop();
    if (m_state && m_localeListener)
        m_state->removeListener(m_localeListener);
    delete m_content; // the screens hold the scope and the state: they go first
    m_content = nullptr;
    // Screens of an earlier locale still waiting for their deletion.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

bool DesktopApp::heartbeatRunning() const { return m_heartbeat->isActive(); }

// Runs detached, so the widget may be destroyed during any wait; self is tested after each
// co_await before members are touched. Failures are carried out of the catch blocks in a variable,
// since C++ forbids co_await inside a handler.
QCoro::Task<> DesktopApp::initialize()
{
    QPointer<DesktopApp> self(this);
    try {
        DesktopStartup opened = m_open();
        // The pointer refers to the store itself, not to the local DesktopStartup, so it stays
        // valid after opened goes out of scope.
        m_store = &opened.store;
        m_services = std::move(opened.services);
        m_makeState = std::move(opened.makeState);
    } catch (...) {
        m_error = failureText(std::current_exception());
        showFailed();
        co_return;
    }
    // Local copies keep both services alive in the coroutine frame while it is suspended, even if
    // this widget goes away.
    auto telemetry = m_services.telemetry;
    auto lan = m_services.lanHost;
    try {
        co_await telemetry->initializeCloudBackend();
    } catch (...) {
        logOptionalFailure("[DESKTOP] Firebase Auth indisponivel: ", failureText(std::current_exception()));
    }
    if (!self)
        co_return;

    // The state stays local until start-up has succeeded. On a failure m_state remains null, so
    // logHeartbeat does nothing and the heartbeat timer is not started.
    std::unique_ptr<AppState> state;
    std::optional<QString> failure; // an error may have an empty text
    try {
        state = m_makeState(*m_store);
        co_await state->initialize();
        if (const auto unread = state->loadFailure()) {
            // Memory holds defaults: a shell on them would show an empty restaurant and refuse every save.
            qWarning().noquote() << "[DESKTOP] Dados guardados ilegiveis:" << *unread;
            m_errorMessage = state->localization()->startupDataUnreadable();
            failure = *unread;
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure) {
        // Telemetry is optional: an error here is logged and start-up goes on. It is tried only
        // after the state has loaded, and the installation id is set once initialize has finished.
        try {
            co_await telemetry->initialize();
            telemetry->setUsageInstallationId(getOrCreateDesktopInstallId(*m_store));
        } catch (...) {
            logOptionalFailure("[DESKTOP] Telemetria indisponivel: ", failureText(std::current_exception()));
        }
        if (!self)
            co_return;
        try {
            // Attaching comes before the first screen and before restoreState below. Unlike
            // telemetry, a failure here stops start-up.
            lan->attach(*state);
        } catch (...) {
            failure = failureText(std::current_exception());
        }
    }
    if (failure) {
        m_error = *failure;
        showFailed();
        co_return;
    }

    // Ownership moves before showReady, which reads the locale and builds the scope from m_state.
    // The heartbeat also needs it, so the start-up report follows.
    m_state = std::move(state);
    showReady();
    logHeartbeat(QStringLiteral("desktop_startup"));
    m_heartbeat->start();
    // Loads the trusted waiter devices only: a server that was running is not restarted at start.
    startDetached(lan->restoreState(false), "[DESKTOP] Servidor local:");
}

void DesktopApp::logHeartbeat(const QString& trigger)
{
    // The resume watcher is connected from the constructor on, so a resume can arrive while the
    // state is still loading; it is then dropped.
    if (!m_state)
        return;
    const bool waiter = m_state->modeManager().mode() == AppMode::garcom;
    startDetached(m_services.telemetry->logHeartbeat(waiter, trigger), "[DESKTOP] Telemetria:");
}

void DesktopApp::setContent(QWidget* content)
{
    if (m_content) {
        // The old screen may be the sender of the signal being handled, as when a finished mode
        // transition calls showReady, so it is not deleted on the spot. Hiding it takes it out of
        // the layout until the event loop deletes it.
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
    // Start-up may fail before the chosen language is known: the system's language speaks then.
    std::unique_ptr<AppLocalizations> system;
    if (!m_l10n)
        system = lookupAppLocalizations(resolveInterfaceLocale(AppLocale::systemPreferred()));
    const AppLocalizations& t = m_l10n ? *m_l10n : *system;
    // A ready-made message wins over the failure text. Without one, the failure is put into the
    // general sentence, and an empty failure is replaced by the unknown-error text.
    auto* text = new QLabel(m_errorMessage.value_or(t.desktopStartFailed(m_error.isEmpty() ? t.unknownError() : m_error)), screen);
    text->setObjectName(QStringLiteral("desktop-start-error-text"));
    text->setWordWrap(true);
    text->setFixedWidth(520); // a wrapped label would otherwise take a narrow column
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(theme::onSurface.name()));
    column->addWidget(text, 0, Qt::AlignCenter);
    setContent(screen);
}

// Runs at start, after a mode transition and after a locale change. Only the first run creates the
// texts, the scope and the listener; later runs find m_l10n set and just build a new gate on the
// current scope.
void DesktopApp::showReady()
{
    m_phase = Phase::ready;
    if (!m_l10n) {
        m_l10n = lookupAppLocalizations(effectiveLocale());
        QtTranslations::instance().apply(m_l10n->localeName());
        // The scope takes the texts by dereferencing m_l10n, so m_l10n must be filled first.
        m_scope.emplace(DesktopScope{*m_state, *m_store, *m_l10n, m_services, m_window,
                                     [this](const QString& label) { showModeTransition(label); }});
        // Notifications are merged: if three arrive before the event loop runs, the first queues
        // the check and the other two return at the flag. Queuing also keeps the screens from
        // being replaced while the state is still notifying its listeners.
        m_localeListener = m_state->addListener([self = QPointer<DesktopApp>(this)] {
            if (!self || self->m_localeQueued)
                return;
            self->m_localeQueued = true;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (!self)
                        return;
                    // Cleared before the check, so a change made during it can queue another one.
                    self->m_localeQueued = false;
                    self->followInterfaceLocale();
                },
                Qt::QueuedConnection);
        });
    }
    m_gate = new DesktopRuntimeGate(*m_scope, this);
    setContent(m_gate);
}

void DesktopApp::showModeTransition(const QString& modeLabel)
{
    if (!m_scope)
        return;
    // The gate is about to be deleted by setContent; clearing the pointer stops
    // reopenSystemSettings from searching it for a shell.
    m_gate = nullptr;
    auto* screen = new ModeTransitionScreen(*m_l10n, modeLabel, this);
    connect(screen, &ModeTransitionScreen::finished, this, [this] { showReady(); });
    setContent(screen);
}

AppLocale DesktopApp::effectiveLocale() const
{
    // The language chosen in the state comes first; without a choice the system's preferred one is
    // resolved. Needs m_state to be set.
    const auto chosen = m_state->appLocale();
    return chosen ? *chosen : resolveInterfaceLocale(AppLocale::systemPreferred());
}

QString DesktopApp::interfaceLocaleName() const
{
    return m_l10n ? m_l10n->localeName() : QString();
}

// A new interface locale rebuilds the whole frame in it and comes back to the system settings.
void DesktopApp::followInterfaceLocale()
{
    if (!m_state || !m_l10n || m_phase != Phase::ready)
        return;
    std::unique_ptr<AppLocalizations> next;
    try {
        // The new texts are fetched before anything is changed, so a failed lookup leaves the
        // present interface as it is.
        next = lookupAppLocalizations(effectiveLocale());
    } catch (const std::exception& error) {
        logOptionalFailure("[DESKTOP] Idioma: ", QString::fromUtf8(error.what()));
        return;
    }
    // The listener runs for state changes of other kinds too; an equal locale name ends the work
    // here without rebuilding the screens.
    if (next->localeName() == m_l10n->localeName())
        return;
    // The old texts are kept, not freed: screens waiting for deleteLater() may still refer to
    // them.
    m_retiredL10n.push_back(std::move(m_l10n));
    m_l10n = std::move(next);
    QtTranslations::instance().apply(m_l10n->localeName());
    // The scope is replaced before showReady, because the new gate is built on it and the previous
    // scope was made with the old texts.
    m_scope.emplace(DesktopScope{*m_state, *m_store, *m_l10n, m_services, m_window,
                                 [this](const QString& label) { showModeTransition(label); }});
    showReady();
    startDetached(reopenSystemSettings(), "[DESKTOP] Idioma:");
}

QCoro::Task<> DesktopApp::reopenSystemSettings()
{
    QPointer<DesktopApp> self(this);
    // The new gate builds its shell once it has read the runtime mode, a moment after it is shown.
    DesktopShell* shell = nullptr;
    // Looks at once, then every 20 ms, for at most 250 waits or about 5 seconds. m_gate is read
    // anew on each pass because a mode transition can clear or replace it in between; if no shell
    // appears, the settings are simply not reopened.
    for (int attempt = 0; attempt < 250 && !shell; ++attempt) {
        shell = m_gate ? m_gate->findChild<DesktopShell*>() : nullptr;
        if (shell)
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (!self)
            co_return;
    }
    if (!shell)
        co_return;
    // Selecting a destination is another wait, during which the shell can be replaced while this
    // widget lives on, so both are guarded.
    QPointer<DesktopShell> guard(shell);
    auto select = shell->selectDestination(kSettingsDestination);
    co_await std::move(select);
    if (!self || !guard)
        co_return;
    // The cast gives null when the page is absent or of another type, and then neither the section
    // nor the message is shown.
    auto* settings = qobject_cast<ConfigScreen*>(guard->page(kSettingsDestination));
    if (!settings)
        co_return;
    settings->openSection(QStringLiteral("system"), std::nullopt);
    showSnackbar(settings, SnackbarRequest(m_l10n->languageUpdated(), std::nullopt, {}, 2000));
}

} // namespace mesavo::ui
