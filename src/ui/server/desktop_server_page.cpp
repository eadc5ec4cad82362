/*
 * Draws the desktop page that runs the local network server and starts, stops and checks it. State
 * such as the PIN, host address, firewall status and recent events sits in members, and rebuild()
 * throws the whole content away and draws it again from them, so a change shows up once rebuild()
 * has run. Service signals and button clicks both lead there. Slow work runs in coroutines
 * launched through startDetached; they can resume after the page has been deleted, so they hold a
 * QPointer to it and test that before touching members again.
 */
#include "server/desktop_server_page.h"

#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "lan/admin/local_server_diagnostics.h"
#include "lan/garcom_host_bridge.h"
#include "lan/local_net_service.h"
#include "server/server_dialogs.h"
#include "server/server_icons.h"
#include "server/server_palette.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace mesavo::ui {

namespace server_page_detail {

using namespace server_palette;

// Upper bound for the list that takeEvents() fills; buildEvents() draws whatever that list holds
// and sets no limit of its own.
constexpr int kEventsShown = 8;

// The outcome of askFirewallChoice(). prepareFirewall() turns it into go or no go: cancel stops
// the start, continueWithoutRule starts with the ports as they are, and allow first tries to add
// the rule.
enum class FirewallChoice { cancel, continueWithoutRule, allow };

// Forces plain text because a QLabel left to itself guesses the format, and a string containing
// something like <b> would be rendered as markup. The role is stored as a dynamic property, with
// body text as the default.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* role = textRole::body)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(textRole::property, role);
    return label;
}

// The switch has no default, so a compiler that checks enum switches can point out a status added
// later. A value outside the four falls through to an empty string.
QString serverStatusText(const AppLocalizations& t, lan::GarcomHostStatus status)
{
    switch (status) {
    case lan::GarcomHostStatus::stopped: return t.serverPageStatusStopped();
    case lan::GarcomHostStatus::starting: return t.desktopServerStarting();
    case lan::GarcomHostStatus::running: return t.desktopServerOnline();
    case lan::GarcomHostStatus::error: return t.serverPageStatusFailed();
    }
    return {};
}

// Colour that goes with serverStatusText() in the summary. A value outside the enum gets the same
// grey as a stopped server.
QColor serverStatusColor(lan::GarcomHostStatus status)
{
    switch (status) {
    case lan::GarcomHostStatus::stopped: return lanGrey;
    case lan::GarcomHostStatus::starting: return lanAmber;
    case lan::GarcomHostStatus::running: return lanGreen;
    case lan::GarcomHostStatus::error: return lanRed;
    }
    return lanGrey;
}

QString countedPhones(const AppLocalizations& t, int n) { return t.serverPagePhonesConnected(n); }

// One summary item: icon, small label, bold value; a click runs its action when it has one.
QPushButton* summaryItem(const QString& name, MaterialIcon icon, const QString& label, const QString& value,
                         const QColor& color, bool clickable, QWidget* parent)
{
    // The item is a button whether or not it is clickable: the flag changes the cursor, keyboard
    // focus and hover border, but the button stays enabled and still emits clicked. Connecting an
    // action is left to the caller, and that action must cope with a click on an item drawn as not
    // clickable, as copyAddress() does by returning without an address.
    auto* item = new QPushButton(parent);
    item->setObjectName(QStringLiteral("desktop-server-summary-") + name);
    item->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    item->setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    // The rules are tied to the object name, so the name must be set before this line reads it
    // back. An item that is not clickable gets the ordinary border colour for hover too, which
    // leaves it looking unchanged under the pointer.
    item->setStyleSheet(QStringLiteral("QPushButton#%1 { background: white; border: 1px solid %2; border-radius: 12px; "
                                       "text-align: left; padding: 0; min-height: 58px; }"
                                       "QPushButton#%1:hover { border-color: %3; }")
                            .arg(item->objectName(), theme::border.name(), clickable ? color.name() : theme::border.name()));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(10);
    auto* badge = new QFrame(item);
    badge->setFixedSize(34, 34);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(lanTint(color)));
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(icon, 18, color, badge), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* caption = plainLabel(label, item, textRole::caption);
    caption->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto* shown = plainLabel(value, item);
    shown->setObjectName(item->objectName() + QStringLiteral("-value"));
    shown->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 14px; background: transparent; border: none;")
                             .arg(color.name()));
    texts->addWidget(caption);
    texts->addWidget(shown);
    row->addLayout(texts);
    // The badge, its icon and both labels cover most of the button, so they let mouse events
    // through to it; otherwise they could take the hover and the press themselves. findChildren()
    // searches recursively but sees just what exists now, so this has to stay after the last child
    // is created.
    for (auto* child : item->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    item->setMinimumSize(180, 58); // the sheet holds the height too: the theme's button min-height would win
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return item;
}

// White bordered frame shared by the clients and events sections. The name serves as object name
// and as style selector at once, which keeps the border on this frame; a bare QFrame rule would
// also reach the frames and labels inside it, since QLabel is a QFrame.
QFrame* serverPanel(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                             .arg(name, theme::border.name()));
    return frame;
}

// Shows the firewall question and suspends until the dialog is finished. The parent and the texts
// are used before the co_await; after it the code reads nothing but its own locals, so the caller
// is the one who must check that the page still exists.
QCoro::Task<FirewallChoice> askFirewallChoice(QWidget* parent, const AppLocalizations& t)
{
    // Passed by reference to makeServerDialog(), which sets it to the layout that the rows below
    // are added to.
    QVBoxLayout* column = nullptr;
    QPointer<RoundedDialog> dialog = makeServerDialog(parent, QStringLiteral("desktop-server-firewall-dialog"), 520, column);
    auto* title = plainLabel(t.serverPageFirewallTitle(), dialog, textRole::title);
    column->addWidget(title);
    auto* body = plainLabel(t.serverPageFirewallBody(),
                            dialog);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    // Adds one button that ends the dialog with the given code. The dialog is the context object
    // of the connection, so the raw pointer captured in the click handler is not used after the
    // dialog is gone.
    auto add = [&](const char* name, const QString& text, const char* look, int code) {
        auto* b = new QPushButton(text, dialog);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty(variant::property, look);
        QObject::connect(b, &QPushButton::clicked, dialog, [d = dialog.data(), code] { d->done(code); });
        buttons->addWidget(b);
        return b;
    };
    // The codes are matched again after the co_await. 0 equals QDialog::Rejected, which is also
    // what Escape produces, so dismissing the dialog counts as cancel. 1, QDialog::Accepted, is
    // left out, so a plain accept() would not be taken for permission.
    add("desktop-server-firewall-cancel", t.cancel(), variant::text, 0);
    add("desktop-server-firewall-continue", t.serverPageStartAnyway(), variant::outlined, 2);
    add("desktop-server-firewall-allow", t.serverPageAllowFirewall(), variant::filled, 3)->setDefault(true);
    column->addLayout(buttons);
    // open() returns at once and leaves the event loop running; the waiting is done by the
    // co_await on DialogFinished.
    dialog->open();
    DialogFinished answer{dialog.data()};
    const int code = co_await answer;
    if (code == 2)
        co_return FirewallChoice::continueWithoutRule;
    if (code == 3)
        co_return FirewallChoice::allow;
    // Everything except 2 and 3 ends here, so an unexpected code means that the server is not
    // started.
    co_return FirewallChoice::cancel;
}

} // namespace server_page_detail

using namespace server_page_detail;

// Builds the scroll area, connects the service signals, draws a first version and then launches
// initialize() for the parts that have to be awaited. The scroll area must exist before the first
// rebuild(), which reads its scroll bar. The service may be null, and the page then shows a
// stopped server with the toggle disabled.
DesktopServerPage::DesktopServerPage(const DesktopScope& scope, LanAdminContext context, QWidget* parent)
    : QWidget(parent), m_state(scope.state), m_l10n(scope.l10n), m_service(scope.services.lanHost->hostService()),
      m_broadcasts(scope.services.lanHost->hostBroadcasts()), m_pins(scope.services.lanHost->hostPinStore()),
      m_context(std::move(context))
{
    setObjectName(QStringLiteral("desktop-server-page"));
    // Fills in a firewall service when the context brings none, so initialize() and
    // prepareFirewall() can call it without a null test.
    if (!m_context.firewall)
        m_context.firewall = std::make_shared<lan::DesktopFirewallService>();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("desktop-server-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    // The page is the context object of these connections, so they end with it. Members are
    // refreshed before rebuild() in each handler, because rebuild() draws from the members and not
    // from the signal's arguments.
    if (m_service) {
        connect(m_service, &lan::LocalNetService::statusChanged, this, [this] {
            syncHostBridge();
            loadHostAddress();
            rebuild();
        });
        connect(m_service, &lan::LocalNetService::clientsChanged, this, [this] { rebuild(); });
        connect(m_service, &lan::LocalNetService::logsChanged, this, [this](const QStringList& lines) {
            takeEvents(lines);
            rebuild();
        });
    }
    // Gives the page content straight away. The PIN, the address and the firewall state may still
    // be unknown here; initialize() draws again once it has them.
    rebuild();
    startDetached(initialize(), "[SERVIDOR] Abertura da pagina:");
}

DesktopServerPage::~DesktopServerPage()
{
    if (m_bridge)
        m_bridge->detach(); // no last broadcast
}

bool DesktopServerPage::hasHostBridge() const { return m_bridge && m_bridge->isAttached(); }

// Loads what the first drawing could not know, in sequence: stored PIN, host address, firewall
// state, earlier log lines, and the bridge if the server is already running. It draws once at the
// end; a service signal arriving in between may draw a partly loaded page, which rebuild() copes
// with.
QCoro::Task<> DesktopServerPage::initialize()
{
    QPointer<DesktopServerPage> self(this);
    // A local copy of the shared pointer keeps the store alive while the read is suspended, even
    // if the page and its member go away. The firewall service below is held the same way.
    std::shared_ptr<lan::LocalNetPinStore> pins = m_pins;
    if (pins) {
        QString stored;
        try {
            auto read = pins->readPin();
            stored = co_await std::move(read);
        } catch (const std::exception& e) {
            // An unreadable PIN does not stop the page from opening: the text stays empty, and the
            // summary then reports access without a PIN.
            qWarning().noquote() << "[SERVIDOR] PIN ilegivel:" << e.what();
        }
        if (!self)
            co_return;
        m_pin = stored;
    }
    loadHostAddress();
    std::shared_ptr<lan::DesktopFirewallService> firewall = m_context.firewall;
    auto check = firewall->check();
    const lan::DesktopFirewallStatus status = co_await std::move(check);
    if (!self)
        co_return;
    m_firewall = status;
    // Picks up what the service has already logged, so the events panel need not wait for the next
    // logsChanged.
    if (m_service)
        takeEvents(m_service->logs());
    syncHostBridge();
    m_initialized = true;
    rebuild();
}

// Brings the bridge in line with the server status and can be called repeatedly. Not running: a
// bridge is detached and dropped. Running with a bridge: nothing happens. Running without one: it
// is created, attached and followed by one snapshot. That is why the status handler, initialize()
// and toggleServer() can each call it without sending the snapshot twice for the same bridge.
void DesktopServerPage::syncHostBridge()
{
    const bool running = m_service && m_service->status() == lan::GarcomHostStatus::running;
    if (!running) {
        if (m_bridge)
            m_bridge->detach();
        m_bridge.reset();
        return;
    }
    if (m_bridge || !m_broadcasts)
        return;
    // The bridge is given the page's state object and a reference to the broadcasts, so a missing
    // broadcast object has to be ruled out above before it is dereferenced.
    m_bridge = std::make_unique<lan::GarcomHostBridge>(m_state, *m_broadcasts);
    m_bridge->attach();
    // Sent once per bridge, right after attaching, so that the orders already present go out as
    // well and not just later changes.
    m_broadcasts->broadcastOrdersSnapshot(m_bridge->buildSnapshot());
}

void DesktopServerPage::loadHostAddress()
{
    // The enumeration is synchronous; a failure only ends the loading, keeping the last address.
    try {
        // With a source of interfaces, the first private IPv4 address is taken, or none if there
        // is no such address. Without a source the address is cleared. Both differ from an
        // exception, which leaves the former address in place.
        if (m_context.interfaces)
            m_address = lan::firstPrivateIpv4(m_context.interfaces->interfaces());
        else
            m_address.reset();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SERVIDOR] Interfaces de rede ilegiveis:" << e.what();
    }
    // Reached after a failure too, so the address item stops showing its checking text and falls
    // back to the address or the hint to connect.
    m_addressLoading = false;
}

void DesktopServerPage::takeEvents(const QStringList& lines)
{
    // Events for people only; received frames and the start-up's steps stay in the log.
    m_events.clear();
    // Walks from the end of the log, so the last line comes first in m_events. The limit counts
    // kept events, not lines read: with ten lines where 9 and 7 are not for people, it keeps 8, 6,
    // 5, 4, 3, 2, 1 and 0, which makes eight. The index is signed, so an empty list starts at -1
    // and the loop does not run.
    for (qsizetype i = lines.size() - 1; i >= 0 && m_events.size() < kEventsShown; --i) {
        auto event = lan::DesktopLogEvent::fromRuntimeLog(lines[i]);
        if (event.isForPeople())
            m_events.append(std::move(event));
    }
}

// One button for both directions: the status at the moment of the click decides whether this stops
// or starts. Stopping asks first if approved phones would lose access; starting goes through
// prepareFirewall() and reports an error status in a dialog.
QCoro::Task<> DesktopServerPage::toggleServer()
{
    if (!m_service)
        co_return;
    QPointer<DesktopServerPage> self(this);
    lan::LocalNetService* service = m_service;
    if (service->status() == lan::GarcomHostStatus::running) {
        // Phones still waiting for approval are not counted. With two approved and three pending
        // the question speaks of two; with none approved the server stops without asking.
        int approved = 0;
        for (const auto& c : service->getClients())
            approved += c.state == GarcomConnectionState::approved ? 1 : 0;
        if (approved > 0) {
            auto ask = askServerQuestion(this, m_l10n.serverPageStopQuestion(),
                                         m_l10n.serverPageStopLosesAccess(approved),
                                         m_l10n.cancel(), m_l10n.serverPageStop(), true);
            const bool stop = co_await std::move(ask);
            // The order of the test matters little to the result, but both parts are needed: the
            // page may have been closed while the question was open, or the answer may have been
            // no.
            if (!self || !stop)
                co_return;
        }
        // This branch does not redraw. The statusChanged handler set up in the constructor is what
        // drops the bridge and rebuilds the page after a stop.
        auto stopping = service->stop();
        co_await std::move(stopping);
        co_return;
    }
    auto prepare = prepareFirewall();
    const bool go = co_await std::move(prepare);
    if (!self || !go)
        co_return;
    auto starting = service->startWithStoredPin(m_context.port, true);
    co_await std::move(starting);
    if (!self)
        co_return;
    // A failed start is recognised by the service status after the await, with the reason taken
    // from lastError(). The dialog is awaited, so the refresh below runs after it has been closed.
    if (service->status() == lan::GarcomHostStatus::error) {
        auto failure = showStartFailure(service->lastError());
        co_await std::move(failure);
        if (!self)
            co_return;
    }
    // Repeats the work of the status handler so the page is up to date however the start ended. If
    // the handler has already made a bridge, syncHostBridge() leaves it alone.
    syncHostBridge();
    loadHostAddress();
    rebuild();
}

// Answers whether the start may go on, and updates m_firewall on the way so the summary shows what
// was found. The dialog appears when the ports are not open; with open ports the user is not asked
// anything.
QCoro::Task<bool> DesktopServerPage::prepareFirewall()
{
    QPointer<DesktopServerPage> self(this);
    std::shared_ptr<lan::DesktopFirewallService> firewall = m_context.firewall;
    auto check = firewall->check();
    const lan::DesktopFirewallStatus checked = co_await std::move(check);
    if (checked.portsOpen()) {
        // The result does not depend on the page still being there, but storing and drawing do.
        // toggleServer() tests its own pointer before it acts on the true.
        if (self) {
            m_firewall = checked;
            rebuild();
        }
        co_return true;
    }
    if (!self)
        co_return false;
    auto ask = askFirewallChoice(this, m_l10n);
    const FirewallChoice choice = co_await std::move(ask);
    if (!self || choice == FirewallChoice::cancel)
        co_return false;
    // The status that was checked is kept as it is, so the summary goes on saying that permission
    // is needed although the server starts.
    if (choice == FirewallChoice::continueWithoutRule) {
        m_firewall = checked;
        rebuild();
        co_return true;
    }
    auto allow = firewall->allowPrivateNetwork();
    const lan::DesktopFirewallStatus allowed = co_await std::move(allow);
    if (!self)
        co_return false;
    // Stored and drawn before the outcome is judged, so the summary shows the new state after a
    // refusal as well. Permission alone is not enough to continue: the ports must be reported
    // open.
    m_firewall = allowed;
    rebuild();
    if (allowed.portsOpen())
        co_return true;
    // A refusal gets its own message; the other states in which the ports are still closed share
    // the general failure text. Either way the start is called off.
    showSnackbar(this, SnackbarRequest(allowed.state == lan::DesktopFirewallState::denied
                                           ? m_l10n.serverPageFirewallDenied()
                                           : m_l10n.serverPageFirewallFailed()));
    co_return false;
}

// Explains a failed start and returns when the dialog is closed. The error is taken by value so
// that it lives in the coroutine and not with the caller. A port conflict has its own title and
// body and takes precedence; otherwise a blank error, spaces included, gives the advice to check
// the network, and other text goes through desktopServerFailureText().
QCoro::Task<> DesktopServerPage::showStartFailure(std::optional<QString> error)
{
    const bool conflict = lan::isDesktopServerPortConflict(error);
    const QString trimmed = error.value_or(QString()).trimmed();
    QVBoxLayout* column = nullptr;
    QPointer<RoundedDialog> dialog = makeServerDialog(this, QStringLiteral("desktop-server-failure-dialog"), 520, column);
    auto* title = plainLabel(conflict ? m_l10n.serverPagePortInUse()
                                      : m_l10n.serverPageStartFailed(),
                             dialog, textRole::title);
    title->setObjectName(QStringLiteral("desktop-server-failure-title"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* body = plainLabel(conflict ? m_l10n.serverPagePortInUseBody()
                                     : (trimmed.isEmpty() ? m_l10n.serverPageCheckNetwork() : lan::desktopServerFailureText(m_l10n, trimmed)),
                            dialog);
    body->setObjectName(QStringLiteral("desktop-server-failure-body"));
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* copy = new QPushButton(makeIcon(MaterialIcon::contentCopy, theme::primary, 18), m_l10n.desktopSupportCopyDiagnosis(), dialog);
    copy->setObjectName(QStringLiteral("desktop-server-failure-copy"));
    copy->setProperty(variant::property, variant::outlined);
    auto* close = new QPushButton(m_l10n.serverPageUnderstood(), dialog);
    close->setObjectName(QStringLiteral("desktop-server-failure-close"));
    close->setProperty(variant::property, variant::filled);
    close->setDefault(true);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // The copy handler runs later, from the event loop, so it captures finished strings by value
    // and the page as a QPointer instead of relying on this.
    QPointer<DesktopServerPage> self(this);
    lan::LocalNetService* service = m_service;
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    const QString portLine = m_l10n.uiPorta() + QStringLiteral(": %1").arg(lan::kDesktopServerPort);
    const QString statusLabel = m_l10n.uiStatus() + QStringLiteral(": ");
    const QString errorLine = m_l10n.uiErro2(error.value_or(m_l10n.serverErrorNotGiven()));
    connect(copy, &QPushButton::clicked, dialog,
            [self, service, portLine, statusLabel, errorLine, d = dialog.data(), copied = m_l10n.serverPageDiagnosisCopied()] {
        // The status is read when the button is pressed, so it can differ from the one that opened
        // the dialog, while the port and error lines were fixed beforehand. Without a service the
        // status is given as error.
        const QStringList lines{QStringLiteral("Mesavo Desktop"), portLine,
                                statusLabel + lan::name(service ? service->status() : lan::GarcomHostStatus::error), errorLine};
        QApplication::clipboard()->setText(lines.join(u'\n'));
        // Closing the dialog is what lets showStartFailure() resume. The confirmation is shown on
        // the page, which is tested first because it may be gone.
        d->accept();
        if (self)
            showSnackbar(self, SnackbarRequest(copied));
    });
    dialog->open();
    DialogFinished finished{dialog.data()};
    co_await finished;
}

// Tries the port through the probe supplied in the context and reports the result in a snackbar.
// Without an address, a running service or a probe it returns silently. The port comes from the
// service itself.
QCoro::Task<> DesktopServerPage::testAvailability()
{
    if (!m_address || !m_service || m_service->status() != lan::GarcomHostStatus::running || !m_context.portProbe)
        co_return;
    QPointer<DesktopServerPage> self(this);
    auto probe = m_context.portProbe(*m_address, m_service->port());
    bool reached = false;
    try {
        reached = co_await std::move(probe);
    } catch (const std::exception&) {
        // A probe that throws counts as not reached, so the user gets the same message as for a
        // port that did not answer.
        reached = false;
    }
    if (!self)
        co_return;
    showSnackbar(this, SnackbarRequest(reached ? m_l10n.serverPageReachable()
                                               : m_l10n.serverPagePortTestFailed()));
}

// Edits the PIN in a dialog, then stores it and hands it to the service. While the dialog is open
// the typed text goes straight into m_pin, so a rebuild() caused by a service signal already
// reflects it; the value from before is kept to undo that on cancel.
QCoro::Task<> DesktopServerPage::editPin()
{
    QPointer<DesktopServerPage> self(this);
    const QString before = m_pin;
    ServerPinDialogTexts texts{m_l10n.serverPagePinTitle(), m_l10n.serverPagePinLabel(), m_l10n.serverPagePinHint(),
                               m_l10n.cancel(), m_l10n.save()};
    auto ask = askServerPin(this, std::move(texts), m_pin, [self](const QString& typed) {
        if (self)
            self->m_pin = typed;
    });
    const std::optional<QString> saved = co_await std::move(ask);
    if (!self)
        co_return;
    if (!saved) {
        m_pin = before; // "Cancelar" puts back what the field had
        rebuild();
        co_return;
    }
    m_pin = *saved;
    // The store and the service receive the trimmed text, while m_pin keeps what was typed.
    // buildSummary() trims again before testing, so a PIN made of spaces is shown as no PIN.
    const QString pin = saved->trimmed();
    std::shared_ptr<lan::LocalNetPinStore> pins = m_pins;
    if (pins) {
        // Storing comes before configurePin(). If the write throws, the coroutine ends here with a
        // red message and the service is not given a PIN that could not be saved.
        try {
            auto write = pins->writePin(pin);
            co_await std::move(write);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[SERVIDOR] PIN nao gravado:" << e.what();
            if (self)
                showSnackbar(self, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
            co_return;
        }
    }
    if (!self)
        co_return;
    if (m_service)
        m_service->configurePin(pin);
    rebuild();
}

void DesktopServerPage::copyAddress()
{
    if (!m_address)
        return;
    // The page may have no address yet, or have lost it in a later loadHostAddress(), hence the
    // test above. The text is a WebSocket URL made of the address and the fixed server port.
    QApplication::clipboard()->setText(QStringLiteral("ws://%1:%2").arg(*m_address).arg(lan::kDesktopServerPort));
    showSnackbar(this, SnackbarRequest(m_l10n.serverPageAddressCopied()));
}

// The id is taken by value because the string it comes from belongs to a button's click handler,
// and a rebuild() during the await can delete that button. The service is not tested for null:
// approve buttons are created for entries that the service itself listed.
QCoro::Task<> DesktopServerPage::approve(QString clientId)
{
    QPointer<DesktopServerPage> self(this);
    try {
        auto approving = m_service->approveClient(clientId);
        co_await std::move(approving);
    } catch (const std::runtime_error& e) {
        // Both the page and the message depend on the page still existing after the await, so a
        // failure that arrives later is dropped without a notice.
        if (self)
            showSnackbar(self, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
    }
}

// Serves both the refusal of a waiting phone and the disconnect button of an approved one. The
// reference points into the click handler of a button; if the call leads to a rebuild(), the old
// content is removed with deleteLater(), so the id stays valid until the handler has returned.
void DesktopServerPage::reject(const QString& clientId)
{
    try {
        m_service->rejectClient(clientId);
    } catch (const std::exception&) {
        // the client is gone already
    }
}

// Shows a checklist of four steps: network, firewall, server and phones. The values are read once,
// when the dialog opens, and the rows do not follow later changes; opening it again gives the
// current picture.
void DesktopServerPage::openAssistant()
{
    const bool addressKnown = m_address.has_value();
    const bool firewallOpen = m_firewall.portsOpen();
    const bool running = m_service && m_service->status() == lan::GarcomHostStatus::running;
    int approved = 0;
    if (m_service)
        for (const auto& c : m_service->getClients())
            approved += c.state == GarcomConnectionState::approved ? 1 : 0;
    struct Step {
        QString title;
        bool done;
        QString doneText;
        QString pendingText;
    };
    // Both texts of a step are prepared in advance and the done flag picks one below. The done
    // text is therefore built even when its value is missing, which is why the address has a
    // fallback in the first and third step.
    const Step steps[] = {
        {m_l10n.serverPageStepNetwork(), addressKnown, m_l10n.serverPageStepNetworkDone(m_address.value_or(QString())),
         m_l10n.serverPageStepNetworkPending()},
        {m_l10n.serverPageStepFirewall(), firewallOpen, m_l10n.serverPageStepFirewallDone(), m_l10n.serverPageStepFirewallPending()},
        {m_l10n.serverPageStepServer(), running,
         m_l10n.serverPageStepServerDone(m_address.value_or(m_l10n.serverPageLocalNetwork()), lan::kDesktopServerPort),
         m_l10n.serverPageStepServerPending()},
        {m_l10n.serverPageTeamPhones(), approved > 0, countedPhones(m_l10n, approved) + QStringLiteral("."),
         m_l10n.serverPageStepPhonesPending()},
    };
    QVBoxLayout* column = nullptr;
    auto* dialog = makeServerDialog(this, QStringLiteral("desktop-server-assistant"), 560, column);
    column->addWidget(plainLabel(m_l10n.serverPageAssistantTitle(), dialog, textRole::title));
    auto* lead = plainLabel(m_l10n.serverPageAssistantLead(),
                            dialog);
    lead->setWordWrap(true);
    column->addWidget(lead);
    int number = 1;
    for (const auto& step : steps) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new QLabel(QStringLiteral("%1. %2").arg(number).arg(step.title), dialog);
        title->setTextFormat(Qt::PlainText);
        title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
        auto* text = plainLabel(step.done ? step.doneText : step.pendingText, dialog, textRole::caption);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("desktop-server-assistant-step-%1").arg(number));
        // Leaves the state of the step on the label as a dynamic property, so it can be read
        // without comparing translated texts.
        text->setProperty("done", step.done);
        texts->addWidget(title);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        row->addWidget(new IconLabel(step.done ? MaterialIcon::checkCircle : MaterialIcon::pending, 22,
                                     step.done ? lanGreen : lanAmber, dialog),
                       0, Qt::AlignTop);
        column->addLayout(row);
        ++number;
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(m_l10n.serverPageUnderstood(), dialog);
    close->setObjectName(QStringLiteral("desktop-server-assistant-close"));
    close->setProperty(variant::property, variant::filled);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // Nothing is awaited here: the function returns with the dialog open, and the close button
    // ends it.
    dialog->open();
}

// Rebuilds just when the width crosses kWideFrom, not on every step of a drag, since a rebuild
// recreates all the widgets. A width of exactly kWideFrom counts as wide.
void DesktopServerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool compact = event->size().width() < kWideFrom;
    if (compact != m_compact) {
        // Must be set before rebuild(), which takes the margins, the summary's columns and the
        // direction of the client groups from it.
        m_compact = compact;
        rebuild();
    }
}

// Replaces the whole content with a new one made from the current members. Pointers to widgets
// inside the old content must not be kept across this call, because those widgets are on their way
// to deletion.
void DesktopServerPage::rebuild()
{
    // Read before the old content is taken out, since the new content starts at its own position.
    // When it is put back at the end, the scroll bar clamps it to its range, so shorter content
    // does not leave the view past its end.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("desktop-server-content"));
    content->setStyleSheet(QStringLiteral("QWidget#desktop-server-content { background: %1; }").arg(theme::pageBackground.name()));
    auto* column = new QVBoxLayout(content);
    const int margin = m_compact ? 16 : 28;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(16);
    column->addWidget(buildHeader(content));
    column->addWidget(buildSummary(content));
    column->addWidget(buildClients(content));
    column->addWidget(buildEvents(content));
    column->addStretch();
    // setWidget() would delete the previous content on the spot. Taking it out first gives its
    // ownership back to this function, which can then postpone the deletion to the event loop.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater(); // a click on one of its buttons may be what rebuilds
    // The layout is complete at this point, as QScrollArea expects when it is given a widget. From
    // here on the scroll area owns the content, which was created without a parent.
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* DesktopServerPage::buildHeader(QWidget* parent)
{
    // Without a service the page is drawn as if the server were stopped, here and in
    // buildSummary().
    const auto status = m_service ? m_service->status() : lan::GarcomHostStatus::stopped;
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("desktop-server-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(plainLabel(m_l10n.serverPageTitle(), header, textRole::headline));
    auto* line = plainLabel(m_l10n.serverPageSubtitle(), header, textRole::caption);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto* help = new QPushButton(makeIcon(MaterialIcon::helpOutline, theme::mutedText, 22), QString(), header);
    help->setObjectName(QStringLiteral("desktop-server-help"));
    help->setToolTip(m_l10n.serverPageHowToConnect());
    help->setProperty(variant::property, variant::icon);
    help->setFixedSize(40, 40);
    connect(help, &QPushButton::clicked, this, [this] { openAssistant(); });
    row->addWidget(help, 0, Qt::AlignVCenter);
    // Of the four statuses, running alone turns the button into a red stop button. Stopped and
    // error both offer a start, so a failed start can be repeated from here.
    const bool running = status == lan::GarcomHostStatus::running;
    auto* toggle = new QPushButton(makeIcon(running ? server_icons::stop : server_icons::playArrow, Qt::white, 20),
                                   running ? m_l10n.serverPageStop() : m_l10n.serverPageStart(), header);
    toggle->setObjectName(QStringLiteral("desktop-server-toggle"));
    toggle->setProperty(variant::property, variant::filled);
    if (running)
        toggle->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }").arg(lanRed.name()));
    toggle->setMinimumHeight(40);
    // Disabled while the server is starting, so a second click cannot begin another start, and
    // also when there is no service to act on.
    toggle->setEnabled(m_service && status != lan::GarcomHostStatus::starting);
    connect(toggle, &QPushButton::clicked, this, [this] { startDetached(toggleServer(), "[SERVIDOR] Iniciar ou parar:"); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return header;
}

QWidget* DesktopServerPage::buildSummary(QWidget* parent)
{
    const auto status = m_service ? m_service->status() : lan::GarcomHostStatus::stopped;
    auto* summary = new QWidget(parent);
    summary->setObjectName(QStringLiteral("desktop-server-summary"));
    // A grid, two or three to a row: the items are buttons, whose own size hints know nothing of their content.
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    const int columns = m_compact ? 2 : 3;
    int placed = 0;
    // Places items left to right and starts a new row when one is full. The fourth item has placed
    // == 3: with three columns it goes to row 1, column 0, with two columns to row 1, column 1.
    auto add = [&](QWidget* item) {
        grid->addWidget(item, placed / columns, placed % columns);
        ++placed;
    };
    add(summaryItem(QStringLiteral("status"), MaterialIcon::dns, m_l10n.uiStatus(), serverStatusText(m_l10n, status),
                                serverStatusColor(status), false, summary));
    // Three cases: still looking, an address, or the hint to connect when there is none. While
    // loading, the checking text wins even if an address is already held.
    const QString addressText = m_addressLoading ? m_l10n.serverPageChecking()
                                                 : m_address.value_or(m_l10n.serverPageConnectWifi());
    auto* address = summaryItem(QStringLiteral("address"), MaterialIcon::router, m_l10n.serverPageAddress(), addressText,
                                m_address ? lanBlue : lanAmber, m_address.has_value(), summary);
    connect(address, &QPushButton::clicked, this, [this] { copyAddress(); });
    add(address);
    add(summaryItem(QStringLiteral("port"), server_icons::settingsEthernet, m_l10n.uiPorta(),
                                QString::number(lan::kDesktopServerPort), theme::primary, false, summary));
    // The same trimming as in editPin(), so blank text counts as no protection here too.
    const bool protectedByPin = !m_pin.trimmed().isEmpty();
    auto* access = summaryItem(QStringLiteral("access"), MaterialIcon::lockOutline, m_l10n.serverPageAccess(),
                               protectedByPin ? m_l10n.serverPagePinProtected() : m_l10n.serverPageNoPin(),
                               protectedByPin ? lanGreen : lanAmber, true, summary);
    connect(access, &QPushButton::clicked, this, [this] { startDetached(editPin(), "[SERVIDOR] PIN:"); });
    add(access);
    add(summaryItem(QStringLiteral("firewall"), server_icons::shield, m_l10n.serverPagePrivateFirewall(),
                                m_firewall.portsOpen() ? m_l10n.serverPageAllowed() : m_l10n.serverPageNeedsPermission(),
                                m_firewall.portsOpen() ? lanGreen : lanAmber, false, summary));
    // Matches the condition in testAvailability(), which does nothing unless the server runs. The
    // sixth item fills the second row of the wide grid or the third row of the compact one.
    if (status == lan::GarcomHostStatus::running) {
        auto* test = summaryItem(QStringLiteral("availability"), server_icons::networkCheck, m_l10n.serverPageAvailability(),
                                 m_l10n.serverPageTestPort(), lanBlue, true, summary);
        connect(test, &QPushButton::clicked, this, [this] { startDetached(testAvailability(), "[SERVIDOR] Testar porta:"); });
        add(test);
    }
    return summary;
}

QWidget* DesktopServerPage::buildClients(QWidget* parent)
{
    const bool running = m_service && m_service->status() == lan::GarcomHostStatus::running;
    auto* frame = serverPanel(parent, QStringLiteral("desktop-server-clients"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    column->addWidget(plainLabel(m_l10n.serverPageTeamPhones(), frame, textRole::subtitle));
    auto* line = plainLabel(running ? m_l10n.serverPageApproveHint()
                                    : m_l10n.serverPageStartHint(),
                            frame, textRole::caption);
    line->setObjectName(QStringLiteral("desktop-server-clients-line"));
    line->setWordWrap(true);
    column->addWidget(line);

    // The clients are split by state in one pass, keeping the service's order. Entries in a state
    // other than pending or approved appear in neither group.
    QList<lan::LocalNetClientEntry> pending;
    QList<lan::LocalNetClientEntry> approved;
    if (m_service)
        for (const auto& c : m_service->getClients()) {
            if (c.state == GarcomConnectionState::pending)
                pending.append(c);
            else if (c.state == GarcomConnectionState::approved)
                approved.append(c);
        }

    // Builds one group box and is called twice below. withActions chooses the buttons of a row:
    // approve and reject for waiting phones, a disconnect button for connected ones. It captures
    // local variables by reference, so it must not be kept beyond this function.
    auto group = [&](const QString& name, const QString& title, const QColor& color, const QList<lan::LocalNetClientEntry>& list,
                     bool withActions) {
        auto* box = new QFrame(frame);
        box->setObjectName(name);
        box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                               .arg(name, theme::pageBackground.name(), theme::border.name()));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(12, 10, 12, 12);
        inner->setSpacing(8);
        auto* top = new QHBoxLayout();
        auto* heading = plainLabel(title, box, textRole::subtitle);
        heading->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        top->addWidget(heading, 1);
        auto* count = new QLabel(QString::number(list.size()), box);
        count->setObjectName(name + QStringLiteral("-count"));
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(26);
        count->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 8px; font-weight: 700; border: none;")
                                 .arg(lanTint(color, 40), color.name()));
        top->addWidget(count);
        inner->addLayout(top);
        if (list.isEmpty()) {
            auto* empty = plainLabel(m_l10n.serverPageNoPhones(), box, textRole::caption);
            empty->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            inner->addWidget(empty);
        }
        for (const auto& client : list) {
            auto* row = new QFrame(box);
            row->setObjectName(QStringLiteral("desktop-server-client-") + client.id);
            row->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                                   .arg(row->objectName(), theme::border.name()));
            auto* r = new QHBoxLayout(row);
            r->setContentsMargins(10, 8, 8, 8);
            r->setSpacing(10);
            r->addWidget(new IconLabel(server_icons::phoneAndroid, 22, color, row));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(0);
            auto* nameLabel = new ElidedLabel(client.displayName(), row);
            nameLabel->setObjectName(QStringLiteral("desktop-server-client-name"));
            nameLabel->setTextFormat(Qt::PlainText);
            nameLabel->setStyleSheet(QStringLiteral("font-weight: 600; border: none; background: transparent;"));
            auto* addressLabel = new ElidedLabel(client.address, row);
            addressLabel->setTextFormat(Qt::PlainText);
            addressLabel->setProperty(textRole::property, textRole::caption);
            addressLabel->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
            texts->addWidget(nameLabel);
            texts->addWidget(addressLabel);
            r->addLayout(texts, 1);
            if (withActions) {
                auto* ok = new QPushButton(makeIcon(MaterialIcon::check, lanGreen, 20), QString(), row);
                ok->setObjectName(QStringLiteral("desktop-server-approve-") + client.id);
                ok->setToolTip(m_l10n.serverPageApprovePhone());
                ok->setProperty(variant::property, variant::icon);
                ok->setFixedSize(36, 36);
                // The id is copied into the handler because client refers to an entry of a list
                // that is gone once this function returns, long before the click.
                connect(ok, &QPushButton::clicked, this,
                        [this, id = client.id] { startDetached(approve(id), "[SERVIDOR] Aprovar celular:"); });
                auto* no = new QPushButton(makeIcon(MaterialIcon::close, lanRed, 20), QString(), row);
                no->setObjectName(QStringLiteral("desktop-server-reject-") + client.id);
                no->setToolTip(m_l10n.serverPageRejectPhone());
                no->setProperty(variant::property, variant::icon);
                no->setFixedSize(36, 36);
                connect(no, &QPushButton::clicked, this, [this, id = client.id] { reject(id); });
                r->addWidget(ok);
                r->addWidget(no);
            } else {
                // The host's rejection, not a plain close, which would let a trusted phone straight back in.
                auto* off = new QPushButton(makeIcon(MaterialIcon::linkOff, lanRed, 20), QString(), row);
                off->setObjectName(QStringLiteral("desktop-server-disconnect-") + client.id);
                off->setToolTip(m_l10n.lanClientDisconnect());
                off->setAccessibleName(m_l10n.lanClientDisconnect());
                off->setProperty(variant::property, variant::icon);
                off->setFixedSize(36, 36);
                connect(off, &QPushButton::clicked, this, [this, id = client.id] { reject(id); });
                r->addWidget(off);
            }
            inner->addWidget(row);
        }
        // Pushes the rows to the top, since side by side the shorter group is stretched to the
        // height of the taller one.
        inner->addStretch();
        return box;
    };
    // Compact pages stack the two groups, wide ones put them next to each other; the equal stretch
    // factors give both the same share.
    auto* groups = new QBoxLayout(m_compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    groups->setSpacing(12);
    groups->addWidget(group(QStringLiteral("desktop-server-pending"), m_l10n.serverPageWaitingApproval(), lanAmber, pending, true), 1);
    groups->addWidget(group(QStringLiteral("desktop-server-approved"), m_l10n.serverPageConnectedPhones(), lanGreen, approved, false), 1);
    column->addLayout(groups);
    return frame;
}

// Draws m_events in the order takeEvents() left them, or a notice when there are none. It does not
// read the log itself, so new lines must pass through takeEvents() before a rebuild() can show
// them.
QWidget* DesktopServerPage::buildEvents(QWidget* parent)
{
    auto* frame = serverPanel(parent, QStringLiteral("desktop-server-events"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(6);
    column->addWidget(plainLabel(m_l10n.serverPageRecentEvents(), frame, textRole::subtitle));
    if (m_events.isEmpty()) {
        auto* empty = plainLabel(m_l10n.serverPageNoEvents(), frame, textRole::caption);
        empty->setObjectName(QStringLiteral("desktop-server-events-empty"));
        column->addWidget(empty);
    }
    for (const auto& event : m_events) {
        // Log lines carry what terminals sent: plain text, one line.
        auto* line = new ElidedLabel(event.displayText(m_l10n), frame);
        line->setObjectName(QStringLiteral("desktop-server-event"));
        line->setTextFormat(Qt::PlainText);
        line->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 12px; color: #3A4248; border: none;"));
        column->addWidget(line);
    }
    return frame;
}

} // namespace mesavo::ui
