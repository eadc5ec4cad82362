/*
 * Draws one order as a card on the board and reports what the user does with it as signals. The
 * constructor builds the widgets once, without order data; setData fills in the texts and ends in
 * refreshLook, which derives colours, font sizes and borders from m_data, m_hovered and m_dense.
 * arrange chooses the layout from the card's width, at construction and on resize, and calls
 * refreshLook when that choice changes. The menu is built anew at each opening from menuEntries,
 * and a chosen entry passes through choose, which only emits: the card itself changes no order.
 */
#include "orders/desktop_order_card.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/order_labels.h"
#include "orders/order_financial_status_pill.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// Most of these labels start empty and get their text in setData. The format stays in force
// through later setText calls, so setting it once here is enough.
QLabel* cardPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Returns the box for the layout and passes the text label out through the reference, so that
// setData can reach it later. The box owns both the icon and the label.
QWidget* cardMetaItem(MaterialIcon icon, QLabel*& label, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new IconLabel(icon, 15, theme::mutedText, box));
    label = cardPlainLabel(QString(), box);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    row->addWidget(label);
    return box;
}

} // namespace

void setOrderStatusPill(QLabel* pill, const AppLocalizations& l10n, GenericOrderStatus status)
{
    // Only closed is singled out; every other status gets the open look. On the card this pill
    // follows status while statusWord follows isOpen: they are two separate inputs, and the card
    // does not reconcile them.
    const bool closed = status == GenericOrderStatus::closed;
    const QColor color = closed ? QColor(0xD5, 0x00, 0x00) : theme::secondary;
    // The icon glyph and the word in one plain label: the icon font covers the private-use glyph.
    pill->setTextFormat(Qt::PlainText);
    pill->setText(QString((closed ? QStringLiteral("✓ ") : QStringLiteral("● ")) + (closed ? l10n.uiFechado() : l10n.uiAberto())));
    pill->setStyleSheet(orderPillStyle(color));
}

QColor DesktopOrderCard::typeColor(GenericOrderType type)
{
    // There is no default case, so a compiler that checks enum switches can point out a type added
    // later. Until it has a case here, such a type gets the primary colour below, and typeIcon
    // gives it the receipt icon in the same way.
    switch (type) {
    case GenericOrderType::mesa:
        return {0xC4, 0x4B, 0x28};
    case GenericOrderType::balcao:
        return {0x6B, 0x5B, 0xB7};
    case GenericOrderType::delivery:
        return {0x23, 0x75, 0xA8};
    }
    return theme::primary;
}

MaterialIcon DesktopOrderCard::typeIcon(GenericOrderType type)
{
    switch (type) {
    case GenericOrderType::mesa:
        return MaterialIcon::tableRestaurant;
    case GenericOrderType::balcao:
        return MaterialIcon::storefront;
    case GenericOrderType::delivery:
        return MaterialIcon::deliveryDining;
    }
    return MaterialIcon::receiptLong;
}

// Decides whether setData redraws: a difference not compared here never reaches the screen. A
// field added to Data needs a term in this list, and so does a field of check that the card starts
// to depend on; now isSettled and receivableTotal stand for the whole check.
bool DesktopOrderCard::Data::operator==(const Data& o) const
{
    return orderId == o.orderId && type == o.type && status == o.status && orderNumber == o.orderNumber
        && title == o.title && totalText == o.totalText && elapsedText == o.elapsedText && itemCount == o.itemCount
        && isOpen == o.isOpen && canDelete == o.canDelete && selected == o.selected
        && check.isSettled == o.check.isSettled && check.receivableTotal == o.check.receivableTotal;
}

// l10n is kept by reference and read again in setData and whenever the menu is built, so it must
// outlive the card.
DesktopOrderCard::DesktopOrderCard(const AppLocalizations& l10n, QWidget* parent) : QFrame(parent), m_l10n(l10n)
{
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // With a vertical policy of Maximum the size hint is the upper limit, so spare height in the
    // board's layout does not stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new QFrame(this);
    m_bar->setFixedHeight(4);
    m_bar->setObjectName(QStringLiteral("desktop-order-card-bar"));
    column->addWidget(m_bar);

    auto* content = new QWidget(this);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(12, 10, 8, 10);
    inner->setSpacing(8);
    column->addWidget(content);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    m_typeTile = new QFrame(content);
    m_typeTile->setObjectName(QStringLiteral("desktop-order-type-tile"));
    auto* tileLayout = new QHBoxLayout(m_typeTile);
    tileLayout->setContentsMargins(7, 7, 7, 7);
    m_typeIcon = new IconLabel(MaterialIcon::tableRestaurant, 22, theme::primary, m_typeTile);
    tileLayout->addWidget(m_typeIcon);
    header->addWidget(m_typeTile, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_title = new ElidedLabel(QString(), content);
    m_title->setObjectName(QStringLiteral("desktop-order-title"));
    // Labels come from waiters and online orders: never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    titles->addWidget(m_title);
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    m_number = cardPlainLabel(QString(), content);
    m_number->setObjectName(QStringLiteral("desktop-order-number"));
    m_dot = cardPlainLabel(QStringLiteral("•"), content);
    m_statusWord = cardPlainLabel(QString(), content);
    m_statusWord->setObjectName(QStringLiteral("desktop-order-status-word"));
    line->addWidget(m_number);
    line->addWidget(m_dot);
    line->addWidget(m_statusWord);
    line->addStretch(1);
    titles->addLayout(line);
    header->addLayout(titles, 1);
    m_menuButton = new QToolButton(content);
    m_menuButton->setObjectName(QStringLiteral("desktop-order-menu"));
    m_menuButton->setProperty(variant::property, variant::icon);
    m_menuButton->setIcon(makeIcon(MaterialIcon::moreHoriz, theme::mutedText, 20));
    m_menuButton->setToolTip(l10n.uiMaisAcoes());
    m_menuButton->setCursor(Qt::ArrowCursor);
    header->addWidget(m_menuButton, 0, Qt::AlignTop);
    inner->addLayout(header);

    m_totalBox = new QWidget(content);
    auto* totalColumn = new QVBoxLayout(m_totalBox);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    totalColumn->setSpacing(0);
    m_totalCaption = cardPlainLabel(l10n.total().toUpper(), m_totalBox);
    m_totalCaption->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; font-weight: 600;").arg(theme::mutedText.name()));
    m_totalCaption->setAlignment(Qt::AlignRight);
    m_total = cardPlainLabel(QString(), m_totalBox);
    m_total->setObjectName(QStringLiteral("desktop-order-total"));
    m_total->setAlignment(Qt::AlignRight);
    totalColumn->addWidget(m_totalCaption);
    totalColumn->addWidget(m_total);
    m_meta = new QWidget(content);
    auto* metaRow = new QHBoxLayout(m_meta);
    metaRow->setContentsMargins(0, 0, 0, 0);
    metaRow->setSpacing(12);
    // cardMetaItem assigns m_elapsed here and m_items in the next call. Both pointers are
    // uninitialised before that, so their object names can only be set afterwards.
    metaRow->addWidget(cardMetaItem(MaterialIcon::schedule, m_elapsed, m_meta));
    metaRow->addWidget(cardMetaItem(MaterialIcon::menu, m_items, m_meta));
    metaRow->addStretch(1);
    m_elapsed->setObjectName(QStringLiteral("desktop-order-elapsed"));
    m_items->setObjectName(QStringLiteral("desktop-order-items"));
    // The grid stays empty here: m_totalBox and m_meta are already children of content, but
    // arrange gives them their cells.
    m_figures = new QGridLayout();
    m_figures->setContentsMargins(0, 0, 0, 0);
    m_figures->setHorizontalSpacing(8);
    m_figures->setVerticalSpacing(4);
    inner->addLayout(m_figures);

    auto* divider = new QFrame(content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::border.name()));
    inner->addWidget(divider);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(6);
    m_statusPill = new QLabel(content);
    m_statusPill->setObjectName(QStringLiteral("desktop-order-status-pill"));
    m_financialPill = new OrderFinancialStatusPill(l10n, content);
    footer->addWidget(m_statusPill);
    footer->addWidget(m_financialPill);
    footer->addStretch(1);
    m_chevron = cardPlainLabel(glyph(MaterialIcon::chevronRight), content);
    m_chevron->setObjectName(QStringLiteral("desktop-order-chevron"));
    m_chevron->setToolTip(l10n.orderMenuViewDetails());
    m_chevron->setAlignment(Qt::AlignCenter);
    m_chevron->setFixedSize(26, 26);
    footer->addWidget(m_chevron);
    inner->addLayout(footer);

    connect(m_menuButton, &QToolButton::clicked, this, &DesktopOrderCard::openMenu);
    // This must stay the last step. arrange and the refreshLook it calls go through nearly all the
    // widget pointers, which have no initial value in the class. The width is still Qt's default
    // at this point, so the layout chosen now is provisional until the first resize.
    arrange();
}

QString DesktopOrderCard::statusWord() const
{
    return m_data.isOpen ? m_l10n.orderCardInService() : m_l10n.orderCardEnded();
}

QString DesktopOrderCard::numberText() const
{
    // An order without a number gives an empty text, and setData then hides the label together
    // with the dot that parts it from the status word.
    return m_data.orderNumber ? QStringLiteral("#") + formatOrderNumber(*m_data.orderNumber) : QString();
}

void DesktopOrderCard::setData(const Data& data, const CurrencyFormat& money)
{
    // m_hasData lets the first call through even when the data equals a default Data, which is
    // what m_data holds from the start; without it such a card would stay blank. Later calls with
    // equal data cost no text or style update.
    if (m_hasData && data == m_data)
        return;
    // Compared before m_data is overwritten, as the old id is gone after that.
    const bool idChanged = !m_hasData || data.orderId != m_data.orderId;
    // Stored before the widgets are filled, because numberText, statusWord and refreshLook read
    // m_data and not the argument.
    m_data = data;
    m_hasData = true;
    if (idChanged)
        setObjectName(QStringLiteral("desktop-order-") + data.orderId);
    m_title->setFullText(data.title);
    m_title->setToolTip(data.title);
    m_number->setText(numberText());
    m_number->setVisible(data.orderNumber.has_value());
    m_dot->setVisible(data.orderNumber.has_value());
    m_statusWord->setText(statusWord());
    m_total->setText(data.totalText);
    m_elapsed->setText(data.elapsedText);
    m_items->setText(m_l10n.orderItemsCount(data.itemCount));
    setOrderStatusPill(m_statusPill, m_l10n, data.status);
    m_financialPill->setCheck(data.check, money);
    m_typeIcon->setIcon(typeIcon(data.type));
    // Comes after the object name is set, since the card's own style rule selects by that name.
    refreshLook();
}

// Rewrites every style that depends on state, so callers just change m_data, m_hovered or m_dense
// and call this. Two colours are at work: accent, from isOpen, for the bar, status word, total,
// chevron and highlighted border, and the type's colour for the tile and its icon.
void DesktopOrderCard::refreshLook()
{
    const QColor a = accent();
    const QColor type = typeColor(m_data.type);
    m_typeIcon->setColor(type);
    // Alpha runs from 0 to 255, so 30 is a tint of about 12 percent. A mesa order, 0xC4 0x4B 0x28,
    // becomes rgba(196, 75, 40, 30). The name selector keeps the tint off the icon inside the
    // tile.
    m_typeTile->setStyleSheet(QStringLiteral("#desktop-order-type-tile { background: rgba(%1, %2, %3, 30); border-radius: 10px; }")
                                  .arg(type.red())
                                  .arg(type.green())
                                  .arg(type.blue()));
    // The 12 px radius matches that of the card's own border below, so the bar follows its upper
    // corners; change them together.
    m_bar->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 12px; border-top-right-radius: 12px;").arg(a.name()));
    const QString accentText = QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(a.name());
    m_number->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    m_dot->setStyleSheet(accentText);
    m_statusWord->setStyleSheet(accentText);
    m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: %2px;").arg(theme::ink.name()).arg(m_dense ? 14 : 16));
    m_total->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: %2px;").arg(a.name()).arg(m_dense ? 15 : 18));
    // Each arg call fills the lowest marker still left, so the font family, first in the text but
    // numbered %5, is passed last.
    m_chevron->setStyleSheet(QStringLiteral("QLabel { font-family: '%5'; font-size: 18px; color: %1;"
                                            " background: rgba(%2, %3, %4, 26); border-radius: 6px; }")
                                 .arg(a.name())
                                 .arg(a.red())
                                 .arg(a.green())
                                 .arg(a.blue())
                                 .arg(DesktopFonts::iconFamily()));
    QString border = theme::border.name();
    // This is the border's thickness and hides QWidget::width() for the rest of the method.
    int width = 1;
    // Selection wins over hover: a selected card keeps its solid 2 px border under the pointer,
    // and only an unselected one gets the translucent accent.
    if (m_data.selected) {
        border = a.name();
        width = 2;
    } else if (m_hovered) {
        border = QStringLiteral("rgba(%1, %2, %3, 140)").arg(a.red()).arg(a.green()).arg(a.blue());
    }
    const QString name = objectName();
    // Selecting by object name keeps the border and white background from spreading to the child
    // widgets. Before the first setData the card has no name; "x" then keeps the rule well formed,
    // and it does not match the card.
    setStyleSheet(QStringLiteral("#%1 { background: white; border: %2px solid %3; border-radius: 12px; }")
                      .arg(name.isEmpty() ? QStringLiteral("x") : name)
                      .arg(width)
                      .arg(border));
}

// The two limits give three layouts: at 800 px the card is dense with its figures in one row, at
// 400 px normal with one row, and at 300 px normal with the total above the elapsed time and item
// count. Dense implies one row, since 720 is above 310.
void DesktopOrderCard::arrange()
{
    const int w = width();
    const bool dense = w >= kDenseWidth;
    const bool oneRow = w >= kOneRowFiguresWidth;
    // An empty grid marks the first run. The member defaults, not dense and one row, may equal the
    // values just computed, and the early return would then leave the figures without a place.
    const bool first = m_figures->count() == 0;
    if (!first && dense == m_dense && oneRow == m_oneRow)
        return;
    m_dense = dense;
    m_oneRow = oneRow;
    // Takes the widgets out of the grid but not out of their parent, so they can be added again in
    // other cells. On the first run they are not in it yet and this does nothing.
    m_figures->removeWidget(m_meta);
    m_figures->removeWidget(m_totalBox);
    if (oneRow) {
        m_figures->addWidget(m_meta, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
        m_figures->addWidget(m_totalBox, 0, 1, Qt::AlignRight);
        m_figures->setColumnStretch(0, 1);
    } else {
        m_figures->addWidget(m_totalBox, 0, 0, Qt::AlignLeft);
        m_figures->addWidget(m_meta, 1, 0, Qt::AlignLeft);
        m_figures->setColumnStretch(0, 1);
    }
    m_totalCaption->setAlignment(oneRow ? Qt::AlignRight : Qt::AlignLeft);
    m_total->setAlignment(oneRow ? Qt::AlignRight : Qt::AlignLeft);
    const int tile = dense ? 30 : 36;
    m_typeTile->setFixedSize(tile, tile);
    // The title and total font sizes depend on m_dense, so the styles have to follow a change of
    // layout.
    refreshLook();
}

void DesktopOrderCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    arrange();
}

void DesktopOrderCard::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    m_hovered = true;
    // Hover reaches the border through this call and not through a style rule, so both the enter
    // and the leave handler need it.
    refreshLook();
}

void DesktopOrderCard::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    m_hovered = false;
    refreshLook();
}

void DesktopOrderCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the card before letting go cancels the tap. The menu button handles its own
    // clicks, and they do not arrive here as taps.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

QList<OrderMenuEntry> DesktopOrderCard::menuEntries() const
{
    // Worked out from m_data at each call and not stored, so the entries follow the latest
    // setData.
    return OrdersBoardModel::desktopCardMenu(m_l10n, m_data.type, m_data.isOpen, m_data.canDelete);
}

// Public, so an entry can also be chosen without the popup, with the same signals as a click in
// the menu.
void DesktopOrderCard::choose(const OrderMenuEntry& entry)
{
    switch (entry.kind) {
    case OrderMenuEntry::Kind::action:
        Q_EMIT menuActionChosen(entry.action);
        break;
    case OrderMenuEntry::Kind::toggleOpen:
        Q_EMIT toggleOpenRequested();
        break;
    case OrderMenuEntry::Kind::remove:
        Q_EMIT deleteRequested();
        break;
    }
}

void DesktopOrderCard::openMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktop-order-menu-popup"));
    // popup returns at once while the menu is still on screen, so the menu lives on the heap and
    // deletes itself when it closes; otherwise each opening would leave one more child on the
    // card.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& entry : menuEntries()) {
        MaterialIcon icon = MaterialIcon::visibility;
        QColor color = theme::mutedText;
        switch (entry.kind) {
        case OrderMenuEntry::Kind::toggleOpen:
            // The icon shows what the entry will do: a check to finish an open order, an undo
            // arrow to take a finished one back.
            icon = m_data.isOpen ? MaterialIcon::check : MaterialIcon::undo;
            color = kOpenAccent;
            break;
        case OrderMenuEntry::Kind::remove:
            icon = MaterialIcon::deleteOutline;
            color = kDeleteColor;
            break;
        case OrderMenuEntry::Kind::action:
            switch (entry.action) {
            case OrderListItemMenuAction::details: icon = MaterialIcon::visibility; break;
            case OrderListItemMenuAction::history: icon = MaterialIcon::history; break;
            case OrderListItemMenuAction::changeType: icon = MaterialIcon::swapHoriz; break;
            case OrderListItemMenuAction::changeTable: icon = MaterialIcon::tableRestaurant; break;
            case OrderListItemMenuAction::print: icon = MaterialIcon::print; break;
            }
            break;
        }
        auto* action = menu->addAction(makeIcon(icon, color, 18), entry.label);
        if (entry.kind == OrderMenuEntry::Kind::remove)
            action->setObjectName(QStringLiteral("desktop-order-menu-delete"));
        // The entry is captured by value because the list from menuEntries is a temporary that
        // ends with the loop, before the user picks anything.
        connect(action, &QAction::triggered, this, [this, entry] { choose(entry); });
    }
    // Puts the menu's top left corner at the lower left corner of the button, in screen
    // coordinates as popup expects.
    menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

} // namespace mesavo::ui
