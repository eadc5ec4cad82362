/*
 * Builds the tall order card from one bundle of ready values and callbacks, and runs its
 * highlight. The constructor lays out the parts once from that bundle; afterwards just the frame,
 * the divider and the pulse change. Clicks on the badge, the toggle, the menu entries and the card
 * itself end in the bundle's callbacks, each tested for being set, so the card changes no order on
 * its own. The pulse is a looping animation whose values go through refreshBorder. The object name
 * must be set before the first refresh, as the style sheet selects the card by it.
 */
#include "orders/order_list_item_card.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "models/order_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

QLabel* listCardLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses the format from the content, and a text such as "<b>5</b>" would
    // lose its tags.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// Puts a caption above a value in one box. The value may come without a parent: the box takes it
// over, so it is deleted together with the card.
QWidget* listCardMetric(const QString& caption, QWidget* value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = listCardLabel(caption, QStringLiteral("color: %1; font-size: 11px;").arg(theme::mutedText.name()), box);
    // A long caption ("Tempo de atendimento") takes a second line in a narrow card rather than being cut.
    title->setWordWrap(true);
    column->addWidget(title);
    value->setParent(box);
    column->addWidget(value, 0, Qt::AlignLeft);
    return box;
}

} // namespace

// Widgets handed over in the fields are moved under this card and die with it, so one widget must
// not be given to two cards. The code below reads m_fields, not the parameter, which has been
// moved from.
OrderListItemCard::OrderListItemCard(const AppLocalizations& l10n, Fields fields, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_fields(std::move(fields))
{
    setObjectName(QStringLiteral("order-list-card-") + m_fields.orderId);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    const QColor a = accent();
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* stripe = new QFrame(this);
    stripe->setFixedWidth(5);
    stripe->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 14px; border-bottom-left-radius: 14px;").arg(a.name()));
    outer->addWidget(stripe);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 10, 10, 10);
    column->setSpacing(8);
    outer->addWidget(body, 1);

    auto* header = new QHBoxLayout();
    auto* badge = new QToolButton(body);
    badge->setObjectName(QStringLiteral("order-list-card-type"));
    badge->setIcon(makeIcon(m_fields.typeIcon, Qt::white, 22));
    badge->setIconSize(QSize(22, 22));
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 20px; border: none; }").arg(a.name()));
    connect(badge, &QToolButton::clicked, this, [this] {
        if (m_fields.onIconTap)
            m_fields.onIconTap();
    });
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    auto* title = new ElidedLabel(m_fields.title, body);
    title->setObjectName(QStringLiteral("order-list-card-title"));
    // Labels come from waiters and online orders: never read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px; color: %1;").arg(theme::ink.name()));
    titles->addWidget(title);
    auto* tags = new QHBoxLayout();
    tags->setSpacing(6);
    tags->addWidget(new IconLabel(m_fields.createdByServer ? MaterialIcon::dns : MaterialIcon::person, 14, theme::mutedText, body));
    auto* author = listCardLabel(authorText(), QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()), body);
    author->setObjectName(QStringLiteral("order-list-card-author"));
    tags->addWidget(author);
    if (m_fields.updateBadge) {
        m_fields.updateBadge->setParent(body);
        tags->addWidget(m_fields.updateBadge);
    }
    // An explicit hide survives the change of parent: a pill that setCheck hid for a settled order
    // of zero stays hidden, and the row keeps no space for it.
    if (m_fields.financialPill) {
        m_fields.financialPill->setParent(body);
        tags->addWidget(m_fields.financialPill);
    }
    tags->addStretch(1);
    titles->addLayout(tags);
    header->addLayout(titles, 1);
    auto* right = new QVBoxLayout();
    if (m_fields.showMenu) {
        m_menuButton = new QToolButton(body);
        m_menuButton->setObjectName(QStringLiteral("order-list-card-menu"));
        m_menuButton->setProperty(variant::property, variant::icon);
        m_menuButton->setIcon(makeIcon(MaterialIcon::moreVert, theme::mutedText, 20));
        m_menuButton->setToolTip(l10n.uiMaisAcoes());
        connect(m_menuButton, &QToolButton::clicked, this, &OrderListItemCard::openMenu);
        right->addWidget(m_menuButton, 0, Qt::AlignRight);
    }
    // A trailing control replaces the close or reopen button instead of joining it, so with one
    // given nothing on the card calls onToggleOpen.
    if (m_fields.trailingAction) {
        m_fields.trailingAction->setParent(body);
        right->addWidget(m_fields.trailingAction, 0, Qt::AlignRight);
    } else {
        auto* toggle = new QToolButton(body);
        toggle->setObjectName(QStringLiteral("order-list-card-toggle"));
        toggle->setIcon(makeIcon(m_fields.isOpen ? MaterialIcon::check : MaterialIcon::undo, a, 20));
        toggle->setToolTip(m_fields.isOpen ? l10n.uiFecharPedido2() : l10n.uiReabrirPedido());
        toggle->setFixedSize(36, 36);
        toggle->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid %1; border-radius: 18px; background: white; }").arg(a.name()));
        connect(toggle, &QToolButton::clicked, this, [this] {
            if (m_fields.onToggleOpen)
                m_fields.onToggleOpen();
        });
        right->addWidget(toggle, 0, Qt::AlignRight);
    }
    header->addLayout(right);
    column->addLayout(header);

    m_divider = new QFrame(body);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);

    auto* metrics = new QHBoxLayout();
    // An empty widget stands in for a missing pill, because listCardMetric uses its value without
    // a null check and the three metrics share the row equally.
    QWidget* statusValue = m_fields.statusPill ? m_fields.statusPill : new QWidget();
    metrics->addWidget(listCardMetric(l10n.uiStatus(), statusValue, body), 1);
    auto* total = listCardLabel(m_fields.totalText, QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(a.name()), nullptr);
    total->setObjectName(QStringLiteral("order-list-card-total"));
    metrics->addWidget(listCardMetric(l10n.total(), total, body), 1);
    auto* elapsedBox = new QWidget();
    auto* elapsedRow = new QHBoxLayout(elapsedBox);
    elapsedRow->setContentsMargins(0, 0, 0, 0);
    elapsedRow->setSpacing(4);
    elapsedRow->addWidget(new IconLabel(MaterialIcon::schedule, 14, theme::mutedText, elapsedBox));
    auto* elapsedText = listCardLabel(m_fields.elapsedText, QStringLiteral("color: %1;").arg(theme::mutedText.name()), elapsedBox);
    elapsedText->setObjectName(QStringLiteral("order-list-card-elapsed"));
    elapsedRow->addWidget(elapsedText);
    // The caption follows the program's language, not the system's.
    metrics->addWidget(listCardMetric(l10n.orderServiceDuration(), elapsedBox, body), 1);
    column->addLayout(metrics);
    if (m_fields.progress) {
        m_fields.progress->setParent(body);
        column->addWidget(m_fields.progress);
    }
    if (m_fields.supportingText) {
        auto* row = new QHBoxLayout();
        const bool delivery = m_fields.type == GenericOrderType::delivery;
        row->addWidget(new IconLabel(delivery ? MaterialIcon::deliveryDining : MaterialIcon::info, 16,
                                     delivery ? QColor(0xEF, 0x6C, 0x00) : theme::mutedText, body));
        auto* text = new ElidedLabel(*m_fields.supportingText, body);
        text->setObjectName(QStringLiteral("order-list-card-supporting"));
        text->setTextFormat(Qt::PlainText);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    // These come last because they style the divider made above. The first call gives the card its
    // resting frame, the second starts the pulse if the fields ask for it.
    refreshBorder(0);
    setHighlight(m_fields.highlight);
}

// Settled wins over open: an open order that is settled is green, an open unsettled one has the
// open colour, and one neither settled nor open is grey.
QColor OrderListItemCard::accent() const
{
    if (m_fields.isSettled)
        return kSettledAccent;
    return m_fields.isOpen ? kOpenAccent : kOtherAccent;
}

QString OrderListItemCard::authorText() const
{
    if (!m_fields.orderNumber)
        return m_fields.authorLabel;
    return m_fields.authorLabel + QStringLiteral(" · #") + formatOrderNumber(*m_fields.orderNumber);
}

QList<OrderMenuEntry> OrderListItemCard::menuEntries() const
{
    return OrdersBoardModel::listCardMenu(m_l10n, m_fields.type, m_fields.canDelete);
}

// Removal has a callback of its own; the other kinds of entry share onMenuAction and are told
// apart by their action.
void OrderListItemCard::choose(const OrderMenuEntry& entry)
{
    if (entry.kind == OrderMenuEntry::Kind::remove) {
        if (m_fields.onDelete)
            m_fields.onDelete();
    } else if (m_fields.onMenuAction) {
        m_fields.onMenuAction(entry.action);
    }
}

// Can be called again with the same value: on during a pulse leaves that pulse running, off
// returns to the resting frame. The flag is stored first because refreshBorder reads it for the
// divider.
void OrderListItemCard::setHighlight(bool on)
{
    m_fields.highlight = on;
    if (!on) {
        if (m_glow)
            m_glow->stop();
        // m_glow is a QPointer, so the delete clears it and the next switch-on makes a new
        // animation. Deleting null, when nothing pulses, does nothing.
        delete m_glow;
        refreshBorder(0);
        return;
    }
    if (m_glow)
        return;
    m_glow = new QVariantAnimation(this);
    // The value climbs to 1 at half time and falls back to 0, so the endless loop joins without a
    // jump: 0.5 at 650 ms, 1 at 1300 ms, 0 at 2600 ms.
    m_glow->setStartValue(0.0);
    m_glow->setKeyValueAt(0.5, 1.0);
    m_glow->setEndValue(0.0);
    m_glow->setDuration(2600); // 1300 ms each way
    m_glow->setLoopCount(-1);
    connect(m_glow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { refreshBorder(v.toDouble()); });
    m_glow->start();
}

bool OrderListItemCard::isPulsing() const { return m_glow && m_glow->state() == QAbstractAnimation::Running; }

// Mixes each colour channel from the accent (glow 0) to the dark red (glow 1). For the open accent
// at glow 0.5, red goes 185 + (142 - 185) * 0.5 = 163.5, cut to 163. The divider follows the mix
// during a highlight and is plain border grey otherwise.
void OrderListItemCard::refreshBorder(double glow)
{
    const QColor a = accent();
    const QColor strong(0x8E, 0x1B, 0x10);
    const QColor mixed(int(a.red() + (strong.red() - a.red()) * glow), int(a.green() + (strong.green() - a.green()) * glow),
                       int(a.blue() + (strong.blue() - a.blue()) * glow));
    // The selector by name keeps the fill and the border on the card itself; without it the child
    // widgets would take them too.
    setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 14px; }").arg(objectName(), mixed.name()));
    if (m_divider)
        m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(m_fields.highlight ? mixed.name() : theme::border.name()));
}

// A tap counts when the left button is released inside the card, so a press dragged out and let go
// elsewhere does nothing.
void OrderListItemCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_fields.onTap)
        m_fields.onTap();
    QFrame::mouseReleaseEvent(event);
}

void OrderListItemCard::openMenu()
{
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed. Each
    // action copies its entry, since the list being looped over is gone by the time of a click.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& entry : menuEntries()) {
        auto* action = menu->addAction(entry.label);
        connect(action, &QAction::triggered, this, [this, entry] { choose(entry); });
    }
    menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

} // namespace mesavo::ui
