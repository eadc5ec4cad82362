/*
 * Builds the server-mode work area: two sidebars, a top bar and a stack of pages whose position
 * equals the destination index. Sidebar clicks, shortcuts, quick search, pages and the order alert
 * all navigate through selectDestination, which keeps m_selectedIndex, the stack and both sidebars
 * in step. applyLayout derives what is visible from the width and the update result. The
 * coroutines may outlast the shell, so they check a QPointer after a wait before they touch
 * members again. m_exiting and m_updateDialogOpen keep closing, exiting and updating from
 * overlapping.
 */
#include "shell/desktop_shell.h"

#include "kit/page_navigator.h"
#include "notifications/desktop_order_alert_service.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/confirm_dialog.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_identity.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_print_failures.h"
#include "shell/desktop_save_failures.h"
#include "shell/desktop_quick_search_dialog.h"
#include "shell/desktop_sidebar.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// The dimming layer over the content while the narrow layout's sidebar is open; a press closes it.
class Scrim : public QWidget {
public:
    Scrim(std::function<void()> onPress, QWidget* parent) : QWidget(parent), m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("desktop-sidebar-scrim"));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
    // The base handler is not called, so the press stays accepted here and does not travel on to
    // the shell.
    void mousePressEvent(QMouseEvent*) override { m_onPress(); }

private:
    std::function<void()> m_onPress;
};

// Prefers the icon beside the executable and otherwise returns the same relative path under the
// working directory, without checking that this second file exists.
QString trayIconFile()
{
    const QString relative = QStringLiteral("data/icons/mesavo.png");
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(relative);
    return QFile::exists(besideProgram) ? besideProgram : QDir::current().filePath(relative);
}

} // namespace

// The initializers rely on the member order in the header: m_topBar must exist before the three
// widgets that take it as parent. The scrim's callback only runs on a press, so it may capture
// this before the constructor body has run.
DesktopShell::DesktopShell(const DesktopScope& scope, std::function<QCoro::Task<>()> onSwitchToWaiter, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_onSwitchToWaiter(std::move(onSwitchToWaiter)), m_tray(new DesktopTray(scope.l10n, this)),
      m_sidebar(new DesktopSidebar(scope.l10n, this)), m_overlaySidebar(new DesktopSidebar(scope.l10n, this)),
      m_scrim(new Scrim([this] { setOverlayOpen(false); }, this)), m_topBar(new QWidget(this)),
      m_menuButton(new QToolButton(m_topBar)), m_topBarStore(new ElidedLabel(QString(), m_topBar)),
      m_updateNotice(new QPushButton(m_topBar)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("desktop-shell"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    SnackbarHost::install(this);

    // Both values go into the page context, so they must be read before buildPages runs.
    m_installId = getOrCreateDesktopInstallId(m_scope.store);
    m_storeName = desktopStoreName(m_scope.store, m_scope.l10n);

    // Top bar: the narrow layout's menu button and store name, and the update notice at the right end.
    m_topBar->setObjectName(QStringLiteral("desktop-top-bar"));
    m_topBar->setFixedHeight(56);
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    m_topBar->setStyleSheet(QStringLiteral("#desktop-top-bar { background: white; border-bottom: 1px solid %1; }").arg(theme::border.name()));
    auto* topRow = new QHBoxLayout(m_topBar);
    topRow->setContentsMargins(12, 0, 16, 0);
    topRow->setSpacing(10);
    m_menuButton->setObjectName(QStringLiteral("desktop-menu-button"));
    m_menuButton->setProperty(variant::property, variant::icon);
    m_menuButton->setToolTip(m_scope.l10n.desktopOpenNavigation());
    m_menuButton->setIcon(makeIcon(MaterialIcon::menu, theme::ink, 24));
    m_menuButton->setIconSize(QSize(24, 24));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    connect(m_menuButton, &QToolButton::clicked, this, [this] { setOverlayOpen(true); });
    topRow->addWidget(m_menuButton);
    m_topBarStore->setObjectName(QStringLiteral("desktop-top-bar-store"));
    m_topBarStore->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: %1;").arg(theme::ink.name()));
    m_topBarStore->setFullText(m_storeName);
    topRow->addWidget(m_topBarStore, 1);
    topRow->addStretch(0);
    m_updateNotice->setObjectName(QStringLiteral("desktop-update-notice"));
    m_updateNotice->setProperty(variant::property, variant::chip);
    m_updateNotice->setIcon(makeIcon(MaterialIcon::systemUpdate, theme::primary, 17));
    m_updateNotice->setCursor(Qt::PointingHandCursor);
    m_updateNotice->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_updateNotice->hide();
    connect(m_updateNotice, &QPushButton::clicked, this, [this] { startDetached(showUpdateDialog(), "[DESKTOP] Atualizacao:"); });
    topRow->addWidget(m_updateNotice);

    auto* content = new QWidget(this);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    contentColumn->addWidget(m_topBar);
    contentColumn->addWidget(m_pages, 1);
    // Pages the screens push cover the work area, not the sidebar.
    PageNavigator::markWorkArea(m_pages);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    row->addWidget(content, 1);

    // Both sidebars get the same wiring and differ only in use: m_sidebar sits in the row and may
    // turn compact, while the overlay stays full width and floats above the content.
    for (DesktopSidebar* sidebar : {m_sidebar, m_overlaySidebar}) {
        sidebar->setStoreName(m_storeName);
        connect(sidebar, &DesktopSidebar::destinationSelected, this,
                [this](int index) { startDetached(selectDestination(index), "[DESKTOP] Navegacao:"); });
        connect(sidebar, &DesktopSidebar::switchModeRequested, this,
                [this] { startDetached(switchToWaiter(), "[DESKTOP] Troca de modo:"); });
    }
    m_overlaySidebar->setObjectName(QStringLiteral("desktop-sidebar-overlay"));
    m_overlaySidebar->setCompact(false);
    m_scrim->hide();
    m_overlaySidebar->hide();
    refreshDestinations();
    buildPages();

    // Shortcuts, active while the focus is anywhere inside the shell.
    const std::pair<QKeySequence, DesktopWorkspaceCommandType> shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), DesktopWorkspaceCommandType::createOrder},
        {QKeySequence(Qt::CTRL | Qt::Key_K), DesktopWorkspaceCommandType::searchOrders},
        {QKeySequence(Qt::CTRL | Qt::Key_P), DesktopWorkspaceCommandType::printSelectedOrder},
        {QKeySequence(Qt::Key_Escape), DesktopWorkspaceCommandType::closeDetail},
        {QKeySequence(Qt::Key_F5), DesktopWorkspaceCommandType::refresh},
    };
    // The array is local to the constructor, so each handler copies its command type. The shell is
    // the shortcut's parent and its scope: a key works only while the shell or a descendant has
    // the focus.
    for (const auto& [keys, type] : shortcuts) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, type = type] { handleShortcut(type); });
    }

    connect(m_tray, &DesktopTray::showRequested, this, [this] { m_scope.window.showAndFocus(); });
    connect(m_tray, &DesktopTray::stopServerRequested, this,
            [this] { startDetached(m_scope.services.lanHost->stop(), "[DESKTOP] Parar servidor local:"); });
    connect(m_tray, &DesktopTray::exitRequested, this, [this] { startDetached(exitApp(), "[DESKTOP] Sair:"); });
    // The close rule is this shell's while it lives; every other screen closes the window.
    m_scope.window.setCloseRuler(this);
    connect(&m_scope.window, &DesktopWindowControl::closeRequested, this, &DesktopShell::onWindowClose);
    connect(m_scope.services.orderAlerts.get(), &OrderAlertsPort::alert, this, &DesktopShell::showOnlineOrderAlert);
    new DesktopPrintFailures(m_scope, this);
    new DesktopSaveFailures(m_scope, this);
    // Connected before start and reload, so a change signalled during either call already
    // refreshes the unread state in the sidebars.
    connect(m_scope.services.support.get(), &SupportPort::changed, this, &DesktopShell::refreshDestinations);
    m_scope.services.support->start();
    m_scope.services.support->reload();
    // Whoever renames the store tells the state; the name is read again once per turn of the loop.
    m_stateListener = m_scope.state.addListener([self = QPointer<DesktopShell>(this)] {
        if (!self || self->m_storeNameQueued)
            return;
        // Folds a burst into one read: ten state changes in the same turn of the event loop queue
        // a single refreshStoreName, because the flag stays set until the queued call runs.
        self->m_storeNameQueued = true;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                // Cleared before the read, so a state change raised from here on can queue another
                // one.
                self->m_storeNameQueued = false;
                self->refreshStoreName();
            },
            Qt::QueuedConnection);
    });
    m_tray->setAvailability([this] { return m_scope.window.hasSystemTray(); });
    m_tray->initialize(trayIconFile());
    startDetached(checkForUpdates(), "[DESKTOP] Verificacao de atualizacao:");
    // Settles the visibility of the sidebar, menu button and top bar now, without waiting for a
    // first resize event.
    applyLayout();
}

DesktopShell::~DesktopShell()
{
    // The pages are child widgets, deleted by the QWidget base destructor after the members are
    // gone. The workspace is therefore disposed here, while the pages and the controller both
    // still exist.
    m_scope.state.removeListener(m_stateListener);
    m_workspace.dispose();
}

QWidget* DesktopShell::page(int index) const { return m_pageWidgets.value(index); }

// Fills the stack and m_pageWidgets in the same order, so a destination index addresses both. The
// support slot gets an empty widget when it is not selected; leaving the slot out would shift the
// index of each later page.
void DesktopShell::buildPages()
{
    const DesktopPageContext context{m_scope, m_workspace, m_storeName, m_installId,
                                     [this](int index) { startDetached(selectDestination(index), "[DESKTOP] Navegacao:"); },
                                     [this] { return exitSession(); }};
    for (int i = 0; i < kDestinationCount; ++i) {
        // The support page is built only while it is shown, so its conversation starts afresh each time.
        QWidget* page = i == kSupportDestination && m_selectedIndex != i ? new QWidget(m_pages) : buildDesktopPage(i, context, m_pages);
        page->setObjectName(QStringLiteral("desktop-page-%1").arg(i));
        // Pages a destination pushes stay with it: hidden while another destination shows, back on return.
        PageNavigator::markWorkArea(page);
        m_pageWidgets.append(page);
        m_pages->addWidget(page);
    }
    m_pages->setCurrentIndex(m_selectedIndex);
}

// Runs at construction and whenever the support port reports a change, since the unread state is
// an input of the destination list. Both sidebars are fed, even the hidden one, so opening the
// overlay never shows old entries.
void DesktopShell::refreshDestinations()
{
    const auto destinations = desktopDestinations(m_scope.l10n, m_scope.services.support->unread());
    m_sidebar->setDestinations(destinations);
    m_overlaySidebar->setDestinations(destinations);
    m_sidebar->setSelectedIndex(m_selectedIndex);
    m_overlaySidebar->setSelectedIndex(m_selectedIndex);
}

void DesktopShell::refreshStoreName()
{
    const QString name = desktopStoreName(m_scope.store, m_scope.l10n);
    if (name == m_storeName)
        return;
    m_storeName = name;
    m_sidebar->setStoreName(name);
    m_overlaySidebar->setStoreName(name);
    m_topBarStore->setFullText(name);
}

// The selected index and anything out of range are ignored, so callers need no check of their own.
// Leaving the support page first waits for confirmLeave; a refusal returns before any state has
// changed, and the old page and selection stay.
QCoro::Task<> DesktopShell::selectDestination(int index)
{
    if (index == m_selectedIndex || index < 0 || index >= kDestinationCount)
        co_return;
    QPointer<DesktopShell> self(this);
    if (supportShowing()) {
        const bool mayLeave = co_await m_scope.services.support->confirmLeave();
        if (!self || !mayLeave)
            co_return;
    }
    const int previous = m_selectedIndex;
    m_selectedIndex = index;
    setOverlayOpen(false);
    // Swaps the page of one slot without disturbing the others: inserting at the slot pushes the
    // old page one place on, and removing it brings the following pages back to their index. The
    // object name moves to the new page, and deleteLater keeps the old one alive until control
    // returns to the event loop.
    auto replacePage = [this](int at, QWidget* replacement) {
        QWidget* old = m_pageWidgets[at];
        replacement->setObjectName(old->objectName());
        PageNavigator::markWorkArea(replacement);
        m_pages->insertWidget(at, replacement);
        m_pages->removeWidget(old);
        old->deleteLater();
        m_pageWidgets[at] = replacement;
    };
    if (index == kSupportDestination) {
        const DesktopPageContext context{m_scope, m_workspace, m_storeName, m_installId,
                                         [this](int i) { startDetached(selectDestination(i), "[DESKTOP] Navegacao:"); },
                                         [this] { return exitSession(); }};
        replacePage(index, buildDesktopPage(index, context, m_pages));
    }
    m_pages->setCurrentIndex(index);
    // Done after the switch, so the support page is no longer the current one when it is taken out
    // of the stack.
    if (previous == kSupportDestination)
        replacePage(previous, new QWidget(m_pages));
    m_sidebar->setSelectedIndex(index);
    m_overlaySidebar->setSelectedIndex(index);
    if (index == kSupportDestination)
        m_scope.services.support->reload();
}

void DesktopShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void DesktopShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shortcuts need the focus inside the shell, so it takes the focus when first shown. Later
    // show events, such as a return from the tray, leave the focus with the field the operator was
    // using.
    if (!m_focusTaken) {
        m_focusTaken = true;
        setFocus(Qt::OtherFocusReason);
    }
}

// Derives the whole arrangement from the current width: 899 is narrow, 900 to 1179 compact, 1180
// and above full. The top bar appears in the narrow layout for the menu, and in wider ones only to
// carry the update notice. Safe to repeat, as it runs on each resize and after the update check.
void DesktopShell::applyLayout()
{
    const int width = this->width();
    m_layout = width < kCompactFrom ? Layout::narrow : width < kFullFrom ? Layout::compact : Layout::full;
    const bool narrow = m_layout == Layout::narrow;
    m_sidebar->setVisible(!narrow);
    if (!narrow)
        m_sidebar->setCompact(m_layout == Layout::compact);
    m_menuButton->setVisible(narrow);
    m_topBarStore->setVisible(narrow);
    m_updateNotice->setVisible(m_update.hasUpdate);
    m_updateNotice->setText(m_scope.l10n.desktopUpdateNotice(m_update.version));
    m_topBar->setVisible(narrow || m_update.hasUpdate);
    // Widening the window past the narrow range brings back the fixed sidebar, so an open overlay
    // has to close or both would show.
    if (!narrow && m_overlayOpen)
        setOverlayOpen(false);
    placeOverlay();
}

// A request to open outside the narrow layout ends as closed, so m_overlayOpen can only be true
// while m_layout is narrow.
void DesktopShell::setOverlayOpen(bool open)
{
    m_overlayOpen = open && m_layout == Layout::narrow;
    m_scrim->setVisible(m_overlayOpen);
    m_overlaySidebar->setVisible(m_overlayOpen);
    placeOverlay();
}

// Scrim and overlay are in no layout, so their geometry must be set by hand after each size
// change. The scrim is raised first and the sidebar second; the other way round the scrim would
// cover the sidebar and take its clicks.
void DesktopShell::placeOverlay()
{
    m_scrim->setGeometry(rect());
    m_overlaySidebar->setGeometry(0, 0, DesktopSidebar::kFullWidth, height());
    if (m_overlayOpen) {
        m_scrim->raise();
        m_overlaySidebar->raise();
    }
}

// Search opens the dialog and sends no command. Creating and printing go to the orders page first
// and then dispatch; closing a detail and refreshing are dispatched without changing the
// destination.
void DesktopShell::handleShortcut(DesktopWorkspaceCommandType type)
{
    using Type = DesktopWorkspaceCommandType;
    if (type == Type::searchOrders) {
        showQuickSearch();
        return;
    }
    if (type == Type::createOrder || type == Type::printSelectedOrder)
        startDetached(selectDestination(kOrdersDestination), "[DESKTOP] Navegacao:");
    m_workspace.dispatch({type});
}

// Each call makes a new dialog, which WA_DeleteOnClose frees instead of leaving it under the
// shell. A chosen order is passed on by its id and a chosen product by its name, after navigation
// to the matching page has started.
void DesktopShell::showQuickSearch()
{
    using Type = DesktopWorkspaceCommandType;
    auto* dialog = new DesktopQuickSearchDialog(m_scope, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DesktopQuickSearchDialog::openOrder, this, [this](const GenericOrderPtr& order) {
        startDetached(selectDestination(kOrdersDestination), "[DESKTOP] Navegacao:");
        m_workspace.dispatch({Type::searchOrders, std::nullopt, order->id});
    });
    connect(dialog, &DesktopQuickSearchDialog::openProduct, this, [this](const Product& product) {
        startDetached(selectDestination(kCatalogDestination), "[DESKTOP] Navegacao:");
        m_workspace.dispatch({Type::searchCatalog, product.name, std::nullopt});
    });
    connect(dialog, &DesktopQuickSearchDialog::selectDestination, this,
            [this](int index) { startDetached(selectDestination(index), "[DESKTOP] Navegacao:"); });
    connect(dialog, &DesktopQuickSearchDialog::createOrder, this, [this] {
        startDetached(selectDestination(kOrdersDestination), "[DESKTOP] Navegacao:");
        m_workspace.dispatch({Type::createOrder});
    });
    dialog->open();
}

// Closing ends the program only when this desktop neither runs the LAN server nor is the
// responsible receiver of online orders. Either duty alone keeps it alive, in the tray if possible
// and minimized otherwise. Requests during an exit or an open update dialog are dropped.
void DesktopShell::onWindowClose()
{
    if (m_updateDialogOpen || m_exiting)
        return;
    const bool serving = m_scope.services.lanHost->status() == LanServerStatus::running;
    const bool receiving = m_scope.services.onlineReceiver->isResponsibleReceiver();
    if (serving || receiving) {
        // Hidden only to an icon that is in a tray now: a hidden window could never come back otherwise.
        if (m_tray->ensureIcon()) {
            m_scope.window.hideToTray();
            return;
        }
        m_scope.window.minimize();
        // It stays until dismissed, so it is there when the window is brought back: closing did not end the
        // program.
        auto* host = SnackbarHost::find(this);
        host->hideCurrent();
        // When both duties apply, the message about the running server is the one shown.
        host->show(SnackbarRequest(serving ? m_scope.l10n.desktopMinimizedServerRunning()
                                           : m_scope.l10n.desktopMinimizedReceivingOnline())
                       .withTone(SnackbarTone::orange)
                       .lastingUntilDismissed());
        return;
    }
    startDetached(exitApp(), "[DESKTOP] Sair:");
}

// Any active modal dialog blocks the exit, also when it was asked for from the tray. The support
// page may refuse it as well, and in that case m_exiting is still false, so a later attempt works.
QCoro::Task<> DesktopShell::exitApp()
{
    if (m_updateDialogOpen || m_exiting || QApplication::activeModalWidget())
        co_return;
    QPointer<DesktopShell> self(this);
    if (supportShowing()) {
        const bool mayLeave = co_await m_scope.services.support->confirmLeave();
        if (!self || !mayLeave)
            co_return;
    }
    // Set before the wait for the server to stop, so a second close or exit request in the
    // meantime returns at once.
    m_exiting = true;
    if (m_scope.services.lanHost->status() == LanServerStatus::running) {
        co_await m_scope.services.lanHost->stop();
        if (!self)
            co_return;
    }
    m_scope.window.destroy();
}

// Brings the window back if it is not visible, then replaces the current snackbar with the alert,
// which stays for 12 seconds. Its action can be pressed long after this call returned, hence the
// guarded pointer in the callback.
void DesktopShell::showOnlineOrderAlert(const DesktopOrderAlert& alert)
{
    if (!m_scope.window.isVisible())
        m_scope.window.showAndFocus();
    auto* host = SnackbarHost::find(this);
    host->hideCurrent();
    host->show({m_scope.l10n.desktopOnlineOrderAlert(alert.customerName,
                                                     notifications::DesktopOrderAlertService::totalText(alert.totalCents)),
                m_scope.l10n.desktopOnlineOrderView(),
                [self = QPointer<DesktopShell>(this)] {
                    if (self)
                        startDetached(self->selectDestination(kOrdersDestination), "[DESKTOP] Navegacao:");
                },
                12000, true});
}

QCoro::Task<> DesktopShell::switchToWaiter()
{
    QPointer<DesktopShell> self(this);
    auto lan = m_scope.services.lanHost;
    // The question is asked only when clients would lose their connection; with a count of 0 the
    // switch goes ahead without it.
    const int clients = lan->connectedClientCount();
    if (clients > 0) {
        const auto& l10n = m_scope.l10n;
        const bool confirmed = co_await askToConfirm(this, l10n.desktopSwitchToWaiterTitle(),
                                                     l10n.desktopSwitchToWaiterConnected(clients), l10n.cancel(),
                                                     l10n.desktopModeSwitch());
        if (!self || !confirmed)
            co_return;
    }
    if (lan->status() != LanServerStatus::stopped) {
        co_await lan->stop();
        if (!self)
            co_return;
    }
    // The gate replaces (and destroys) the shell while this runs: nothing may touch it afterwards.
    auto onSwitch = m_onSwitchToWaiter;
    co_await onSwitch();
}

// Waits for the LAN host to stop before the exit action runs, so whatever that action builds next
// does not start beside a host still shutting down. Without an action set, only the host is
// stopped.
QCoro::Task<> DesktopShell::exitSession()
{
    QPointer<DesktopShell> self(this);
    auto lan = m_scope.services.lanHost;
    if (lan->status() != LanServerStatus::stopped) {
        auto stop = lan->stop();
        co_await std::move(stop);
        if (!self)
            co_return;
    }
    // The action is copied into a local, so it stays valid even if running it destroys the shell
    // and its m_onExitSession.
    if (auto exit = m_onExitSession) {
        auto exiting = exit();
        co_await std::move(exiting);
    }
}

// The result stays in a local until the shell is known to be alive; only then is it stored and the
// layout run again, which shows or hides the notice.
QCoro::Task<> DesktopShell::checkForUpdates()
{
    QPointer<DesktopShell> self(this);
    auto updates = m_scope.services.updates;
    const DesktopUpdateNotice result = co_await updates->check();
    if (!self)
        co_return;
    m_update = result;
    applyLayout();
}

// Looks at each line edit below the shell, on hidden pages too, and counts any text as a pending
// edit. A field is skipped when it or an ancestor below the shell carries a true "offstage"
// property; an unset property reads as false.
bool DesktopShell::hasPendingEdits() const
{
    const auto fields = findChildren<QLineEdit*>();
    for (const QLineEdit* field : fields) {
        bool offstage = false;
        for (const QWidget* w = field; w && w != this && !offstage; w = w->parentWidget())
            offstage = w->property("offstage").toBool();
        if (!offstage && !field->text().isEmpty())
            return true;
    }
    return false;
}

// Refuses to open over typed text or another modal dialog, since an installation ends the program,
// and explains this in a 4-second snackbar. While the dialog is open, m_updateDialogOpen blocks
// both a second dialog and the closing paths.
QCoro::Task<> DesktopShell::showUpdateDialog()
{
    if (m_updateDialogOpen || !m_update.hasUpdate)
        co_return;
    if (hasPendingEdits() || QApplication::activeModalWidget()) {
        showSnackbar(this, {m_scope.l10n.desktopUpdateBlockedByEdits(), std::nullopt, {}, 4000});
        co_return;
    }
    QPointer<DesktopShell> self(this);
    m_updateDialogOpen = true;
    UpdatePort::InstallHooks hooks;
    AppState* state = &m_scope.state;
    auto lan = m_scope.services.lanHost;
    // Captures the state and the host but not the shell. Saving comes first: if persistAll throws,
    // the exception leaves the hook before the server is stopped.
    hooks.beforeInstall = [state, lan]() -> QCoro::Task<> {
        co_await state->persistAll();
        if (lan->status() != LanServerStatus::stopped)
            co_await lan->stop();
    };
    hooks.installReady = [self] {
        if (!self)
            return;
        // Set before destroy, so a close request raised by it is ignored. If destroy throws, the
        // flag is taken back, otherwise the window could no longer be closed or the program left.
        self->m_exiting = true;
        try {
            self->m_scope.window.destroy();
        } catch (...) {
            self->m_exiting = false;
            throw;
        }
    };
    auto updates = m_scope.services.updates;
    try {
        co_await updates->showDialog(this, m_scope.l10n, std::move(hooks));
    } catch (...) {
        // The flag must also fall when the dialog fails, or closing, exiting and reopening the
        // dialog would stay blocked. The exception then goes on to whoever awaits this task.
        if (self)
            self->m_updateDialogOpen = false;
        throw;
    }
    if (self)
        m_updateDialogOpen = false;
}

} // namespace mesavo::ui
