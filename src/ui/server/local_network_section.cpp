/*
 * Draws the waiters' network screen and carries out what its buttons ask of the LAN host service.
 * Host signals and app state changes lead to rebuild(), which replaces the whole content widget,
 * so anything that must outlast a redraw, such as the diagnostics snapshot, the PIN or the open
 * state of the diagnostics panel, lives in members. User actions run as detached coroutines that
 * keep a QPointer to the section and check it after waiting, because the section can be deleted
 * while a dialog or the host is still busy. A bridge created after a successful start
 * re-broadcasts app state to the terminals until the host is stopped or the section goes away.
 */
#include "server/local_network_section.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "lan/admin/desktop_server_diagnostic.h"
#include "lan/garcom_host_bridge.h"
#include "lan/local_net_service.h"
#include "server/local_network_desktop_widgets.h"
#include "server/local_network_lists.h"
#include "server/server_dialogs.h"
#include "server/server_icons.h"
#include "server/server_palette.h"
#include "shell/desktop_entry_controller.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/ports/lan_host_port.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace mesavo::ui {

namespace network_section_detail {

using namespace server_palette;

// The fixed declarations are appended straight after the caller's style, so that string has to end
// with a semicolon. Plain text format matters because some labels carry text from outside, such as
// interface addresses, which must not be read as markup.
QLabel* lanSectionLabel(const QString& text, QWidget* parent, const QString& style, bool wrap = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    return label;
}

// The rule is bound to the object name because QLabel is itself a QFrame: a bare QFrame rule would
// draw the border and the rounded background around every label inside the panel. The name
// therefore has to be a valid style sheet identifier.
QFrame* lanSectionPanel(QWidget* parent, const QString& name, const QString& background = QStringLiteral("white"))
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                             .arg(name, background, theme::border.name()));
    return frame;
}

// The text uses the accent colour darkened by a factor of 1.3, so it stays readable on the light
// tint of the same colour. The label is named after the box, for example local-network-hint-text
// inside local-network-hint, so both can be found separately.
QFrame* lanNoticeBox(QWidget* parent, const QString& name, MaterialIcon icon, const QColor& color, const QString& text)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, lanTint(color, 26), lanTint(color, 80)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new IconLabel(icon, 20, color, box), 0, Qt::AlignTop);
    auto* label = lanSectionLabel(text, box, QStringLiteral("color: %1; font-size: 13px;").arg(color.darker(130).name()), true);
    label->setObjectName(name + QStringLiteral("-text"));
    row->addWidget(label, 1);
    return box;
}

// There is no default branch, so the compiler can warn when a new hint is added without a text.
// The return after the switch covers a value outside the enumeration and yields an empty string,
// the same as for none.
QString lanHintText(const AppLocalizations& t, lan::LocalServerHint hint)
{
    switch (hint) {
    case lan::LocalServerHint::none: return {};
    case lan::LocalServerHint::noIpv4: return t.uiNenhumIpv4LocalEncontrado();
    case lan::LocalServerHint::noWifi: return t.uiNenhumaInterfaceWifiDetectada();
    case lan::LocalServerHint::emulatorAddress: return t.uiIpPrincipalPareceEmulador();
    case lan::LocalServerHint::noPrivateAddress: return t.uiInterfaceRedeSemIpv4Privado();
    }
    return {};
}

} // namespace network_section_detail

using namespace network_section_detail;

// The host service, the broadcaster and the PIN store all come from the optional lanHost port and
// stay null without it, so code that uses them has to allow for that. The first content is built
// synchronously by refreshDiagnostics(); loading the PIN and restoring the host follow as detached
// tasks and redraw when they finish.
LocalNetworkSection::LocalNetworkSection(const DesktopScope& scope, LanAdminContext context, bool desktopMode, QWidget* parent)
    : QFrame(parent), m_scope(scope), m_context(std::move(context)), m_desktopMode(desktopMode),
      m_service(scope.services.lanHost ? scope.services.lanHost->hostService() : nullptr),
      m_broadcasts(scope.services.lanHost ? scope.services.lanHost->hostBroadcasts() : nullptr),
      m_pins(scope.services.lanHost ? scope.services.lanHost->hostPinStore() : nullptr)
{
    setObjectName(QStringLiteral("local-network-section"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    if (m_service) {
        // A status change re-reads the diagnostics because the snapshot stores the host's status,
        // port and last error. Changes to clients or trusted devices do not touch the snapshot, so
        // they only queue a redraw.
        connect(m_service, &lan::LocalNetService::statusChanged, this, [this] { refreshDiagnostics(); });
        connect(m_service, &lan::LocalNetService::trustedDevicesChanged, this, [this] { scheduleRebuild(); });
        connect(m_service, &lan::LocalNetService::clientsChanged, this, [this] { scheduleRebuild(); });
        // Log lines go straight into the existing view instead of through a rebuild, so a busy
        // host does not redraw the whole screen for each entry. Replacing the text loses the
        // scroll position, hence the jump to the newest line at the bottom.
        connect(m_service, &lan::LocalNetService::logsChanged, this, [this](const QStringList& lines) {
            if (m_logsView) {
                m_logsView->setPlainText(lines.join(u'\n'));
                m_logsView->verticalScrollBar()->setValue(m_logsView->verticalScrollBar()->maximum());
            }
        });
    }
    // The listener is held by the app state, which outlives this widget, so it captures a QPointer
    // and its handle is kept for the destructor to unregister.
    m_listener = scope.state.addListener([self = QPointer<LocalNetworkSection>(this)] {
        if (self)
            self->scheduleRebuild();
    });
    // refreshDiagnostics() returns at once until this flag is set, so it must be raised before the
    // first call; otherwise no content would be built here.
    m_diagnosticsRequested = true;
    refreshDiagnostics();
    startDetached(loadSavedValues(), "[REDE LOCAL] Abertura:");
    // Only the device variant of the screen restores the host itself; in desktop mode the section
    // just monitors it.
    if (!desktopMode && m_service) {
        QPointer<LocalNetworkSection> self(this);
        lan::LocalNetService* service = m_service;
        // The host and the section are passed as parameters rather than captured. The lambda
        // object is a temporary that dies at the end of the statement, so captures would dangle
        // after the first suspension, while parameters are copied into the coroutine frame.
        startDetached([](lan::LocalNetService* host, QPointer<LocalNetworkSection> section) -> QCoro::Task<> {
            auto restoring = host->restoreState(true);
            co_await std::move(restoring);
            if (section)
                section->rebuild();
        }(service, self), "[REDE LOCAL] Restaurar servidor:");
    }
}

// The state listener is removed first so that no notification arrives during teardown. The service
// connections need no such step, since Qt drops them together with this receiver.
LocalNetworkSection::~LocalNetworkSection()
{
    m_scope.state.removeListener(m_listener);
    if (m_bridge)
        m_bridge->detach(); // the host keeps running; only the re-broadcast ends
}

// True only between a successful start() and the next detach, which happens in stop(), in
// switchMode() when it stops the host, and in the destructor.
bool LocalNetworkSection::hasHostBridge() const { return m_bridge && m_bridge->isAttached(); }

// Reads the stored PIN into m_pin and redraws. A missing store or a failed read ends with an empty
// PIN instead of an error, so the settings dialog can still open. showServerConfig() awaits this
// too, to start from what is stored.
QCoro::Task<> LocalNetworkSection::loadSavedValues()
{
    QPointer<LocalNetworkSection> self(this);
    // The local shared pointer keeps the store alive for the whole read, even if the section and
    // its own reference are destroyed while the coroutine is suspended.
    std::shared_ptr<lan::LocalNetPinStore> pins = m_pins;
    QString stored;
    if (pins) {
        try {
            auto read = pins->readPin();
            stored = co_await std::move(read);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[REDE LOCAL] PIN ilegivel:" << e.what();
        }
    }
    // The section may have been deleted during the read, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_pin = stored;
    refreshDiagnostics();
}

// Takes a new snapshot of the interfaces and the host state, then redraws at once. Other redraws
// reuse the stored snapshot, so a changed network address shows up only after a host status
// change, a PIN reload or a press on the refresh button.
void LocalNetworkSection::refreshDiagnostics()
{
    if (!m_diagnosticsRequested)
        return;
    try {
        // Without a host service the snapshot still gets made, with status stopped, the default
        // desktop port and no error. In the same way a missing interface reader counts as an empty
        // interface list.
        const auto status = m_service ? m_service->status() : lan::GarcomHostStatus::stopped;
        m_diagnostics = lan::LocalServerDiagnostics::read(
            m_context.interfaces ? m_context.interfaces->interfaces() : QList<lan::LocalNetInterface>(), status,
            m_service ? m_service->port() : lan::kDesktopServerPort, m_service ? m_service->lastError() : std::nullopt);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[REDE LOCAL] Interfaces ilegiveis:" << e.what();
        // An empty snapshot makes buildDiagnostics() show the message that the interfaces could
        // not be read, rather than leaving older addresses on screen as if they were current.
        m_diagnostics.reset();
    }
    rebuild();
}

// Merges several change notifications into one redraw. If clientsChanged and trustedDevicesChanged
// fire within the same event, the first call queues a rebuild and the second finds the flag set
// and returns, so the content is built once, when control is back in the event loop.
void LocalNetworkSection::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [self = QPointer<LocalNetworkSection>(this)] {
        if (!self)
            return;
        // The flag is cleared before rebuilding, so a change reported while the widgets are being
        // built queues another pass instead of being lost.
        self->m_rebuildQueued = false;
        self->rebuild();
    }, Qt::QueuedConnection);
}

// Builds a complete new content widget before the old one is taken out. Nothing is updated in
// place, so each builder reads the current state and values captured by button handlers are those
// of the moment of drawing.
void LocalNetworkSection::rebuild()
{
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("local-network-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (m_desktopMode) {
        column->addWidget(buildDesktopMonitor(content));
    } else {
        column->addWidget(buildModeCard(content));
        if (m_scope.state.modeManager().mode() == AppMode::servidor)
            column->addWidget(buildServerCard(content));
    }
    if (m_content) {
        // Deletion waits for the event loop, so the old content is hidden right away; otherwise
        // both versions would share the layout and be visible together until then.
        m_content->hide();
        m_content->deleteLater(); // a click on one of its buttons may be what rebuilds
    }
    m_content = content;
    m_root->addWidget(content);
}

// The desktop variant has no start or stop button and no mode choice: it shows whether the host
// runs, the team counts and the shared lists. The status chip, the metrics and the clients list
// all follow the one running value read at the top, so they agree within a drawing.
QWidget* LocalNetworkSection::buildDesktopMonitor(QWidget* parent)
{
    const bool running = m_service && m_service->status() == lan::GarcomHostStatus::running;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("local-network-desktop"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* header = lanSectionPanel(box, QStringLiteral("local-network-desktop-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto* square = new QFrame(header);
    square->setFixedSize(42, 42);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; border: none;").arg(lanTint(theme::primary)));
    auto* sq = new QVBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    sq->addWidget(new IconLabel(MaterialIcon::desktopWindows, 24, theme::primary, square), 0, Qt::AlignCenter);
    row->addWidget(square);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(lanSectionLabel(m_scope.l10n.localNetworkThisComputerIsServer(), header,
                                  QStringLiteral("font-size: 16px; font-weight: 700;")));
    texts->addWidget(lanSectionLabel(m_scope.l10n.localNetworkApprovedPhonesSend(), header,
                                  QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), true));
    row->addLayout(texts, 1);
    row->addWidget(new DesktopServerStatusChip(m_scope.l10n, running, header), 0, Qt::AlignVCenter);
    column->addWidget(header);
    if (running) {
        int connected = 0;
        int pending = 0;
        // Each client adds to at most one counter. With three approved clients and one pending,
        // the metrics receive 3 and 1; a client in a further state would be counted in neither.
        for (const auto& c : m_service->getClients()) {
            connected += c.state == GarcomConnectionState::approved ? 1 : 0;
            pending += c.state == GarcomConnectionState::pending ? 1 : 0;
        }
        column->addWidget(new DesktopTeamMetrics(m_scope.l10n, connected, pending, box));
    } else {
        column->addWidget(lanNoticeBox(box, QStringLiteral("local-network-stopped-notice"), MaterialIcon::info, lanAmber,
                                    m_scope.l10n.localNetworkServerStopped()));
    }
    column->addWidget(buildLists(box, running));
    return box;
}

// Shared by the desktop monitor and the server card. Without a host service it returns an empty
// box, so callers can add the result without a check. That early return also guarantees that the
// callbacks below, such as approve() and reject(), are reachable only when m_service is set.
QWidget* LocalNetworkSection::buildLists(QWidget* parent, bool withClients)
{
    const auto& t = m_scope.l10n;
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!m_service)
        return box;
    if (withClients)
        column->addWidget(new LocalNetworkClientsSection(
            t, m_service, m_service->getClients(),
            [this](const lan::LocalNetClientEntry& c) { startDetached(approve(c.id, c.displayName()), "[REDE LOCAL] Aprovar:"); },
            [this](const lan::LocalNetClientEntry& c) { reject(c.id, c.displayName()); },
            [this](const lan::LocalNetClientEntry& c) { disconnectClient(c.id, c.displayName()); }, box));
    // This panel gets its devices and period as values and has no link to the host. It stays
    // current only because trustedDevicesChanged and the actions of this section rebuild the
    // content.
    column->addWidget(new LocalNetworkTrustedDevicesSection(
        t, m_service->trustedDevices(), m_service->trustPeriod(),
        [this] { startDetached(changeTrustPeriod(), "[REDE LOCAL] Periodo:"); },
        [this](const TrustedDevice& d) { startDetached(confirmRemoveDevice(d.deviceId, d.name), "[REDE LOCAL] Remover:"); },
        [this] { startDetached(confirmClearAll(), "[REDE LOCAL] Limpar:"); }, box));
    return box;
}

// Draws one button per mode with the current one highlighted. A click does not change the
// highlight itself; it starts switchMode(), and the next rebuild draws whatever mode is then
// active.
QWidget* LocalNetworkSection::buildModeCard(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const AppMode current = m_scope.state.modeManager().mode();
    auto* card = lanSectionPanel(parent, QStringLiteral("local-network-mode-card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    auto* square = new QFrame(card);
    square->setFixedSize(38, 38);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(lanTint(theme::primary)));
    auto* sq = new QVBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QLabel(square);
    logo->setPixmap(QPixmap(QStringLiteral("data/logo/Mesavo_logo_2048x2048.png"))
                        .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The logo path is relative to the working directory, so loading can fail. A missing file
    // gives a null pixmap, which stays null through scaling, and the group icon is shown in its
    // place.
    if (logo->pixmap().isNull())
        sq->addWidget(new IconLabel(server_icons::groups, 22, theme::primary, square), 0, Qt::AlignCenter);
    else
        sq->addWidget(logo, 0, Qt::AlignCenter);
    head->addWidget(square);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(lanSectionLabel(t.waiterTeamTitle(), card, QStringLiteral("font-size: 16px; font-weight: 700;")));
    texts->addWidget(lanSectionLabel(t.waiterTeamModeSubtitle(), card,
                                  QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()), true));
    head->addLayout(texts, 1);
    column->addLayout(head);
    struct Option {
        AppMode mode;
        QString title;
        QString description;
        MaterialIcon icon;
        const char* name;
    };
    const Option options[] = {
        {AppMode::servidor, t.serverRoleLabel(), t.uiGerenciaPedidosGarcons(), MaterialIcon::dns, "local-network-mode-server"},
        {AppMode::garcom, t.waiterRoleLabel(), t.uiLancaPedidosRedeLocal(), MaterialIcon::roomService, "local-network-mode-waiter"},
    };
    for (const auto& o : options) {
        const bool selected = o.mode == current;
        auto* row = new QPushButton(card);
        row->setObjectName(QString::fromLatin1(o.name));
        row->setCheckable(true);
        row->setChecked(selected);
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(64);
        row->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; text-align: left; }")
                                          .arg(theme::primary.name())
                                    : QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 12px; "
                                                     "text-align: left; } QPushButton:hover { border-color: %2; }")
                                          .arg(theme::border.name(), theme::primary.name()));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(14, 10, 14, 10);
        r->setSpacing(12);
        const QColor ink = selected ? QColor(Qt::white) : theme::onSurface;
        r->addWidget(new IconLabel(o.icon, 24, selected ? QColor(Qt::white) : theme::primary, row));
        auto* tt = new QVBoxLayout();
        tt->setSpacing(0);
        tt->addWidget(lanSectionLabel(o.title, row, QStringLiteral("font-weight: 700; font-size: 14px; color: %1;").arg(ink.name())));
        tt->addWidget(lanSectionLabel(o.description, row,
                                   QStringLiteral("font-size: 12px; color: %1;").arg(selected ? QStringLiteral("rgba(255,255,255,0.85)")
                                                                                              : theme::mutedText.name())));
        r->addLayout(tt, 1);
        r->addWidget(new IconLabel(selected ? MaterialIcon::radioButtonChecked : MaterialIcon::checkBoxOutlineBlank, 22,
                                   selected ? QColor(Qt::white) : theme::outline, row));
        // The button's contents are separate child widgets. Making them transparent to the mouse
        // lets presses and hovering reach the button wherever the pointer is. The search covers
        // only children that exist already, so this loop has to come after they have all been
        // added.
        for (auto* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &QPushButton::clicked, this, [this, mode = o.mode, label = o.title, row, selected] {
            // A checkable button flips its checked state before clicked is emitted. Putting back
            // the drawn value keeps the selection on the active mode while the question is open,
            // and also when the user cancels.
            row->setChecked(selected);
            startDetached(switchMode(mode, label), "[REDE LOCAL] Trocar modo:");
        });
        column->addWidget(row);
    }
    return card;
}

// Asks for confirmation, stops a running host, sets the new mode and then shows the transition.
// Choosing the active mode does nothing. The label is taken by value because the coroutine
// outlives the button that supplied it.
QCoro::Task<> LocalNetworkSection::switchMode(AppMode mode, QString label)
{
    AppState& state = m_scope.state;
    if (mode == state.modeManager().mode())
        co_return;
    QPointer<LocalNetworkSection> self(this);
    const auto& t = m_scope.l10n;
    auto ask = askServerQuestion(this, t.uiMudarModo(label), t.uiAppSeraReiniciadoModoEscolhidoNavegacaoSeraAtualizadaAutomaticamente(),
                                 t.cancel(), t.confirm(), false);
    const bool yes = co_await std::move(ask);
    if (!self || !yes)
        co_return;
    lan::LocalNetService* service = m_service;
    const DesktopScope* scope = &m_scope;
    // A running host is shut down before the mode changes, so the device does not go on serving
    // terminals under the new mode. The bridge is detached first, which ends re-broadcasting
    // before the service it sends through goes down.
    if (service && service->status() == lan::GarcomHostStatus::running) {
        if (m_bridge)
            m_bridge->detach();
        m_bridge.reset();
        auto stopping = service->stop();
        co_await std::move(stopping);
    }
    state.modeManager().setMode(mode);
    const bool waiter = mode == AppMode::garcom;
    if (scope->services.telemetry)
        startDetached(scope->services.telemetry->logModeChange(waiter), "[REDE LOCAL] Telemetria:");
    // The runtime gate reloads the desktop's own mode after the transition and puts the device mode back
    // to it, so both are stored.
    DesktopEntryController entry(scope->store);
    entry.load();
    entry.select(waiter ? DesktopRuntimeMode::waiter : DesktopRuntimeMode::server);
    // The mode has been set and the choice handed to the entry controller by now; if the section
    // has gone, only the transition display is left out.
    if (!self)
        co_return;
    if (scope->showModeTransition)
        scope->showModeTransition(label);
}

// Every part of the card depends on one running value read here: the toggle's text and colour, the
// settings button, the hint, the clients list and the logs. The states starting and error count as
// not running.
QWidget* LocalNetworkSection::buildServerCard(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    const bool running = m_service && m_service->status() == lan::GarcomHostStatus::running;
    auto* card = lanSectionPanel(parent, QStringLiteral("local-network-server-card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    auto* circle = new QFrame(card);
    circle->setFixedSize(34, 34);
    // The radius is half the side of the 34 pixel square, which turns it into a circle. The toggle
    // below does the same with a radius of 22 for its minimum height of 44.
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 17px; border: none;").arg(lanTint(theme::primary)));
    auto* cl = new QVBoxLayout(circle);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new IconLabel(server_icons::groups, 18, theme::primary, circle), 0, Qt::AlignCenter);
    head->addWidget(circle);
    head->addWidget(lanSectionLabel(t.waiterTeamTitle(), card, QStringLiteral("font-size: 16px; font-weight: 700;")), 1);
    auto* settings = new QPushButton(makeIcon(MaterialIcon::settings, theme::mutedText, 22), QString(), card);
    settings->setObjectName(QStringLiteral("local-network-server-settings"));
    settings->setToolTip(t.uiConfiguracoesServidor());
    settings->setProperty(variant::property, variant::icon);
    settings->setFixedSize(38, 38);
    // The settings hold the PIN that terminals need to connect, so they can be opened only while
    // the host is not running.
    settings->setEnabled(!running);
    connect(settings, &QPushButton::clicked, this, [this] { startDetached(showServerConfig(), "[REDE LOCAL] Configurações:"); });
    head->addWidget(settings);
    column->addLayout(head);
    column->addWidget(lanSectionLabel(t.waiterTeamServerDescription(), card,
                                   QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name()), true));
    column->addWidget(makeDivider(card));
    auto* toggle = new QPushButton(makeIcon(running ? server_icons::stop : server_icons::playArrow, Qt::white, 22),
                                   running ? t.uiParar() : t.uiIniciar(), card);
    toggle->setObjectName(QStringLiteral("local-network-toggle"));
    toggle->setMinimumSize(180, 44);
    toggle->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 22px; "
                                         "font-size: 15px; font-weight: 700; padding: 0 22px; }")
                              .arg((running ? lanRed : lanGreen).name()));
    // The handler uses the running value from the time of drawing, so a click does what the
    // button's text says. A status change redraws the card and gives the new button the opposite
    // action.
    connect(toggle, &QPushButton::clicked, this, [this, running] {
        if (running)
            startDetached(stop(), "[REDE LOCAL] Parar:");
        else
            startDetached(start(), "[REDE LOCAL] Iniciar:");
    });
    column->addWidget(toggle, 0, Qt::AlignHCenter);
    if (running)
        column->addWidget(lanNoticeBox(card, QStringLiteral("local-network-running-hint"), server_icons::wifiTethering, lanGreen,
                                    t.uiServidorAtivoGarconsPodemEncontrarEsteDispositivoAutomaticamenteRedeLocal()));
    column->addWidget(buildLists(card, running));
    column->addWidget(buildDiagnostics(card, running));
    return card;
}

// Starts the host with the stored PIN on the configured port, then connects the bridge. It redraws
// before looking at the result, so a failed start shows up in the diagnostics and no success
// message follows.
QCoro::Task<> LocalNetworkSection::start()
{
    if (!m_service)
        co_return;
    QPointer<LocalNetworkSection> self(this);
    lan::LocalNetService* service = m_service;
    auto starting = service->startWithStoredPin(m_context.port, true);
    co_await std::move(starting);
    if (!self)
        co_return;
    rebuild();
    if (service->status() != lan::GarcomHostStatus::running)
        co_return; // the diagnostics carry the failure
    // An existing bridge is kept, so a second start does not attach another one and send changes
    // twice. A new bridge is attached before the first snapshot goes out, so that changes from
    // then on are already being followed when terminals receive the full list of orders.
    if (!m_bridge && m_broadcasts) {
        m_bridge = std::make_unique<lan::GarcomHostBridge>(m_scope.state, *m_broadcasts);
        m_bridge->attach();
        m_broadcasts->broadcastOrdersSnapshot(m_bridge->buildSnapshot());
    }
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiServidorIniciadoPortaGarconsPodemConectar(QStringLiteral("43210")))
                           .withTone(SnackbarTone::green));
}

// Detaches the bridge before stopping, so nothing more is broadcast while the host shuts down.
// Resetting it as well makes the next start() create a new bridge and send a full snapshot again.
QCoro::Task<> LocalNetworkSection::stop()
{
    if (!m_service)
        co_return;
    QPointer<LocalNetworkSection> self(this);
    if (m_bridge)
        m_bridge->detach();
    m_bridge.reset();
    auto stopping = m_service->stop();
    co_await std::move(stopping);
    if (!self)
        co_return;
    rebuild();
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiServidorParadoGarconsDesconectados()));
}

// Reloads the PIN, asks for a new one, stores it and then hands it to the host. The order matters:
// the host takes over the PIN only after it has been written, so a failed write leaves both the
// store and the host with the old one.
QCoro::Task<> LocalNetworkSection::showServerConfig()
{
    QPointer<LocalNetworkSection> self(this);
    auto reload = loadSavedValues();
    co_await std::move(reload);
    if (!self)
        co_return;
    const auto& t = m_scope.l10n;
    ServerPinDialogTexts texts{t.uiConfiguracoesServidor2(), t.uiPINAcessoOpcional(), t.uiSenhaExigidaGarconsConectarem(),
                               t.cancel(), t.save()};
    // Text reported by the dialog goes into m_pin before anything is saved. A cancelled entry does
    // not come back at the next opening, because loadSavedValues() overwrites m_pin with the
    // stored value first.
    auto ask = askServerPin(this, std::move(texts), m_pin, [self](const QString& typed) {
        if (self)
            self->m_pin = typed;
    });
    const std::optional<QString> saved = co_await std::move(ask);
    // No value means the dialog was cancelled. An empty string is different: it counts as a saved
    // answer, since the PIN is optional, and is written like any other.
    if (!self || !saved)
        co_return;
    // Outer spaces are dropped before storing, so " 1234 " is saved, and passed to the host, as
    // "1234".
    const QString pin = saved->trimmed();
    std::shared_ptr<lan::LocalNetPinStore> pins = m_pins;
    try {
        if (pins) {
            auto write = pins->writePin(pin);
            co_await std::move(write);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[REDE LOCAL] PIN nao gravado:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    // Replaces the text as typed with the trimmed value, so the member matches what was stored.
    m_pin = pin;
    if (m_service)
        m_service->configurePin(pin);
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiConfiguracoesSalvasSucesso()));
}

// The id and name are taken by value because the list entry they come from can be replaced while
// the approval is pending. It has no null check for the service, since buildLists() offers the
// action only when there is one.
QCoro::Task<> LocalNetworkSection::approve(QString clientId, QString name)
{
    QPointer<LocalNetworkSection> self(this);
    try {
        auto approving = m_service->approveClient(clientId);
        co_await std::move(approving);
    } catch (const std::runtime_error& e) {
        if (self)
            showSnackbar(self, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
        co_return;
    } catch (const std::exception&) {
        co_return;
    }
    if (self)
        showSnackbar(self, SnackbarRequest(m_scope.l10n.uiAprovado(name), std::nullopt, {}, 2000).withTone(SnackbarTone::green));
}

// Runs synchronously, unlike approve(), so it needs no QPointer and can take references. The list
// is not updated here: the host's clientsChanged signal brings the redraw.
void LocalNetworkSection::reject(const QString& clientId, const QString& name)
{
    try {
        m_service->rejectClient(clientId);
    } catch (const std::exception&) {
        return; // the client is gone already
    }
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiRejeitado(name), std::nullopt, {}, 2000).withTone(SnackbarTone::red));
}

// Uses the same host call as reject(); the service makes no distinction between turning away a
// waiting terminal and dropping a connected one. Only the message and its tone differ.
void LocalNetworkSection::disconnectClient(const QString& clientId, const QString& name)
{
    try {
        m_service->rejectClient(clientId);
    } catch (const std::exception&) {
        return; // the client is gone already
    }
    showSnackbar(this, SnackbarRequest(m_scope.l10n.lanClientDisconnected(name), std::nullopt, {}, 2000));
}

// The device is removed only after a yes. The id and name are copies, so they stay valid while the
// question is open, even if the list behind it is rebuilt.
QCoro::Task<> LocalNetworkSection::confirmRemoveDevice(QString deviceId, QString name)
{
    QPointer<LocalNetworkSection> self(this);
    const auto& t = m_scope.l10n;
    auto ask = askServerQuestion(this, t.uiRemoverDispositivo(), t.trustedDeviceRemoveConfirm(name),
                                 t.cancel(), t.uiRemover(), false);
    const bool yes = co_await std::move(ask);
    if (!self || !yes || !m_service)
        co_return;
    m_service->removeTrustedDevice(deviceId);
    rebuild();
}

// Follows the same steps as confirmRemoveDevice(), but for the whole list: the host is asked to
// clear its devices only after a yes, and the redraw then reads the list from it again.
QCoro::Task<> LocalNetworkSection::confirmClearAll()
{
    QPointer<LocalNetworkSection> self(this);
    const auto& t = m_scope.l10n;
    auto ask = askServerQuestion(this, t.uiLimparDispositivos(),
                                 t.trustedDevicesClearConfirm(),
                                 t.cancel(), t.uiLimparTudo(), false);
    const bool yes = co_await std::move(ask);
    if (!self || !yes || !m_service)
        co_return;
    m_service->clearAllTrustedDevices();
    rebuild();
}

// Closing the dialog without a choice returns no value and leaves the period alone. The explicit
// rebuild is needed because the trusted devices panel receives the period only when it is
// constructed.
QCoro::Task<> LocalNetworkSection::changeTrustPeriod()
{
    if (!m_service)
        co_return;
    QPointer<LocalNetworkSection> self(this);
    auto ask = askTrustPeriod(this, m_scope.l10n, m_service->trustPeriod(), true);
    const std::optional<lan::TrustPeriod> chosen = co_await std::move(ask);
    if (!self || !chosen)
        co_return;
    m_service->setTrustPeriod(*chosen);
    rebuild();
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiPeriodoAlterado(lan::label(*chosen, m_scope.l10n)), std::nullopt, {}, 2000));
}

void LocalNetworkSection::copyText(const QString& text, const QString& message)
{
    QApplication::clipboard()->setText(text);
    showSnackbar(this, SnackbarRequest(message, std::nullopt, {}, 2000));
}

// Builds the foldable diagnostics panel from the stored snapshot. While folded it holds only the
// header button; the card and the logs are created when it is opened. The running argument decides
// whether the logs are added at the end.
QWidget* LocalNetworkSection::buildDiagnostics(QWidget* parent, bool running)
{
    const auto& t = m_scope.l10n;
    auto* panel = lanSectionPanel(parent, QStringLiteral("local-network-diagnostics"), theme::pageBackground.name());
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(10);
    auto* toggle = new QPushButton(panel);
    toggle->setObjectName(QStringLiteral("local-network-diagnostics-toggle"));
    toggle->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"));
    toggle->setMinimumHeight(48);
    auto* tr = new QHBoxLayout(toggle);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(12);
    tr->addWidget(new IconLabel(MaterialIcon::tune, 22, theme::primary, toggle));
    auto* tt = new QVBoxLayout();
    tt->setSpacing(0);
    tt->addWidget(lanSectionLabel(t.waiterTeamAdvancedDiagnosticsTitle(), toggle, QStringLiteral("font-weight: 700; font-size: 14px;")));
    tt->addWidget(lanSectionLabel(t.waiterTeamAdvancedDiagnosticsSubtitle(), toggle,
                               QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name())));
    tr->addLayout(tt, 1);
    tr->addWidget(new IconLabel(m_diagnosticsOpen ? server_icons::expandLess : server_icons::expandMore, 22, theme::mutedText, toggle));
    for (auto* child : toggle->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The open state is a member because the panel itself is thrown away on every rebuild. Without
    // it, any client connecting would fold the panel shut again.
    connect(toggle, &QPushButton::clicked, this, [this] {
        m_diagnosticsOpen = !m_diagnosticsOpen;
        scheduleRebuild();
    });
    column->addWidget(toggle);
    if (!m_diagnosticsOpen)
        return panel;

    auto* card = lanSectionPanel(panel, QStringLiteral("local-network-diagnostics-card"));
    auto* cc = new QVBoxLayout(card);
    cc->setContentsMargins(14, 12, 14, 14);
    cc->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new IconLabel(server_icons::networkCheck, 20, theme::primary, card));
    auto* ht = new QVBoxLayout();
    ht->setSpacing(0);
    ht->addWidget(lanSectionLabel(t.uiDiagnosticoRede(), card, QStringLiteral("font-weight: 700; font-size: 14px;")));
    ht->addWidget(lanSectionLabel(t.uiConfiraIPServidorEstaAnunciando(), card,
                               QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name())));
    head->addLayout(ht, 1);
    auto* refresh = new QPushButton(makeIcon(MaterialIcon::refresh, theme::primary, 20), QString(), card);
    refresh->setObjectName(QStringLiteral("local-network-diagnostics-refresh"));
    refresh->setToolTip(t.uiAtualizarDiagnostico());
    refresh->setProperty(variant::property, variant::icon);
    refresh->setFixedSize(34, 34);
    connect(refresh, &QPushButton::clicked, this, [this] { refreshDiagnostics(); });
    head->addWidget(refresh);
    cc->addLayout(head);
    // No snapshot means the last read failed, so a single message takes the place of the pills,
    // endpoints and interfaces. The refresh button above stays available for another try.
    if (!m_diagnostics) {
        cc->addWidget(lanSectionLabel(t.uiNaoFoiPossivelLerInterfacesRedeDesteAparelhoAgora(), card,
                                   QStringLiteral("color: %1;").arg(lanGrey.name()), true));
    } else {
        const auto& d = *m_diagnostics;
        auto* pills = new QHBoxLayout();
        pills->setSpacing(8);
        // Builds one status tile and adds it to the row with equal stretch, so the three tiles
        // share the width evenly. It captures locals by reference, which is fine only because it
        // is called within this block and never stored.
        auto pill = [&](const QString& name, MaterialIcon icon, const QString& label, const QString& value, const QColor& color) {
            auto* p = new QFrame(card);
            p->setObjectName(name);
            p->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; border: none; }").arg(name, lanTint(color, 26)));
            auto* pl = new QVBoxLayout(p);
            pl->setContentsMargins(10, 8, 10, 8);
            pl->setSpacing(2);
            auto* top = new QHBoxLayout();
            top->setSpacing(4);
            top->addWidget(new IconLabel(icon, 14, color, p));
            top->addWidget(lanSectionLabel(label, p, QStringLiteral("font-size: 11px; color: %1;").arg(theme::mutedText.name())), 1);
            pl->addLayout(top);
            // The value may be longer than its third of the row, so it is shortened with an
            // ellipsis instead of widening the tile.
            auto* v = new ElidedLabel(value, p);
            v->setObjectName(name + QStringLiteral("-value"));
            v->setTextFormat(Qt::PlainText);
            v->setStyleSheet(QStringLiteral("font-weight: 700; color: %1; background: transparent;").arg(color.name()));
            pl->addWidget(v);
            pills->addWidget(p, 1);
        };
        QString statusValue;
        QColor statusColor;
        // Each status sets text and colour together. There is no default, so a newly added status
        // can be flagged by the compiler instead of appearing as a tile without text.
        switch (d.status) {
        case lan::GarcomHostStatus::stopped: statusValue = t.uiDesligado(); statusColor = lanGrey; break;
        case lan::GarcomHostStatus::starting: statusValue = t.uiIniciando(); statusColor = lanAmber; break;
        case lan::GarcomHostStatus::running: statusValue = t.active(); statusColor = lanGreen; break;
        case lan::GarcomHostStatus::error: statusValue = t.uiComFalha(); statusColor = lanRed; break;
        }
        pill(QStringLiteral("local-network-pill-status"), MaterialIcon::dns, t.uiStatus(), statusValue, statusColor);
        pill(QStringLiteral("local-network-pill-port"), server_icons::settingsEthernet, t.uiPorta(), QString::number(d.port),
             theme::primary);
        // Without a primary address the tile shows a dash and turns from blue to amber, so the gap
        // stands out.
        pill(QStringLiteral("local-network-pill-host"), MaterialIcon::router, QStringLiteral("Host"),
             d.primaryAddress.value_or(QStringLiteral("—")), d.primaryAddress ? lanBlue : lanAmber);
        cc->addLayout(pills);
        if (d.hint != lan::LocalServerHint::none)
            cc->addWidget(lanNoticeBox(card, QStringLiteral("local-network-hint"), MaterialIcon::info, lanAmber, lanHintText(t, d.hint)));
        // An error made up only of blanks is treated as no error, which avoids a heading with
        // nothing below it.
        if (d.lastError && !d.lastError->trimmed().isEmpty()) {
            cc->addWidget(lanSectionLabel(t.uiUltimaFalhaServidor(), card, QStringLiteral("font-weight: 700; font-size: 13px;")));
            auto* error = lanSectionLabel(lan::desktopServerFailureText(t, *d.lastError), card, QStringLiteral("color: %1; font-size: 12px;").arg(lanRed.name()), true);
            error->setObjectName(QStringLiteral("local-network-last-error"));
            cc->addWidget(error);
        }
        cc->addWidget(lanSectionLabel(t.uiEndpointsGarcom(), card, QStringLiteral("font-weight: 700; font-size: 13px;")));
        if (d.endpoints.isEmpty()) {
            auto* none = lanSectionLabel(t.uiNenhumEndpointDisponivelAindaLigueWiFiToqueAtualizar(), card,
                                      QStringLiteral("color: %1; font-size: 12px;").arg(lanGrey.name()), true);
            none->setObjectName(QStringLiteral("local-network-no-endpoints"));
            cc->addWidget(none);
        }
        // The counter keeps object names distinct within the list: the first endpoint gets
        // local-network-endpoint-0 with the button local-network-endpoint-copy-0, the second gets
        // the names ending in 1.
        int index = 0;
        for (const auto& endpoint : d.endpoints) {
            auto* row = new QHBoxLayout();
            auto* text = new ElidedLabel(endpoint, card);
            text->setObjectName(QStringLiteral("local-network-endpoint-%1").arg(index));
            text->setTextFormat(Qt::PlainText);
            text->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 13px; background: transparent;"));
            row->addWidget(text, 1);
            auto* copy = new QPushButton(makeIcon(MaterialIcon::contentCopy, theme::primary, 18), QString(), card);
            copy->setObjectName(QStringLiteral("local-network-endpoint-copy-%1").arg(index));
            copy->setToolTip(t.uiCopiarEndpoint());
            copy->setProperty(variant::property, variant::icon);
            copy->setFixedSize(30, 30);
            // The endpoint is captured by value because the snapshot that owns it can be replaced
            // by a refresh before the old button is deleted.
            connect(copy, &QPushButton::clicked, this, [this, endpoint] { copyText(endpoint, m_scope.l10n.uiEndpointCopiado()); });
            row->addWidget(copy);
            cc->addLayout(row);
            ++index;
        }
        cc->addWidget(lanSectionLabel(t.uiInterfacesDetectadas(), card, QStringLiteral("font-weight: 700; font-size: 13px;")));
        if (d.interfaces.isEmpty())
            cc->addWidget(lanSectionLabel(t.uiNenhumaInterfaceIPv4Detectada(), card,
                                       QStringLiteral("color: %1; font-size: 12px;").arg(lanGrey.name())));
        for (const auto& iface : d.interfaces) {
            auto* box = new QFrame(card);
            box->setObjectName(QStringLiteral("local-network-interface"));
            box->setStyleSheet(QStringLiteral("QFrame#local-network-interface { background: %1; border-radius: 10px; border: none; }")
                                   .arg(theme::pageBackground.name()));
            auto* bl = new QVBoxLayout(box);
            bl->setContentsMargins(10, 8, 10, 8);
            bl->setSpacing(3);
            auto* top = new QHBoxLayout();
            // The same Wi-Fi test picks the icon, its colour and the badge text, so they cannot
            // contradict each other. Interfaces that do not look like Wi-Fi are still listed, in
            // grey and with the general label.
            top->addWidget(new IconLabel(iface.isWifiLike ? server_icons::wifiTethering : server_icons::cable, 18,
                                         iface.isWifiLike ? lanGreen : lanGrey, box));
            auto* name = new ElidedLabel(iface.name, box);
            name->setTextFormat(Qt::PlainText);
            name->setStyleSheet(QStringLiteral("font-weight: 700; background: transparent;"));
            top->addWidget(name, 1);
            const QColor badgeColor = iface.isWifiLike ? lanGreen : lanGrey;
            top->addWidget(lanSectionLabel(iface.isWifiLike ? QStringLiteral("Wi-Fi") : t.uiOutraInterface(), box,
                                        QStringLiteral("font-size: 11px; font-weight: 700; color: %1; padding: 1px 8px; "
                                                       "border-radius: 8px; background: %2;")
                                            .arg(badgeColor.name(), lanTint(badgeColor, 36))));
            bl->addLayout(top);
            for (const auto& address : iface.addresses)
                bl->addWidget(lanSectionLabel(QStringLiteral("→ ") + address, box,
                                           QStringLiteral("font-family: monospace; font-size: 12px; color: %1;").arg(theme::ink.name())));
            cc->addWidget(box);
        }
    }
    column->addWidget(card);
    if (running)
        column->addWidget(buildLogsBox(panel));
    return panel;
}

// Fills a new view with the lines the host has collected so far; later lines arrive through the
// logsChanged handler set up in the constructor.
QWidget* LocalNetworkSection::buildLogsBox(QWidget* parent)
{
    const auto& t = m_scope.l10n;
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("local-network-logs"));
    box->setStyleSheet(QStringLiteral("QFrame#local-network-logs { background: #1E2428; border-radius: 12px; border: none; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->addWidget(new IconLabel(server_icons::terminal, 18, QColor(0x7C, 0xE3, 0x8B), box));
    head->addWidget(lanSectionLabel(t.uiLogsConexao(), box, QStringLiteral("color: #7CE38B; font-weight: 700; font-size: 13px;")), 1);
    column->addLayout(head);
    auto* rule = new QFrame(box);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.15); border: none;"));
    column->addWidget(rule);
    // The host's log holds the first characters of what terminals sent: a read-only plain-text view.
    auto* view = new QPlainTextEdit(box);
    view->setObjectName(QStringLiteral("local-network-logs-view"));
    view->setReadOnly(true);
    view->setFixedHeight(200);
    // Without wrapping, each log line keeps to one row and long ones are reached by scrolling
    // sideways, so entries stay easy to tell apart.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlaceholderText(t.uiAguardandoEventos());
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #A5F2B0; border: none; "
                                       "font-family: monospace; font-size: 11px; }"));
    view->setPlainText(m_service ? m_service->logs().join(u'\n') : QString());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    // Each rebuild creates another view, so the member has to be pointed at the newest one;
    // otherwise the logsChanged handler would not write to the view on screen.
    m_logsView = view;
    column->addWidget(view);
    return box;
}

} // namespace mesavo::ui
