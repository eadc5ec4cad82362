/*
 * Loads a delivery customers report in the background and shows it as one of four stacked pages:
 * loading, failed, empty or list. A new period, a refresh or a change in orders, customers or menu
 * goes through reload, which numbers each load so that only the newest may reach render. Search
 * text and filter chips never load anything; they go through refilter, which narrows the report
 * already held. Cards are then built in batches as the list is scrolled. An alive flag shared with
 * the running loads lets them outlast the screen without touching it.
 */
#include "reports/customers/delivery_customers_report_screen.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "l10n/app_localizations.h"
#include "models/name_initials.h"
#include "reports/common/period_selector.h"
#include "reports/report_selections.h"
#include "reports/common/report_layouts.h"
#include "reports/common/report_widgets.h"
#include "reports/daily_summary/report_busy_layer.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace mesavo::ui {

namespace customers_screen_detail {

using reports::DeliveryCustomerLifecycleStatus;
using reports::DeliveryCustomerSummary;

const QColor kCustBrand{0xB9, 0x4C, 0x2D};
const QColor kCustGreen{0x2E, 0x7D, 0x32};
const QColor kCustTeal{0x00, 0x69, 0x5C};
const QColor kCustBlue{0x15, 0x65, 0xC0};
const QColor kCustOrange{0xE6, 0x51, 0x00};
const QColor kCustAmber{0xFF, 0xA0, 0x00};
const QColor kCustChipGrey{0x6B, 0x6B, 0x6B};
const QColor kCustNeutral{0x8A, 0x8A, 0x8E};
const QColor kCustInk{0x2B, 0x23, 0x20};
const QColor kCustRed{0xC6, 0x28, 0x28};

// Also the order of the chips on screen. updateChips pairs m_chips[i] with kCustFilters[i], so the
// chips have to be created by walking this same array.
constexpr DeliveryCustomersFilter kCustFilters[] = {DeliveryCustomersFilter::all,           DeliveryCustomersFilter::vip,
                                                    DeliveryCustomersFilter::withoutOrder7d, DeliveryCustomersFilter::withoutOrder30d,
                                                    DeliveryCustomersFilter::withPending,    DeliveryCustomersFilter::mostFrequent};

// A free function, so the pointer is copied into the coroutine's own frame. Were the loader lambda
// itself the coroutine, its captures would live in the lambda object and could be gone when the
// coroutine resumes. The store has to live until the load ends.
QCoro::Task<QList<Customer>> loadStoredCustomers(PreferenceStore* store)
{
    co_return CustomerPersistence(*store).load();
}

// Day and month are padded to two digits and the year is written as it is: day 5 of month 3 begins
// with 05/03/. The order is fixed here and does not follow the locale.
QString dayText(const LocalDateTime& t)
{
    return QStringLiteral("%1/%2/%3").arg(t.day(), 2, 10, QLatin1Char('0')).arg(t.month(), 2, 10, QLatin1Char('0')).arg(t.year());
}

// A frame whose whole surface answers a click.
class CustomerTapFrame : public QFrame {
public:
    CustomerTapFrame(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the frame, so pressing and then dragging off
        // cancels it. Plain labels in the frame ignore mouse events, which is why a release over a
        // text also arrives here, mapped to the frame's coordinates. An empty callback is allowed.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

QFrame* customerChip(MaterialIcon icon, const QString& text, const QColor& color, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("customer-chip"));
    chip->setStyleSheet(QStringLiteral("QFrame#customer-chip { background: %1; border: none; border-radius: 12px; }")
                            .arg(reportTint(color, 0.10).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(5);
    row->addWidget(new IconLabel(icon, 14, color, chip));
    auto* label = reportLabel(text, 12, 600, color, chip);
    label->setObjectName(QStringLiteral("customer-chip-text"));
    row->addWidget(label);
    return chip;
}

// The caption takes the stretch and pushes the value to the right edge. Styles sit on the two
// labels, not on the row, so a caller may rename the returned row, as the weekday row does,
// without losing its look.
QWidget* labelValueRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(reportLabel(label, 14, 400, QColor(0x5F, 0x5F, 0x5F), row), 1);
    auto* v = reportLabel(value, 14, 700, kCustInk, row);
    v->setObjectName(QStringLiteral("customer-detail-value"));
    v->setAlignment(Qt::AlignRight);
    layout->addWidget(v);
    return row;
}

} // namespace customers_screen_detail

using namespace customers_screen_detail;

// Creates all four pages once; later calls only switch between them and replace the contents of
// the list page. The subscriptions come after the widgets, because a stream event leads to render,
// which needs them. The scope is held by reference and must outlive the screen.
DeliveryCustomersReportScreen::DeliveryCustomersReportScreen(const DesktopScope& scope, QWidget* parent,
                                                             reports::DeliveryCustomersReportService::CustomerLoader loader)
    : QWidget(parent), m_scope(scope), m_loader(std::move(loader)), m_period(reports::DateRange::today())
{
    if (!m_loader) {
        // The lambda captures the store's address and not this, so a load still running after the
        // screen closes does not read a member through it.
        PreferenceStore* store = &scope.store;
        m_loader = [store] { return loadStoredCustomers(store); };
    }
    auto* root = new QVBoxLayout(this);
    prepareReportScreen(this, QStringLiteral("delivery-customers-screen"), root);
    const auto& l10n = m_scope.l10n;
    QHBoxLayout* actions = nullptr;
    auto* bar = reportTopBar(l10n.uiClientesDelivery(), {}, this, &actions);
    brandReportTopBar(bar);
    auto* refresh = reportBarAction(MaterialIcon::refresh, QStringLiteral("report-customers-refresh"), l10n.update(), Qt::white, bar);
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    actions->addWidget(refresh);
    root->addWidget(bar);

    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack, 1);
    // Loading.
    m_loadingPage = new QWidget(m_stack);
    m_loadingPage->setObjectName(QStringLiteral("report-customers-loading"));
    auto* loadingColumn = new QVBoxLayout(m_loadingPage);
    loadingColumn->addWidget(new ProgressRing(40, 4, theme::primary, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);
    // Failed.
    m_errorPage = new QWidget(m_stack);
    m_errorPage->setObjectName(QStringLiteral("report-customers-error"));
    auto* errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->addStretch();
    errorColumn->addWidget(new IconLabel(MaterialIcon::errorOutline, 48, kCustBrand, m_errorPage), 0, Qt::AlignHCenter);
    auto* errorTitle = reportLabel(l10n.uiNaoFoiPossivelCarregarRelatorio(), 16, 700, kCustInk, m_errorPage);
    errorTitle->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorTitle);
    m_errorText = reportLabel(QString(), 13, 400, kCustChipGrey, m_errorPage);
    m_errorText->setObjectName(QStringLiteral("report-customers-error-text"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    auto* retry = new QPushButton(makeIcon(MaterialIcon::refresh, Qt::white, 18), l10n.uiTentarNovamente(), m_errorPage);
    retry->setObjectName(QStringLiteral("report-customers-retry"));
    retry->setProperty(variant::property, variant::filled);
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_stack->addWidget(m_errorPage);
    // Empty.
    m_emptyPage = new QWidget(m_stack);
    m_emptyPage->setObjectName(QStringLiteral("report-customers-empty"));
    auto* emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->addStretch();
    emptyColumn->addWidget(reportIconSquare(MaterialIcon::deliveryDining, kCustBrand, 88, 44, 0.10, m_emptyPage, 44), 0, Qt::AlignHCenter);
    auto* emptyTitle = reportLabel(l10n.uiSemClientesDeliveryHistoricoFechado(), 16, 700, kCustInk, m_emptyPage);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle);
    auto* emptyText = reportLabel(l10n.uiAssimVoceFecharPedidosDeliveryClienteVinculadoRankingApareceAqui(), 13, 400, kCustChipGrey, m_emptyPage);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch();
    m_stack->addWidget(m_emptyPage);
    // The list: the top part follows the report, the search and chips stay, the cards follow the filter.
    m_listPage = new QScrollArea(m_stack);
    m_listPage->setObjectName(QStringLiteral("report-customers-list"));
    m_listPage->setWidgetResizable(true);
    m_listPage->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(m_listPage);
    body->setObjectName(QStringLiteral("report-customers-body"));
    body->setStyleSheet(QStringLiteral("QWidget#report-customers-body { background: #F7F3F0; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 96);
    column->setSpacing(14);
    // An empty slot above the search field. renderTop puts a fresh block into it after each load,
    // while the search field and the chips below keep their text, focus and scroll position.
    m_topHost = new QVBoxLayout();
    m_topHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_topHost);
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("report-customers-search"));
    m_search->setPlaceholderText(l10n.uiBuscarClienteNomeTelefoneOuEndereco());
    m_search->addAction(makeIcon(MaterialIcon::search, QColor(0x75, 0x75, 0x75), 18), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(42);
    // Fires at each keystroke and also for the clear button. It filters the report in memory, so
    // typing starts no load.
    connect(m_search, &QLineEdit::textChanged, this, [this] { refilter(); });
    column->addWidget(m_search);
    auto* chipScroll = new QScrollArea(body);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(44);
    // The second selector reaches the chip row inside the viewport; without it the row could paint
    // its own background over the page colour.
    chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chipRow = new QWidget(chipScroll);
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (DeliveryCustomersFilter f : kCustFilters) {
        auto* chip = new QPushButton(filterLabel(f), chipRow);
        chip->setObjectName(QStringLiteral("report-customers-filter-") + filterId(f));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(30);
        connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    column->addWidget(chipScroll);
    m_cards = new QWidget(body);
    m_cards->setObjectName(QStringLiteral("report-customers-cards"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(10);
    column->addWidget(m_cards);
    column->addStretch();
    m_listPage->setWidget(body);
    m_stack->addWidget(m_listPage);
    // More cards as the list nears its end.
    connect(m_listPage->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Starts 600 px before the end, so the next cards are there when the user arrives: with a
        // maximum of 2000, from 1400 on. The added cards raise the maximum, and the threshold
        // moves down with it.
        if (value >= m_listPage->verticalScrollBar()->maximum() - 600)
            buildMoreCards();
    });
    updateChips();

    AppState& state = m_scope.state;
    // The report is computed from all three sources: orders, stored customers, and the products
    // and categories of the menu. Each subscription id is kept with its stream, since the
    // destructor needs the pair to cancel it.
    for (ChangeStream* stream : {&state.orderChangesStream(), &state.customerChangesStream(), &state.menuChangesStream()}) {
        QPointer<DeliveryCustomersReportScreen> self(this);
        const auto id = stream->listen([self, stream] {
            if (self)
                self->onStreamEvent(*stream);
        });
        m_subscriptions.append({stream, id});
    }
    render();
    reload();
}

// A waiting load holds its own reference to the alive flag. Setting it to false makes that load
// drop its result instead of writing to a destroyed screen. The streams outlive the screen too, so
// each listener is taken off by its id.
DeliveryCustomersReportScreen::~DeliveryCustomersReportScreen()
{
    *m_alive = false;
    for (const auto& [stream, id] : m_subscriptions)
        stream->cancel(id);
}

void DeliveryCustomersReportScreen::onStreamEvent(ChangeStream& stream)
{
    // A later delivery of this stream is queued: it sees this state or a newer one, so one load serves both.
    if (stream.pendingDeliveries() > 0)
        return;
    reload();
}

// Only the period changes: the search text and the chosen filter stay and are applied to the new
// report. The old list remains visible until the load is done.
void DeliveryCustomersReportScreen::setPeriod(const reports::DateRange& period)
{
    m_period = period;
    reload();
}

// The chips are restyled even when no report is loaded yet; refilter then returns early, and the
// filter is applied when the first report is rendered.
void DeliveryCustomersReportScreen::setFilter(DeliveryCustomersFilter filter)
{
    m_filter = filter;
    updateChips();
    refilter();
}

// Taking a new number makes older loads, still running, obsolete without having to stop them. The
// loading page appears only when there is no report, on first use or after a failure; otherwise
// the current list stays up during the refresh and does not flicker.
void DeliveryCustomersReportScreen::reload()
{
    const int generation = ++m_generation;
    if (!m_report) {
        m_loadState = LoadState::loading;
        render();
    }
    startDetached(load(generation), "delivery customers load");
}

// Everything needed after the wait is copied into locals first: the alive flag, the state pointer
// and the error text. The service is a local as well, so it lives as long as the task it started.
// Until the alive check has passed, no member may be read after the co_await. The period is read
// twice, for the orders and for the report, with no wait in between, so both use the same range.
QCoro::Task<> DeliveryCustomersReportScreen::load(int generation)
{
    auto alive = m_alive;
    AppState* state = &m_scope.state;
    const reports::DeliveryCustomersReportService service(m_loader);
    reports::DeliveryCustomersReportService::CategoriesAccessor categories = [state] { return state->categories(); };
    // Every closed delivery with a customer, taken before the customers load: the stored customers' kept sums
    // and memory's orders (without a current index, every one decoded). The walked orders' lines are read
    // after it, memory's as they are then.
    reports::DeliveryCustomersOrders read = reports::DeliveryCustomersOrders::of(state->orderHistory(), m_period, state->products());
    // Taken before read is moved into the service further down, because the lines accessor still
    // needs the chosen orders and their items later. The shared pointer keeps this snapshot for as
    // long as any copy of the accessor exists.
    auto selected = std::make_shared<const OrdersSnapshot>(OrdersSnapshot{read.orders, read.items});
    reports::DeliveryCustomersReportService::ItemsAccessor items = [state, alive, selected] {
        // Starts from the snapshot's lines and puts memory's current ones over them. If order A
        // had two lines in the snapshot and has three now, the three are used; an order that
        // memory does not hold keeps its snapshot lines. Once the screen is closed, the snapshot
        // alone is returned and the state is not read.
        OrderItemsById lines = selected->items;
        if (!*alive)
            return lines;
        const OrderItemsById& memory = state->genericOrderItems();
        for (const auto& order : selected->orders)
            if (const auto now = memory.constFind(order->id); now != memory.cend())
                lines.insert(order->id, *now);
        return lines;
    };
    reports::DeliveryCustomersReportService::ProductsAccessor products = [state] { return state->products(); };
    reports::DeliveryCustomersReportPtr report;
    std::optional<QString> error;
    const QString unknownError = m_scope.l10n.unknownError();
    try {
        auto task = service.buildReport(std::move(categories), std::move(items), std::move(read), std::move(products), m_period);
        report = co_await std::move(task);
    } catch (const std::exception& e) {
        error = userErrorText(e);
    } catch (...) {
        error = unknownError;
    }
    // A closed screen or a newer load: this one is dropped.
    if (!*alive || generation != m_generation)
        co_return;
    m_shownGeneration = generation;
    if (error) {
        // A failure discards the previous report as well. The error page replaces the list, and
        // the next reload, finding no report, shows the loading page.
        m_report.reset();
        m_error = *error;
        m_loadState = LoadState::failed;
    } else {
        m_report = report;
        m_loadState = LoadState::loaded;
    }
    render();
}

// Chooses the page by the load state first and by the content second. The loading and error pages
// leave the list's widgets as they are; only a report with customers rebuilds them.
void DeliveryCustomersReportScreen::render()
{
    if (m_loadState == LoadState::loading) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    if (m_loadState == LoadState::failed) {
        m_errorText->setText(m_error);
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    // Looks at all customers of the report, not at the filtered ones. A search without a match
    // therefore stays on the list page, where refilter shows its own box and the user can still
    // change the search.
    if (!m_report || m_report->customers.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    // Read before the contents are replaced, because removing the cards shortens the page and may
    // move the scroll bar.
    const int scrolled = m_listPage->verticalScrollBar()->value();
    renderTop();
    refilter();
    m_stack->setCurrentWidget(m_listPage);
    restoreReportScroll(m_listPage, scrolled);
}

// Needs a loaded report, which render has checked before calling. The block is made anew each
// time, so its figures, period selector and opportunities match the report just loaded.
void DeliveryCustomersReportScreen::renderTop()
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    const auto& dashboard = m_report->dashboard;
    // The period selector in the old block may be the sender of the signal that led here, so its
    // deletion waits for the event loop. Hiding it at once keeps the old and new blocks from
    // showing together.
    if (m_top) {
        m_top->hide();
        m_top->deleteLater();
    }
    // The cards' parent is the scrolling body, so the new block scrolls with the rest and is
    // destroyed with it.
    auto* top = new QWidget(m_cards->parentWidget());
    top->setObjectName(QStringLiteral("report-customers-top"));
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* hero = new QFrame(top);
    hero->setObjectName(QStringLiteral("customers-hero"));
    hero->setStyleSheet(QStringLiteral("QFrame#customers-hero { background: #B94C2D; border-radius: 18px; }"));
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(20, 18, 20, 18);
    heroColumn->setSpacing(6);
    heroColumn->addWidget(reportLabel(l10n.uiVisaoComercialDelivery(), 20, 800, Qt::white, hero));
    auto* note = reportLabel(l10n.uiDescubraQuemEstaAtivoQuemEstaSumindoQuemMaisMovimentaLoja(), 13, 400, QColor(255, 255, 255, 220), hero);
    note->setWordWrap(true);
    heroColumn->addWidget(note);
    auto* pill = reportPill(l10n.uiClientesAtivosPeriodo(QString::number(dashboard.activeCustomers)), Qt::white, 0.18, 12, hero);
    pill->setObjectName(QStringLiteral("customers-hero-pill"));
    heroColumn->addWidget(pill, 0, Qt::AlignLeft);
    column->addWidget(hero);

    // Created with the current period, so replacing the block does not lose the user's choice.
    auto* selector = new PeriodSelector(l10n, m_period, top);
    connect(selector, &PeriodSelector::periodChanged, this, [this](const reports::DateRange& range) { setPeriod(range); });
    column->addWidget(selector);

    auto* grid = new ReportColumnGrid([](int) { return 2; }, {}, 12, 12, top);
    grid->setObjectName(QStringLiteral("customers-metrics"));
    const struct {
        QString title;
        QString value;
        MaterialIcon icon;
        QColor color;
        const char* name;
    } tiles[] = {{l10n.uiClientesAtivosNoPeriodo(), QString::number(dashboard.activeCustomers), MaterialIcon::person, kCustBlue, "customers-active"},
                 {l10n.uiParaReativar(), QString::number(dashboard.customersToReactivate), MaterialIcon::campaign, kCustOrange, "customers-reactivate"},
                 {l10n.uiReceitaBrutaDelivery(), money.format(dashboard.grossInPeriod), MaterialIcon::insertChart, kCustGreen, "customers-gross"},
                 {l10n.uiReceitaRecebidaDelivery(), money.format(dashboard.receivedInPeriod), MaterialIcon::payments, kCustTeal, "customers-received"}};
    for (const auto& t : tiles) {
        auto* card = new MetricCard(t.icon, t.title, t.value, t.color, std::nullopt, grid);
        card->setObjectName(QString::fromLatin1(t.name));
        grid->addTile(card);
    }
    column->addWidget(grid);

    if (!m_report->reactivationOpportunities.isEmpty()) {
        auto* panel = reportPanel(top, 16, 16);
        panel->setObjectName(QStringLiteral("customers-opportunities"));
        panel->layout()->addWidget(reportLabel(l10n.uiOportunidades(), 16, 700, kCustInk, panel));
        auto* hint = reportLabel(l10n.uiClientesEstaoHaMaisTempoSemPedirMerecemAtencao(), 12, 400, kCustChipGrey, panel);
        hint->setWordWrap(true);
        panel->layout()->addWidget(hint);
        QPointer<DeliveryCustomersReportScreen> self(this);
        for (const auto& customer : m_report->reactivationOpportunities) {
            // The customer is captured by value. The row may be tapped after a newer report has
            // replaced the one it came from, and the detail then shows the figures this row was
            // drawn with.
            auto* row = new CustomerTapFrame([self, customer] {
                if (self)
                    self->openCustomerDetail(customer);
            }, panel);
            row->setObjectName(QStringLiteral("customers-opportunity"));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 6, 0, 6);
            layout->setSpacing(10);
            layout->addWidget(new IconLabel(MaterialIcon::localFireDepartment, 20, kCustOrange, row));
            auto* texts = new QVBoxLayout();
            texts->setSpacing(0);
            texts->addWidget(reportLabel(customer.name, 14, 700, kCustInk, row));
            texts->addWidget(reportLabel(l10n.uiSemPedirHaDias(QString::number(customer.daysSinceLastOrder)), 12, 400, kCustChipGrey, row));
            layout->addLayout(texts, 1);
            layout->addWidget(new IconLabel(MaterialIcon::chevronRight, 20, kCustNeutral, row));
            panel->layout()->addWidget(row);
        }
        column->addWidget(panel);
    }
    m_top = top;
    m_topHost->addWidget(top);
}

// Rebuilds everything below the chips from the report in memory: the heading with the first batch
// of cards, or a single box when nothing matches. Without a report it does nothing, so search
// input during the first load is harmless and takes effect at render.
void DeliveryCustomersReportScreen::refilter()
{
    if (!m_report)
        return;
    // applyFilter lowers only the customer's texts, so the query has to arrive in lower case.
    // Trimming makes a query of spaces count as empty, which keeps all customers.
    m_filtered = applyFilter(m_report->customers, m_search->text().trimmed().toLower(), m_filter);
    // Direct children are enough, since deleting a card deletes what is in it. They are hidden
    // first because deleteLater leaves them alive until the event loop runs, and a layout gives no
    // room to hidden widgets.
    const auto old = m_cards->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto* child : old) {
        child->hide();
        child->deleteLater();
    }
    // Reset before the early return and before buildMoreCards, which continues from this count and
    // would otherwise skip the first customers of the new list.
    m_cardsBuilt = 0;
    if (m_filtered.isEmpty()) {
        auto* box = reportPanel(m_cards, 20, 16);
        box->setObjectName(QStringLiteral("report-customers-no-match"));
        // Holds because reportPanel gives its frame a QVBoxLayout; the base QLayout has no
        // addWidget that takes an alignment.
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->addWidget(new IconLabel(MaterialIcon::filterAltOff, 36, kCustNeutral, box), 0, Qt::AlignHCenter);
        auto* title = reportLabel(m_scope.l10n.uiNenhumClienteEncontradoEsseFiltro(), 15, 700, kCustInk, box);
        title->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        auto* hint = reportLabel(m_scope.l10n.uiTenteTrocarPeriodoLimparBuscaOuVoltarTodos(), 13, 400, kCustChipGrey, box);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        m_cardsLayout->addWidget(box);
        return;
    }
    m_cardsLayout->addWidget(reportLabel(m_scope.l10n.customers(), 17, 700, kCustInk, m_cards));
    buildMoreCards();
}

// Builds the next kCardBatch cards and remembers how far it got. If the batch were 20 and 45
// customers matched, the calls would build 20, 20 and 5, and later ones would return at once. The
// upper bound is clamped to the list, so a short last batch does not read past its end.
void DeliveryCustomersReportScreen::buildMoreCards()
{
    if (!m_report || m_cardsBuilt >= m_filtered.size())
        return;
    const int until = std::min<int>(int(m_filtered.size()), m_cardsBuilt + kCardBatch);
    // The rank is the position in the filtered and sorted list, not in the whole report: the first
    // customer under any filter gets rank 1.
    for (int i = m_cardsBuilt; i < until; ++i)
        m_cardsLayout->addWidget(buildCustomerCard(m_filtered[i], i + 1, m_cards));
    m_cardsBuilt = until;
}

void DeliveryCustomersReportScreen::updateChips()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        // Relies on m_chips having the order of kCustFilters. Both sheets give 28 px of height
        // plus a 1 px border on each side, which is the chip's fixed 30, so selecting a chip does
        // not change its height.
        const bool selected = kCustFilters[i] == m_filter;
        m_chips[i]->setProperty("selected", selected);
        m_chips[i]->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid #B94C2D; color: #B94C2D; font-weight: 700; "
                                                            "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }")
                                                 .arg(reportTint(kCustBrand, 0.10).name(QColor::HexArgb))
                                           : QStringLiteral("QPushButton { background: white; border: 1px solid #D1C4C0; color: #616161; "
                                                            "border-radius: 14px; min-height: 28px; max-height: 28px; padding: 0 14px; }"));
    }
}

// Applies the search first and the chosen filter to what is left. The sorts are stable, so
// customers with equal keys keep the report's order; the all and vip filters keep that order
// throughout. An empty query matches everyone.
QList<reports::DeliveryCustomerSummary> DeliveryCustomersReportScreen::applyFilter(const QList<DeliveryCustomerSummary>& customers,
                                                                                   const QString& query, DeliveryCustomersFilter filter)
{
    QList<DeliveryCustomerSummary> kept;
    for (const auto& c : customers)
        if (query.isEmpty() || (c.name + u' ' + c.phone + u' ' + c.address).toLower().contains(query))
            kept.append(c);
    const auto keepIf = [&kept](auto predicate) {
        QList<DeliveryCustomerSummary> out;
        for (const auto& c : kept)
            if (predicate(c))
                out.append(c);
        kept = out;
    };
    // Puts the customers who have been away longest first; shared by the two filters on days
    // without an order.
    const auto byDaysAway = [](const DeliveryCustomerSummary& a, const DeliveryCustomerSummary& b) {
        return a.daysSinceLastOrder > b.daysSinceLastOrder;
    };
    switch (filter) {
    case DeliveryCustomersFilter::all:
        break;
    case DeliveryCustomersFilter::vip:
        keepIf([](const DeliveryCustomerSummary& c) { return c.isVip; });
        break;
    case DeliveryCustomersFilter::withoutOrder7d:
        // A minimum and not a band: a customer away for 35 days passes this filter and the 30-day
        // one, while one away for 6 days passes neither.
        keepIf([](const DeliveryCustomerSummary& c) { return c.daysSinceLastOrder >= 7; });
        std::stable_sort(kept.begin(), kept.end(), byDaysAway);
        break;
    case DeliveryCustomersFilter::withoutOrder30d:
        keepIf([](const DeliveryCustomerSummary& c) { return c.daysSinceLastOrder >= 30; });
        std::stable_sort(kept.begin(), kept.end(), byDaysAway);
        break;
    case DeliveryCustomersFilter::withPending:
        // The margin of 0.01 keeps out the tiny remainders that sums of doubles can leave: a
        // pending amount of 0.004 is not listed, one of 0.50 is. The largest debts come first.
        keepIf([](const DeliveryCustomerSummary& c) { return c.pendingTotal > 0.01; });
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.pendingTotal > b.pendingTotal; });
        break;
    case DeliveryCustomersFilter::mostFrequent:
        // Sorts without removing anyone. With an equal number of orders, the customer with the
        // later last order comes first.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            if (a.totalOrders != b.totalOrders)
                return a.totalOrders > b.totalOrders;
            return a.lastOrderAt > b.lastOrderAt;
        });
        break;
    }
    return kept;
}

QString DeliveryCustomersReportScreen::initialsFor(const QString& name)
{
    const QString initials = nameInitials(name);
    // A name that yields no initials still gets a text, so the avatar in the card is not blank.
    return initials.isEmpty() ? QStringLiteral("CL") : initials;
}

QColor DeliveryCustomersReportScreen::statusColor(DeliveryCustomerLifecycleStatus status)
{
    switch (status) {
    case DeliveryCustomerLifecycleStatus::active:
        return kCustGreen;
    case DeliveryCustomerLifecycleStatus::atRisk:
        return kCustOrange;
    case DeliveryCustomerLifecycleStatus::reactivate:
        return kCustBrand;
    }
    // Reached only for a value outside the enum; the switch covers each named status.
    return kCustGreen;
}

// Ranks from 3 on share the default colour. The cards ask for a colour only for ranks 1 to 3, so
// in practice the default is third place.
QColor DeliveryCustomersReportScreen::rankColor(int rank)
{
    switch (rank) {
    case 1:
        return QColor(0xF1, 0xB0, 0x00);
    case 2:
        return QColor(0x7C, 0x8A, 0xA5);
    default:
        return QColor(0xC9, 0x7A, 0x5B);
    }
}

// Weekdays run from 1 for Monday to 7 for Sunday, as QLocale counts them. An unset or out-of-range
// value gives the noData text. Some locales write day names in lower case, so the first letter is
// raised: segunda-feira becomes Segunda-feira.
QString DeliveryCustomersReportScreen::weekdayLabel(std::optional<int> weekday, const QString& localeName, const QString& noData)
{
    if (!weekday || *weekday < 1 || *weekday > 7)
        return noData;
    const QString name = QLocale(localeName).dayName(*weekday, QLocale::LongFormat);
    return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
}

// Ends up in the chips' object names, such as report-customers-filter-vip. These ids do not depend
// on the language, unlike the texts from filterLabel.
QString DeliveryCustomersReportScreen::filterId(DeliveryCustomersFilter filter)
{
    switch (filter) {
    case DeliveryCustomersFilter::all:
        return QStringLiteral("all");
    case DeliveryCustomersFilter::vip:
        return QStringLiteral("vip");
    case DeliveryCustomersFilter::withoutOrder7d:
        return QStringLiteral("no-order-7d");
    case DeliveryCustomersFilter::withoutOrder30d:
        return QStringLiteral("no-order-30d");
    case DeliveryCustomersFilter::withPending:
        return QStringLiteral("pending");
    case DeliveryCustomersFilter::mostFrequent:
        return QStringLiteral("frequent");
    }
    return {};
}

QString DeliveryCustomersReportScreen::filterLabel(DeliveryCustomersFilter filter) const
{
    const auto& l10n = m_scope.l10n;
    switch (filter) {
    case DeliveryCustomersFilter::all:
        return l10n.deliveryFilterAll();
    case DeliveryCustomersFilter::vip:
        return l10n.deliveryVipLabel();
    case DeliveryCustomersFilter::withoutOrder7d:
        return l10n.deliveryFilterNoOrder7d();
    case DeliveryCustomersFilter::withoutOrder30d:
        return l10n.deliveryFilterNoOrder30d();
    case DeliveryCustomersFilter::withPending:
        return l10n.deliveryFilterWithPending();
    case DeliveryCustomersFilter::mostFrequent:
        return l10n.deliveryFilterMostFrequent();
    }
    return {};
}

QString DeliveryCustomersReportScreen::statusLabel(DeliveryCustomerLifecycleStatus status) const
{
    switch (status) {
    case DeliveryCustomerLifecycleStatus::active:
        return m_scope.l10n.active();
    case DeliveryCustomerLifecycleStatus::atRisk:
        return m_scope.l10n.uiEmRisco();
    case DeliveryCustomerLifecycleStatus::reactivate:
        return m_scope.l10n.uiParaReativar();
    }
    return {};
}

// A customer without a preferred slot and a value outside the enum both get the no-data text, so
// the detail row is not left without a value.
QString DeliveryCustomersReportScreen::timeSlotLabel(std::optional<reports::DeliveryCustomerTimeSlot> slot) const
{
    const auto& l10n = m_scope.l10n;
    if (!slot)
        return l10n.uiSemDados();
    switch (*slot) {
    case reports::DeliveryCustomerTimeSlot::morning:
        return l10n.uiManha();
    case reports::DeliveryCustomerTimeSlot::lunch:
        return l10n.uiAlmoco();
    case reports::DeliveryCustomerTimeSlot::afternoon:
        return l10n.uiTarde();
    case reports::DeliveryCustomerTimeSlot::night:
        return l10n.uiNoite();
    }
    return l10n.uiSemDados();
}

QWidget* DeliveryCustomersReportScreen::statusBadge(DeliveryCustomerLifecycleStatus status, QWidget* parent) const
{
    auto* badge = reportPill(statusLabel(status), statusColor(status), 0.12, 11, parent);
    badge->setObjectName(QStringLiteral("customer-status"));
    return badge;
}

// The top three cards get a stronger border and a rank badge. The tap callback holds a copy of the
// customer, so the card stays usable when the report behind it is replaced; the QPointer covers a
// screen that is gone.
QWidget* DeliveryCustomersReportScreen::buildCustomerCard(const DeliveryCustomerSummary& customer, int rank, QWidget* parent)
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    QPointer<DeliveryCustomersReportScreen> self(this);
    auto* card = new CustomerTapFrame([self, customer] {
        if (self)
            self->openCustomerDetail(customer);
    }, parent);
    card->setObjectName(QStringLiteral("report-customers-card"));
    card->setProperty("customerName", customer.name);
    // Zero stands for no badge, so ranks of 4 and above cannot be told apart through this
    // property.
    card->setProperty("rank", rank <= 3 ? rank : 0);
    const bool ranked = rank <= 3;
    // The sheet below selects by this property, so it is set first. It also keeps the white
    // background and the border on the card: labels are QFrames too, but they do not carry the
    // property.
    card->setProperty("customerCard", true);
    card->setStyleSheet(QStringLiteral("QFrame[customerCard=\"true\"] { background: white; border-radius: 16px; border: %1px solid %2; }")
                            .arg(ranked ? QStringLiteral("1.4") : QStringLiteral("1"),
                                 ranked ? reportTint(theme::primary, 0.25).name(QColor::HexArgb) : QStringLiteral("rgba(0,0,0,13)")));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    auto* avatar = new QLabel(initialsFor(customer.name), card);
    avatar->setObjectName(QStringLiteral("customer-initials"));
    avatar->setTextFormat(Qt::PlainText);
    avatar->setFixedSize(46, 46);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 16px; font-weight: 800;")
                              .arg(reportTint(theme::primary, 0.12).name(QColor::HexArgb), theme::primary.name()));
    head->addWidget(avatar);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(8);
    auto* name = reportLabel(customer.name, 15, 700, kCustInk, card);
    name->setObjectName(QStringLiteral("customer-name"));
    nameRow->addWidget(name);
    if (ranked) {
        auto* badge = reportPill(l10n.uiTop(QString::number(rank)), rankColor(rank), 0.12, 11, card);
        badge->setObjectName(QStringLiteral("customer-rank"));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch();
    texts->addLayout(nameRow);
    auto* phone = reportLabel(customer.phone.isEmpty() ? l10n.deliveryPhoneNotInformed() : customer.phone, 12, 400, kCustChipGrey, card);
    phone->setObjectName(QStringLiteral("customer-phone"));
    texts->addWidget(phone);
    head->addLayout(texts, 1);
    head->addWidget(statusBadge(customer.status, card), 0, Qt::AlignTop);
    column->addLayout(head);

    auto* chips = new QWidget(card);
    auto* flow = new FlowLayout(chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(customerChip(MaterialIcon::schedule, l10n.deliveryNoOrdersForDays(QString::number(customer.daysSinceLastOrder)), kCustChipGrey, chips));
    flow->addWidget(customerChip(MaterialIcon::localFireDepartment,
                                 customer.favoriteProductName ? l10n.deliveryFavoriteProduct(*customer.favoriteProductName) : l10n.deliveryNoFavoriteProduct(),
                                 kCustChipGrey, chips));
    flow->addWidget(customerChip(MaterialIcon::inventory,
                                 customer.ordersInPeriod >= 1 ? l10n.deliveryOrdersInPeriod(QString::number(customer.ordersInPeriod)) : l10n.deliveryNoOrdersInPeriod(),
                                 kCustChipGrey, chips));
    if (customer.isVip)
        flow->addWidget(customerChip(MaterialIcon::emojiEvents, l10n.deliveryVipLabel(), kCustAmber, chips));
    column->addWidget(chips);

    auto* figures = new QHBoxLayout();
    figures->setSpacing(8);
    // One row per figure, so the three columns share the same layout code and equal widths. The
    // pending amount takes the brand colour only when it is above zero and is grey otherwise. The
    // names serve as object names for the value labels.
    const struct {
        QString label;
        double value;
        QColor color;
        const char* name;
    } cells[] = {{l10n.deliveryGrossInStore(), customer.grossTotal, kCustGreen, "customer-gross"},
                 {l10n.deliveryReceivedInStore(), customer.receivedTotal, kCustTeal, "customer-received"},
                 {l10n.uiPendente(), customer.pendingTotal, customer.pendingTotal > 0 ? kCustBrand : kCustNeutral, "customer-pending"}};
    for (const auto& cell : cells) {
        auto* box = new QVBoxLayout();
        box->setSpacing(0);
        box->addWidget(reportLabel(cell.label, 11, 400, kCustChipGrey, card));
        auto* value = reportLabel(money.format(cell.value), 15, 800, cell.color, card);
        value->setObjectName(QString::fromLatin1(cell.name));
        box->addWidget(value);
        figures->addLayout(box, 1);
    }
    column->addLayout(figures);
    return card;
}

// The sheet belongs to the window, not to this screen, and deletes itself when closed, so the
// returned pointer is valid only until then. Its contents are built once from the given customer;
// a later reload does not change an open sheet.
BottomSheet* DeliveryCustomersReportScreen::openCustomerDetail(const DeliveryCustomerSummary& customer)
{
    auto* sheet = new BottomSheet(buildDetail(customer), window(), true);
    sheet->setObjectName(QStringLiteral("report-customers-detail"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{0.82, 0.50, 0.94});
    sheet->open();
    return sheet;
}

// Returns a scroll area without a parent, which the caller hands to the sheet. The customer is
// only read while the widgets are built and nothing keeps the reference, so it need not outlive
// the call.
QWidget* DeliveryCustomersReportScreen::buildDetail(const DeliveryCustomerSummary& c)
{
    const auto& l10n = m_scope.l10n;
    const auto money = AppCurrency::formatOf(m_scope.state);
    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("customer-detail"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("customer-detail-body"));
    body->setStyleSheet(QStringLiteral("QWidget#customer-detail-body { background: white; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(22, 8, 22, 24);
    column->setSpacing(6);
    auto* head = new QHBoxLayout();
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = reportLabel(c.name, 22, 800, kCustInk, body);
    name->setObjectName(QStringLiteral("customer-detail-name"));
    texts->addWidget(name);
    auto* phone = reportLabel(c.phone.isEmpty() ? l10n.uiTelefoneNaoInformado() : c.phone, 13, 400, kCustChipGrey, body);
    phone->setObjectName(QStringLiteral("customer-detail-phone"));
    texts->addWidget(phone);
    if (!c.address.isEmpty()) {
        // The house number is shown only together with an address and is joined by a comma, as in
        // Street, 12. Without a number there is no trailing comma.
        auto* address = reportLabel(c.number.isEmpty() ? c.address : c.address + QStringLiteral(", ") + c.number, 13, 400, kCustChipGrey, body);
        address->setObjectName(QStringLiteral("customer-detail-address"));
        address->setWordWrap(true);
        texts->addWidget(address);
    }
    head->addLayout(texts, 1);
    head->addWidget(statusBadge(c.status, body), 0, Qt::AlignTop);
    column->addLayout(head);
    // Adds to the same column as the rows, so each call opens a block and the rows added after it
    // belong to that heading. The order of the statements below is the order on screen.
    const auto section = [&](const QString& title) {
        column->addSpacing(12);
        column->addWidget(reportLabel(title, 16, 700, kCustInk, body));
    };
    section(l10n.uiNaLoja());
    column->addWidget(labelValueRow(l10n.uiBrutoComprado(), money.format(c.grossTotal), body));
    column->addWidget(labelValueRow(l10n.reportReceivedLabel(), money.format(c.receivedTotal), body));
    column->addWidget(labelValueRow(l10n.uiPendente(), money.format(c.pendingTotal), body));
    column->addWidget(labelValueRow(l10n.uiPedidos(), QString::number(c.totalOrders), body));
    column->addWidget(labelValueRow(l10n.uiTicketMedio(), money.format(c.averageTicket), body));
    section(l10n.uiNoPeriodo());
    column->addWidget(labelValueRow(l10n.uiPedidos(), QString::number(c.ordersInPeriod), body));
    column->addWidget(labelValueRow(l10n.uiBruto(), money.format(c.grossInPeriod), body));
    column->addWidget(labelValueRow(l10n.reportReceivedLabel(), money.format(c.receivedInPeriod), body));
    column->addWidget(labelValueRow(l10n.uiPendente(), money.format(c.pendingInPeriod), body));
    column->addWidget(labelValueRow(l10n.uiTicketMedio(), money.format(c.averageTicketInPeriod), body));
    section(l10n.uiPreferenciasFrequencia());
    column->addWidget(labelValueRow(l10n.uiProdutoPreferido(), c.favoriteProductName.value_or(l10n.uiSemDados()), body));
    column->addWidget(labelValueRow(l10n.uiCategoriaFavorita(), c.favoriteCategoryName.value_or(l10n.uiSemDados()), body));
    column->addWidget(labelValueRow(l10n.uiHorarioPreferido(), timeSlotLabel(c.preferredTimeSlot), body));
    // The weekday is named in the locale that goes with the app's currency settings, taken from
    // AppCurrency, not in the system's.
    auto* weekday = labelValueRow(l10n.uiDiaFavorito(), weekdayLabel(c.preferredWeekday, AppCurrency::localeName(m_scope.state), l10n.uiSemDados()), body);
    weekday->setObjectName(QStringLiteral("customer-detail-weekday"));
    column->addWidget(weekday);
    column->addWidget(labelValueRow(l10n.uiPrimeiroPedido(), dayText(c.firstOrderAt), body));
    column->addWidget(labelValueRow(l10n.uiUltimoPedido(), dayText(c.lastOrderAt), body));
    column->addWidget(labelValueRow(l10n.uiTempoSemPedir(), l10n.uiDiasQuantidade(QString::number(c.daysSinceLastOrder)), body));
    section(l10n.uiUltimosPedidos());
    // Shows the recent orders as the report delivers them: neither the order nor the number of
    // cards is decided here. With none, the heading stands alone.
    for (const auto& order : c.recentOrders) {
        auto* card = new QFrame(body);
        card->setObjectName(QStringLiteral("customer-recent-order"));
        card->setStyleSheet(QStringLiteral("QFrame#customer-recent-order { background: #FAF6F3; border: 1px solid #EEE6E1; border-radius: 12px; }"));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 10, 12, 10);
        cardColumn->setSpacing(8);
        auto* top = new QHBoxLayout();
        top->addWidget(reportLabel(l10n.uiPedido2(order.label), 14, 700, kCustInk, card), 1);
        top->addWidget(reportLabel(dayText(order.date), 12, 400, kCustChipGrey, card));
        cardColumn->addLayout(top);
        auto* chips = new QWidget(card);
        auto* flow = new FlowLayout(chips, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(reportPill(l10n.uiBruto() + u' ' + money.format(order.total), kCustInk, 0.06, 11, chips));
        flow->addWidget(reportPill(l10n.uiRecebido() + u' ' + money.format(order.received), kCustTeal, 0.10, 11, chips));
        // Red marks an order that still has something to pay; at zero the pill stays, in dark
        // grey, so the three pills of each card line up the same way.
        auto* pending = reportPill(l10n.uiPendente() + u' ' + money.format(order.pending), order.pending > 0 ? kCustRed : QColor(0x42, 0x42, 0x42),
                                   0.10, 11, chips);
        pending->setObjectName(QStringLiteral("customer-recent-pending"));
        flow->addWidget(pending);
        cardColumn->addWidget(chips);
        column->addWidget(card);
    }
    column->addStretch();
    // Set last, when the body already has its layout and contents; the scroll area takes ownership
    // of the body here.
    scroll->setWidget(body);
    return scroll;
}

} // namespace mesavo::ui
