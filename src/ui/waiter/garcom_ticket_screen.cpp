/*
 * Shows one order of the host on a waiter terminal and sends the waiter's edits back. Details come
 * from the client's cache or signals into showDetail(), which replaces order and lines together;
 * rebuild() then picks the loading, error or ticket page and hands the body new inputs and
 * callbacks. Quantity, weight, served, note and addition edits change the local copy and then
 * send, while adding and removing wait for the host's answer. The host's menu is lent to AppState
 * while the ticket lives, until release() takes it out. Each coroutine that waits tests a QPointer
 * to the screen before using it again.
 */
#include "waiter/garcom_ticket_screen.h"

#include "items/add_item_flow.h"
#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/app_currency.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "lan/client/local_net_client_payments_backend.h"
#include "models/order_labels.h"
#include "payments/payments_sheet.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"
#include "ticket/delivery_sheet.h"
#include "ticket/item_weight_editor.h"
#include "ticket/note_edit_service.h"
#include "ticket/ticket_headers.h"
#include "ticket/ticket_line_rules.h"
#include "ticket/ticket_totals.h"
#include "waiter/garcom_ticket_additions_edit_sheet.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

QToolButton* garcomHeaderButton(MaterialIcon icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, theme::onSurface, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

// Also used for the error page, whose text can be a message received through the client; plain
// format shows any markup in it literally.
QLabel* garcomPlainLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    return label;
}

} // namespace

// --- body ---

GarcomTicketContent::GarcomTicketContent(const DesktopScope& scope, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("garcom-ticket-content"));
    // The set of opened rows is shared with the tiles, so it must exist before refresh() creates
    // the first one. A caller that passes its own set keeps the open rows beyond this widget's
    // life.
    if (!m_inputs.expandedRows)
        m_inputs.expandedRows = std::make_shared<QSet<int>>();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The handler looks the callback up in m_inputs at the moment of the click, so one replaced
    // through setInputs() takes effect without rebuilding the bar.
    m_filters = new TicketFiltersBar(scope.l10n, false, m_inputs.filter,
                                     [this](TicketFilter f) {
                                         if (m_inputs.onFilterChanged)
                                             m_inputs.onFilterChanged(f);
                                     },
                                     this);
    column->addWidget(m_filters);

    m_stack = new QStackedWidget(this);
    // Belongs to no layout: resizeEvent() gives it the stack's geometry, and the stackUnder() call
    // below puts it behind the list.
    m_watermark = new TicketWatermark(this);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("garcom-ticket-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport, the scroll area and the list each have to stay unpainted, or the watermark
    // behind them would be covered.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_list = new QWidget(scroll);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_listLayout = new QVBoxLayout(m_list);
    // The last row clears the totals panel.
    m_listLayout->setContentsMargins(12, 4, 12, 160);
    m_listLayout->setSpacing(10);
    // refresh() inserts tiles from position 0 upwards, so this stretch stays last and keeps a
    // short list at the top.
    m_listLayout->addStretch();
    scroll->setWidget(m_list);
    // Page 0 is the list and page 1 the empty notice; refresh() switches by these numbers, so the
    // order of the two addWidget() calls matters.
    m_stack->addWidget(scroll);

    auto* empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("garcom-ticket-empty"));
    empty->setAttribute(Qt::WA_TranslucentBackground);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(new IconLabel(MaterialIcon::receiptLong, 48, theme::mutedText, empty), 0, Qt::AlignHCenter);
    auto* emptyText = garcomPlainLabel(scope.l10n.uiNenhumItemPedido(), QStringLiteral("garcom-ticket-empty-text"), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(theme::mutedText.name()));
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch();
    m_stack->addWidget(empty);
    column->addWidget(m_stack, 1);
    m_watermark->stackUnder(m_stack);

    m_totals = new TicketTotalsPanel(scope.l10n, AppCurrency::formatOf(scope.state), m_inputs.totals, this);
    column->addWidget(m_totals);
    refresh();
}

// Inputs without a set of opened rows take over the present one. This has to happen before the
// move, which overwrites m_inputs, or the rows would lose track of what was open.
void GarcomTicketContent::setInputs(Inputs inputs)
{
    if (!inputs.expandedRows)
        inputs.expandedRows = m_inputs.expandedRows;
    m_inputs = std::move(inputs);
    refresh();
}

void GarcomTicketContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The watermark is outside the layout, so it has to be moved along by hand.
    m_watermark->setGeometry(m_stack->geometry());
}

void GarcomTicketContent::refresh()
{
    // The order must not be null. The screen keeps to this by creating and feeding the body only
    // after a detail has arrived.
    const auto& order = *m_inputs.order;
    const bool readOnly = order.status != GenericOrderStatus::open;
    m_filters->setFilter(m_inputs.filter);
    QSet<int> listed;
    int position = 0;
    for (const auto& [index, line] : m_inputs.lines) {
        listed.insert(index);
        TicketItemTile* tile = m_rows.value(index);
        if (tile) {
            // A reused tile keeps the callbacks it was created with. That works because the
            // screen's callbacks hold just a guarded pointer and read its state when called; a
            // callback that captured data from one rebuild would go stale here.
            tile->setItem(line, index, readOnly);
        } else {
            tile = new TicketItemTile(m_scope, order.id, line, index, m_inputs.expandedRows, m_inputs.callbacks, readOnly,
                                      m_list);
            m_rows.insert(index, tile);
        }
        // Taking the tile out and inserting it again moves it to its place under the current
        // filter; the widget itself is neither deleted nor given a new parent.
        m_listLayout->removeWidget(tile);
        m_listLayout->insertWidget(position++, tile);
    }
    // Drops the tiles of lines that were removed or filtered out. Deletion is deferred because the
    // refresh may have started from a click inside that very tile.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!listed.contains(it.key())) {
            it.value()->hide();
            it.value()->setParent(nullptr);
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    m_stack->setCurrentIndex(m_inputs.lines.isEmpty() ? 1 : 0);
    m_totals->setData(m_inputs.totals);
}

// --- screen ---

GarcomTicketScreen::GarcomTicketScreen(const DesktopScope& scope, lan::LocalNetClient& client, GarcomOrderSummary summary,
                                       std::function<void()> onClose, GarcomTicketConfig config, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_client(client), m_summary(std::move(summary)), m_onClose(std::move(onClose)),
      m_config(config), m_column(new QVBoxLayout(this)), m_pages(new QStackedWidget(this))
{
    // The id is part of the name, and the style sheet below selects by that name, so the white
    // background applies to this widget and not to its children.
    setObjectName(QStringLiteral("waiter-ticket-") + m_summary.id);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: white; }").arg(objectName()));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_pages);

    m_loadingPage = new QWidget(m_pages);
    m_loadingPage->setObjectName(QStringLiteral("garcom-ticket-loading"));
    auto* loadingColumn = new QVBoxLayout(m_loadingPage);
    loadingColumn->addWidget(new ProgressRing(36, 4, theme::primary, m_loadingPage), 0, Qt::AlignCenter);
    m_pages->addWidget(m_loadingPage);

    m_errorPage = new QWidget(m_pages);
    m_errorPage->setObjectName(QStringLiteral("garcom-ticket-error"));
    auto* errorColumn = new QVBoxLayout(m_errorPage);
    auto* errorClose = garcomHeaderButton(MaterialIcon::close, m_scope.l10n.desktopWaiterCloseDetails(),
                                          QStringLiteral("garcom-ticket-error-close"), m_errorPage);
    connect(errorClose, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    errorColumn->addWidget(errorClose, 0, Qt::AlignLeft);
    errorColumn->addStretch();
    errorColumn->addWidget(new IconLabel(MaterialIcon::wifiOff, 48, theme::mutedText, m_errorPage), 0, Qt::AlignHCenter);
    m_errorText = garcomPlainLabel(QString(), QStringLiteral("garcom-ticket-error-text"), m_errorPage);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    auto* retry = new QPushButton(m_scope.l10n.uiTentarNovamente(), m_errorPage);
    retry->setObjectName(QStringLiteral("garcom-ticket-retry"));
    retry->setProperty(variant::property, variant::filled);
    retry->setIcon(makeIcon(MaterialIcon::refresh, Qt::white, 18));
    // Takes the same path as the first load, so it shows the loading page again as long as there
    // is no order.
    connect(retry, &QPushButton::clicked, this, [this] { loadOrderDetail(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_pages->addWidget(m_errorPage);

    m_shownPage = new QWidget(m_pages);
    auto* shownColumn = new QVBoxLayout(m_shownPage);
    shownColumn->setContentsMargins(0, 0, 0, 0);
    shownColumn->setSpacing(0);
    m_pages->addWidget(m_shownPage);

    // Single shot, and started anew by each ordersChanged: signals that follow one another within
    // the debounce time push the reload back instead of adding more.
    m_reloadTimer.setSingleShot(true);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { loadOrderDetail(); });
    m_detailTimer.setSingleShot(true);
    connect(&m_detailTimer, &QTimer::timeout, this, [this] { finishDetailWait(); });

    connect(&m_client, &lan::LocalNetClient::ordersChanged, this, [this] {
        // A burst of lists gives one reload, after the last.
        m_reloadTimer.start(m_config.reloadDebounceMs);
    });
    // The signal is not limited to this ticket, so a detail without an order or with another
    // order's id is ignored.
    connect(&m_client, &lan::LocalNetClient::orderDetailReceived, this, [this](const lan::GarcomOrderDetail& detail) {
        if (detail.order && detail.order->id == m_summary.id)
            showDetail(detail);
    });
    // An error matters only while there is nothing to show. With an order on screen the ticket
    // stays; otherwise the wait ends here and the timer is stopped, so the timeout does not run on
    // top of this message.
    connect(&m_client, &lan::LocalNetClient::errorReceived, this, [this](const QString& message) {
        if (m_order)
            return;
        m_errorMessage = message;
        m_loading = false;
        m_waitingDetail = false;
        m_detailTimer.stop();
        rebuild();
    });
    connect(&m_client, &lan::LocalNetClient::menuReceived, this, [this](const Json& menu) { injectMenu(menu, true); });

    QPointer<GarcomTicketScreen> self(this);
    // Two requests run side by side: this one accepts a menu the client already has, so names and
    // prices can appear early, and the next one forces a new one.
    startDetached(loadMenuAndInject(), "[GarcomTicketScreen] menu");
    // The client is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is gone after this
    // statement. The returned menu is dropped, as menus also reach the ticket through
    // menuReceived.
    startDetached([](lan::LocalNetClient* c) -> QCoro::Task<> {
        auto task = c->requestMenu(true);
        co_await std::move(task);
    }(&m_client), "[GarcomTicketScreen] menu refresh");
    // Comes after the connections above, so an answer cannot arrive before its handler is in
    // place.
    loadOrderDetail();
}

GarcomTicketScreen::~GarcomTicketScreen()
{
    release();
}

// Ends the ticket's hold on the client and on AppState. It may run before the destructor, which
// calls it again; the flag makes the second call do nothing, so it cannot wipe a menu that a later
// ticket has put in place.
void GarcomTicketScreen::release()
{
    if (m_released)
        return;
    // Coroutines still waiting read this flag, so a late menu is not put back into AppState after
    // the clean-up below.
    m_released = true;
    m_reloadTimer.stop();
    m_detailTimer.stop();
    // Must come before the menu is cleared: a menuReceived handled afterwards would inject the
    // host's menu again.
    disconnect(&m_client, nullptr, this, nullptr);
    // Now, not later: a ticket built next must find the desktop's own menu and take it over whole.
    AppState& state = m_scope.state;
    state.catalog().clearTemporaryCategoriesQuiet();
    state.clearTemporaryProductionSectorsQuiet();
    state.clearTemporaryMenuQuiet();
}

// False as long as no order is loaded, so actions that need an open order stay off until then.
bool GarcomTicketScreen::isOpen() const
{
    return m_order && m_order->status == GenericOrderStatus::open;
}

void GarcomTicketScreen::setFilter(TicketFilter filter)
{
    m_filter = filter;
    rebuild();
}

// The single place where a detail takes effect, whether cached or received. Order and lines are
// replaced together so that totals, version and rows belong to the same state, and any wait or
// error still pending is cleared before drawing.
void GarcomTicketScreen::showDetail(const lan::GarcomOrderDetail& detail)
{
    m_order = detail.order;
    m_lines.replaceAll(detail.items);
    m_loading = false;
    m_errorMessage.reset();
    if (m_waitingDetail) {
        m_waitingDetail = false;
        m_detailTimer.stop();
    }
    rebuild();
}

// Shows the cached detail first when there is nothing on screen, then asks the host in any case.
// Without a connection a ticket already shown is left as it is, and only an empty screen gets the
// error page.
void GarcomTicketScreen::loadOrderDetail()
{
    // The cache is read only while no order is shown, so it cannot overwrite a newer ticket or an
    // edit already made locally.
    if (!m_order) {
        if (const auto cached = m_client.cachedOrderDetail(m_summary.id)) {
            showDetail(*cached);
        }
    }
    // Tested a second time because showDetail() may just have set the order from the cache; in
    // that case no loading page appears.
    if (!m_order) {
        m_loading = true;
        m_errorMessage.reset();
        rebuild();
    }
    if (m_client.status() != lan::GarcomClientStatus::connected) {
        if (!m_order) {
            m_loading = false;
            m_errorMessage = m_scope.l10n.uiConecteServidorAbrirComanda();
            rebuild();
        }
        return;
    }
    // Set before the request. Should the answer come within the call itself, showDetail() lowers
    // the flag again and the timer started below ends in finishDetailWait()'s early return.
    m_waitingDetail = true;
    ++m_detailRequests;
    m_client.requestOrderDetail(m_summary.id);
    m_detailTimer.start(m_config.detailWaitMs);
}

// Runs when the detail has not come in time. A ticket already on screen stays without any message,
// and an empty one turns from the loading page to the error page.
void GarcomTicketScreen::finishDetailWait()
{
    if (!m_waitingDetail)
        return;
    m_waitingDetail = false;
    // An error text that is already there says more than the general one and is kept.
    if (!m_order && !m_errorMessage)
        m_errorMessage = m_scope.l10n.uiNaoFoiPossivelCarregarComandaTenteNovamente();
    m_loading = false;
    rebuild();
}

void GarcomTicketScreen::injectMenu(const Json& menu, bool updateCache)
{
    const auto& sync = lan::GarcomTicketMenuSyncService::instance();
    try {
        // Parsing comes first: if it throws, AppState and the product cache have not been touched
        // yet.
        const auto snapshot = sync.parse(menu);
        sync.applyToAppState(m_scope.state, snapshot);
        if (updateCache) {
            sync.updateCache(m_productCache, snapshot);
            // The tiles take names and prices from the menu, so they have to be drawn again with
            // the new one.
            rebuild();
        }
    } catch (const std::exception& error) {
        // The ticket keeps the menu it had.
        qWarning().noquote() << QStringLiteral("[GarcomTicketScreen] ❌ Erro ao atualizar cache: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> GarcomTicketScreen::loadMenuAndInject()
{
    QPointer<GarcomTicketScreen> self(this);
    auto task = m_client.requestMenu(false);
    const std::optional<Json> menu = co_await std::move(task);
    // After release() AppState must stay free of the host's menu, so an answer that comes too late
    // is dropped even if the screen still exists.
    if (!self || !menu || m_released)
        co_return;
    injectMenu(*menu, true);
}

// Pairs a row's index with the generation of the list it was drawn from, so the line search can
// tell whether the index still fits the current list.
std::optional<lan::GarcomLineRef> GarcomTicketScreen::rowRef(int index) const
{
    // Rows always show the list last handed to the body.
    return lan::GarcomLineRef{index, m_shownGeneration};
}

// Draws everything from the members, so it can be called after any change. Without an order it
// just chooses between the loading and error pages; with one it refreshes the header and passes a
// complete new set of inputs to the body.
void GarcomTicketScreen::rebuild()
{
    if (!m_order) {
        if (m_loading) {
            m_pages->setCurrentWidget(m_loadingPage);
        } else {
            m_errorText->setText(m_errorMessage.value_or(m_scope.l10n.uiNaoFoiPossivelCarregarComandaTenteNovamente()));
            m_pages->setCurrentWidget(m_errorPage);
        }
        return;
    }
    m_pages->setCurrentWidget(m_shownPage);
    rebuildHeader();

    const auto& order = *m_order;
    const auto& items = m_lines.items();
    // Calculated over all lines, not the filtered ones, so switching the filter leaves every sum
    // and the item count as they are.
    const TotalsCalculator totals(order, items);
    // Tiles and the totals panel keep these callbacks, so each tests this pointer before it calls
    // into the screen.
    QPointer<GarcomTicketScreen> self(this);

    GarcomTicketContent::Inputs in;
    in.order = m_order;
    in.filter = m_filter;
    in.onFilterChanged = [self](TicketFilter filter) {
        if (self)
            self->setFilter(filter);
    };
    in.lines = ticketFilteredLines(items, m_filter);
    in.expandedRows = m_expandedRows;
    // Taken in the same pass as the lines above. The number must describe exactly the list the
    // rows show, because rowRef() stamps every later click with it.
    m_shownGeneration = m_lines.generation();

    TicketItemCallbacks callbacks;
    // The coroutines started here take product and line by value, so the references given to the
    // callback need to last only for this call.
    callbacks.onEditNote = [self](const Product& product, const GenericOrderItem& line, int index) {
        if (self)
            startDetached(self->editNote(product, line, self->rowRef(index)), "[GarcomTicketScreen] note");
    };
    callbacks.onEditAdditions = [self](const Product& product, const GenericOrderItem& line, int index) {
        if (self)
            startDetached(self->editAdditions(product, line, self->rowRef(index)), "[GarcomTicketScreen] additions");
    };
    callbacks.onRemove = [self](const GenericOrderItem& line, int index) {
        if (self)
            startDetached(self->removeItem(line, self->rowRef(index)), "[GarcomTicketScreen] remove");
    };
    callbacks.onRefresh = [self] {
        if (self)
            self->rebuild();
    };
    // The result tells the tile whether the client took the request for sending, not whether the
    // host has applied it.
    callbacks.onQuantityChange = [self](GenericOrderItem line, int quantity, int index) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto task = self->changeQuantity(std::move(line), quantity, self->rowRef(index));
        co_return co_await std::move(task);
    };
    callbacks.onWeightChange = [self](GenericOrderItem line, double kilograms, int index) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto task = self->changeWeight(std::move(line), kilograms, self->rowRef(index));
        co_return co_await std::move(task);
    };
    callbacks.onServedChange = [self](const GenericOrderItem& line, bool served, int index) {
        if (self)
            startDetached(self->changeServed(line, served, self->rowRef(index)), "[GarcomTicketScreen] served");
    };
    in.callbacks = std::move(callbacks);

    TicketTotalsData& t = in.totals;
    t.itemsTotal = totals.itemsTotal();
    t.discount = order.discountValue;
    t.serviceFeePercent = order.serviceFeePercent;
    t.serviceFeeValue = totals.serviceFeeValue();
    t.deliveryFee = order.deliveryFee;
    t.grandTotal = totals.grand();
    t.paymentsTotal = order.paymentsTotal();
    t.receivedAmount = order.receivedAmount;
    t.change = totals.change();
    t.orderType = order.type;
    t.orderStatus = order.status;
    t.onOpenPayments = [self] {
        if (self)
            startDetached(self->openPayments(), "[GarcomTicketScreen] payments");
    };
    // On an order that is not open the callback stays empty, so the panel gets no way to add a
    // line.
    if (isOpen())
        t.onAddItem = [self] {
            if (self)
                startDetached(self->openAddItem(), "[GarcomTicketScreen] add");
        };
    // Set for deliveries only; openDelivery() tests the type once more.
    if (order.type == GenericOrderType::delivery)
        t.onEditDelivery = [self] {
            if (self)
                startDetached(self->openDelivery(), "[GarcomTicketScreen] delivery");
        };
    t.onShare = [self] {
        if (self)
            startDetached(self->shareOrder(), "[GarcomTicketScreen] share");
    };
    t.onPrint = [self] {
        if (self)
            self->printOrder();
    };
    t.printBusy = m_printing;
    t.desktop = false;
    t.showPayments = m_scope.state.waiterPaymentsEnabled();
    t.itemCount = int(items.size());
    t.detailsExpanded = m_totalsExpanded;
    t.onToggleDetails = [self] {
        if (!self)
            return;
        // Kept in the screen and not in the panel, so it is passed on again with every rebuild.
        self->m_totalsExpanded = !self->m_totalsExpanded;
        self->rebuild();
    };

    // The body is created once and afterwards only given new inputs, which keeps its tiles and
    // scroll area over reloads.
    if (!m_content) {
        m_content = new GarcomTicketContent(m_scope, std::move(in), m_shownPage);
        m_shownPage->layout()->addWidget(m_content);
    } else {
        m_content->setInputs(std::move(in));
    }
}

// Replaces the header only when something it shows has changed, so the frequent rebuilds do not
// destroy and recreate its buttons.
void GarcomTicketScreen::rebuildHeader()
{
    const auto& order = *m_order;
    const QString title = combineOrderNumber(m_scope.l10n, order.orderNumber, order.label);
    const bool open = isOpen();
    // For a title T on an open order the key is T|1|0, and T|1|1 while a print is pending.
    // Whatever else the header is made to show has to go into the key too, or it will not be
    // updated.
    const QString key = QStringLiteral("%1|%2|%3").arg(title).arg(open).arg(m_printing);
    if (m_header && key == m_headerKey)
        return;
    m_headerKey = key;
    auto* header = new QFrame(m_shownPage);
    header->setObjectName(QStringLiteral("garcom-ticket-header"));
    header->setFixedHeight(72);
    header->setStyleSheet(QStringLiteral("#garcom-ticket-header { border-bottom: 1px solid %1; background: white; }")
                              .arg(theme::border.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);
    auto* close = garcomHeaderButton(MaterialIcon::close, m_scope.l10n.desktopWaiterCloseDetails(),
                                     QStringLiteral("garcom-ticket-close"), header);
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    row->addWidget(close);
    auto* badge = new QFrame(header);
    badge->setFixedSize(36, 36);
    badge->setStyleSheet(QStringLiteral("background: #FFEFE7; border-radius: 10px;"));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(MaterialIcon::roomService, 20, theme::primary, badge), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* titleLabel = new ElidedLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("garcom-ticket-title"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(theme::ink.name()));
    titles->addWidget(titleLabel);
    auto* status = garcomPlainLabel(open ? m_scope.l10n.uiAberto() : m_scope.l10n.uiFechado(),
                                    QStringLiteral("garcom-ticket-status"), header);
    status->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1;")
                              .arg((open ? theme::primary : theme::mutedText).name()));
    titles->addWidget(status);
    row->addLayout(titles, 1);
    auto* print = garcomHeaderButton(MaterialIcon::print, m_scope.l10n.print(), QStringLiteral("garcom-ticket-print"),
                                     header);
    print->setEnabled(!m_printing);
    connect(print, &QToolButton::clicked, this, [this] { printOrder(); });
    row->addWidget(print);
    auto* share = garcomHeaderButton(MaterialIcon::share, m_scope.l10n.share(),
                                     QStringLiteral("garcom-ticket-share"), header);
    connect(share, &QToolButton::clicked, this, [this] { startDetached(shareOrder(), "[GarcomTicketScreen] share"); });
    row->addWidget(share);
    auto* column = static_cast<QVBoxLayout*>(m_shownPage->layout());
    // The new header takes the old one's place in the layout. The old one is hidden at once
    // because deleteLater() waits for the event loop, and until then it would still be painted.
    if (m_header) {
        delete column->replaceWidget(m_header, header); // the layout hands back the old item
        m_header->hide();
        m_header->deleteLater();
    } else {
        // On the first pass the body does not exist yet, as rebuild() creates it after the header;
        // position 0 keeps the header on top.
        column->insertWidget(0, header);
    }
    m_header = header;
}

void GarcomTicketScreen::showMessage(const QString& text, SnackbarTone tone, int durationMs)
{
    SnackbarRequest request(text);
    request.durationMs = durationMs;
    request.tone = tone;
    showSnackbar(this, std::move(request));
}

// For calls that the client refused on the spot by returning false. The reason is read from the
// client, with a general text when it has none.
void GarcomTicketScreen::showSendFailure()
{
    const auto reason = m_client.lastError();
    showMessage(m_scope.l10n.uiErro2(reason.value_or(m_scope.l10n.unknownError())), SnackbarTone::red);
}

// Names a line by product, note and index. It must be given the line as it was before the edit,
// because the host still knows it by the old note. The index is -1 when the line was not found,
// and product and note still go along then.
lan::ItemRef GarcomTicketScreen::itemRef(const GenericOrderItem& line, int index) const
{
    lan::ItemRef ref;
    ref.orderId = m_order ? m_order->id : m_summary.id;
    ref.productId = line.productId;
    ref.note = line.note;
    ref.itemIndex = index;
    return ref;
}

// Sent with each edit so that the host can compare it with its own version. It is the version of
// the detail last shown, and none without an order.
std::optional<int> GarcomTicketScreen::expectedVersion() const
{
    if (!m_order)
        return std::nullopt;
    return m_order->syncVersion;
}

QString GarcomTicketScreen::productName(const QString& productId) const
{
    return lan::GarcomTicketMenuSyncService::instance().getProductName(productId, m_scope.state.products(), m_productCache);
}

// Rebuilds only if the list accepted the index, so a line that has gone in the meantime changes
// nothing.
void GarcomTicketScreen::replaceLocally(int index, GenericOrderItem line)
{
    if (m_lines.replaceAt(index, lan::garcomLocalCopy(line)))
        rebuild();
}

// --- line edits ---

QCoro::Task<bool> GarcomTicketScreen::changeQuantity(GenericOrderItem line, int quantity,
                                                     std::optional<lan::GarcomLineRef> hint)
{
    if (!m_order)
        co_return false;
    // The row's index is only a hint, as the list may have been replaced since the row was drawn.
    // If no line is found, the screen keeps its list and the request is sent all the same.
    const int index = lan::garcomFindRealIndex(m_lines, line, hint, true);
    if (index < 0) {
        qWarning().noquote() << QStringLiteral("[GarcomTicketScreen] item não encontrado na lista completa: %1 (%2)")
                                    .arg(line.productId, line.note.value_or(QString()));
    } else {
        // Starts from the line now in the list and not from the tile's copy, so other fields
        // updated since the row was drawn are kept.
        GenericOrderItem changed = m_lines.items()[index];
        changed.quantity = quantity;
        replaceLocally(index, std::move(changed));
    }
    // Goes out with the line as the tile had it; only the quantity is new, and the weight is
    // passed along unchanged.
    const bool sent = m_client.updateItemQuantity(itemRef(line, index), quantity, line.weightKg, expectedVersion());
    if (!sent) {
        showSendFailure();
        // The new quantity is already on screen though nothing was sent, so the host's own state
        // is asked for to replace it.
        loadOrderDetail();
    }
    co_return sent;
}

QCoro::Task<bool> GarcomTicketScreen::changeWeight(GenericOrderItem line, double currentKg,
                                                   std::optional<lan::GarcomLineRef> hint)
{
    QPointer<GarcomTicketScreen> self(this);
    const auto cached = m_productCache.constFind(line.productId);
    // A product missing from the cache is titled with the general word for product.
    const QString name = cached != m_productCache.constEnd() ? cached->name : m_scope.l10n.product();
    auto editing = ItemWeightEditorService::open(this, m_scope.l10n, name, currentKg);
    const std::optional<double> weight = co_await std::move(editing);
    // No weight means the editor was cancelled: nothing has been changed or sent by then, and the
    // tile gets false.
    if (!self || !weight || !m_order)
        co_return false;
    // Looked up after the editor has closed and not before, because a reload may have replaced the
    // list while it was open.
    const int index = lan::garcomFindRealIndex(m_lines, line, hint, true);
    if (index >= 0) {
        GenericOrderItem changed = m_lines.items()[index];
        changed.weightKg = *weight;
        replaceLocally(index, std::move(changed));
    }
    const bool sent = m_client.updateItemQuantity(itemRef(line, index), line.quantity, *weight, expectedVersion());
    if (!sent) {
        showSendFailure();
        loadOrderDetail();
    }
    co_return sent;
}

// Shows the new state first and then sends it. Nothing is awaited; a request the client refuses
// leads to a message and a reload.
QCoro::Task<> GarcomTicketScreen::changeServed(GenericOrderItem line, bool served, std::optional<lan::GarcomLineRef> hint)
{
    if (!m_order)
        co_return;
    const int index = lan::garcomFindRealIndex(m_lines, line, hint, true);
    if (index < 0) {
        qWarning().noquote() << QStringLiteral("[GarcomTicketScreen] item não encontrado na lista completa: %1 (%2)")
                                    .arg(line.productId, line.note.value_or(QString()));
    } else {
        GenericOrderItem changed = m_lines.items()[index];
        changed.served = served;
        replaceLocally(index, std::move(changed));
    }
    lan::UpdateItemServedFields fields;
    fields.item = itemRef(line, index);
    fields.served = served;
    // Sent as either weight or unit: whatever is not a weight line goes out as unit.
    fields.saleMode = line.saleMode == ProductSaleMode::weight ? ProductSaleMode::weight : ProductSaleMode::unit;
    fields.pizzaSelection = line.pizzaSelection;
    fields.weightKg = line.weightKg;
    if (!m_client.updateItemServed(fields, expectedVersion())) {
        showSendFailure();
        loadOrderDetail();
    }
}

// Opens the editor, puts the new note into the local line and sends it under the line's old note.
// The reload at the end runs in every case, so the ticket shows the host's version even if the
// request did not go out.
QCoro::Task<> GarcomTicketScreen::editNote(Product product, GenericOrderItem line, std::optional<lan::GarcomLineRef> row)
{
    QPointer<GarcomTicketScreen> self(this);
    auto editing = NoteEditService::open(this, m_scope.l10n, product, line);
    const std::optional<GenericOrderItem> saved = co_await std::move(editing);
    if (!self || !saved || !m_order)
        co_return;
    // The index first, while the row's list may still be in place; then the edited copy takes its place.
    const int index = lan::garcomFindRealIndex(m_lines, line, row, false);
    // The request takes a plain string, so a removed note is sent as an empty one, while the local
    // line keeps the difference between none and empty.
    const QString newNote = saved->note.value_or(QString());
    if (index >= 0) {
        GenericOrderItem changed = m_lines.items()[index];
        changed.note = saved->note;
        replaceLocally(index, std::move(changed));
    }
    // The old note as the line had it, none included: the host names its line by it.
    (void)m_client.updateItemNote(itemRef(line, index), newNote, expectedVersion());
    loadOrderDetail();
}

QCoro::Task<> GarcomTicketScreen::editAdditions(Product product, GenericOrderItem line,
                                                std::optional<lan::GarcomLineRef> row)
{
    QPointer<GarcomTicketScreen> self(this);
    // A copy, which the sheet changes with every click; it is simply dropped when the waiter goes
    // back. It lives in this coroutine's frame and so lasts as long as the sheet that refers to
    // it.
    AdditionCounts working = line.additions;
    QList<Product> choices;
    // A product is offered as an addition if it is active, has a category, and that category is
    // among the ones this product accepts.
    for (const auto& candidate : m_scope.state.products())
        if (candidate.active && candidate.categoryId && product.additionalCategoryIds.contains(*candidate.categoryId))
            choices.append(candidate);
    if (choices.isEmpty()) {
        showMessage(m_scope.l10n.uiEsteProdutoNaoPossuiAdicionaisConfigurados());
        co_return;
    }
    auto editing = GarcomTicketAdditionsEditSheet::show(this, m_scope.l10n, AppCurrency::formatOf(m_scope.state), choices, line, product, working);
    const std::optional<bool> saved = co_await std::move(editing);
    // Only an explicit save goes on; the back arrow gives false and a dismissal gives none, and
    // both end here.
    if (!self || saved != std::optional<bool>(true) || !m_order)
        co_return;
    // Searched before replaceAll() below, while the list the row was drawn from may still be in
    // place.
    const int index = lan::garcomFindRealIndex(m_lines, line, row, false);
    const auto prices = lan::garcomAdditionPrices(working, m_scope.state.products(), choices);
    // Without a set of prices the line could not be totalled, so nothing is changed locally or
    // sent.
    if (!prices)
        co_return;
    m_lines.replaceAll(lan::garcomWithAdditions(m_lines.items(), line, working, *prices));
    rebuild();
    if (!m_client.updateItemAdditions(itemRef(line, index), working, expectedVersion())) {
        showSendFailure();
        loadOrderDetail();
    }
}

// Nothing is taken off the screen in advance: the line stays until the host has answered and the
// reload brings the new list. The reload follows a refusal too, so a line already changed
// elsewhere shows up correctly.
QCoro::Task<> GarcomTicketScreen::removeItem(GenericOrderItem line, std::optional<lan::GarcomLineRef> row)
{
    QPointer<GarcomTicketScreen> self(this);
    const auto& l10n = m_scope.l10n;
    auto asking = askToConfirm(this, l10n.uiRemoverItem(), l10n.uiDesejaRemoverPedido(productName(line.productId)),
                               l10n.cancel(), l10n.uiRemover());
    const bool yes = co_await std::move(asking);
    if (!yes || !self || !m_order)
        co_return;
    // Found only after the confirmation, as the list may have changed while the question was open.
    const int index = lan::garcomFindRealIndex(m_lines, line, row, false);
    // "Removed" only on the host's ack, as for an added item.
    auto waiting = m_client.answerOf(m_client.requests().removeItemFromOrder(itemRef(line, index), expectedVersion()));
    const lan::LocalNetCommandAnswer answer = co_await std::move(waiting);
    // A ticket that was released but not yet destroyed must not show messages or request details
    // any more.
    if (!self || m_released)
        co_return;
    if (answer.success)
        showMessage(l10n.historyItemRemoved());
    else
        showMessage(l10n.uiErro2(answer.message.isEmpty() ? l10n.unknownError() : answer.message), SnackbarTone::red);
    loadOrderDetail();
}

// --- order actions ---

QCoro::Task<> GarcomTicketScreen::openAddItem()
{
    // Adding always starts from a freshly requested menu, so the waiter does not choose from
    // products the host has since changed. Each check below ends the call before the cache or
    // AppState is touched.
    QPointer<GarcomTicketScreen> self(this);
    qDebug().noquote() << QStringLiteral("[GarcomTicketScreen] Buscando menu do servidor (forceRefresh)...");
    auto request = m_client.requestMenu(true);
    const std::optional<Json> menu = co_await std::move(request);
    if (!self || m_released)
        co_return;
    if (!menu) {
        showMessage(m_scope.l10n.uiNaoFoiPossivelCarregarCardapioServidor2());
        co_return;
    }
    const auto& sync = lan::GarcomTicketMenuSyncService::instance();
    lan::GarcomTicketMenuSnapshot snapshot;
    try {
        snapshot = sync.parse(*menu);
    } catch (const std::exception&) {
        co_return;
    }
    // One active product with a category is enough; with none, the sheet would open with nothing
    // to choose.
    const bool offered = std::any_of(snapshot.products.begin(), snapshot.products.end(),
                                     [](const Product& p) { return p.active && p.categoryId; });
    if (!offered) {
        showMessage(m_scope.l10n.uiNenhumProdutoDisponivelCardapio());
        co_return;
    }
    // The whole host menu, sectors included: prints planned after this sheet must name the host's sectors,
    // so nothing is put back when it closes (the ticket's own close does that).
    sync.updateCache(m_productCache, snapshot);
    sync.applyToAppState(m_scope.state, snapshot);
    AddItemFlow::Options options;
    options.desktopMode = false;
    options.catalogDensity = DesktopCatalogDensity::large;
    // The sheet says "added" only once the host has taken the line.
    options.onItemAnswered = [self](ItemEntryLine entry) -> QCoro::Task<bool> {
        // The screen and the entry go in as parameters of an inner coroutine, so they live in its
        // frame and do not depend on the surrounding function object while the host's answer is
        // awaited.
        return [](QPointer<GarcomTicketScreen> screen, ItemEntryLine e) -> QCoro::Task<bool> {
            if (!screen)
                co_return false;
            auto task = screen->addLine(std::move(e));
            co_return co_await std::move(task);
        }(self, std::move(entry));
    };
    // Kept in a member for addLine() to close on success, and tested because no sheet may have
    // been opened.
    m_addSheet = AddItemFlow::openSheet(m_scope, std::move(options), this);
    if (m_addSheet) {
        m_addSheet->setObjectName(QStringLiteral("garcom-add-item-sheet"));
        // Starts at 85 % of the height and can be dragged between 50 % and 100 %.
        m_addSheet->setExtent(BottomSheet::Extent{0.85, 0.5, 1.0});
    }
}

// Sends one line and returns whether the host accepted it. Unlike a quantity change, it puts
// nothing into the local list; the accepted line appears with the reload.
QCoro::Task<bool> GarcomTicketScreen::addLine(ItemEntryLine line)
{
    if (!m_order)
        co_return false;
    lan::AddItemRequest request;
    request.orderId = m_order->id;
    request.productId = line.product.id;
    request.quantity = line.quantity;
    request.weightKg = line.weightKg;
    request.pizzaSelection = line.pizzaSelection;
    // Left unset when there are no additions, instead of sending an empty map.
    if (!line.additions.isEmpty())
        request.additions = line.additions;
    request.note = line.note;
    request.expectedVersion = expectedVersion();
    QPointer<GarcomTicketScreen> self(this);
    auto waiting = m_client.answerOf(m_client.requests().addItemToOrder(request));
    const lan::LocalNetCommandAnswer answer = co_await std::move(waiting);
    // The host's answer still counts for the caller when the ticket has gone, but there is no
    // screen left for messages.
    if (!self || m_released)
        co_return answer.success;
    // "Added" only on the host's ack; its refusal (or why none came) otherwise, the sheet left open.
    if (!answer.success) {
        showMessage(m_scope.l10n.uiErro2(answer.message.isEmpty() ? m_scope.l10n.unknownError() : answer.message),
                    SnackbarTone::red);
        // A refusal may mean that the order has changed on the host; the reload brings its current
        // lines and version for the next try.
        loadOrderDetail();
        co_return false;
    }
    showMessage(m_scope.l10n.uiAdicionado(line.product.name));
    if (m_addSheet)
        m_addSheet->accept();
    loadOrderDetail();
    co_return true;
}

// Opens the payments sheet over the current order and waits for it, then either closes the ticket
// or redraws it.
QCoro::Task<> GarcomTicketScreen::openPayments()
{
    if (!m_order)
        co_return;
    QPointer<GarcomTicketScreen> self(this);
    // Shared with the callback, which may run at any time while the sheet is open; it is read only
    // after the sheet has finished.
    auto closed = std::make_shared<bool>(false);
    PaymentsSheetArgs args;
    args.order = m_order;
    args.items = m_lines.items();
    args.onOrderClosed = [closed] { *closed = true; };
    args.backend = std::make_shared<lan::LocalNetClientPaymentsBackend>(m_client, m_order);
    args.state = &m_scope.state;
    args.l10n = &m_scope.l10n;
    args.desktopMode = false;
    auto task = PaymentsSheet::open(this, std::move(args));
    co_await std::move(task);
    if (!self)
        co_return;
    if (*closed) {
        // The owner may destroy this screen inside the callback, so nothing here is used after it.
        if (m_onClose)
            m_onClose();
        co_return;
    }
    // Sheet and backend were given this same order object, so drawing again from m_order shows
    // whatever they changed in it.
    rebuild();
}

QCoro::Task<> GarcomTicketScreen::openDelivery()
{
    if (!m_order || m_order->type != GenericOrderType::delivery)
        co_return;
    QPointer<GarcomTicketScreen> self(this);
    // Read-only here: the host never gets an edit made on the terminal.
    DeliverySheet::Inputs in;
    // The sheet works on a copy, so nothing it does to the order can reach the ticket.
    in.order = std::make_shared<GenericOrder>(*m_order);
    in.customers = CustomerPersistence(m_scope.store).load();
    in.readOnly = true;
    auto task = DeliverySheet::open(this, m_scope, std::move(in));
    co_await std::move(task);
    if (!self)
        co_return;
    // Reads the order from the host again, since it may have moved on while the sheet was open.
    loadOrderDetail();
}

} // namespace mesavo::ui
