/*
 * Shows one cash session as a page of cards and lets the user print it or export it as a PDF.
 * loadDetail() computes the figures into m_detail, and render() turns m_loading, m_error and
 * m_detail into one of four bodies: a busy bar, an error with a retry button, an empty text or the
 * cards. The card builders dereference m_detail unchecked, so they may run only from the last of
 * these branches. Printing works from the computed detail, while the export collects the session's
 * orders again. showCashSessionDetail() puts the page into a modal dialog and completes when that
 * closes.
 */
#include "cash/cash_session_detail_screen.h"

#include "cash/cash_session_detail_figures.h"
#include "cash/cash_session_summaries.h"
#include "cash/cash_widgets.h"
#include "kit/app_currency.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/currency_format.h"
#include "printing/print_service.h"
#include "state/app_state.h"
#include "state/payments/order_payment_rules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace mesavo::ui {

namespace {

using namespace cash;

// Only lines that contain one of these words reach the log, the others are dropped.
// "[CashSessionDetail] falha ao imprimir" passes because of "falha"; a new message without such a
// word would vanish.
void detailTrace(const QString& line)
{
    const QString lower = line.toLower();
    if (lower.contains(u"erro") || lower.contains(u"error") || lower.contains(u"falha") || lower.contains(u"fatal"))
        qWarning().noquote() << line;
}

// A closed session is dated by its closing, an open one by its opening. One opened at 20:00 and
// closed at 02:00 carries the date of the second day.
QString sessionDate(const CashSession& session)
{
    return (session.closedAt ? *session.closedAt : session.openedAt).toString(u"dd/MM/yyyy");
}

// The style selector uses the object name, so background and border apply to the frame and are not
// inherited by the labels inside. Callers cast the card's layout to QVBoxLayout, so the layout
// type must stay as it is.
QFrame* detailCard(QWidget* parent, const QString& name, const QString& background = QStringLiteral("white"),
                   const QString& border = QString())
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(name, background, border.isEmpty() ? theme::border.name() : border));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    return card;
}

// The label takes all spare width and so pushes the value to the right edge. A null icon leaves
// the icon out, and the indent is in pixels. The value label is returned so that callers can give
// it an object name.
QLabel* detailRow(QVBoxLayout* into, QWidget* parent, const QString& label, const QString& value,
                  const QString& valueStyle = {}, MaterialIcon* icon = nullptr, int indent = 0)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(indent, 0, 0, 0);
    if (icon)
        row->addWidget(new IconLabel(*icon, 18, theme::mutedText, parent));
    auto* left = makePlainLabel(label, parent);
    row->addWidget(left, 1);
    auto* right = makePlainLabel(value, parent);
    if (!valueStyle.isEmpty())
        right->setStyleSheet(valueStyle);
    row->addWidget(right);
    into->addLayout(row);
    return right;
}

QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    auto* label = makePlainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(theme::primary.name()));
    return label;
}

QList<std::pair<QString, double>> largestFirst(const OrderedMap<QString, double>& map)
{
    QList<std::pair<QString, double>> entries;
    for (const auto& [k, v] : map)
        entries.append({k, v});
    // The sort is stable, so methods with equal amounts keep the map's order: 40, 90, 40 becomes
    // 90, first 40, second 40. The conference and payments cards both use this, which gives them
    // the same order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return entries;
}

} // namespace

// The state and the localizations are held by reference and must outlive the page; the session is
// shared, so the page keeps it alive.
CashSessionDetailScreen::CashSessionDetailScreen(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                                                 std::shared_ptr<CashSession> session, QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_services(std::move(services)), m_session(std::move(session)),
      m_title(new QLabel(this)), m_print(new QToolButton(this)), m_pdf(new QToolButton(this))
{
    setObjectName(QStringLiteral("cash-detail-screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("cash-detail-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#cash-detail-bar { background: white; border-bottom: 1px solid %1; }").arg(theme::border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 12, 10);
    m_title->setObjectName(QStringLiteral("cash-detail-title"));
    m_title->setProperty(textRole::property, textRole::title);
    // Adding the title to the bar's layout makes the bar its parent in place of the page; the same
    // happens to the two buttons in the loop below.
    row->addWidget(m_title, 1);
    const struct {
        QToolButton* button;
        MaterialIcon icon;
        QString tip;
        const char* name;
    } buttons[] = {{m_print, MaterialIcon::print, l10n.print(), "cash-detail-print"},
                   {m_pdf, MaterialIcon::pictureAsPdf, l10n.exportPdf(), "cash-detail-pdf"}};
    for (const auto& b : buttons) {
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setProperty(variant::property, variant::icon);
        b.button->setIcon(makeIcon(b.icon, theme::ink, 22));
        b.button->setIconSize(QSize(22, 22));
        b.button->setToolTip(b.tip);
        row->addWidget(b.button);
    }
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("cash-detail-close"));
    close->setProperty(variant::property, variant::icon);
    close->setIcon(makeIcon(MaterialIcon::close, theme::ink, 22));
    close->setIconSize(QSize(22, 22));
    row->addWidget(close);
    column->addWidget(bar);
    // The bar is built once and stays. render() replaces only what sits in this layout.
    m_bodyHost = new QVBoxLayout();
    column->addLayout(m_bodyHost, 1);

    // A slot cannot wait for a coroutine, so each click starts it detached, with a tag to go with
    // it.
    connect(m_print, &QToolButton::clicked, this, [this] { startDetached(printReport(), "[CashSessionDetail]"); });
    connect(m_pdf, &QToolButton::clicked, this, [this] { startDetached(exportPdf(), "[CashSessionDetail]"); });
    connect(close, &QToolButton::clicked, this, &CashSessionDetailScreen::closeRequested);
    // m_detail is still empty, so this draws the bar without its print and PDF buttons. The timer
    // below has the page as its context object and does not fire if the page is destroyed first.
    render();
    // Computed once, after the first frame.
    QTimer::singleShot(0, this, [this] { startDetached(loadDetail(), "[CashSessionDetail]"); });
}

// The page keeps no formatter of its own; it asks for one from the state at each call, so each
// redraw formats by what the state holds then.
QString CashSessionDetailScreen::money(double value) const { return AppCurrency::formatOf(m_state).format(value); }

// Runs at the start and again from the retry button. It contains no co_await and so runs through
// in one go, which is why it needs no QPointer guard; adding a wait would call for one.
QCoro::Task<> CashSessionDetailScreen::loadDetail()
{
    m_loading = true;
    // An error left from an earlier attempt would win over fresh figures in render(), so it is
    // cleared first.
    m_error.reset();
    render();
    try {
        // A null session is turned into an ordinary load error. So m_detail is filled only when
        // there is a session, and render() and the cards rely on that when they dereference
        // m_session.
        if (!m_session)
            throw std::runtime_error("sessao ausente");
        m_detail = computeCashSessionDetail(m_state.orderHistory(), m_state.products(), *m_session);
    } catch (const std::exception& e) {
        // The log gets the raw exception text, the page the wording made for the user.
        detailTrace(QStringLiteral("[CashSessionDetail] erro ao carregar: ") + QString::fromUtf8(e.what()));
        m_error = userErrorText(e);
    }
    m_loading = false;
    render();
    co_return;
}

// Loading wins over an error, and an error over the figures, so old figures are not shown as the
// result of a load that is running or has failed.
void CashSessionDetailScreen::render()
{
    // The same condition that selects the cards also shows the print and PDF buttons and puts the
    // date in the title, so the bar and the body agree.
    const bool withDetail = !m_loading && !m_error && m_detail;
    m_title->setText(withDetail ? m_l10n.uiSessao2(sessionDate(*m_session)) : m_l10n.cashSession());
    m_print->setVisible(withDetail);
    m_pdf->setVisible(withDetail);
    // A retry click comes from a button inside the old body, so the body is deleted later and not
    // while that button's signal is still running.
    if (m_body)
        m_body->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cash-detail-body"));
    // The content follows the width of the viewport, which lets the long notes wrap; without this
    // it would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("cash-detail-content"));
    content->setStyleSheet(QStringLiteral("#cash-detail-content { background: %1; }").arg(theme::pageBackground.name()));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    if (m_loading) {
        auto* progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("cash-detail-loading"));
        progress->setRange(0, 0);
        progress->setMaximumWidth(240);
        column->addStretch(1);
        column->addWidget(progress, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (m_error) {
        column->addStretch(1);
        column->addWidget(new IconLabel(MaterialIcon::errorOutline, 48, theme::error, content), 0, Qt::AlignCenter);
        auto* heading = makePlainLabel(m_l10n.uiErroCarregarDetalhes(), content, QString::fromLatin1(textRole::title));
        column->addWidget(heading, 0, Qt::AlignCenter);
        auto* text = makePlainLabel(*m_error, content);
        text->setObjectName(QStringLiteral("cash-detail-error"));
        column->addWidget(text, 0, Qt::AlignCenter);
        auto* retry = makeCashButton(m_l10n.uiTentarNovamente(), MaterialIcon::refresh, variant::filled, theme::primary,
                                     content, QStringLiteral("cash-detail-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(loadDetail(), "[CashSessionDetail]"); });
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (!m_detail) {
        column->addWidget(makePlainLabel(m_l10n.uiNenhumDadoDisponivel(), content), 0, Qt::AlignCenter);
    } else {
        column->addWidget(buildSummaryCard(content));
        // The conference compares the declared amount with the expected one, so without a closing
        // amount there is nothing to show.
        if (m_detail->closingAmount)
            column->addWidget(buildConferenceCard(content));
        column->addWidget(sectionHeading(m_l10n.orders(), content));
        column->addWidget(buildOrdersCard(content));
        column->addWidget(sectionHeading(m_l10n.paymentsByMethod(), content));
        column->addWidget(buildPaymentsCard(content));
        // With no products the heading goes too. The payments card has its own text for the empty
        // case and is therefore added in any case.
        if (!m_detail->topProducts.isEmpty()) {
            column->addWidget(sectionHeading(m_l10n.topProducts(), content));
            column->addWidget(buildProductsCard(content));
        }
        // Takes up the spare height, so that a short report stays at the top and its cards are not
        // stretched.
        column->addStretch(1);
    }
    scroll->setWidget(content);
    m_body = scroll;
    m_bodyHost->addWidget(scroll);
}

QWidget* CashSessionDetailScreen::buildSummaryCard(QWidget* parent)
{
    const auto& d = *m_detail;
    auto* card = detailCard(parent, QStringLiteral("cash-detail-summary"));
    // The cast holds because detailCard() installs a QVBoxLayout; the other cards depend on this
    // in the same way.
    auto* c = static_cast<QVBoxLayout*>(card->layout());
    c->addWidget(makePlainLabel(m_l10n.uiResumoSessao(), card, QString::fromLatin1(textRole::subtitle)));
    // detailRow() takes the icon by pointer, so the icons need addresses, which enumerators alone
    // do not have.
    MaterialIcon icons[] = {MaterialIcon::calendarToday, MaterialIcon::schedule, MaterialIcon::receiptLong,
                            MaterialIcon::payment, MaterialIcon::pendingActions, MaterialIcon::localOffer};
    detailRow(c, card, m_l10n.uiData(), sessionDate(*m_session), {}, &icons[0]);
    detailRow(c, card, m_l10n.uiDuration(), formatCashSessionDuration(d), {}, &icons[1])
        ->setObjectName(QStringLiteral("cash-detail-duration"));
    detailRow(c, card, m_l10n.uiVendidoMetric(), money(d.salesTotal),
              QStringLiteral("color: %1; font-weight: 700;").arg(palette::green.name()), &icons[2])
        ->setObjectName(QStringLiteral("cash-detail-sold"));
    detailRow(c, card, m_l10n.receivedAmount(), money(d.receivedTotal),
              QStringLiteral("color: %1; font-weight: 700;").arg(palette::blue.name()), &icons[3]);
    // Any amount still to be received turns the value orange: 12.50 is orange, 0 is green.
    detailRow(c, card, m_l10n.uiPendencias(), money(d.receivableTotal),
              QStringLiteral("color: %1; font-weight: 700;").arg((d.receivableTotal > 0 ? palette::orange : palette::green).name()),
              &icons[4]);
    detailRow(c, card, m_l10n.averageTicket(), money(d.averageTicket), QStringLiteral("font-weight: 700;"), &icons[5]);
    return card;
}

// Compares the cash declared at closing with the cash expected. The colour is chosen once from the
// difference and then used for the frame, the icon and the difference row, so the three always
// tell the same result.
QWidget* CashSessionDetailScreen::buildConferenceCard(QWidget* parent)
{
    const auto& d = *m_detail;
    // The sales figures come from the computed detail, while the supplies, the withdrawals and the
    // mark for an old closing come from the session itself.
    const auto conference = buildCashConferenceData(d.closingAmount, d.cashReceivedTotal, d.initialAmount, d.receivedTotal,
                                                    m_session->supplyTotal(), m_session->withdrawalTotal(),
                                                    m_session->readsAsOldClosing());
    // Sums of doubles seldom end on an exact zero, so anything below one cent either way counts as
    // balanced. 0.1 + 0.2 - 0.3 leaves a tiny rest and is balanced; +0.02 is a surplus and -2.50 a
    // shortage.
    const bool balanced = std::fabs(conference.difference) < 0.01;
    const QColor color = balanced ? palette::green : conference.difference > 0 ? palette::blue : palette::orange;
    auto* card = detailCard(parent, QStringLiteral("cash-detail-conference"), tinted(color, 18), tinted(color, 90));
    // The status names the same three cases as the colour above, as plain text on the widget; a
    // change to one has to be made in the other.
    card->setProperty("status", balanced ? "balanced" : conference.difference > 0 ? "surplus" : "shortage");
    auto* c = static_cast<QVBoxLayout*>(card->layout());
    auto* head = new QHBoxLayout();
    head->addWidget(new IconLabel(balanced ? MaterialIcon::checkCircle : MaterialIcon::info, 22, color, card));
    head->addWidget(makePlainLabel(m_l10n.cashConference(), card, QString::fromLatin1(textRole::subtitle)), 1);
    c->addLayout(head);
    detailRow(c, card, m_l10n.initialCashAmount(), money(d.initialAmount));
    detailRow(c, card, m_l10n.salesTotal(), money(d.salesTotal));
    detailRow(c, card, m_l10n.uiTotalReceivedAllMethods(), money(d.receivedTotal));
    // Indented because these amounts break down the received total in the row above and do not add
    // to it.
    for (const auto& [method, amount] : largestFirst(d.totalsByMethod))
        detailRow(c, card, QStringLiteral("- ") + OrderPaymentRules::paymentMethodLabel(method, m_l10n), money(amount), QStringLiteral("color: #5F6A70;"), nullptr, 16);
    detailRow(c, card, m_l10n.uiCashReceived(), money(d.cashReceivedTotal));
    // The rows are left out when the session has no movements. The totals have been passed to the
    // conference data above in either case.
    if (!m_session->movements.isEmpty()) {
        detailRow(c, card, m_l10n.cashSupplies(), money(m_session->supplyTotal()),
                  QStringLiteral("color: %1;").arg(palette::green.name()));
        detailRow(c, card, m_l10n.cashWithdrawals(), money(m_session->withdrawalTotal()),
                  QStringLiteral("color: %1;").arg(palette::red.name()));
    }
    detailRow(c, card, m_l10n.uiPendencias(), money(d.receivableTotal));
    c->addWidget(makeDivider(card));
    auto* note = makePlainLabel(m_l10n.uiSomenteDinheiroEntraConferenciaCaixaFisico(), card,
                                QString::fromLatin1(textRole::caption));
    note->setWordWrap(true);
    c->addWidget(note);
    detailRow(c, card, m_l10n.expectedCashAmount(), money(conference.expectedCashAmount), QStringLiteral("font-weight: 800;"));
    // The counted amount is optional in the conference data as well, so it is tested again before
    // it is read.
    if (conference.countedCashAmount)
        detailRow(c, card, m_l10n.uiValorDeclaradoNoCaixa(), money(*conference.countedCashAmount));
    // Appears only when the conference data reports that an old closing was adjusted, so that the
    // reader learns why the figures were recalculated.
    if (conference.legacyClosingAdjusted) {
        auto* legacy = makePlainLabel(
            m_l10n.uiSessaoAntigaAjustadaFechamentoSalvoUsavaTotalRecebidoConferenciaFoiCorrigidaPeloValorDinheiro(), card);
        legacy->setObjectName(QStringLiteral("cash-detail-legacy"));
        legacy->setWordWrap(true);
        legacy->setStyleSheet(QStringLiteral("background: #FFF3CD; border: 1px solid #FFD666; border-radius: 8px; padding: 8px;"));
        c->addWidget(legacy);
    }
    c->addWidget(makeDivider(card));
    // The difference keeps its sign, so a shortage of 2.50 is formatted as a negative amount.
    detailRow(c, card, m_l10n.cashDifference(), money(conference.difference),
              QStringLiteral("font-weight: 800; color: %1;").arg(color.name()))
        ->setObjectName(QStringLiteral("cash-detail-difference"));
    // A missing note and one of blanks alone both become an empty string, and then neither the
    // divider nor the heading is drawn.
    const QString trimmedNote = m_session->note.value_or(QString()).trimmed();
    if (!trimmedNote.isEmpty()) {
        c->addWidget(makeDivider(card));
        auto* label = makePlainLabel(m_l10n.cashClosingNote(), card);
        label->setStyleSheet(QStringLiteral("font-weight: 700;"));
        c->addWidget(label);
        auto* text = makePlainLabel(trimmedNote, card);
        text->setWordWrap(true);
        c->addWidget(text);
    }
    return card;
}

// Table, counter and delivery split the orders by kind. The last row counts a payment state that
// cuts across those kinds, so the four rows need not add up to the number in the pill.
QWidget* CashSessionDetailScreen::buildOrdersCard(QWidget* parent)
{
    const auto& d = *m_detail;
    auto* card = detailCard(parent, QStringLiteral("cash-detail-orders"));
    auto* c = static_cast<QVBoxLayout*>(card->layout());
    auto* first = new QHBoxLayout();
    first->addWidget(makePlainLabel(m_l10n.uiTotalPedidos(), card), 1);
    auto* pill = makeStatusPill(QString::number(d.ordersCount), palette::blue, card);
    pill->setObjectName(QStringLiteral("cash-detail-order-count"));
    first->addWidget(pill);
    c->addLayout(first);
    c->addWidget(makeDivider(card));
    MaterialIcon icons[] = {MaterialIcon::tableRestaurant, MaterialIcon::storefront, MaterialIcon::deliveryDining,
                            MaterialIcon::warning};
    detailRow(c, card, m_l10n.table(), QString::number(d.tableOrdersCount), {}, &icons[0]);
    detailRow(c, card, m_l10n.counter(), QString::number(d.counterOrdersCount), {}, &icons[1]);
    detailRow(c, card, m_l10n.delivery(), QString::number(d.deliveryOrdersCount), {}, &icons[2]);
    detailRow(c, card, m_l10n.uiFinancialPending(), QString::number(d.unsettledOrdersCount), {}, &icons[3]);
    return card;
}

QWidget* CashSessionDetailScreen::buildPaymentsCard(QWidget* parent)
{
    const auto& d = *m_detail;
    auto* card = detailCard(parent, QStringLiteral("cash-detail-payments"));
    auto* c = static_cast<QVBoxLayout*>(card->layout());
    // Without any payment the card holds just a short text; the early return keeps the loop free
    // of that case.
    if (d.totalsByMethod.isEmpty()) {
        c->addWidget(makePlainLabel(m_l10n.uiNenhumRecebimentoRegistradoNestaSessao(), card));
        return card;
    }
    bool first = true;
    for (const auto& [method, amount] : largestFirst(d.totalsByMethod)) {
        // The divider goes in before each row but the first, so none is left hanging at the end of
        // the card.
        if (!first)
            c->addWidget(makeDivider(card));
        first = false;
        auto* row = new QHBoxLayout();
        auto* texts = new QVBoxLayout();
        texts->addWidget(makePlainLabel(OrderPaymentRules::paymentMethodLabel(method, m_l10n), card));
        // The share is taken against the received total, not the sales total. Its decimal
        // separator follows the language of the interface, whereas money() follows the currency
        // format.
        auto* share = makePlainLabel(cashMethodShareText(amount, d.receivedTotal, localeDecimalSeparator(m_l10n.localeName())), card, QString::fromLatin1(textRole::caption));
        // Each row's share label gets this same name, so a search by name has to expect several.
        share->setObjectName(QStringLiteral("cash-detail-share"));
        texts->addWidget(share);
        row->addLayout(texts, 1);
        auto* value = makePlainLabel(money(amount), card);
        value->setStyleSheet(QStringLiteral("font-weight: 700;"));
        row->addWidget(value);
        c->addLayout(row);
    }
    return card;
}

// Ranks are handed out in the order in which topProducts arrives; nothing is sorted here, so that
// list must already be in the wanted order.
QWidget* CashSessionDetailScreen::buildProductsCard(QWidget* parent)
{
    auto* card = detailCard(parent, QStringLiteral("cash-detail-products"));
    auto* c = static_cast<QVBoxLayout*>(card->layout());
    int rank = 0;
    for (const auto& product : m_detail->topProducts) {
        if (rank > 0)
            c->addWidget(makeDivider(card));
        ++rank;
        auto* row = new QHBoxLayout();
        auto* badge = makePlainLabel(QString::number(rank), card);
        badge->setAlignment(Qt::AlignCenter);
        // A side of 28 with a radius of 14 makes the badge a circle; the two numbers have to
        // change together.
        badge->setFixedSize(28, 28);
        // Ranks 1 to 3 get the gold badge, from 4 on it is grey.
        badge->setStyleSheet(QStringLiteral("border-radius: 14px; background: %1; color: white; font-weight: 700;")
                                 .arg(rank <= 3 ? QStringLiteral("#FFB300") : QStringLiteral("#9E9E9E")));
        row->addWidget(badge);
        auto* texts = new QVBoxLayout();
        texts->addWidget(makePlainLabel(product.name, card));
        texts->addWidget(makePlainLabel(m_l10n.uiQuantidade(product.displayQuantityLabel(m_l10n)), card,
                                        QString::fromLatin1(textRole::caption)));
        row->addLayout(texts, 1);
        auto* total = makePlainLabel(money(product.total), card);
        total->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(palette::green.name()));
        row->addWidget(total);
        c->addLayout(row);
    }
    return card;
}

// Does nothing without figures or a session. Afterwards one message reports the outcome, if the
// page still exists.
QCoro::Task<> CashSessionDetailScreen::printReport()
{
    if (!m_detail || !m_session)
        co_return;
    QPointer<CashSessionDetailScreen> self(this);
    // Starts as false, so an exception and a print job that reports failure end in the same
    // message.
    bool printed = false;
    try {
        // Uses the host's printing factory when one is set, otherwise the program's own
        // dependencies. The service is a local of the coroutine and so stays alive while the job
        // is awaited.
        PrintService service(m_services.printing ? m_services.printing() : PrintDependencies::forProgram());
        printed = co_await service.imprimirRelatorioCaixa(cashSessionDetailReportInput(*m_detail, *m_session, m_l10n));
    } catch (const std::exception& e) {
        detailTrace(QStringLiteral("[CashSessionDetail] falha ao imprimir: ") + QString::fromUtf8(e.what()));
    }
    // The page may have been closed during printing, and then there is nowhere left to show the
    // message.
    if (self)
        showSnackbar(this, SnackbarRequest(printed ? m_l10n.uiRelatorioImpressoSucesso() : m_l10n.uiFalhaImprimirRelatorio()));
}

// Exports the session's orders, read afresh from the order history, so the document does not
// depend on the figures in m_detail beyond the check that they exist.
QCoro::Task<> CashSessionDetailScreen::exportPdf()
{
    if (!m_detail || !m_session)
        co_return;
    QPointer<CashSessionDetailScreen> self(this);
    // Falls back to the null services when the host sets no document port, so the call below has a
    // target. The local also spares a look at m_services, which dies with the page, during the
    // wait.
    auto documents = m_services.cashDocuments ? m_services.cashDocuments : DesktopServices::nulls().cashDocuments;
    try {
        // The export takes a list of sessions; here it holds just this one.
        QList<std::shared_ptr<CashSession>> sessions;
        sessions.append(m_session);
        // Only the session's orders: the document sums them as it would sum every order.
        auto selected = cashSessionsOrders(m_state.orderHistory(), sessions);
        // Orders and items are moved into the call, so selected must not be read after this line.
        auto exporting = documents->exportSessionsPdf(this, sessions, std::move(selected.orders), std::move(selected.items));
        const auto outcome = co_await exporting;
        // A dismissed save dialog says nothing.
        if (self && outcome == DocumentOutcome::saved)
            showSnackbar(this, SnackbarRequest(m_l10n.uiPDFExportadoSucesso()).withTone(SnackbarTone::green));
    } catch (...) {
        // Catches whatever was thrown, not just standard exceptions. The log is written even if
        // the page is gone; the message needs the page.
        const QString text = currentErrorText(std::current_exception());
        detailTrace(QStringLiteral("[CashSessionDetail] falha ao exportar: ") + text);
        if (self)
            showSnackbar(this, SnackbarRequest(m_l10n.uiErroExportar(text)).withTone(SnackbarTone::red));
    }
}

// Completes when the dialog has closed. The services and the session are taken by value, so the
// coroutine has its own; state and l10n are references and must outlive the dialog.
QCoro::Task<> showCashSessionDetail(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                                    std::shared_ptr<CashSession> session, QWidget* parent)
{
    QPointer<RoundedDialog> dialog = new RoundedDialog(RoundedDialog::Frame{14}, parent);
    dialog->setObjectName(QStringLiteral("cash-detail-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // Measures the screen the parent is on, so the dialog fits that monitor; without a parent or
    // its screen the primary one is used.
    const QRect screen = parent && parent->screen() ? parent->screen()->availableGeometry()
                                                    : QGuiApplication::primaryScreen()->availableGeometry();
    // The width stays at 920 unless the screen is narrow: 1366 gives 920, 900 gives 860. The
    // height is 88 percent of the free height, cut to whole pixels: 768 gives 675.
    dialog->resize(qMin(920, screen.width() - 40), int(screen.height() * 0.88));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* screenWidget = new CashSessionDetailScreen(state, l10n, std::move(services), std::move(session), dialog);
    layout->addWidget(screenWidget);
    // The page does not know that it sits in a dialog; it only emits closeRequested. The result is
    // not looked at, so all ways of closing count the same.
    QObject::connect(screenWidget, &CashSessionDetailScreen::closeRequested, dialog.data(), &QDialog::reject);
    dialog->open();
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{dialog.data()};
    // Nothing may touch the dialog after this wait, because it deletes itself on closing.
    co_await finished;
}

} // namespace mesavo::ui
