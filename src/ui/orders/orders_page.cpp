/*
 * Runs the orders board: it takes orders and items out of the application state, turns them into
 * inputs for the layout, and answers clicks and workspace commands. Changes of the orders, the LAN
 * and the neighbour ports lead to load() or scheduleRebuild(), and both end in rebuild(), which
 * refreshes the cards and hands over the inputs. User actions are coroutines started detached; the
 * page can be destroyed during a wait, so those that use it afterwards test a QPointer first.
 * Selection, filter and the catalog flag are plain fields, to be set before rebuild() runs.
 */
#include "orders/orders_page.h"

#include "items/add_item_flow.h"
#include "kit/app_currency.h"
#include "kit/confirm_dialog.h"
#include "kit/detached_task.h"
#include "kit/page_navigator.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/operational_alerts_summary.h"
#include "cash/cash_session_detail_screen.h"
#include "orders/board/forced_sync_throttle.h"
#include "orders/board/orders_lan_status.h"
#include "orders/creation/customer_form_sheet.h"
#include "orders/creation/customer_pickers.h"
#include "orders/creation/desktop_new_order_dialog.h"
#include "orders/creation/order_type_sheets.h"
#include "orders/desktop_order_card.h"
#include "orders/desktop_orders_layout.h"
#include "orders/help/orders_help_dialog.h"
#include "orders/order_financial_status_pill.h"
#include "orders/order_list_item_card.h"
#include "orders/history/order_history_sheet.h"
#include "printing/print_service.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/state_error.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "ticket/update_badge.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace mesavo::ui {

namespace {

// Off unless MESAVO_EXIT_ON_BOARD_PAINT is set, for the start-up benchmark: the board's first paint prints one
// line (milliseconds since the process started, peak and current resident memory) and ends the program.
class FirstBoardPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    // Removes itself at the first paint, so the line is printed once. Returning false lets that
    // paint go on, and the zero timer queues the print and the exit behind the event being handled
    // now.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After this paint has reached the window.
            QTimer::singleShot(0, qApp, [] {
                std::printf("board painted: %lld ms after the process started, VmHWM %s kB, VmRSS %s kB\n",
                            static_cast<long long>(msSinceProcessStart()), statusField("VmHWM:").constData(),
                            statusField("VmRSS:").constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    // Gives the number of one line of the status file without its unit: from "VmHWM:   81234 kB"
    // the name is cut, the rest trimmed, and "81234" taken up to the space. A file that does not
    // open, or a name not found, gives "?".
    static QByteArray statusField(const QByteArray& name)
    {
        QFile file(QStringLiteral("/proc/self/status"));
        if (!file.open(QIODevice::ReadOnly))
            return "?";
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(name.size()).trimmed().split(' ').value(0);
        return "?";
    }
    // The kernel keeps the start in clock ticks since boot (field 22 of /proc/self/stat).
    static qint64 msSinceProcessStart()
    {
        QFile file(QStringLiteral("/proc/self/stat"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = file.readAll();
        // The process name in field 2 stands in parentheses and may itself hold spaces or a ")",
        // so the split starts after the last one. With ") " skipped, index 0 is field 3 and field
        // 22 is index 19.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        // At 100 ticks a second, a start at tick 12345 is 123450 ms after boot. The time
        // subtracted from has to be CLOCK_BOOTTIME, which counts from boot as well.
        const qint64 startMs = fields.value(19).toLongLong() * 1000 / sysconf(_SC_CLK_TCK);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - startMs;
    }
};

// The modal progress of a detailed print; it cannot be dismissed, only finished by the print.
class OrdersPrintProgressDialog : public QDialog {
public:
    explicit OrdersPrintProgressDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("desktop-orders-print-progress"));
        setModal(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 28, 32, 28);
        column->addWidget(new ProgressRing(40, 4, QColor(0xCA, 0x46, 0x19), this), 0, Qt::AlignCenter);
    }
    // Escape and a close request lead to reject(), which is empty here, so they end nothing. This
    // goes past it straight to QDialog::done, which also deletes the dialog when WA_DeleteOnClose
    // is set.
    void finishPrint() { QDialog::done(QDialog::Accepted); }

protected:
    void reject() override {}
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            return;
        QDialog::keyPressEvent(event);
    }
};

// The session closed last; none while none was closed.
CashSessionPtr lastClosedCashSession(const QList<CashSessionPtr>& sessions)
{
    // Null entries and sessions still open, which have no closing time, are passed over. Of
    // sessions closed at 10:00 and 22:00 the second is returned; with equal times the earlier one
    // in the list stays.
    CashSessionPtr last;
    for (const auto& session : sessions) {
        if (session && session->closedAt && (!last || *last->closedAt < *session->closedAt))
            last = session;
    }
    return last;
}

} // namespace

// The order of the steps matters: the layout and the LAN status must exist before load(), because
// its rebuild() uses both, and the listeners are in place before that first read, so a later
// change finds them ready.
OrdersPage::OrdersPage(const DesktopScope& scope, DesktopWorkspaceController& workspace, OrdersPageNeighbours neighbours,
                       QWidget* parent)
    : QWidget(parent), m_scope(scope), m_state(scope.state), m_l10n(scope.l10n), m_workspace(workspace),
      m_neighbours(std::move(neighbours)), m_printDependencies(scope.services.printing), m_tick(new QTimer(this)),
      m_coalesce(new QTimer(this)), m_sync(nullptr), m_lan(nullptr), m_layout(nullptr)
{
    setObjectName(QStringLiteral("desktop-orders-page"));
    PageNavigator::markWorkArea(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_layout = new DesktopOrdersLayout(m_l10n, this);
    column->addWidget(m_layout);

    m_sync = new ForcedSyncThrottle(
        [this] {
            // The sync does not wait for the write: both flag changes fall into one frame.
            m_saving = true;
            m_state.forceOrdersSync();
            m_saving = false;
        },
        this);

    if (m_neighbours.supportReplies)
        connect(m_neighbours.supportReplies.get(), &OrdersSupportRepliesPort::changed, this, &OrdersPage::scheduleRebuild);
    // The density is read at start; the catalog only opens later.
    m_density = desktopCatalogDensityFromStorage(m_scope.store.getString(kDensityKey));

    lan::LocalNetService* host = m_scope.services.lanHost ? m_scope.services.lanHost->hostService() : nullptr;
    m_lan = new OrdersLanStatus(host, this);
    m_hostStatus = m_lan->status();
    connect(m_lan, &OrdersLanStatus::statusChanged, this, [this](lan::GarcomHostStatus status) {
        m_hostStatus = status;
        scheduleRebuild();
    });
    connect(m_lan, &OrdersLanStatus::clientsChanged, this, &OrdersPage::scheduleRebuild);
    connect(&m_workspace, &DesktopWorkspaceController::commandReceived, this, &OrdersPage::handleCommand);

    m_tick->setInterval(kTickMs);
    // Elapsed times move without any event, so the board is rebuilt at each tick while an order is
    // open. With none open the timer stops itself, and load() starts it again.
    connect(m_tick, &QTimer::timeout, this, [this] {
        const bool anyOpen = std::any_of(m_orders.cbegin(), m_orders.cend(),
                                         [](const GenericOrderPtr& o) { return o->status == GenericOrderStatus::open; });
        if (anyOpen)
            rebuild();
        else
            m_tick->stop();
    });
    // A zero-length single shot gathers the changes of one turn of the event loop: five calls of
    // scheduleRebuild() in a row restart the same timer and give one rebuild().
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &OrdersPage::rebuild);
    // Customers and couriers are not needed for the first board, so they wait. The page is the
    // timer's context: destroyed before the delay ends, it loads nothing.
    QTimer::singleShot(kSecondaryDelayMs, this, [this] { startDetached(loadSecondaryData(), "[OrdersPage] secondary data"); });

    if (m_neighbours.online) {
        // Connected before initialize(), so that a change reported during the initialisation
        // already reaches the page.
        connect(m_neighbours.online.get(), &OrdersOnlinePort::changed, this, &OrdersPage::scheduleRebuild);
        m_neighbours.online->initialize();
    }
    // These three registrations are not Qt connections and capture the bare page. Their handles
    // are kept because the destructor has to remove each one by hand; a callback left behind would
    // run on a destroyed page.
    m_orderChanges = m_state.orderChangesStream().listen([this] { load(); });
    m_customerChanges = m_state.customerChangesStream().listen([this] { loadCustomers(); });
    m_stateListener = m_state.addListener([this] { scheduleRebuild(); });
    load();
    if (qEnvironmentVariableIsSet("MESAVO_EXIT_ON_BOARD_PAINT"))
        m_layout->installEventFilter(new FirstBoardPaintProbe(m_layout));
}

OrdersPage::~OrdersPage()
{
    m_state.removeListener(m_stateListener);
    m_state.orderChangesStream().cancel(m_orderChanges);
    m_state.customerChangesStream().cancel(m_customerChanges);
}

int OrdersPage::forcedSyncCount() const { return m_sync->syncCount(); }
bool OrdersPage::hasPendingSync() const { return m_sync->hasPendingSync(); }
bool OrdersPage::isTicking() const { return m_tick->isActive(); }

void OrdersPage::showMessage(const QString& text) { showSnackbar(this, SnackbarRequest(text)); }

// For changes that may come in bursts. Code that needs the new board at once calls rebuild()
// directly.
void OrdersPage::scheduleRebuild() { m_coalesce->start(); }

// Searches the copy taken by the last load(), not the state, so an order added since then is not
// found and gives null. The list must hold no null pointers, as the id is read without a test.
GenericOrderPtr OrdersPage::orderById(const QString& id) const
{
    for (const auto& order : m_orders) {
        if (order->id == id)
            return order;
    }
    return nullptr;
}

GenericOrderPtr OrdersPage::selectedOrder() const { return m_selectedOrderId ? orderById(*m_selectedOrderId) : nullptr; }

QList<GenericOrderItem> OrdersPage::itemsOf(const QString& orderId) const { return m_itemsByOrder.value(orderId); }

// Takes a fresh copy of orders and items and makes the rest follow. A selected order that is gone
// loses its selection and its catalog before the rebuild, and the tick is started again if an
// order is open.
void OrdersPage::load()
{
    m_orders = m_state.genericOrders();
    m_itemsByOrder = m_state.genericOrderItems();
    if (m_selectedOrderId && !orderById(*m_selectedOrderId)) {
        m_selectedOrderId.reset();
        m_catalogOpen = false;
    }
    m_loading = false;
    const bool anyOpen = std::any_of(m_orders.cbegin(), m_orders.cend(),
                                     [](const GenericOrderPtr& o) { return o->status == GenericOrderStatus::open; });
    if (anyOpen && !m_tick->isActive())
        m_tick->start();
    rebuild();
}

void OrdersPage::loadCustomers()
{
    m_customersLoading = true;
    try {
        // If the read throws, the assignment does not happen and the customers read before stay in
        // use. The flag is cleared after the catch, so it falls in that case too.
        m_customers = CustomerPersistence(m_scope.store).load();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OrdersPage] customers not loaded:" << error.what();
    }
    m_customersLoading = false;
}

void OrdersPage::loadCouriers()
{
    try {
        m_couriers = DeliveryCourierPersistence(m_scope.store).load();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OrdersPage] couriers not loaded:" << error.what();
    }
}

// Has no wait inside, so it runs through in one go when the delay ends. The watch for support
// replies is started here and not in the constructor, where its signal is connected.
QCoro::Task<> OrdersPage::loadSecondaryData()
{
    loadCustomers();
    loadCouriers();
    if (m_neighbours.supportReplies)
        m_neighbours.supportReplies->startSilently();
    co_return;
}

void OrdersPage::setFilter(OrdersStatusFilter filter)
{
    m_filter = filter;
    rebuild();
}

void OrdersPage::setDesktopCatalogDensity(DesktopCatalogDensity density)
{
    // An unchanged density costs neither a rebuild nor a write to the store.
    if (density == m_density)
        return;
    m_density = density;
    rebuild();
    m_scope.store.setString(kDensityKey, toStorage(density));
}

// The two permissions are read from the state at each call, so a changed setting counts from the
// next rebuild or the next click.
bool OrdersPage::canDeleteOrder(const GenericOrder& order) const
{
    return OrdersBoardModel::canDeleteOrder(order, m_state.allowDeleteOpenOrders(), m_state.allowDeleteClosedOrders());
}

QString OrdersPage::display(const GenericOrder& order) const { return OrdersBoardModel::display(m_l10n, order); }

DesktopOrderCard* OrdersPage::cardOf(const QString& orderId) const { return m_cards.value(orderId).data(); }

// Adds up the three groups of alerts: 2 products low in stock, 1 waiter device waiting and 3
// support tickets give 6. It is built from the same sources as the list in
// openOperationalAlerts(), so number and list agree.
int OrdersPage::alertCount() const
{
    const auto summary = buildOperationalAlertsSummary(m_lan->getClients(), m_state.enableStockControl(), m_state.products(),
                                                       m_neighbours.supportReplies ? m_neighbours.supportReplies->pendingReplies()
                                                                                   : QList<SupportTicket>());
    return int(summary.stockAlerts.size() + summary.pendingWaiterDevices.size() + summary.supportTickets.size());
}

// The catalog belongs to one selection, so it closes with every change, even when the same order
// is chosen again. An id not in m_orders does no harm: selectedOrder() is then null and no detail
// is built.
void OrdersPage::select(const std::optional<QString>& orderId)
{
    m_selectedOrderId = orderId;
    m_catalogOpen = false;
    rebuild();
}

void OrdersPage::closeDetail() { select(std::nullopt); }

// The one place where the fields of the page become the board. It gathers the source, lets the
// model filter and count, refreshes or creates the kept cards, hands the inputs to the layout, and
// at the end drops the cards no longer shown. Keeping the cards matters: a new widget at each tick
// would lose an open menu or a press in progress.
void OrdersPage::rebuild()
{
    // A queued rebuild would repeat this one with the same data, so it is called off.
    m_coalesce->stop();
    const auto now = Clock::now();
    OrdersBoardSource source;
    source.orders = m_orders;
    source.items = m_itemsByOrder;
    // The last closed session is looked up just when no session is open, so at most one of the two
    // ids is set; before the first session both stay empty.
    if (const auto session = m_state.currentCashSession())
        source.cashSessionId = session->id;
    else if (const auto last = lastClosedCashSession(m_state.cashSessions()))
        source.lastClosedSessionId = last->id;
    source.retentionHours = m_state.closedOrdersRetentionHours();
    m_pendingRaw.clear();
    if (m_neighbours.online) {
        for (const auto& raw : m_neighbours.online->unimportedOrders(m_orders)) {
            // One the port cannot present is left out.
            auto presentation = m_neighbours.online->presentation(raw);
            if (!presentation)
                continue;
            // Kept under the id of the presentation, since that is the id the board lists and
            // cardFor() later asks with.
            m_pendingRaw.insert(presentation->id, raw);
            source.pending.append({raw, presentation});
        }
    }
    m_inputs = m_model.build(source, m_filter, now);
    // An order closed meanwhile (here, on a waiter's phone) takes no more items: its catalog goes at once.
    if (m_catalogOpen) {
        const auto order = selectedOrder();
        if (!order || order->status != GenericOrderStatus::open) {
            // The flag falls before the message, so the next rebuild does not say it again. An
            // order that has vanished altogether closes the catalog without a word.
            m_catalogOpen = false;
            if (order)
                showMessage(m_l10n.orderAddItemOrderClosed());
        }
    }

    // Cards are kept by order id and refreshed in place.
    const auto money = AppCurrency::formatOf(m_state);
    // Collects the ids on the board, pending ones included, for the clean-up at the end. Pending
    // orders get no card here: the online port makes theirs in cardFor().
    QSet<QString> shown;
    for (const auto& order : m_inputs.orders) {
        shown.insert(order->id);
        if (m_inputs.pendingIds.contains(order->id))
            continue;
        // The reference points into the hash and holds until something is inserted there; nothing
        // in the rest of this round adds to m_cards.
        auto& card = m_cards[order->id];
        if (!card) {
            card = new DesktopOrderCard(m_l10n, this);
            // Hidden until the layout places it; as a child of the page it could otherwise show up
            // at the page's corner.
            card->hide();
            // The handlers keep the id and not the order, because the card outlives many loads.
            // The order is looked up at the click, and if it is gone meanwhile the click does
            // nothing.
            const QString id = order->id;
            connect(card, &DesktopOrderCard::tapped, this, [this, id] {
                if (auto o = orderById(id))
                    openOrderTicket(o);
            });
            connect(card, &DesktopOrderCard::toggleOpenRequested, this, [this, id] { startDetached(toggle(id), "[OrdersPage] toggle"); });
            connect(card, &DesktopOrderCard::deleteRequested, this, [this, id] {
                if (auto o = orderById(id))
                    startDetached(confirmDeleteOrder(o), "[OrdersPage] delete");
            });
            connect(card, &DesktopOrderCard::menuActionChosen, this, [this, id](OrderListItemMenuAction action) {
                if (auto o = orderById(id))
                    startDetached(handleOrderMenuAction(o, action), "[OrdersPage] menu");
            });
        }
        const auto items = m_itemsByOrder.value(order->id);
        const auto in = OrdersBoardModel::desktopCard(m_l10n, *order, items, now, canDeleteOrder(*order),
                                                      m_selectedOrderId == order->id);
        DesktopOrderCard::Data data;
        data.orderId = order->id;
        data.type = order->type;
        data.status = order->status;
        data.orderNumber = order->orderNumber;
        data.title = in.title;
        data.totalText = money.format(in.check.grandTotal);
        data.elapsedText = in.elapsedText;
        data.itemCount = in.itemCount;
        data.isOpen = in.isOpen;
        data.canDelete = in.canDelete;
        data.selected = in.selected;
        data.check = in.check;
        card->setData(data, money);
        // An online order is wrapped in a host with the card first and the progress strip second.
        // The host, not the card, is then the widget the layout receives through placedCardOf().
        if (OrdersBoardModel::isOnlineOrder(*order) && m_neighbours.online) {
            auto& host = m_onlineHosts[order->id];
            if (!host) {
                host = new QWidget(this);
                host->hide();
                host->setObjectName(QStringLiteral("desktop-order-online-") + order->id);
                host->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
                auto* stack = new QVBoxLayout(host);
                stack->setContentsMargins(0, 0, 0, 0);
                stack->setSpacing(6);
                stack->addWidget(card);
                // The card was hidden explicitly when made, and showing the host would not undo
                // that. Nothing appears yet, as the host itself is still hidden.
                card->show();
            }
            // The strip is made anew: the online order's progress moves on its own.
            auto* stack = host->layout();
            // Position 0 is the card, so anything beyond it is the strip of the last rebuild. It
            // is hidden at once but deleted later, in case one of its own events is still running.
            if (stack->count() > 1) {
                auto* old = stack->itemAt(1)->widget();
                stack->removeWidget(old);
                old->hide();
                old->deleteLater();
            }
            // The port may have no progress to show for this order; the host then holds the card
            // alone.
            if (auto* strip = m_neighbours.online->orderProgress(order, host))
                stack->addWidget(strip);
        }
    }

    DesktopOrdersLayout::Inputs in;
    in.loading = m_loading;
    in.alertCount = alertCount();
    in.saving = m_saving;
    in.openCount = m_inputs.openCount;
    // The model counts the orders closed in the last session apart from the other closed ones.
    // With 3 and 5 the layout is told 8 closed in all, and the 5 again on their own.
    in.closedCount = m_inputs.closedCount + m_inputs.closedInLastSession;
    in.closedInLastSession = m_inputs.closedInLastSession;
    // Without a last closed session the callback stays unset. The id is copied into it, because
    // the local value ends with this block.
    if (const auto sessionId = m_inputs.lastClosedSessionId)
        in.onOpenClosedSession = [this, id = *sessionId] { startDetached(openClosedSession(id), "[OrdersPage] closed session"); };
    in.onlineCount = m_inputs.onlineCount;
    in.shownCount = m_inputs.shownCount;
    in.openFilterActive = m_filter == OrdersStatusFilter::open;
    in.closedFilterActive = m_filter == OrdersStatusFilter::closed;
    in.onlineFilterActive = m_filter == OrdersStatusFilter::online;
    in.onSelectOpen = [this] { setFilter(OrdersStatusFilter::open); };
    in.onSelectClosed = [this] { setFilter(OrdersStatusFilter::closed); };
    in.onSelectOnline = [this] { setFilter(OrdersStatusFilter::online); };
    in.hasAnyOrders = m_inputs.hasAnyOrders;
    in.hasVisibleOrders = m_inputs.hasVisibleOrders;
    in.showRetentionNotice = m_inputs.showRetentionNotice;
    in.retentionHours = m_inputs.retentionHours;
    in.orders = m_inputs.orders;
    in.cardBuilder = [this](const GenericOrderPtr& order) { return cardFor(order); };
    // Worked out when the layout asks, with the items of the last load.
    in.orderTotal = [this](const GenericOrder& order) {
        return m_state.evaluateGenericOrderFinancial(order, m_itemsByOrder.value(order.id)).grandTotal;
    };
    // The format is copied into the function, which outlives this call and the local it comes
    // from.
    in.formatMoney = [money](double amount) { return money.format(amount); };
    in.onCreateOrder = [this] { startDetached(openCreateOrderSheet(), "[OrdersPage] new order"); };
    in.onOpenHelp = [this] { openHelp(); };
    in.onOpenAlerts = [this] { openOperationalAlerts(); };
    in.onTestAlert = [this] {
        if (m_scope.services.orderAlerts)
            m_scope.services.orderAlerts->testAlert();
    };
    in.serverStatus = m_hostStatus;
    // The catalog sits inside the detail: it needs a selected order as well as the flag, so an
    // unselected board gets neither builder.
    if (selectedOrder()) {
        in.detailBuilder = [this](bool fullPage) { return buildDetail(fullPage); };
        in.detailKey = *m_selectedOrderId;
        if (m_catalogOpen)
            in.catalogBuilder = [this] { return buildCatalog(); };
    }
    in.onCloseDetail = [this] { closeDetail(); };
    // The team card and the notices are made anew at each rebuild and just for the filter that
    // shows them, without a parent.
    if (m_filter == OrdersStatusFilter::open && m_neighbours.waiterTeamCard)
        in.teamCard = m_neighbours.waiterTeamCard(nullptr);
    if (m_filter == OrdersStatusFilter::online)
        in.notices = buildOnlineNotices();
    // The layout learns of the new list before the clean-up below, so widgets start to go after it
    // has been told of a board without them.
    m_layout->setInputs(std::move(in));

    // Cards of orders no longer shown go.
    for (auto it = m_onlineHosts.begin(); it != m_onlineHosts.end();) {
        // A null pointer means the widget was destroyed elsewhere; dropping its entry lets the
        // next rebuild make a new one. Hosts go before cards, and a card inside a deleted host
        // goes with it.
        if (!it.value() || !shown.contains(it.key())) {
            if (it.value()) {
                it.value()->hide();
                // Without its name the old widget is no longer found by an object name search
                // during the time it waits for deletion.
                it.value()->setObjectName(QString());
                it.value()->deleteLater();
            }
            it = m_onlineHosts.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!it.value() || !shown.contains(it.key())) {
            // Its own menu may be what changed the order: it goes after the event.
            if (it.value()) {
                it.value()->hide();
                it.value()->setObjectName(QString());
                it.value()->deleteLater();
            }
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
}

QWidget* OrdersPage::cardFor(const GenericOrderPtr& order)
{
    // A pending order has no kept widget: the port builds a new card from the raw data at each
    // call, and without the port there is none. The other orders get the widget refreshed in
    // rebuild().
    if (m_inputs.pendingIds.contains(order->id)) {
        if (!m_neighbours.online)
            return nullptr;
        return m_neighbours.online->pendingOrderCard(m_pendingRaw.value(order->id), nullptr);
    }
    return placedCardOf(order->id);
}

// The host comes first because it contains the card; handing out the bare card would pull it out
// of its host and leave the strip behind. An order not on the board gives null.
QWidget* OrdersPage::placedCardOf(const QString& orderId) const
{
    if (auto host = m_onlineHosts.value(orderId))
        return host.data();
    return m_cards.value(orderId).data();
}

// Builds the tall list card, new at each call and not kept in m_cards, so it shows the order as it
// was when made. The status pill, the financial pill, the badge and the progress are made without
// a parent and pass to the card through the fields.
QWidget* OrdersPage::orderCard(const GenericOrderPtr& order, QWidget* parent)
{
    const auto items = itemsOf(order->id);
    const QString id = order->id;
    const bool updated = m_state.hasGarcomUpdate(id);
    const auto in = OrdersBoardModel::listCard(m_l10n, *order, items, Clock::now(), canDeleteOrder(*order), updated);
    const auto money = AppCurrency::formatOf(m_state);
    OrderListItemCard::Fields f;
    f.orderId = id;
    f.type = order->type;
    f.orderNumber = order->orderNumber;
    auto* status = new QLabel();
    setOrderStatusPill(status, m_l10n, order->status);
    f.statusPill = status;
    auto* pill = new OrderFinancialStatusPill(m_l10n);
    pill->setCheck(in.check, money);
    f.financialPill = pill;
    if (updated)
        f.updateBadge = new UpdateBadge(m_state, m_l10n, id);
    f.supportingText = in.supportingText;
    if (in.hasProgress && m_neighbours.online)
        f.progress = m_neighbours.online->orderProgress(order, nullptr);
    f.showMenu = true;
    f.title = in.title;
    f.totalText = money.format(in.itemsTotal);
    f.authorLabel = in.authorLabel;
    f.elapsedText = in.elapsedText;
    f.typeIcon = DesktopOrderCard::typeIcon(order->type);
    f.isOpen = in.isOpen;
    f.isSettled = in.isSettled;
    f.highlight = false;
    f.createdByServer = in.createdByServer;
    f.canDelete = in.canDelete;
    // The card goes to a parent given by the caller and may outlive this page. Its callbacks
    // therefore hold a QPointer and an id, and test both at the click.
    QPointer<OrdersPage> self(this);
    f.onTap = [self, id] {
        if (self)
            if (auto o = self->orderById(id))
                self->openOrderTicket(o);
    };
    f.onToggleOpen = [self, id] {
        if (self)
            startDetached(self->toggle(id), "[OrdersPage] toggle");
    };
    f.onDelete = [self, id] {
        if (self)
            if (auto o = self->orderById(id))
                startDetached(self->confirmDeleteOrder(o), "[OrdersPage] delete");
    };
    f.onIconTap = [self, id] {
        if (self)
            if (auto o = self->orderById(id))
                startDetached(self->changeOrderType(o), "[OrdersPage] type");
    };
    f.onMenuAction = [self, id](OrderListItemMenuAction action) {
        if (self)
            if (auto o = self->orderById(id))
                startDetached(self->handleOrderMenuAction(o, action), "[OrdersPage] menu");
    };
    return new OrderListItemCard(m_l10n, std::move(f), parent);
}

// Returns the widgets above the online orders: the quick access card, if the port gives one, then
// the status text. The text comes just when there is an orders service and its last sync failed.
// Without a port the list is empty.
QList<QWidget*> OrdersPage::buildOnlineNotices()
{
    QList<QWidget*> notices;
    auto online = m_neighbours.online;
    if (!online)
        return notices;
    OnlineQuickAccessInputs q;
    q.accountMissing = !online->accountSignedIn();
    q.profileRequired = online->profileRequired();
    q.linked = online->linked();
    q.published = online->published();
    const auto settings = online->currentSettings();
    // Settings can be missing or hold another type under this key; then the field keeps its
    // default instead of taking a guessed value.
    if (online->hasOrdersService() && settings && settings->contains("enabled") && (*settings)["enabled"].is_boolean())
        q.receivingEnabled = (*settings)["enabled"].get<bool>();
    q.busy = online->hasOrdersService() && online->busy();
    q.onOperational = [this] { startDetached(pushNeighbourPage(m_l10n.onlineMenuQuickAccessTitle(), OrdersPushedPage::onlineMenu), "[OrdersPage] online menu"); };
    q.onAccount = [this] {
        // The lambda captures nothing and takes the page as an argument on purpose: arguments are
        // kept in the coroutine, while captures would live in a temporary that is gone after the
        // first wait. The port is tested again after the push, before the account is opened.
        startDetached([](OrdersPage* page) -> QCoro::Task<> {
            QPointer<OrdersPage> self(page);
            auto push = page->pushNeighbourPage(QString(), OrdersPushedPage::companyAccount);
            co_await std::move(push);
            if (!self || !self->m_neighbours.online)
                co_return;
            auto link = self->m_neighbours.online->openAccount();
            co_await std::move(link);
        }(this), "[OrdersPage] company account");
    };
    q.onProfile = [this] {
        // Built like the account callback: once the push is over, the online profile is brought in
        // line with the preferences, if the page is still there.
        startDetached([](OrdersPage* page) -> QCoro::Task<> {
            QPointer<OrdersPage> self(page);
            auto push = page->pushNeighbourPage(QString(), OrdersPushedPage::storeData);
            co_await std::move(push);
            if (!self || !self->m_neighbours.online)
                co_return;
            auto sync = self->m_neighbours.online->syncBusinessProfileFromPreferences();
            co_await std::move(sync);
        }(this), "[OrdersPage] store data");
    };
    q.onRefresh = [online] { startDetached(online->openAccount(), "[OrdersPage] online link"); };
    if (online->hasOrdersService()) {
        // The settings are read when the switch is used, not when the card was built, and the fee
        // and the automatic acceptance are sent back unchanged. With a fee of 500 and acceptance
        // on, switching off calls configure(false, 500, true); a fee that is missing or not an
        // integer goes as empty.
        q.onReceivingChanged = [online](bool enabled) {
            const auto current = online->currentSettings().value_or(Json::object());
            std::optional<int> fee;
            if (current.contains("deliveryFeeCents") && current["deliveryFeeCents"].is_number_integer())
                fee = current["deliveryFeeCents"].get<int>();
            const bool autoAccept = current.contains("autoAccept") && current["autoAccept"].is_boolean()
                && current["autoAccept"].get<bool>();
            startDetached(online->configure(enabled, fee, autoAccept), "[OrdersPage] receiving switch");
        };
    }
    if (auto* card = online->quickAccessCard(q, nullptr))
        notices.append(card);
    if (online->hasOrdersService() && !online->lastSyncSucceeded()) {
        auto* text = new QLabel(online->statusText());
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("desktop-orders-online-status"));
        notices.append(text);
    }
    return notices;
}

QWidget* OrdersPage::buildDetail(bool fullPage)
{
    const auto order = selectedOrder();
    // The layout gets an empty widget rather than null when the order has gone or no ticket view
    // was supplied.
    if (!order || !m_neighbours.ticket)
        return new QWidget();
    OrdersTicketInputs in;
    in.order = order;
    const QString id = order->id;
    AppState* state = &m_state;
    // Reads the state at each call, so the ticket sees items added after it was built. It holds
    // the state and the id, not the page.
    in.items = [state, id] { return state->genericOrderItems().value(id); };
    in.onChanged = [this] {
        rebuild();
        save();
    };
    in.customers = m_customers;
    in.couriers = m_couriers;
    in.desktop = true;
    in.fullPage = fullPage;
    in.onClose = [this] { closeDetail(); };
    in.onToggleOpen = [this, id] { startDetached(toggle(id), "[OrdersPage] toggle"); };
    // The rebuild decides whether the catalog really opens: for an order no longer open it takes
    // the flag back and says why.
    in.onOpenCatalog = [this] {
        m_catalogOpen = true;
        rebuild();
    };
    return m_neighbours.ticket(std::move(in), nullptr);
}

// The id comes by value so that it lives as long as the coroutine. The function returns after the
// first match, so the loop does not go on over the list after the wait; an unknown id opens
// nothing.
QCoro::Task<> OrdersPage::openClosedSession(QString sessionId)
{
    for (const auto& session : m_state.cashSessions()) {
        if (session && session->id == sessionId) {
            co_await showCashSessionDetail(m_state, m_l10n, m_scope.services, session, this);
            co_return;
        }
    }
}

QWidget* OrdersPage::buildCatalog()
{
    if (!m_neighbours.itemCatalog)
        return new QWidget();
    OrdersCatalogInputs in;
    in.density = m_density;
    in.onDensityChanged = [this](DesktopCatalogDensity density) { setDesktopCatalogDensity(density); };
    // Closing the catalog leaves the selection alone, so the detail of the order stays.
    in.onClose = [this] {
        m_catalogOpen = false;
        rebuild();
    };
    in.onItemAdded = [this](ItemEntryLine line) { startDetached(addItemFromCatalog(std::move(line)), "[OrdersPage] add item"); };
    return m_neighbours.itemCatalog(std::move(in), nullptr);
}

// Adds one line of the catalog to the order selected when the line arrived; a selection changed
// during the wait does not move the item to another order. Just a success reaches the rebuild and
// the sync request.
QCoro::Task<> OrdersPage::addItemFromCatalog(ItemEntryLine line)
{
    const auto order = selectedOrder();
    if (!order)
        co_return;
    QPointer<OrdersPage> self(this);
    OrdersStateFacade::AddItemArgs args;
    args.orderId = order->id;
    args.productId = line.product.id;
    args.quantity = line.quantity;
    args.weightKg = line.weightKg;
    args.note = line.note;
    // The additions stay unset when there are none, rather than being passed as an empty list.
    if (!line.additions.isEmpty())
        args.additions = line.additions;
    args.pizzaSelection = line.pizzaSelection;
    try {
        auto add = m_state.addItemToGenericOrderFromGarcom(args);
        co_await std::move(add);
    } catch (const StateError& error) {
        // A refusal of the state is shown in its own words and not logged, while other errors are
        // also written to the log. The page may be gone by now, so the message depends on it.
        if (self)
            showMessage(error.message());
        co_return;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OrdersPage] item not added:" << error.what();
        if (self)
            showMessage(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self)
        co_return;
    rebuild();
    save();
}

// Does not write the order itself: it asks the throttle for a forced sync, and the throttle calls
// forceOrdersSync() on the state.
void OrdersPage::save() { m_sync->request(); }

// Commands for the whole workspace arrive here. Those that need an order do nothing without one,
// and searchCatalog is left without effect on this page.
void OrdersPage::handleCommand(const DesktopWorkspaceCommand& command)
{
    switch (command.type) {
    case DesktopWorkspaceCommandType::createOrder:
        startDetached(openCreateOrderSheet(), "[OrdersPage] new order");
        break;
    case DesktopWorkspaceCommandType::searchOrders: {
        if (!command.orderId)
            break;
        // Looks in the copy first and then asks the state. load() is called just when the state
        // knows an order the copy lacks, since it rebuilds the whole board.
        auto order = orderById(*command.orderId);
        if (!order && m_state.findGenericOrder(*command.orderId)) {
            // An order of the history (found by the quick search) joins memory when asked for by id.
            load();
            order = orderById(*command.orderId);
        }
        if (!order)
            break;
        // An order out for delivery is not open: it sets the closed filter, its detail opens all the same.
        m_filter = order->status == GenericOrderStatus::open ? OrdersStatusFilter::open : OrdersStatusFilter::closed;
        // select() rebuilds, so the filter has to be set before it; the other way round the board
        // would first be built for the old filter.
        select(order->id);
        break;
    }
    case DesktopWorkspaceCommandType::searchCatalog:
        break;
    case DesktopWorkspaceCommandType::printSelectedOrder:
        if (const auto order = selectedOrder())
            startDetached(printOrderDetailed(order), "[OrdersPage] print");
        break;
    case DesktopWorkspaceCommandType::refresh:
        load();
        break;
    case DesktopWorkspaceCommandType::closeDetail:
        if (m_selectedOrderId)
            closeDetail();
        break;
    }
}

// An order needs an open cash session, so this is tested before anything is shown. The dialog gets
// copies of the lists and gives back the arguments, or nothing if it was cancelled, and
// createOrder() does the rest.
QCoro::Task<> OrdersPage::openCreateOrderSheet()
{
    if (!m_state.currentCashSession()) {
        showMessage(m_l10n.uiAbraCaixaAntesCriarPedido());
        co_return;
    }
    // The page listens for changes of customers but not of couriers, so these are read again
    // before each new order.
    loadCouriers();
    QPointer<OrdersPage> self(this);
    NewOrderInputs inputs;
    inputs.customers = m_customers;
    inputs.couriers = m_couriers;
    inputs.customersLoading = m_customersLoading;
    inputs.orders = m_orders;
    // The dialog may call back after the page has gone; an empty answer then means that no
    // customer was created.
    inputs.onCreateCustomer = [self]() -> QCoro::Task<std::optional<Customer>> {
        if (!self)
            co_return std::nullopt;
        auto task = self->createCustomerDialog();
        co_return co_await std::move(task);
    };
    inputs.onEditCustomer = [self](Customer customer) -> QCoro::Task<std::optional<Customer>> {
        if (!self)
            co_return std::nullopt;
        auto task = self->editCustomerDialog(std::move(customer));
        co_return co_await std::move(task);
    };
    inputs.courierForm = m_neighbours.courierForm;
    AppState* state = &m_state;
    // Holds the state instead of the page, so it needs no test for a page that has gone.
    inputs.saveCourier = [state](const DeliveryCourier& courier) { return state->saveDeliveryCourier(courier); };
    inputs.localeName = AppCurrency::localeName(m_state);
    inputs.prefix = AppCurrency::inputPrefixOf(m_state);
    auto ask = DesktopNewOrderDialog::ask(this, m_l10n, std::move(inputs));
    const auto args = co_await std::move(ask);
    if (!self || !args)
        co_return;
    auto create = createOrder(*args);
    co_await std::move(create);
}

// Works without a wait, so the page cannot vanish in between and is not tested. After an error the
// board is left as it was; after a success load() brings the new order in.
QCoro::Task<> OrdersPage::createOrder(OrdersStateFacade::CreateOrderArgs args)
{
    args.createdBy = QStringLiteral("Servidor");
    try {
        m_state.createGenericOrderFromGarcom(args);
    } catch (const StateError& error) {
        showMessage(error.message());
        co_return;
    } catch (const std::exception& error) {
        // Not a refusal of the state: logged and shown as it is.
        qWarning().noquote() << "[OrdersPage] order not created:" << error.what();
        showMessage(QString::fromUtf8(error.what()));
        co_return;
    }
    load();
}

// Opens the form, stores the customer through the state and reads the list again. An empty result
// means the form was cancelled or the page went during it. Once stored, the customer is returned
// even if the page has gone meanwhile.
QCoro::Task<std::optional<Customer>> OrdersPage::createCustomerDialog()
{
    QPointer<OrdersPage> self(this);
    auto open = CustomerFormSheet::open(this, m_l10n, {true, std::nullopt, AppCurrency::localeName(m_state), AppCurrency::inputPrefixOf(m_state)});
    const auto record = co_await std::move(open);
    if (!self || !record)
        co_return std::nullopt;
    auto add = m_state.addCustomer(record->address, record->name, record->number, record->phone, record->defaultDeliveryFee);
    Customer created = co_await std::move(add);
    if (self)
        loadCustomers();
    co_return created;
}

QCoro::Task<std::optional<Customer>> OrdersPage::editCustomerDialog(Customer customer)
{
    QPointer<OrdersPage> self(this);
    auto open = CustomerFormSheet::open(this, m_l10n, {true, customer, AppCurrency::localeName(m_state), AppCurrency::inputPrefixOf(m_state)});
    const auto record = co_await std::move(open);
    if (!self || !record)
        co_return std::nullopt;
    // The update is made under the id of the customer that was opened, whatever id the record of
    // the form carries.
    Customer edited = *record;
    edited.id = customer.id;
    auto update = m_state.updateCustomer(edited);
    co_await std::move(update);
    if (self)
        loadCustomers();
    co_return *record;
}

void OrdersPage::openHelp() { OrdersHelpDialog::show(this, m_l10n, m_state.closedOrdersRetentionHours()); }

void OrdersPage::openOperationalAlerts()
{
    const auto summary = buildOperationalAlertsSummary(m_lan->getClients(), m_state.enableStockControl(), m_state.products(),
                                                       m_neighbours.supportReplies ? m_neighbours.supportReplies->pendingReplies()
                                                                                   : QList<SupportTicket>());
    if (!m_neighbours.openOperationalAlerts)
        return;
    OperationalAlertActions actions;
    QPointer<OrdersPage> self(this);
    actions.onLowStockProduct = [self](const Product& product) {
        if (!self)
            return;
        // One unit more (one gram for a weighed product), then the count of alerts follows.
        startDetached([](QPointer<OrdersPage> page, Product p) -> QCoro::Task<> {
            // The state is reached through the page before the first wait; after it the page is
            // tested again, because the stock may be written when the page is already closed.
            auto adjust = page->m_state.catalog().adjustStock(std::move(p), 1);
            co_await std::move(adjust);
            if (page)
                page->rebuild();
        }(self, product), "[OrdersPage] stock");
    };
    actions.onWaitersAwaitingApproval = [self] {
        if (self)
            startDetached(self->pushNeighbourPage(QString(), OrdersPushedPage::settingsLocalNetwork), "[OrdersPage] settings");
    };
    actions.onSupportReply = [self](const SupportTicket& ticket) {
        if (self)
            startDetached(self->openSupportReply(ticket), "[OrdersPage] support reply");
    };
    m_neighbours.openOperationalAlerts(this, summary, actions);
}

QCoro::Task<> OrdersPage::openSupportReply(SupportTicket ticket)
{
    // Nothing opens while the watch does not know whose tickets these are.
    const auto identity = m_neighbours.supportReplies ? m_neighbours.supportReplies->identity() : std::nullopt;
    if (!identity)
        co_return;
    // A supplied conversation view receives the ticket and the identity. Without one, the general
    // page for conversations is pushed, which is told neither.
    if (m_neighbours.supportConversation) {
        QWidget* content = m_neighbours.supportConversation(ticket, *identity, nullptr);
        auto push = pushPage(this, QString(), content);
        co_await std::move(push);
        co_return;
    }
    auto push = pushNeighbourPage(QString(), OrdersPushedPage::supportConversation);
    co_await std::move(push);
}

// Does nothing when no page factory was supplied or the factory has no such page, so callers can
// await it without testing first.
QCoro::Task<> OrdersPage::pushNeighbourPage(QString title, OrdersPushedPage page)
{
    if (!m_neighbours.pushedPage)
        co_return;
    QWidget* content = m_neighbours.pushedPage(page, nullptr);
    if (!content)
        co_return;
    auto push = pushPage(this, std::move(title), content);
    co_await std::move(push);
}

// Sends each menu action to its method. The order pointer comes by value and keeps the order alive
// through the waits, and the page is not touched after a wait here, so no QPointer is needed.
QCoro::Task<> OrdersPage::handleOrderMenuAction(GenericOrderPtr order, OrderListItemMenuAction action)
{
    switch (action) {
    case OrderListItemMenuAction::details:
        openOrderTicket(order);
        break;
    case OrderListItemMenuAction::history:
        OrderHistorySheet::show(this, m_l10n, *order);
        break;
    case OrderListItemMenuAction::changeType: {
        auto change = changeOrderType(order);
        co_await std::move(change);
        break;
    }
    case OrderListItemMenuAction::changeTable: {
        auto change = changeTable(order);
        co_await std::move(change);
        break;
    }
    case OrderListItemMenuAction::print: {
        auto print = printOrderDetailed(order);
        co_await std::move(print);
        break;
    }
    }
}

// The detail opens at once, while the mark of a waiter's update is cleared after a delay. The id
// is copied for that later moment, and a page destroyed before it clears nothing.
void OrdersPage::openOrderTicket(const GenericOrderPtr& order)
{
    const QString id = order->id;
    QPointer<OrdersPage> self(this);
    QTimer::singleShot(kClearUpdateMs, this, [self, id] {
        if (self)
            self->m_state.clearGarcomUpdate(id);
    });
    select(id);
}

// Closes an open order or reopens one that is not. The order is taken from the state, not from the
// board's copy, so the decision rests on its present status.
QCoro::Task<> OrdersPage::toggle(QString orderId)
{
    const auto order = m_state.findGenericOrder(orderId);
    if (!order)
        co_return;
    // Tested before anything is changed: an order for which reopening is refused stays as it is,
    // and the user is told why.
    if (OrdersBoardModel::reopenRefused(*order, m_state.cashSessions())) {
        showMessage(m_l10n.uiNaoPossivelReabrirPedidoAposCaixaAssociadoTerSidoFechado());
        co_return;
    }
    QPointer<OrdersPage> self(this);
    // Read before the call, since closing changes the status and the code after the wait still has
    // to know which way it went.
    const bool wasOpen = order->status == GenericOrderStatus::open;
    std::optional<QString> refusal;
    try {
        if (wasOpen) {
            auto close = m_state.closeGenericOrder(orderId);
            co_await std::move(close);
        } else {
            startDetached(m_state.reopenGenericOrder(orderId), "[OrdersPage] reopen");
        }
    } catch (const StateError& error) {
        refusal = error.message();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OrdersPage] close or reopen failed:" << error.what();
    }
    if (!self)
        co_return;
    // Runs after a failure as well, so the board shows what the state holds and not what was asked
    // for.
    load();
    // The message waits until the board is fresh. If closing was refused, the ticket of the order
    // opens too, so that the user lands where the order can be completed.
    if (refusal) {
        showMessage(*refusal);
        if (wasOpen)
            openOrderTicket(order);
    }
}

QCoro::Task<> OrdersPage::confirmDeleteOrder(GenericOrderPtr order)
{
    QPointer<OrdersPage> self(this);
    auto ask = askToConfirm(this, m_l10n.uiExcluirPedido2(), m_l10n.uiEssaAcaoRemoveDefinitivamenteEstePedido(), m_l10n.cancel(),
                            m_l10n.delete_());
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed)
        co_return;
    // Asked again against the order as it is now: it may have been closed or reopened meanwhile.
    const auto current = m_state.findGenericOrder(order->id);
    if (!current || !canDeleteOrder(*current))
        co_return;
    deleteOrder(order->id);
    if (self)
        showMessage(m_l10n.uiPedidoExcluido());
}

// load() follows at once, which also drops the selection and the catalog if the deleted order was
// the selected one.
void OrdersPage::deleteOrder(const QString& orderId)
{
    m_state.deleteGenericOrder(orderId);
    load();
}

// Gives the customer picked from the list or one created on the spot. Empty means cancelled, at
// the picker or at the form, or that the page has gone.
QCoro::Task<std::optional<Customer>> OrdersPage::chooseOrCreateCustomer()
{
    QPointer<OrdersPage> self(this);
    auto pick = DeliveryCustomerPickerSheet::open(this, m_l10n, m_customers, m_customersLoading);
    const auto answer = co_await std::move(pick);
    if (!self || !answer)
        co_return std::nullopt;
    if (answer->create) {
        auto create = createCustomerDialog();
        co_return co_await std::move(create);
    }
    co_return answer->customer;
}

// Changes the shared order object in place, with no copy to throw away. Each branch therefore asks
// its questions first and writes after its last wait: a cancelled picker or label leaves the order
// untouched. Choosing the present type ends without a change or a sync.
QCoro::Task<> OrdersPage::changeOrderType(GenericOrderPtr order)
{
    if (order->status != GenericOrderStatus::open) {
        showMessage(m_l10n.uiNaoPossivelAlterarTipoPedidoFechado());
        co_return;
    }
    QPointer<OrdersPage> self(this);
    auto pick = OrderTypePickerSheet::open(this, m_l10n, order->type);
    const auto chosen = co_await std::move(pick);
    if (!self || !chosen || *chosen == order->type)
        co_return;
    QString message;
    switch (*chosen) {
    case GenericOrderType::delivery: {
        auto choose = chooseOrCreateCustomer();
        const auto customer = co_await std::move(choose);
        if (!self || !customer)
            co_return;
        // A delivery takes its label and its fee from the customer, so both are written together
        // with the customer's id.
        order->type = GenericOrderType::delivery;
        order->customerId = customer->id;
        order->label = customer->name;
        order->deliveryFee = customer->defaultDeliveryFee;
        message = m_l10n.uiAlteradoDeliveryClienteAtribuido2(customer->name);
        break;
    }
    case GenericOrderType::mesa: {
        auto prompt = TableLabelSheet::open(this, m_l10n, order->label.isEmpty() ? std::nullopt : std::optional<QString>(order->label));
        const auto label = co_await std::move(prompt);
        if (!self || !label || label->isEmpty())
            co_return;
        order->type = GenericOrderType::mesa;
        order->label = *label;
        message = m_l10n.uiAlteradoMesa(*label);
        break;
    }
    case GenericOrderType::balcao:
        order->type = GenericOrderType::balcao;
        order->label.clear();
        message = m_l10n.uiAlteradoBalcao();
        break;
    }
    // What belongs to a delivery must not stay on another type. A delivery with a fee of 8 and a
    // courier, changed to table 12, ends with label "12", fee 0, courier cost 0 and neither
    // customer nor courier.
    if (*chosen != GenericOrderType::delivery) {
        order->customerId.reset();
        order->deliveryFee = 0;
        order->courierId.reset();
        order->courierName.reset();
        order->courierNameSnapshot.reset();
        order->courierCost = 0;
        order->courierAssignedAt.reset();
    }
    rebuild();
    showMessage(message);
    save();
}

// Changes nothing but the label of the shared order, after the wait. An empty label counts as
// cancelled, and an order without one opens the prompt with no value filled in.
QCoro::Task<> OrdersPage::changeTable(GenericOrderPtr order)
{
    if (order->status != GenericOrderStatus::open) {
        showMessage(m_l10n.uiNaoPossivelTrocarMesaPedidoFechado());
        co_return;
    }
    QPointer<OrdersPage> self(this);
    auto prompt = TableLabelSheet::open(this, m_l10n, order->label.isEmpty() ? std::nullopt : std::optional<QString>(order->label));
    const auto label = co_await std::move(prompt);
    if (!self || !label || label->isEmpty())
        co_return;
    order->label = *label;
    rebuild();
    save();
    showMessage(m_l10n.uiMesaAlterada(*label));
}

// An order without items is turned away before the progress dialog is made. The items, the
// products and the print service are locals of the coroutine and so last until the print is over.
QCoro::Task<> OrdersPage::printOrderDetailed(GenericOrderPtr order)
{
    const auto items = itemsOf(order->id);
    if (items.isEmpty()) {
        showMessage(m_l10n.uiNaoHaItensImprimir());
        co_return;
    }
    QPointer<OrdersPage> self(this);
    PrintService service(m_printDependencies ? m_printDependencies() : PrintDependencies::forProgram());
    // The dialog is a child of the page and is destroyed with it, so the pointer may be null after
    // the wait. open() returns at once and lets the print start below.
    QPointer<OrdersPrintProgressDialog> progress = new OrdersPrintProgressDialog(this);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->open();
    const auto products = m_state.products();
    bool printed = false;
    try {
        auto print = service.printGenericOrderDetailed(items, *order, products);
        printed = co_await std::move(print);
    } catch (const std::exception& error) {
        qWarning().noquote() << "[OrdersPage] detailed print failed:" << error.what();
    }
    // Done before the test of the page and on failure as well, because the user has no way to
    // dismiss the dialog. A thrown error leaves printed at false and gives the same message as a
    // print reported as failed.
    if (progress)
        progress->finishPrint();
    if (!self)
        co_return;
    showMessage(printed ? m_l10n.printSent() : m_l10n.printFailedCheckPrinter());
}

} // namespace mesavo::ui
