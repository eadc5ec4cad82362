/*
 * Fills itself with the screen that fits the stored runtime mode: the waiter shell, a placeholder
 * when there is no waiter client, or the server's first-run gate. The constructor puts up a
 * progress ring, load() reads the mode on a later turn, and rebuild(), registered as the
 * controller's listener, swaps m_current. Each screen gets a callback into selectMode(), so a
 * switch made inside a screen ends with that screen being replaced.
 */
#include "shell/desktop_runtime_gate.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_first_run_gate.h"
#include "state/app_state.h"
#include "waiter/desktop_waiter_shell.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace mesavo::ui {

namespace {

AppMode appModeFor(DesktopRuntimeMode mode)
{
    return mode == DesktopRuntimeMode::waiter ? AppMode::garcom : AppMode::servidor;
}

QWidget* progressScreen(QWidget* parent)
{
    auto* screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("desktop-gate-progress"));
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(new ProgressRing(40, 4, {}, screen), 0, Qt::AlignCenter);
    return screen;
}

} // namespace

DesktopRuntimeGate::DesktopRuntimeGate(const DesktopScope& scope, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_controller(scope.store)
{
    setObjectName(QStringLiteral("desktop-runtime-gate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listener = m_controller.addListener([this] { rebuild(); });
    rebuild();
    // The first build shows the progress screen; the stored mode is read on the next turn.
    QTimer::singleShot(0, this, [this] { startDetached(load(), "[DESKTOP] Modo de execucao:"); });
}

DesktopRuntimeGate::~DesktopRuntimeGate()
{
    // The listener captures this, so it is taken off before the members are destroyed.
    m_controller.removeListener(m_listener);
}

QCoro::Task<> DesktopRuntimeGate::load()
{
    m_controller.load();
    // Noted before the fallback hides the difference between a stored server mode and no mode at
    // all; only the latter is written back.
    const bool nothingStored = !m_controller.mode().has_value();
    const DesktopRuntimeMode mode = m_controller.mode().value_or(DesktopRuntimeMode::server);
    syncAppMode(mode);
    if (nothingStored)
        m_controller.select(DesktopRuntimeMode::server); // the default is written on the first start
    co_return;
}

void DesktopRuntimeGate::syncAppMode(DesktopRuntimeMode mode)
{
    AppModeManager& modes = m_scope.state.modeManager();
    // An unchanged mode stops here, so a start whose stored mode already matches sends no mode
    // change to telemetry.
    if (modes.mode() == appModeFor(mode))
        return;
    modes.setMode(appModeFor(mode));
    startDetached(m_scope.services.telemetry->logModeChange(mode == DesktopRuntimeMode::waiter), "[DESKTOP] Telemetria:");
}

// The app mode is switched before the controller, so that a screen built by rebuild() for the new
// choice finds it already in place. Nothing is awaited; it is a coroutine to fit the callbacks
// given to the screens.
QCoro::Task<> DesktopRuntimeGate::selectMode(DesktopRuntimeMode mode)
{
    syncAppMode(mode);
    m_controller.select(mode);
    co_return;
}

void DesktopRuntimeGate::rebuild()
{
    if (!m_controller.isLoaded()) {
        // Keeps a repeated call before loading from adding a second progress screen.
        if (!m_showingProgress) {
            m_current = progressScreen(this);
            layout()->addWidget(m_current);
            m_showingProgress = true;
        }
        return;
    }
    const DesktopRuntimeMode mode = m_controller.mode().value_or(DesktopRuntimeMode::server);
    // Selecting the mode already on show keeps its screen and the state in it. The progress flag
    // is tested too, because the ring has to be replaced whatever m_shown holds.
    if (m_shown == mode && !m_showingProgress)
        return;
    if (m_current) {
        // Later, not now: the switch that led here is still running inside the old path.
        m_current->hide();
        m_current->deleteLater();
    }
    m_showingProgress = false;
    m_shown = mode;
    // The callbacks below can outlive the gate; the pointer then turns null and they do nothing.
    QPointer<DesktopRuntimeGate> self(this);
    // Waiter mode needs a client to talk through; without one the next branch still gives the user
    // a way back to server mode.
    if (mode == DesktopRuntimeMode::waiter && m_scope.services.waiterClient) {
        m_current = new DesktopWaiterShell(m_scope, *m_scope.services.waiterClient, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->selectMode(DesktopRuntimeMode::server);
        }, {}, this);
    } else if (mode == DesktopRuntimeMode::waiter) {
        m_current = new DesktopWaiterPlaceholder(m_scope.l10n, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->selectMode(DesktopRuntimeMode::server);
        }, this);
    } else {
        m_current = new DesktopFirstRunGate(m_scope, [self]() -> QCoro::Task<> {
            if (self)
                co_await self->selectMode(DesktopRuntimeMode::waiter);
        }, this);
    }
    layout()->addWidget(m_current);
    // A child made after its parent is on screen starts hidden, so it is shown explicitly.
    m_current->show();
}

DesktopWaiterPlaceholder::DesktopWaiterPlaceholder(const AppLocalizations& l10n, std::function<QCoro::Task<>()> onSwitchToServer,
                                                   QWidget* parent)
    : QWidget(parent), m_onSwitchToServer(std::move(onSwitchToServer))
{
    setObjectName(QStringLiteral("desktop-waiter-placeholder"));
    auto* outer = new QVBoxLayout(this);
    auto* card = new Card(this, 40);
    card->setFixedWidth(520);
    auto* column = card->contentLayout();
    column->setSpacing(14);
    column->addWidget(new IconLabel(MaterialIcon::roomService, 48, theme::primary, card), 0, Qt::AlignHCenter);
    auto* title = new QLabel(l10n.desktopModeWaiter(), card);
    title->setProperty(textRole::property, textRole::headline);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("border: none;"));
    column->addWidget(title);
    auto* text = new QLabel(l10n.desktopWaiterPlaceholderText(), card);
    text->setObjectName(QStringLiteral("desktop-waiter-placeholder-text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("border: none; color: %1; font-size: 14px;").arg(theme::mutedText.name()));
    column->addWidget(text);
    column->addSpacing(6);
    auto* back = new QPushButton(l10n.desktopWaiterPlaceholderBack(), card);
    back->setObjectName(QStringLiteral("waiter-switch-to-server"));
    back->setProperty(variant::property, variant::filled);
    back->setCursor(Qt::PointingHandCursor);
    // The callback leads through selectMode() to rebuild(), which hides this placeholder and
    // schedules its deletion while the click is still being handled.
    connect(back, &QPushButton::clicked, this, [this] { startDetached(m_onSwitchToServer(), "[DESKTOP] Troca de modo:"); });
    column->addWidget(back, 0, Qt::AlignHCenter);
    outer->addWidget(card, 0, Qt::AlignCenter);
}

} // namespace mesavo::ui
