/*
 * Turns one TicketTotalsData value into a tree of widgets and replaces the whole tree when new
 * data comes. The constructor and setData both end in rebuild, which drops the old body, builds
 * the narrow or the desktop form and then runs applyWidth. The builders record their main buttons
 * with the full labels, and applyWidth, run again at each resize, writes the button texts from
 * those records to fit the current width. Clicks leave through the callbacks in the data; nothing
 * here alters the figures or the expanded flag, so a toggle shows only after the owner calls
 * setData.
 */
#include "ticket/ticket_totals_panel.h"

#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/currency_format.h"
#include "models/order_financial_check.h"
#include "ticket/ticket_totals.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace mesavo::ui {

namespace {

// Amounts use a fixed-width face so that their digits line up from row to row.
const QString kMonoFamily = QStringLiteral("Liberation Mono");

// An empty function leaves the button in its place but disabled and faded, so the layout stays the
// same whether or not the action is offered.
void bindOrDisable(QPushButton* button, const std::function<void()>& action)
{
    if (action) {
        // The lambda keeps its own copy of the action, so a click that leads to setData can go on
        // running after m_data has been replaced. The button is also the context object, which
        // ends the connection with it.
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
        return;
    }
    button->setEnabled(false);
    auto* faded = new QGraphicsOpacityEffect(button);
    faded->setOpacity(0.45);
    button->setGraphicsEffect(faded);
}

// Buttons sharing a row get a tighter padding than the theme's, so their labels keep their words.
constexpr int kRowButtonPadding = 4;

// The label as it fits a button of the given width: whole on one line, or broken at the space nearest its
// middle onto two lines when one line would be clipped.
QString fittedLabel(QPushButton& button, const QString& label, int width)
{
    // Measuring needs the final font and padding, and a button that has not been shown yet gets
    // those from the style sheet only when it is polished.
    button.ensurePolished();
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(0, 0, width, std::max(button.height(), 40));
    option.text = label;
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // The style works out the contents rectangle, so padding and border are already taken off the
    // width before the label is compared with it.
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // The icon and a gap of 4 pixels come off too: contents 120 wide with an icon size of 16 leave
    // 100 for the text.
    const int room = contents.width() - button.iconSize().width() - 4;
    if (button.fontMetrics().horizontalAdvance(label) <= room)
        return label;
    // Picks the space with the smallest distance to the middle. A label of 16 characters with
    // spaces at 5 and 10 has its middle at 8, so the distances are 3 and 2 and it breaks at 10. On
    // a tie the earlier space stays, because the comparison is strict.
    qsizetype best = -1;
    for (qsizetype i = label.indexOf(u' '); i >= 0; i = label.indexOf(u' ', i + 1)) {
        if (best < 0 || std::abs(label.size() / 2 - i) < std::abs(label.size() / 2 - best))
            best = i;
    }
    // A single word cannot be broken, so it stays on one line even when it is too wide.
    if (best < 0)
        return label;
    QString broken = label;
    // The space itself becomes the line break, so no blank is left at either edge. The two halves
    // are not measured again.
    broken[best] = u'\n';
    return broken;
}

// A button whose label is fitted to the width it is given (fittedLabel): its text sets no minimum width, so
// the row can shrink to the panel and stack below its breakpoint.
void letLabelFollowWidth(QPushButton* button)
{
    // With the size hint ignored, the stretch factors alone share out the width in a row. The
    // vertical policy is kept, so the height still follows the button's own hint.
    button->setSizePolicy(QSizePolicy::Ignored, button->sizePolicy().verticalPolicy());
}

// Returns the button without an action; each caller passes it to bindOrDisable, which decides
// whether it can be pressed.
QPushButton* outlinedButton(MaterialIcon icon, const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(makeIcon(icon, theme::primary, 18), text, parent);
    button->setObjectName(name);
    button->setProperty(variant::property, variant::outlined);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The localizations are kept by reference and must outlive the panel, while the currency format
// and the data are held by value. The column has to exist before rebuild, which adds the body to
// it.
TicketTotalsPanel::TicketTotalsPanel(const AppLocalizations& l10n, CurrencyFormat currency, TicketTotalsData data,
                                     QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_currency(std::move(currency)), m_data(std::move(data)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ticket-totals-panel"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
}

// The new data is not compared with the old: each call replaces the body, so pointers to child
// widgets obtained earlier must not be used after it.
void TicketTotalsPanel::setData(TicketTotalsData data)
{
    m_data = std::move(data);
    rebuild();
}

QString TicketTotalsPanel::signedMoney(double value) const
{
    if (value >= 0 || value == 0)
        return QStringLiteral("+") + m_currency.format(value == 0 ? 0.0 : value);
    return QStringLiteral("-") + m_currency.format(-value);
}

// Emphasis wins over muting when both flags are set. The row starts as a child of m_body, so the
// body must exist already, and moves under the details widget when it is added to that layout. The
// label and value names are derived from the row's name.
QWidget* TicketTotalsPanel::detailRow(const QString& label, const QString& value, const QString& name, bool emphasised,
                                      bool bold, bool muted)
{
    auto* row = new QWidget(m_body);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    const int gap = m_data.desktop ? 1 : 2;
    layout->setContentsMargins(0, gap, 0, gap);
    const QString colour = emphasised ? QStringLiteral("#D32F2F") : muted ? QStringLiteral("#9E9E9E") : QStringLiteral("#212121");
    const QString weight = bold ? QStringLiteral("700") : QStringLiteral("400");
    auto* left = new QLabel(label, row);
    left->setObjectName(name + QStringLiteral("-label"));
    left->setStyleSheet(QStringLiteral("color: %1; font-weight: %2; font-size: 13px;").arg(colour, weight));
    auto* right = new QLabel(value, row);
    right->setObjectName(name + QStringLiteral("-value"));
    right->setStyleSheet(
        QStringLiteral("color: %1; font-weight: %2; font-size: 13px; font-family: '%3';").arg(colour, weight, kMonoFamily));
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return row;
}

void TicketTotalsPanel::rebuild()
{
    if (m_body) {
        // Out of the tree at once (a press inside it may have led here), deleted once its events are done.
        m_column->removeWidget(m_body);
        // Hidden before it loses its parent, since a visible widget without one would be a window
        // of its own.
        m_body->hide();
        // The new body reuses the same object names; with the old one detached, a search by name
        // from the panel finds only the new widgets.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    // These lists and the layout pointer refer to parts of the old body, so they are cleared
    // before the builders fill them and applyWidth reads them.
    m_barButtons.clear();
    m_desktopButtons = nullptr;
    m_desktopButtonLabels.clear();
    m_body = new QWidget(this);
    m_column->addWidget(m_body);
    if (m_data.desktop)
        buildDesktop();
    else
        buildNarrow();
    // Comes after the builders because it works on the lists they fill. It cannot be left to
    // resizeEvent, as new data does not have to change the panel's width.
    applyWidth();
}

// Narrow form: a summary card that is one large button, the details when expanded, and the bar of
// buttons. Rows with nothing to show are left out here, where the desktop form mostly keeps them
// muted.
void TicketTotalsPanel::buildNarrow()
{
    const auto& d = m_data;
    // Only the grand total and the payments go in; the received amount and the change have rows of
    // their own but do not affect this figure.
    const double remaining = ticketRemaining(d.grandTotal, d.paymentsTotal);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(6);
    m_body->setStyleSheet(QStringLiteral("#ticket-totals-body { background: white; }"));

    auto* card = new QPushButton(m_body);
    card->setObjectName(QStringLiteral("ticket-totals-summary"));
    // The card has no text of its own, only child labels, so the accessible name tells a screen
    // reader what pressing it will do.
    card->setAccessibleName(d.detailsExpanded ? m_l10n.orderPanelTotalsCollapse() : m_l10n.orderPanelTotalsExpand());
    card->setCursor(Qt::PointingHandCursor);
    // The height goes in the style sheet: the theme's button minimum would replace a plain minimum at polish.
    card->setStyleSheet(QStringLiteral("QPushButton#ticket-totals-summary { background: white; border: 1px solid #DDE2E4;"
                                       " border-radius: 14px; text-align: left; min-height: 64px; padding: 0; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 8, 12, 8);
    cardRow->setSpacing(10);
    auto* receipt = new IconLabel(MaterialIcon::receiptLong, 22, theme::primary, card);
    receipt->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(receipt);
    auto* totals = new QVBoxLayout();
    totals->setSpacing(0);
    auto* heading = new QLabel(m_l10n.orderPanelTotal(), card);
    heading->setObjectName(QStringLiteral("ticket-totals-heading"));
    heading->setStyleSheet(QStringLiteral("color: #747B87; font-size: 12px;"));
    totals->addWidget(heading);
    auto* grand = new QLabel(m_currency.format(d.grandTotal), card);
    grand->setObjectName(QStringLiteral("ticket-totals-grand"));
    grand->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: #212121;"));
    totals->addWidget(grand);
    cardRow->addLayout(totals, 1);
    auto* separator = new QFrame(card);
    separator->setFrameShape(QFrame::VLine);
    separator->setStyleSheet(QStringLiteral("color: #DDE2E4;"));
    cardRow->addWidget(separator);
    // Anything above zero gives the red text with the missing amount; otherwise the label holds
    // the green settled text, which is built even when the visibility check below hides it.
    auto* status = new QLabel(remaining > 0 ? m_l10n.uiFalta(m_currency.format(remaining)) : m_l10n.orderFinancialSettled(), card);
    status->setObjectName(QStringLiteral("ticket-totals-status"));
    status->setStyleSheet(remaining > 0 ? QStringLiteral("color: #D32F2F; font-weight: 600; font-size: 13px;")
                                        : QStringLiteral("color: #388E3C; font-weight: 600; font-size: 13px;"));
    // Nothing to pay is not paid: an order of R$ 0,00 shows no settled mark.
    status->setVisible(remaining > 0 || hasAmountToSettle(d.grandTotal));
    cardRow->addWidget(status);
    auto* chevron = new IconLabel(d.detailsExpanded ? MaterialIcon::keyboardArrowUp : MaterialIcon::keyboardArrowDown, 20,
                                  theme::mutedText, card);
    chevron->setObjectName(QStringLiteral("ticket-totals-chevron"));
    cardRow->addWidget(chevron);
    // Makes the whole card react as one button wherever the pointer is. It has to follow the last
    // addWidget, because findChildren returns only the children that exist by then.
    for (auto* child : card->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    bindOrDisable(card, d.onToggleDetails);
    column->addWidget(card);

    if (d.detailsExpanded) {
        auto* details = new QWidget(m_body);
        details->setObjectName(QStringLiteral("ticket-totals-details"));
        auto* rows = new QVBoxLayout(details);
        rows->setContentsMargins(6, 4, 6, 4);
        rows->setSpacing(2);
        // The signed rows read as a sum: items of 100, a discount of 10 and a service fee of 9
        // appear as +100, -10 and +9. The result is not added up here but taken from the data.
        rows->addWidget(detailRow(m_l10n.uiItensVendidos(), signedMoney(d.itemsTotal), QStringLiteral("ticket-row-items"), false, false, false));
        if (d.discount > 0)
            rows->addWidget(detailRow(QStringLiteral("- ") + m_l10n.discount(), signedMoney(-d.discount),
                                      QStringLiteral("ticket-row-discount"), true, false, false));
        if (d.serviceFeePercent > 0)
            rows->addWidget(detailRow(m_l10n.serviceFeePercent(serviceFeePercentNumber(d.serviceFeePercent, m_currency.decimalSeparator())),
                                      signedMoney(d.serviceFeeValue),
                                      QStringLiteral("ticket-row-service-fee"), false, false, false));
        // Both conditions count: a fee present on an order of another type gets no row.
        if (d.orderType == GenericOrderType::delivery && d.deliveryFee > 0)
            rows->addWidget(detailRow(m_l10n.delivery(), signedMoney(d.deliveryFee), QStringLiteral("ticket-row-delivery"), false, false, false));
        auto* divider = new QFrame(details);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: #DDE2E4;"));
        rows->addWidget(divider);
        // In this form the subtotal row carries the grand total, the same figure as on the card.
        rows->addWidget(detailRow(m_l10n.subtotal(), signedMoney(d.grandTotal), QStringLiteral("ticket-row-subtotal"), false, true, false));
        if (d.paymentsTotal > 0)
            rows->addWidget(detailRow(m_l10n.payments(), signedMoney(-d.paymentsTotal), QStringLiteral("ticket-row-payments"), true, false, false));
        if (d.receivedAmount > 0)
            rows->addWidget(detailRow(m_l10n.uiRecebido(), signedMoney(-d.receivedAmount), QStringLiteral("ticket-row-received"), true, false, false));
        if (d.change > 0)
            rows->addWidget(detailRow(m_l10n.change(), signedMoney(d.change), QStringLiteral("ticket-row-change"), false, true, false));
        if (remaining > 0)
            rows->addWidget(detailRow(m_l10n.amountRemaining(), signedMoney(remaining), QStringLiteral("ticket-row-remaining"), false, true, false));
        auto* actions = new QWidget(details);
        auto* flow = new FlowLayout(actions, 8);
        flow->setContentsMargins(0, 6, 0, 0);
        // Without its callback this button is left out, so bindOrDisable always takes the
        // connecting branch here.
        if (d.orderType == GenericOrderType::delivery && d.onEditDelivery) {
            auto* delivery = outlinedButton(MaterialIcon::deliveryDining, m_l10n.delivery(), QStringLiteral("ticket-totals-delivery"), actions);
            bindOrDisable(delivery, d.onEditDelivery);
            flow->addWidget(delivery);
        }
        auto* share = outlinedButton(MaterialIcon::share, m_l10n.share(), QStringLiteral("ticket-totals-share"), actions);
        bindOrDisable(share, d.onShare);
        flow->addWidget(share);
        auto* print = outlinedButton(MaterialIcon::print, m_l10n.print(), QStringLiteral("ticket-totals-print"), actions);
        bindOrDisable(print, d.onPrint);
        // Applied on top of the callback check: a bound button is disabled at full opacity while
        // printing, without the fading that marks a missing action. It comes back when setData
        // brings the flag as false.
        if (d.printBusy)
            print->setEnabled(false);
        flow->addWidget(print);
        rows->addWidget(actions);
        column->addWidget(details);
    } else {
        column->addSpacing(4);
    }

    auto* bar = new QWidget(m_body);
    bar->setObjectName(QStringLiteral("ticket-totals-bar"));
    bar->setFixedHeight(60);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 6, 0, 6);
    barRow->setSpacing(10);
    auto* add = new QPushButton(makeIcon(MaterialIcon::add, Qt::white, 20), m_l10n.addItem(), bar);
    add->setObjectName(QStringLiteral("ticket-totals-add"));
    add->setProperty(variant::property, variant::filled);
    add->setMinimumHeight(46);
    add->setStyleSheet(QStringLiteral("QPushButton#ticket-totals-add { padding: 0 %1px; }").arg(kRowButtonPadding));
    letLabelFollowWidth(add);
    bindOrDisable(add, d.onAddItem);
    barRow->addWidget(add, 1);
    // The full label is stored because applyWidth overwrites the button's text with a broken or
    // empty one.
    m_barButtons.append({add, m_l10n.addItem()});
    // When this button is left out, the add button is alone in the list and applyWidth gives it
    // the whole bar.
    if (d.showPayments && d.onOpenPayments) {
        auto* payments = new QPushButton(makeIcon(MaterialIcon::payments, theme::primary, 20), m_l10n.payments(), bar);
        payments->setObjectName(QStringLiteral("ticket-totals-payments"));
        payments->setMinimumHeight(46);
        payments->setStyleSheet(QStringLiteral("QPushButton#ticket-totals-payments { background: white; color: #B94C2D;"
                                               " border: 1.5px solid #B94C2D; border-radius: 12px; font-weight: 600; padding: 0 %1px; }")
                                    .arg(kRowButtonPadding));
        bindOrDisable(payments, d.onOpenPayments);
        letLabelFollowWidth(payments);
        if (d.paymentsTotal > 0) {
            auto* badge = new QLabel(shortMoneyText(d.paymentsTotal), payments);
            badge->setObjectName(QStringLiteral("ticket-totals-payments-badge"));
            badge->setAlignment(Qt::AlignCenter);
            badge->setStyleSheet(QStringLiteral("background: #B94C2D; color: white; border-radius: 8px; padding: 0 5px;"
                                                " font-size: 10px; font-weight: 700;"));
            // The badge belongs to no layout: it takes its size here and its position in
            // applyWidth, which finds it by its object name.
            badge->adjustSize();
        }
        barRow->addWidget(payments, 1);
        m_barButtons.append({payments, m_l10n.payments()});
    }
    column->addWidget(bar);
}

// Desktop form: a header with the toggle, the optional rows, the total box and the action buttons.
// Amounts are printed without a leading plus, and the total stays visible when the rows are
// collapsed.
void TicketTotalsPanel::buildDesktop()
{
    const auto& d = m_data;
    const double remaining = ticketRemaining(d.grandTotal, d.paymentsTotal);
    auto* column = new QVBoxLayout(m_body);
    // Tight enough that the board's side panel (389 x 539) keeps a row of the list above it.
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout();
    auto* title = new QLabel(m_l10n.orderPanelFinancialSummary(), m_body);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; color: #20282C;"));
    header->addWidget(title, 1);
    auto* toggle = new QPushButton(
        makeIcon(d.detailsExpanded ? MaterialIcon::keyboardArrowUp : MaterialIcon::keyboardArrowDown, theme::primary, 18),
        d.detailsExpanded ? m_l10n.orderPanelCollapse() : m_l10n.orderPanelDetails(), m_body);
    toggle->setObjectName(QStringLiteral("desktop-ticket-financial-toggle"));
    toggle->setProperty(variant::property, variant::text);
    // Right-to-left direction puts the arrow after the text instead of before it.
    toggle->setLayoutDirection(Qt::RightToLeft);
    toggle->setStyleSheet(QStringLiteral("QPushButton { min-height: 28px; padding: 0 6px; }"));
    bindOrDisable(toggle, d.onToggleDetails);
    header->addWidget(toggle);
    column->addLayout(header);

    if (d.detailsExpanded) {
        auto* details = new QWidget(m_body);
        details->setObjectName(QStringLiteral("ticket-totals-details"));
        auto* rows = new QVBoxLayout(details);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        // This row shares its object name with the narrow form's subtotal but holds the items
        // total, so a lookup by name must take the form into account.
        rows->addWidget(detailRow(m_l10n.orderPanelSubtotalItems(d.itemCount), m_currency.format(d.itemsTotal), QStringLiteral("ticket-row-subtotal"), false, false, false));
        // The label follows the percentage and the amount follows the fee value; at zero percent
        // the row stays, under the label marked as optional.
        const QString feeLabel = d.serviceFeePercent > 0
            ? m_l10n.serviceFeePercent(serviceFeePercentNumber(d.serviceFeePercent, m_currency.decimalSeparator()))
            : m_l10n.orderPanelOptional(m_l10n.uiTaxaServico());
        rows->addWidget(detailRow(feeLabel, m_currency.format(d.serviceFeeValue), QStringLiteral("ticket-row-service-fee"), false,
                                  false, d.serviceFeeValue == 0));
        // A zero discount is passed as plain 0.0, because negating it would give negative zero,
        // which can be printed with a minus sign. A discount of 5 is formatted as -5.
        rows->addWidget(detailRow(m_l10n.orderPanelOptional(m_l10n.discount()), m_currency.format(d.discount == 0 ? 0.0 : -d.discount),
                                  QStringLiteral("ticket-row-discount"), false, false, d.discount == 0));
        // Kept for a delivery order even at zero, in grey; other order types have no such row.
        if (d.orderType == GenericOrderType::delivery)
            rows->addWidget(detailRow(m_l10n.delivery(), m_currency.format(d.deliveryFee), QStringLiteral("ticket-row-delivery"),
                                      false, false, d.deliveryFee == 0));
        if (d.paymentsTotal > 0)
            rows->addWidget(detailRow(m_l10n.payments(), m_currency.format(-d.paymentsTotal), QStringLiteral("ticket-row-payments"),
                                      false, false, false));
        if (d.change > 0)
            rows->addWidget(detailRow(m_l10n.change(), m_currency.format(d.change), QStringLiteral("ticket-row-change"), false, false, false));
        column->addWidget(details);
    }

    auto* box = new QFrame(m_body);
    box->setObjectName(QStringLiteral("ticket-totals-box"));
    box->setStyleSheet(QStringLiteral("#ticket-totals-box { background: #FFF4EF; border-radius: 12px; }"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 7, 14, 7);
    auto* boxLabel = new QLabel(m_l10n.orderPanelTotal(), box);
    boxLabel->setStyleSheet(QStringLiteral("font-weight: 600; color: #8B3921; background: transparent;"));
    boxRow->addWidget(boxLabel, 1);
    auto* grand = new QLabel(m_currency.format(d.grandTotal), box);
    grand->setObjectName(QStringLiteral("ticket-totals-grand"));
    grand->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: #B94C2D; background: transparent;"));
    boxRow->addWidget(grand);
    column->addWidget(box);
    // Stands outside the collapsible rows, so an amount still due is seen in both states. Once
    // nothing remains the line is simply absent, with no settled text in its place.
    if (remaining > 0) {
        auto* missing = new QLabel(m_l10n.uiFalta(m_currency.format(remaining)), m_body);
        missing->setObjectName(QStringLiteral("ticket-totals-missing"));
        missing->setAlignment(Qt::AlignRight);
        missing->setStyleSheet(QStringLiteral("color: #D32F2F; font-weight: 600;"));
        column->addWidget(missing);
    }

    // Created without a parent and adopted by the column further down. Kept in a member because
    // applyWidth switches its direction; it goes away with the body, which is why rebuild resets
    // the pointer.
    m_desktopButtons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_desktopButtons->setSpacing(6);
    auto* add = outlinedButton(MaterialIcon::add, m_l10n.addItem(), QStringLiteral("desktop-ticket-add-item"), m_body);
    bindOrDisable(add, d.onAddItem);
    // Top alignment keeps a button at its own height when a neighbour's label has been broken onto
    // two lines.
    m_desktopButtons->addWidget(add, 1, Qt::AlignTop);
    m_desktopButtonLabels.append({add, m_l10n.addItem()});
    // Only showPayments removes this button; a missing callback leaves it there, disabled.
    if (d.showPayments) {
        auto* payments = outlinedButton(MaterialIcon::creditCard, m_l10n.payments(), QStringLiteral("desktop-ticket-payments"), m_body);
        bindOrDisable(payments, d.onOpenPayments);
        m_desktopButtons->addWidget(payments, 1, Qt::AlignTop);
        m_desktopButtonLabels.append({payments, m_l10n.payments()});
    }
    // Every status other than open offers reopening. Both variants call the same callback without
    // an argument, so the receiver has to tell from the order which way to go.
    const bool open = d.orderStatus == GenericOrderStatus::open;
    auto* toggleOpen = new QPushButton(makeIcon(open ? MaterialIcon::check : MaterialIcon::lockOpen, Qt::white, 18),
                                       open ? m_l10n.uiFecharPedido2() : m_l10n.uiReabrirPedido(), m_body);
    toggleOpen->setObjectName(open ? QStringLiteral("desktop-ticket-close-order") : QStringLiteral("desktop-ticket-reopen-order"));
    toggleOpen->setProperty(variant::property, variant::filled);
    bindOrDisable(toggleOpen, d.onToggleOrderOpen);
    m_desktopButtons->addWidget(toggleOpen, 1, Qt::AlignTop);
    column->addLayout(m_desktopButtons);
    // Read back while the text is still whole, before applyWidth can put a line break into it.
    m_desktopButtonLabels.append({toggleOpen, toggleOpen->text()});
    for (const auto& entry : m_desktopButtonLabels) {
        // The filled button has no border: two more pixels keep the three the same height.
        const int height = entry.first == toggleOpen ? 42 : 40;
        // Set before applyWidth measures the labels, because this padding reduces the room that
        // fittedLabel finds.
        entry.first->setStyleSheet(
            QStringLiteral("QPushButton { padding: 0 %1px; min-height: %2px; }").arg(kRowButtonPadding).arg(height));
        entry.first->setToolTip(entry.second);
        letLabelFollowWidth(entry.first);
    }
}

void TicketTotalsPanel::applyWidth()
{
    const int w = width();
    const bool iconOnly = w < kIconOnlyBelow;
    // The bar's buttons share its width (less the body's margins and the gap between them) equally.
    const int barButtonWidth = (w - 24 - 10 * (int(m_barButtons.size()) - 1)) / std::max<int>(1, int(m_barButtons.size()));
    // A panel 360 wide with two buttons gives each (360 - 24 - 10) / 2 = 163. In the desktop form
    // the list is empty: the divisor is held at 1 and this loop does nothing.
    for (const auto& [button, label] : m_barButtons) {
        // Fitting starts from the stored label and not from the current text, so a label broken
        // earlier returns to one line when the panel grows. With icons only, the label moves to
        // the tooltip.
        button->setText(iconOnly ? QString() : fittedLabel(*button, label, barButtonWidth));
        button->setToolTip(iconOnly ? label : QString());
        if (auto* badge = button->findChild<QLabel*>(QStringLiteral("ticket-totals-payments-badge")))
            badge->move(std::max(0, button->width() - badge->width() - 4), 2);
    }
    // Set only in the desktop form. With three buttons, a width of 390 gives each (390 - 32 - 12)
    // / 3 = 115 in one row; at 389 they are stacked and each gets 357.
    if (m_desktopButtons) {
        const bool oneRow = w >= kOneRowFrom;
        m_desktopButtons->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        const int count = std::max<int>(1, int(m_desktopButtonLabels.size()));
        const int buttonWidth = oneRow ? (w - 32 - 6 * (count - 1)) / count : w - 32;
        for (const auto& [button, label] : m_desktopButtonLabels)
            button->setText(fittedLabel(*button, label, buttonWidth));
    }
}

// The texts set here do not push the width back, because these buttons ignore their horizontal
// hint. A broken label may change the height, but a further pass at the same width picks the same
// texts.
void TicketTotalsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

} // namespace mesavo::ui
