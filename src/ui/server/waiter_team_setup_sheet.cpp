/*
 * Lets the desktop user start and stop the local server for waiters' phones, edit its PIN and
 * handle waiting and trusted devices in one modal dialog. The constructor builds a fixed frame and
 * the PIN field; rebuild() then replaces the whole scrolled body from the service's current state
 * after service signals, finished actions and changes of layout. The PIN is read once at opening,
 * written when it differs from the last known value, and saved before the server is toggled.
 * Actions are coroutines run through startDetached, and they check a QPointer to the dialog after
 * waiting, since it may have been closed and deleted meanwhile.
 */
#include "server/waiter_team_setup_sheet.h"

#include "analytics/app_analytics_port.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "lan/admin/desktop_server_diagnostic.h"
#include "lan/local_net_service.h"
#include "server/local_network_lists.h"
#include "server/server_dialogs.h"
#include "server/server_icons.h"
#include "server/server_palette.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/ports/lan_host_port.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace mesavo::ui {

namespace team_sheet_detail {

using namespace server_palette;

// More declarations are appended to style, so it must be empty or end in a semicolon. Plain text
// keeps characters such as < in the text from being read as markup.
QLabel* teamSheetLabel(const QString& text, QWidget* parent, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    return label;
}

// The name is both the object name and the selector of the style, which keeps the white background
// and border off the card's children. It must therefore be usable as a style sheet identifier.
QFrame* teamSheetCard(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                             .arg(name, theme::border.name()));
    return frame;
}

} // namespace team_sheet_detail

using namespace team_sheet_detail;

// Without a lanHost the service, broadcasts and PIN store are all null. The dialog still opens,
// but toggleServer() and loadPin() return at once and rebuild() leaves out both device lists.
WaiterTeamSetupSheet::WaiterTeamSetupSheet(const DesktopScope& scope, LanAdminContext context, QWidget* parent)
    : RoundedDialog(Frame{16}, parent), m_scope(scope), m_context(std::move(context)),
      m_service(scope.services.lanHost ? scope.services.lanHost->hostService() : nullptr),
      m_broadcasts(scope.services.lanHost ? scope.services.lanHost->hostBroadcasts() : nullptr),
      m_pins(scope.services.lanHost ? scope.services.lanHost->hostPinStore() : nullptr)
{
    setObjectName(QStringLiteral("desktop-waiter-team-dialog"));
    setModal(true);
    const auto& t = scope.l10n;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(24, 18, 16, 14);
    topRow->setSpacing(12);
    auto* badge = new QFrame(top);
    badge->setFixedSize(42, 42);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(lanTint(theme::primary)));
    auto* bl = new QVBoxLayout(badge);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new IconLabel(server_icons::groups, 24, theme::primary, badge), 0, Qt::AlignCenter);
    topRow->addWidget(badge);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(teamSheetLabel(t.waiterTeamTitle(), top, QStringLiteral("font-size: 18px; font-weight: 700;")));
    m_subtitle = teamSheetLabel(QString(), top, QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name()));
    m_subtitle->setObjectName(QStringLiteral("waiter-team-subtitle"));
    titles->addWidget(m_subtitle);
    topRow->addLayout(titles, 1);
    auto* close = new QPushButton(makeIcon(MaterialIcon::close, theme::mutedText, 22), QString(), top);
    close->setObjectName(QStringLiteral("waiter-team-close"));
    close->setToolTip(t.close());
    close->setProperty(variant::property, variant::icon);
    close->setFixedSize(40, 40);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    topRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(top);
    column->addWidget(makeDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("waiter-team-body"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // eventFilter() watches the scroll area's own size, as that decides whether the two cards fit
    // side by side.
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    column->addWidget(makeDivider(this));
    auto* footer = new QWidget(this);
    auto* footRow = new QHBoxLayout(footer);
    footRow->setContentsMargins(24, 12, 24, 14);
    footRow->setSpacing(10);
    footRow->addWidget(new IconLabel(server_icons::computer, 20, theme::mutedText, footer));
    footRow->addWidget(teamSheetLabel(t.waiterTeamSameNetwork(), footer,
                                  QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name())),
                       1);
    auto* closeFooter = new QPushButton(t.close(), footer);
    closeFooter->setObjectName(QStringLiteral("waiter-team-close-footer"));
    closeFooter->setProperty(variant::property, variant::outlined);
    connect(closeFooter, &QPushButton::clicked, this, &QDialog::reject);
    footRow->addWidget(closeFooter);
    column->addWidget(footer);

    // In no layout yet: rebuild() puts it in the control card. It is made once here and not in
    // rebuild(), so a service signal in the middle of typing does not reset it.
    m_pinField = new QLineEdit(this);
    m_pinField->setObjectName(QStringLiteral("waiter-team-pin"));
    m_pinField->setEchoMode(QLineEdit::Password);
    m_pinField->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_pinField->setMaxLength(6);
    m_pinField->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_pinField->setPlaceholderText(t.waiterTeamPinLabel());
    connect(m_pinField, &QLineEdit::returnPressed, this, [this] { startDetached(savePin(), "[EQUIPE] Salvar PIN:"); });

    if (m_service) {
        // Approving, rejecting and removing a device do not call rebuild() themselves and rely on
        // these signals to refresh the body. With this as context, the connections end with the
        // dialog even if the service lives on.
        connect(m_service, &lan::LocalNetService::statusChanged, this, [this] { rebuild(); });
        connect(m_service, &lan::LocalNetService::clientsChanged, this, [this] { rebuild(); });
        connect(m_service, &lan::LocalNetService::trustedDevicesChanged, this, [this] { rebuild(); });
    }
    fitToWindow();
    rebuild();
    // Started last, because the coroutine writes into m_pinField when the read completes. The body
    // is already built by then, so the dialog need not wait for the store.
    startDetached(loadPin(), "[EQUIPE] Ler PIN:");
    if (m_context.analytics)
        m_context.analytics->logEvent(QStringLiteral("waiter_module_viewed"));
}

// Aims for 1020 x 700, keeps 48 pixels free of the parent window's size, then applies a floor of
// 480 x 420. A 1280 x 720 window gives 1020 x 672; a 500 x 400 window gives 452 x 352 first and
// ends at 480 x 420, so the floor wins over the window's size.
void WaiterTeamSetupSheet::fitToWindow()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    QSize size(1020, 700);
    if (window)
        size = size.boundedTo(window->size() - QSize(48, 48));
    resize(size.expandedTo(QSize(480, 420)));
}

// Centres the dialog over the parent's window. The base handler goes first because QDialog may
// choose a position of its own there. In a 1280-pixel-wide window a 1020-pixel dialog starts 130
// pixels from the left edge; without a parent the position is left alone.
void WaiterTeamSetupSheet::showEvent(QShowEvent* event)
{
    RoundedDialog::showEvent(event);
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr)
        move(window->mapToGlobal(QPoint((window->width() - width()) / 2, (window->height() - height()) / 2)));
}

// The 48 is the left and right content margins set in rebuild(), 24 each, and has to change with
// them.
int WaiterTeamSetupSheet::bodyWidth() const { return m_scroll->width() - 48; }

bool WaiterTeamSetupSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize) {
        const bool wide = bodyWidth() >= kSideBySideFrom;
        // Rebuilds when the width crosses the threshold, not on every resize step while an edge is
        // dragged.
        if (wide != m_sideBySide) {
            m_sideBySide = wide;
            // Queued because the scroll area has not handled this resize yet, and rebuild()
            // replaces the widget inside it.
            QMetaObject::invokeMethod(this, [self = QPointer<WaiterTeamSetupSheet>(this)] {
                if (self)
                    self->rebuild();
            }, Qt::QueuedConnection);
        }
    }
    return RoundedDialog::eventFilter(watched, event);
}

// m_loadedPin stays unset when there is no store or the read throws, and savePin() uses that to
// tell an unknown PIN from an empty one.
QCoro::Task<> WaiterTeamSetupSheet::loadPin()
{
    // This copy keeps the store alive during the read even if the dialog is deleted.
    std::shared_ptr<lan::LocalNetPinStore> pins = m_pins;
    if (!pins)
        co_return;
    QPointer<WaiterTeamSetupSheet> self(this);
    auto read = pins->readPin();
    const QString stored = co_await std::move(read);
    if (!self)
        co_return;
    // Trimmed because savePin() compares trimmed text: a stored "1234 " then counts as unchanged
    // and is not written again.
    m_loadedPin = stored.trimmed();
    m_pinField->setText(stored);
}

// Writes the store first, then tells the service. If the write throws, m_loadedPin keeps its old
// value, so the next save tries again, and the service does not get the new PIN. Emptying the
// field after "1234" was loaded is a real change and is written. The text is copied before the
// wait, so later typing belongs to the next save.
QCoro::Task<> WaiterTeamSetupSheet::savePin()
{
    const QString pin = m_pinField->text().trimmed();
    // An empty field over a store that could not be read is no PIN typed: it must not erase the stored one.
    if (pin == m_loadedPin || (!m_loadedPin && pin.isEmpty()))
        co_return;
    std::shared_ptr<lan::LocalNetPinStore> pins = m_pins;
    lan::LocalNetService* service = m_service;
    QPointer<WaiterTeamSetupSheet> self(this);
    if (pins) {
        auto write = pins->writePin(pin);
        co_await std::move(write);
    }
    // m_loadedPin belongs to the dialog and needs it alive, while the service is given the PIN
    // even if the dialog closed during the write.
    if (self)
        m_loadedPin = pin;
    if (service)
        service->configurePin(pin);
}

// Stops a running server and starts it in any other state. What is needed after the waits is
// copied into locals first, so a stop or start goes on to its end when the dialog is closed
// halfway.
QCoro::Task<> WaiterTeamSetupSheet::toggleServer()
{
    if (!m_service)
        co_return;
    QPointer<WaiterTeamSetupSheet> self(this);
    lan::LocalNetService* service = m_service;
    mesavo::LanHostPort* broadcasts = m_broadcasts;
    AppState* state = &m_scope.state;
    std::shared_ptr<AppAnalyticsPort> analytics = m_context.analytics;
    const quint16 port = m_context.port;
    try {
        // The start below is passed no PIN, so an edit still in the field has to be saved first.
        // If saving fails, the server is left as it was.
        auto saving = savePin();
        co_await std::move(saving);
    } catch (const std::exception& e) {
        if (self)
            showSnackbar(self, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
        co_return;
    }
    // Read after the save, so the choice follows the server's state now and not at the click.
    if (service->status() == lan::GarcomHostStatus::running) {
        auto stopping = service->stop();
        co_await std::move(stopping);
    } else {
        // Logged before the attempt, while waiter_server_started follows a confirmed start; a
        // failed start leaves just the first event.
        if (analytics)
            analytics->logEvent(QStringLiteral("waiter_setup_started"));
        auto starting = service->startWithStoredPin(port, false);
        co_await std::move(starting);
        // A start can fail without throwing, so the status decides. With no lastError the body is
        // rebuilt and no message appears.
        if (service->status() != lan::GarcomHostStatus::running) {
            const std::optional<QString> error = service->lastError();
            if (self && error)
                showSnackbar(self, SnackbarRequest(lan::desktopServerFailureText(self->m_scope.l10n, *error)).withTone(SnackbarTone::red));
            if (self)
                rebuild();
            co_return;
        }
        // The snapshot is built after the start, so it holds the orders as they are once the
        // server is up.
        if (broadcasts)
            broadcasts->broadcastOrdersSnapshot(state->buildGarcomSnapshot());
        if (analytics)
            analytics->logEvent(QStringLiteral("waiter_server_started"));
    }
    if (self)
        rebuild();
}

// Reached from the client list, which rebuild() creates only with a running service, so m_service
// is set. The id is taken by value because the list entry it came from can be replaced during the
// wait.
QCoro::Task<> WaiterTeamSetupSheet::approve(QString clientId)
{
    QPointer<WaiterTeamSetupSheet> self(this);
    std::shared_ptr<AppAnalyticsPort> analytics = m_context.analytics;
    try {
        auto approving = m_service->approveClient(clientId);
        co_await std::move(approving);
    } catch (const std::runtime_error& e) {
        if (self)
            showSnackbar(self, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
        co_return;
    }
    // Marks a successful approval, not the moment the phone first connected.
    if (analytics)
        analytics->logEvent(QStringLiteral("waiter_connected"));
}

// The question opens over this dialog, and a choice is dropped if this dialog is gone by the time
// it is answered. None also covers closing the question, so the period is set only on a real
// change.
QCoro::Task<> WaiterTeamSetupSheet::changeTrustPeriod()
{
    if (!m_service)
        co_return;
    QPointer<WaiterTeamSetupSheet> self(this);
    auto ask = askTrustPeriod(this, m_scope.l10n, m_service->trustPeriod(), false);
    const std::optional<lan::TrustPeriod> chosen = co_await std::move(ask);
    if (!self || !chosen)
        co_return;
    m_service->setTrustPeriod(*chosen);
    rebuild();
    showSnackbar(this, SnackbarRequest(m_scope.l10n.uiPeriodoAlterado(lan::label(*chosen, m_scope.l10n))));
}

// Works in a fixed order: count the clients and set the subtitle, park the PIN field, build a new
// body, then swap it in. It can be called at any time after the constructor has made the frame and
// the field.
void WaiterTeamSetupSheet::rebuild()
{
    const auto& t = m_scope.l10n;
    const bool running = m_service && m_service->status() == lan::GarcomHostStatus::running;
    QList<lan::LocalNetClientEntry> clients = m_service ? m_service->getClients() : QList<lan::LocalNetClientEntry>();
    int approved = 0;
    int pending = 0;
    for (const auto& c : clients) {
        approved += c.state == GarcomConnectionState::approved ? 1 : 0;
        pending += c.state == GarcomConnectionState::pending ? 1 : 0;
    }
    // The first match wins, so approved phones hide waiting ones: 2 approved and 3 pending shows
    // the connected title with 2, while 0 approved and 3 pending shows the pending title with 3.
    if (!running)
        m_subtitle->setText(t.waiterTeamConfigureSubtitle());
    else if (approved == 0 && pending == 0)
        m_subtitle->setText(t.waiterTeamNetworkWaitingSubtitle());
    else if (approved == 0)
        m_subtitle->setText(t.waiterTeamPendingTitle(pending));
    else if (approved == 1)
        m_subtitle->setText(t.waiterTeamConnectedOneTitle());
    else
        m_subtitle->setText(t.waiterTeamConnectedManyTitle(approved));

    // Read before the swap and put back at the end, so a refresh does not throw the user back to
    // the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_pinField->setParent(this); // kept across rebuilds, with what was typed
    m_pinField->hide();
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("waiter-team-content"));
    content->setStyleSheet(QStringLiteral("QWidget#waiter-team-content { background: %1; }").arg(theme::pageBackground.name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    // The control card.
    auto* control = teamSheetCard(content, QStringLiteral("waiter-team-control"));
    auto* cc = new QVBoxLayout(control);
    cc->setContentsMargins(18, 16, 18, 18);
    cc->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new IconLabel(running ? server_icons::wifiTethering : server_icons::wifiTetheringOff, 26,
                                  running ? lanGreen : theme::primary, control));
    head->addWidget(teamSheetLabel(running ? t.waiterTeamNetworkOnTitle() : t.waiterTeamNetworkTitle(), control,
                               QStringLiteral("font-size: 15px; font-weight: 700;")),
                    1);
    // Shows the action and not the state: red stop while running, green start otherwise.
    auto* toggle = new QPushButton(makeIcon(running ? server_icons::stop : server_icons::playArrow, Qt::white, 20),
                                   running ? t.uiParar() : t.uiIniciar(), control);
    toggle->setObjectName(QStringLiteral("waiter-team-toggle"));
    toggle->setProperty(variant::property, variant::filled);
    toggle->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                              .arg((running ? lanRed : lanGreen).name()));
    toggle->setMinimumHeight(38);
    connect(toggle, &QPushButton::clicked, this, [this] { startDetached(toggleServer(), "[EQUIPE] Iniciar ou parar:"); });
    head->addWidget(toggle);
    cc->addLayout(head);
    cc->addWidget(teamSheetLabel(t.waiterTeamPinLabel(), control, QStringLiteral("font-size: 12px; font-weight: 600;")));
    auto* pinRow = new QHBoxLayout();
    pinRow->addWidget(new IconLabel(server_icons::pin, 20, theme::mutedText, control));
    // Moves the field into the new card, out of reach of the old body's deletion. Changing the
    // parent hides a widget, so show() has to follow.
    m_pinField->setParent(control);
    m_pinField->show();
    pinRow->addWidget(m_pinField, 1);
    cc->addLayout(pinRow);
    auto* helper = teamSheetLabel(t.waiterTeamPinHelper(), control, QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()));
    helper->setWordWrap(true);
    cc->addWidget(helper);
    cc->addStretch();

    // The steps card.
    auto* steps = teamSheetCard(content, QStringLiteral("waiter-team-steps"));
    auto* sc = new QVBoxLayout(steps);
    sc->setContentsMargins(18, 16, 18, 18);
    sc->setSpacing(10);
    sc->addWidget(teamSheetLabel(t.waiterTeamStepsTitle(), steps, QStringLiteral("font-size: 15px; font-weight: 700;")));
    // The loop's 5 must match the number of texts. Step 1 is about this computer being the server,
    // so its number alone turns green while the server runs.
    const QString texts[] = {t.waiterTeamComputerIsServer(), t.waiterTeamStepOpenWaiter(),
                             t.waiterTeamStepFindServer(), t.waiterTeamStepApprove(), t.waiterTeamStepCreateTest()};
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        const QColor numberColor = i == 0 && running ? lanGreen : theme::primary;
        auto* number = teamSheetLabel(QString::number(i + 1), steps,
                                  QStringLiteral("background: %1; color: %2; border-radius: 11px; font-weight: 700; font-size: 12px;")
                                      .arg(lanTint(numberColor, 36), numberColor.name()));
        number->setObjectName(QStringLiteral("waiter-team-step-%1").arg(i + 1));
        number->setAlignment(Qt::AlignCenter);
        number->setFixedSize(22, 22);
        row->addWidget(number, 0, Qt::AlignTop);
        auto* text = teamSheetLabel(texts[i], steps, QStringLiteral("font-size: 13px;"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        sc->addLayout(row);
    }
    sc->addStretch();

    // Both cards get the same stretch and so share the width equally when side by side. The
    // stretch at the end of each keeps its content at the top when the other card is taller.
    auto* cards = new QBoxLayout(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    cards->setSpacing(16);
    cards->addWidget(control, 1);
    cards->addWidget(steps, 1);
    column->addLayout(cards);

    // Uses the same client list that was counted for the subtitle, so the two agree. Trusted
    // devices, below, are listed even while the server is stopped.
    if (running && m_service) {
        // Refusing a waiting phone and disconnecting a connected one are the same rejection.
        const auto rejectClient = [this](const lan::LocalNetClientEntry& c) {
            // Caught here because an exception must not escape into Qt's event handling.
            try {
                m_service->rejectClient(c.id);
            } catch (const std::exception&) {
                // already gone
            }
        };
        auto* list = new LocalNetworkClientsSection(
            t, m_service, clients,
            [this](const lan::LocalNetClientEntry& c) { startDetached(approve(c.id), "[EQUIPE] Aprovar:"); },
            rejectClient, rejectClient, content);
        column->addWidget(list);
    }
    if (m_service) {
        lan::LocalNetService* service = m_service;
        column->addWidget(new LocalNetworkTrustedDevicesSection(
            t, service->trustedDevices(), service->trustPeriod(),
            [this] { startDetached(changeTrustPeriod(), "[EQUIPE] Periodo de confianca:"); },
            [service](const TrustedDevice& d) { service->removeTrustedDevice(d.deviceId); },
            [service] { service->clearAllTrustedDevices(); }, content));
    }
    column->addStretch();
    // The old body may hold the button whose click led here, so it is deleted later, from the
    // event loop. Taking it out first matters: setWidget() would delete a widget still in place at
    // once.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Completes when the sheet closes, however that happens, and returns no result. The sheet deletes
// itself, so nothing is read from it after the wait.
QCoro::Task<> showWaiterTeamSetupSheet(QWidget* parent, const DesktopScope& scope, LanAdminContext context)
{
    QPointer<WaiterTeamSetupSheet> sheet = new WaiterTeamSetupSheet(scope, std::move(context), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    DialogFinished closed{sheet.data()};
    co_await closed;
}

} // namespace mesavo::ui
