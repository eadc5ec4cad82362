/*
 * Draws one order line as a card that a click folds or unfolds, and passes the user's edits on
 * through callbacks. Item, index and read-only flag come in through the constructor or setItem.
 * rebuild turns them, with the product and update mark from the app state, into a fresh card body,
 * collapsed or expanded. State notifications and setItem go through rebuildIfChanged, which
 * compares a key of what is shown; a toggle rebuilds directly. The buttons don't change the stored
 * item: they call the callbacks, and a new quantity or served mark shows once setItem delivers it.
 * The update capsule sits outside the body, so it outlives rebuilds.
 */
#include "ticket/ticket_item_tile.h"

#include "items/qty_button.h"
#include "items/stock_settings.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "ticket/ticket_line_rules.h"
#include "ticket/update_badge.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui {

namespace {

const QColor kServedGreen{0x38, 0x8E, 0x3C};

// The icon colour is fixed at creation: a disabled button gets the outline colour whatever the
// caller passed. Calling setEnabled later would not recolour it, which suits the control bar
// because the bar is made anew on each rebuild.
QToolButton* barButton(MaterialIcon icon, const QColor& color, const QString& tip, bool enabled, const QString& name,
                       QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, enabled ? color : theme::outline, 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    button->setToolTip(tip);
    button->setEnabled(enabled);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The reset is appended after the caller's style, so that style has to end with a semicolon, and a
// background or border set in it loses to the later declaration. buildCollapsed takes the reset
// out again for its quantity badge.
QLabel* rowLabel(const QString& text, const QString& style, QWidget* parent, const QString& name = QString())
{
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setStyleSheet(style + QStringLiteral(" background: transparent; border: none;"));
    return label;
}

} // namespace

// --- TicketPill ---

TicketPill::TicketPill(const QString& label, const QColor& color, QWidget* parent) : QFrame(parent)
{
    // The name doubles as the style sheet selector. Tying the rule to it keeps the fill and border
    // on the frame; the label inside is a QFrame too and would pick up a rule written for that
    // class.
    setObjectName(QStringLiteral("ticket-pill"));
    QColor fill = color;
    // Fill and edge are the text colour at lower opacity, written with HexArgb because the plain
    // name would drop the alpha. For the served green #388E3C, 0.12 gives #1e388e3c and 0.4 gives
    // #66388e3c.
    fill.setAlphaF(0.12);
    QColor edge = color;
    edge.setAlphaF(0.4);
    setStyleSheet(QStringLiteral("#ticket-pill { background: %1; border: 1px solid %2; border-radius: 9px; }")
                      .arg(fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 1, 7, 1);
    auto* text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("ticket-pill-label"));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; font-weight: 600; border: none; background: transparent;")
                            .arg(color.name()));
    row->addWidget(text);
    // Fixed in both directions, so a pill keeps the size of its text when the row beside it has
    // room to spare.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// --- BlinkingItemWrapper ---

BlinkingItemWrapper::BlinkingItemWrapper(const AppLocalizations& l10n, QWidget* child, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_tag(new UpdateCapsule(this)), m_pulse(new CapsulePulse(m_tag, 0.5, 700))
{
    // The capsule and the child share one row. A hidden widget takes no room in a box layout, so
    // without an update the child has the full width, and showing the capsule pushes it aside.
    // Adding the child to the row also makes this wrapper its parent. The pulse is built on m_tag,
    // so m_tag has to stay declared before m_pulse.
    setObjectName(QStringLiteral("ticket-item-blink"));
    m_tag->setObjectName(QStringLiteral("ticket-item-update-tag"));
    m_tag->setShape(6, 2);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_tag, 0, Qt::AlignVCenter);
    row->addWidget(child, 1);
    m_tag->hide();
}

// Blinking needs both the flag and a type: a mark without a type counts as no mark, since there
// would be no icon, label or colour to show. Stopping also ends the pulse, so it doesn't run on
// for a hidden capsule. Calling this again with another type replaces the capsule's content.
void BlinkingItemWrapper::setBlink(bool shouldBlink, std::optional<GarcomUpdateType> type)
{
    if (!shouldBlink || !type) {
        m_pulse->setRunning(false);
        m_tag->hide();
        return;
    }
    const auto config = UpdateBadgeConfig::getConfig(*type, m_l10n);
    m_tag->setContent(config.icon, config.label, config.color);
    m_tag->show();
    m_pulse->setRunning(true);
}

// Asks whether the capsule is shown relative to this wrapper, so the answer is right even while
// the ticket itself is hidden or not yet on screen, where isVisible would be false.
bool BlinkingItemWrapper::isBlinking() const
{
    return m_tag->isVisibleTo(this);
}

// --- TicketItemTile ---

TicketItemTile::TicketItemTile(const DesktopScope& scope, QString orderId, GenericOrderItem item, int index,
                               std::shared_ptr<QSet<int>> expandedIndexes, TicketItemCallbacks callbacks, bool readOnly,
                               QWidget* parent)
    : QWidget(parent), m_scope(scope), m_orderId(std::move(orderId)), m_item(std::move(item)), m_index(index),
      m_expanded(expandedIndexes ? std::move(expandedIndexes) : std::make_shared<QSet<int>>()),
      m_callbacks(std::move(callbacks)), m_readOnly(readOnly), m_card(new QFrame()),
      m_wrapper(new BlinkingItemWrapper(scope.l10n, m_card, this))
{
    // The tile is found by its index in the order, so setItem renames it when the line moves.
    setObjectName(QStringLiteral("ticket-item-%1").arg(m_index));
    // Never taller than its content: the stretches inside would otherwise claim a share of the list's spare room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The card was created without a parent and became the wrapper's child when passed to it, so
    // Qt deletes it with the tile. m_card has to stay declared before m_wrapper, because the
    // wrapper's initialiser uses it. The card's name is the selector for the style that rebuild
    // sets.
    m_card->setObjectName(QStringLiteral("ticket-item-card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wrapper);
    // Passing the card as parent installs the layout on it, which is why the following line and
    // rebuild can reach it through m_card->layout().
    new QVBoxLayout(m_card);
    m_card->layout()->setContentsMargins(12, 10, 12, 10);
    // The listener captures this, so the destructor has to remove it, and the state has to outlive
    // the tile. Notifications go through the key check, not straight to rebuild.
    m_listener = m_scope.state.addListener([this] { rebuildIfChanged(); });
    rebuild();
}

TicketItemTile::~TicketItemTile()
{
    m_scope.state.removeListener(m_listener);
}

// Takes the line's new data and position. The expanded state belongs to the index, not to the
// item: a tile moved from index 3 to 2 takes over whatever the shared set holds for 2.
void TicketItemTile::setItem(GenericOrderItem item, int index, bool readOnly)
{
    m_item = std::move(item);
    m_index = index;
    m_readOnly = readOnly;
    setObjectName(QStringLiteral("ticket-item-%1").arg(m_index));
    rebuildIfChanged();
}

// A text fingerprint of what the row shows: line and product as JSON, then index, read-only,
// expanded, update type and currency. An unmarked, editable, collapsed line at index 2 with no
// currency code ends in "|2|0|0|-1|". Whatever else rebuild comes to depend on has to be added
// here, or the row keeps its old look.
QString TicketItemTile::lookKey() const
{
    const auto& state = m_scope.state;
    const bool marked = state.hasItemUpdate(m_orderId, m_item.productId, m_index);
    const auto type = marked ? state.getItemUpdateType(m_orderId, m_item.productId, m_index) : std::nullopt;
    // The arg calls bind to the suffix alone, before the +, so a note containing "%1" in the JSON
    // is not taken for a placeholder.
    return QString::fromStdString(m_item.toJson().dump() + ticketLineProduct(state.products(), m_item).toJson().dump())
           + QStringLiteral("|%1|%2|%3|%4|%5")
                 .arg(m_index)
                 .arg(m_readOnly)
                 .arg(isExpanded())
                 .arg(type ? int(*type) : -1)
                 .arg(state.businessCurrencyCode().value_or(QString()));
}

void TicketItemTile::rebuildIfChanged()
{
    // The ticket refreshes every row on each order event and the state notifies on every change: only a row
    // whose look changed is built again.
    if (m_cardBody && lookKey() == m_lookKey)
        return;
    rebuild();
}

// QSet::remove returns true only if the index was there, so one call both tests and folds;
// otherwise the index is inserted and the row unfolds. The set is shared with whoever passed it
// in, so the choice outlives this tile if the same set is given to its successor.
void TicketItemTile::toggle()
{
    if (!m_expanded->remove(m_index))
        m_expanded->insert(m_index);
    rebuild();
}

// Acts on release, and only if the pointer is still over the row, so a press dragged off the row
// does nothing. Clicks on the labels arrive here because rebuild makes them transparent to the
// mouse, while an enabled button accepts its own release.
void TicketItemTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TicketItemTile::rebuild()
{
    if (m_cardBody) {
        // Out of the tree at once (a press inside it may have led here), deleted once its events are done.
        m_card->layout()->removeWidget(m_cardBody);
        // Detaching the old body now, not when it is deleted, also means that a search by object
        // name under the tile finds only the new widgets.
        m_cardBody->hide();
        m_cardBody->setParent(nullptr);
        m_cardBody->deleteLater();
    }
    // Recorded on each build, including those from toggle, which skips the comparison; the next
    // state notification then finds an equal key and leaves the row alone.
    m_lookKey = lookKey();
    const auto& state = m_scope.state;
    const Product product = ticketLineProduct(state.products(), m_item);
    const bool expanded = isExpanded();
    // Read-only decides the background before expanded does, while the border looks at expanded
    // alone: a read-only row that is unfolded is grey with the warm border.
    m_card->setStyleSheet(QStringLiteral("#ticket-item-card { background: %1; border: 1px solid %2; border-radius: 14px; }")
                              .arg(m_readOnly ? QStringLiteral("#F5F6F7") : expanded ? QStringLiteral("#FFF8F5") : QStringLiteral("white"),
                                   expanded ? QStringLiteral("#E8B8A6") : theme::border.name()));
    m_cardBody = new QWidget(m_card);
    m_cardBody->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* column = new QVBoxLayout(m_cardBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (expanded)
        buildExpanded(column, product);
    else
        buildCollapsed(column, product);
    m_card->layout()->addWidget(m_cardBody);
    // Labels let the press through to the row; only buttons keep theirs.
    for (auto* label : m_cardBody->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    const bool marked = state.hasItemUpdate(m_orderId, m_item.productId, m_index);
    // Done on each rebuild, since the capsule is not part of the body and would otherwise keep
    // showing a mark that has been cleared.
    m_wrapper->setBlink(marked, marked ? state.getItemUpdateType(m_orderId, m_item.productId, m_index) : std::nullopt);
}

// Three columns: quantity badge, text and total with chevron. Only the middle one stretches.
// Chips, pizza summary and note are added only when there is something to show, so a plain line
// stays one row high.
void TicketItemTile::buildCollapsed(QVBoxLayout* column, const Product& product)
{
    const auto& l10n = m_scope.l10n;
    const auto currency = AppCurrency::formatOf(m_scope.state);
    const QString grey = QStringLiteral("color: #9E9E9E;");
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* qty = rowLabel(m_item.displayQuantityLabel(l10n),
                         QStringLiteral("font-family: 'Liberation Mono'; font-weight: 700; font-size: 13px; padding: 6px 8px;"
                                        " border-radius: 8px; ") +
                             (m_readOnly ? QStringLiteral("color: #9E9E9E; background: #ECEFF1;") : QStringLiteral("color: #B94C2D; background: #FFEFE7;")),
                         m_cardBody, QStringLiteral("ticket-item-qty"));
    // Removes the reset that rowLabel appended; being the later declaration, it would hide the
    // badge's own background. The "border: none" part stays.
    qty->setStyleSheet(qty->styleSheet().replace(QStringLiteral(" background: transparent;"), QString()));
    top->addWidget(qty, 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(4);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    QString nameStyle = QStringLiteral("font-weight: 700; font-size: 14px;");
    // Served is tested before read-only, so a line that is both keeps its strikethrough; both
    // cases use the same grey.
    if (m_item.served)
        nameStyle += QStringLiteral(" text-decoration: line-through; color: #9E9E9E;");
    else if (m_readOnly)
        nameStyle += grey;
    auto* name = rowLabel(product.name, nameStyle, m_cardBody, QStringLiteral("ticket-item-name"));
    // An explicit minimum replaces the label's own, which would be the width of its text; the row
    // can then shrink below a long name. The text itself is cut with an ellipsis at 360 px.
    name->setMinimumWidth(40);
    name->setText(name->fontMetrics().elidedText(product.name, Qt::ElideRight, 360));
    nameRow->addWidget(name, 1);
    if (m_item.served)
        nameRow->addWidget(new TicketPill(m_scope.l10n.uiServido().toUpper(), kServedGreen, m_cardBody));
    if (m_readOnly) {
        auto* lock = new IconLabel(MaterialIcon::lockOutline, 14, theme::outline, m_cardBody);
        lock->setObjectName(QStringLiteral("ticket-item-lock"));
        nameRow->addWidget(lock);
    }
    middle->addLayout(nameRow);
    const auto chips = collapsedAdditionChips(m_scope.state.products(), m_item, l10n);
    if (!chips.isEmpty()) {
        auto* chipBox = new QWidget(m_cardBody);
        chipBox->setObjectName(QStringLiteral("ticket-item-chips"));
        auto* flow = new FlowLayout(chipBox, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto& text : chips) {
            auto* chip = new QLabel(text, chipBox);
            chip->setObjectName(QStringLiteral("ticket-item-chip"));
            chip->setStyleSheet(QStringLiteral("background: #F1F3F4; color: #4A5257; border-radius: 8px; padding: 2px 7px; font-size: 11px;"));
            flow->addWidget(chip);
        }
        middle->addWidget(chipBox);
    }
    if (m_item.pizzaSelection) {
        auto* pizza = rowLabel(m_item.pizzaSelection->summary(l10n), QStringLiteral("color: #747B87; font-size: 12px;"), m_cardBody,
                               QStringLiteral("ticket-item-pizza"));
        pizza->setWordWrap(true);
        // Room for two lines plus 2 px: a line spacing of 15 gives 32. Longer text is clipped
        // here, and so is the note below; the expanded card sets no such limit.
        pizza->setMaximumHeight(pizza->fontMetrics().lineSpacing() * 2 + 2);
        middle->addWidget(pizza);
    }
    if (m_item.note && !m_item.note->isEmpty()) {
        auto* noteRow = new QHBoxLayout();
        noteRow->setSpacing(4);
        noteRow->addWidget(new IconLabel(MaterialIcon::editNote, 14, theme::mutedText, m_cardBody), 0, Qt::AlignTop);
        auto* note = rowLabel(*m_item.note, QStringLiteral("color: #747B87; font-size: 12px; font-style: italic;"), m_cardBody,
                              QStringLiteral("ticket-item-note"));
        note->setWordWrap(true);
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
        noteRow->addWidget(note, 1);
        middle->addLayout(noteRow);
    }
    middle->addStretch(1); // a row taller than its text (price and chevron beside it) keeps the text at the top
    top->addLayout(middle, 1);
    auto* right = new QVBoxLayout();
    right->setSpacing(4);
    auto* total = rowLabel(currency.format(TicketLineAmounts::of(m_item).total()),
                           QStringLiteral("font-weight: 700; font-size: 14px;") + (m_readOnly ? grey : QString()), m_cardBody,
                           QStringLiteral("ticket-item-total"));
    total->setAlignment(Qt::AlignRight);
    right->addWidget(total);
    auto* chevron = new IconLabel(MaterialIcon::keyboardArrowDown, 18, theme::mutedText, m_cardBody);
    chevron->setObjectName(QStringLiteral("ticket-item-chevron"));
    right->addWidget(chevron, 0, Qt::AlignRight);
    right->addStretch();
    top->addLayout(right);
    column->addLayout(top);
}

// The unfolded card: name and total, the split into base and additions, the uncut note, pizza
// details, one row per addition and the control bar. The total comes from the same
// TicketLineAmounts calculation as in the collapsed row, so folding doesn't change the figure.
void TicketItemTile::buildExpanded(QVBoxLayout* column, const Product& product)
{
    const auto& l10n = m_scope.l10n;
    const auto currency = AppCurrency::formatOf(m_scope.state);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    auto* name = rowLabel(product.name,
                          QStringLiteral("font-weight: 700; font-size: 15px;") +
                              (m_item.served ? QStringLiteral(" text-decoration: line-through; color: #9E9E9E;") : QString()),
                          m_cardBody, QStringLiteral("ticket-item-name"));
    top->addWidget(name, 1);
    if (m_item.served)
        top->addWidget(new TicketPill(m_scope.l10n.uiServido().toUpper(), kServedGreen, m_cardBody));
    if (m_readOnly) {
        auto* lock = new IconLabel(MaterialIcon::lockOutline, 14, theme::outline, m_cardBody);
        lock->setObjectName(QStringLiteral("ticket-item-lock"));
        top->addWidget(lock);
    }
    auto* total = rowLabel(currency.format(TicketLineAmounts::of(m_item).total()), QStringLiteral("font-weight: 700; font-size: 14px;"),
                           m_cardBody, QStringLiteral("ticket-item-total"));
    top->addWidget(total);
    top->addWidget(new IconLabel(MaterialIcon::keyboardArrowUp, 18, theme::mutedText, m_cardBody));
    column->addLayout(top);

    const auto amounts = TicketLineAmounts::of(m_item);
    QString breakdown = l10n.uiBase(currency.format(amounts.base));
    // The additions part is left out when it is zero, so a plain line shows just its base.
    if (amounts.additions > 0)
        breakdown += QStringLiteral("   ") + l10n.uiAdic2(currency.format(amounts.additions));
    column->addWidget(rowLabel(breakdown, QStringLiteral("color: #747B87; font-size: 12px;"), m_cardBody,
                               QStringLiteral("ticket-item-breakdown")));
    if (m_item.note && !m_item.note->isEmpty()) {
        auto* noteRow = new QHBoxLayout();
        noteRow->addWidget(new IconLabel(MaterialIcon::editNote, 14, theme::mutedText, m_cardBody), 0, Qt::AlignTop);
        auto* note = rowLabel(*m_item.note, QStringLiteral("color: #4A5257; font-size: 12px; font-style: italic;"), m_cardBody,
                              QStringLiteral("ticket-item-note"));
        note->setWordWrap(true);
        noteRow->addWidget(note, 1);
        column->addLayout(noteRow);
    }
    if (m_item.pizzaSelection)
        for (const auto& text : m_item.pizzaSelection->detailLines(l10n))
            column->addWidget(rowLabel(text, QStringLiteral("color: #4A5257; font-size: 12px;"), m_cardBody));
    for (const auto& [id, count] : m_item.additions) {
        // An addition can stay in the map with a count of zero; such entries get no row.
        if (count <= 0)
            continue;
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(rowLabel(l10n.uiX3(QString::number(count)),
                                QStringLiteral("color: #3F51B5; font-weight: 700; font-size: 11px;"), m_cardBody));
        row->addWidget(rowLabel(ticketAdditionProduct(m_scope.state.products(), id).name, QStringLiteral("font-size: 12px;"), m_cardBody), 1);
        // The label gives the count per unit, the amount covers the whole line: an addition at
        // 2.50, twice on each of 3 units, reads as 2 but costs 2.50 * 2 * 3 = 15.00. An addition
        // with no stored price counts as 0.
        row->addWidget(rowLabel(currency.format(m_item.additionPrices.value(id, 0.0) * count * m_item.quantity),
                                QStringLiteral("font-size: 12px; color: #4A5257;"), m_cardBody));
        column->addLayout(row);
    }
    column->addWidget(controlBar(product));
}

// Builds the buttons for the unfolded card. Lines sold by weight get a single weight button in
// place of minus, count and plus, and no additions button. Callbacks may be empty, so the handlers
// test them before calling.
QWidget* TicketItemTile::controlBar(const Product& product)
{
    const auto& l10n = m_scope.l10n;
    auto* bar = new QWidget(m_cardBody);
    bar->setObjectName(QStringLiteral("ticket-item-bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(6);
    // A served line is locked like a read-only one, apart from the served button, which stays
    // enabled so that the mark can be taken back.
    const bool editable = !m_readOnly && !m_item.served;
    // The handlers keep their own copies of line and index, so they act on what the bar was built
    // from. The plus button is the exception: addUnit reads the members when pressed.
    const GenericOrderItem line = m_item;
    const int index = m_index;
    if (m_item.saleMode == ProductSaleMode::weight) {
        auto* weight = new QPushButton(makeIcon(MaterialIcon::scale, editable ? theme::primary : theme::outline, 18),
                                       m_item.displayQuantityLabel(l10n), bar);
        weight->setObjectName(QStringLiteral("ticket-item-weight"));
        weight->setProperty(variant::property, variant::outlined);
        weight->setEnabled(editable);
        connect(weight, &QPushButton::clicked, this, [this, line, index] {
            if (!m_callbacks.onWeightChange)
                return;
            // Without a stored weight the quantity stands in for it: a line with quantity 2 and no
            // weight passes 2.0.
            const double kg = line.weightKg.value_or(double(line.quantity));
            auto task = m_callbacks.onWeightChange(line, kg, index);
            // The lambda captures nothing and takes the task as a parameter, because parameters
            // are moved into the coroutine's frame, whereas captures would die with the temporary
            // lambda. Its bool result is dropped.
            startDetached([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)), "ticket weight");
        });
        row->addWidget(weight);
    } else {
        auto* minus = new QtyButton(MaterialIcon::remove, [this, line, index] {
            // Minus goes from 3 to 2 but stops at 1; taking the last unit off is left to the
            // remove button.
            if (line.quantity <= 1 || !m_callbacks.onQuantityChange)
                return;
            auto task = m_callbacks.onQuantityChange(line, line.quantity - 1, index);
            startDetached([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)), "ticket minus");
        }, editable, bar);
        minus->setObjectName(QStringLiteral("ticket-item-minus"));
        row->addWidget(minus);
        auto* count = new QLabel(QString::number(m_item.quantity), bar);
        count->setObjectName(QStringLiteral("ticket-item-quantity"));
        count->setMinimumWidth(24);
        count->setAlignment(Qt::AlignCenter);
        count->setStyleSheet(QStringLiteral("font-family: 'Liberation Mono'; font-weight: 700; font-size: 14px;"));
        row->addWidget(count);
        // Needs an active product as well as an editable line, while minus stays usable for an
        // inactive one. The stock check waits until the press, in addUnit, so a refusal can be
        // explained.
        auto* plus = new QtyButton(MaterialIcon::add, [this] { startDetached(addUnit(), "ticket plus"); },
                                   editable && product.active, bar);
        plus->setObjectName(QStringLiteral("ticket-item-plus"));
        row->addWidget(plus);
    }
    const QString servedTip = l10n.uiItemServidoNaoPodeAlterar();
    auto* note = barButton(MaterialIcon::editNote, theme::onSurface, m_item.served ? servedTip : l10n.note(), editable,
                           QStringLiteral("ticket-item-note-button"), bar);
    // Capturing product by value copies it; the reference points to a local of rebuild that is
    // gone by the time of a click.
    connect(note, &QToolButton::clicked, this, [this, product, line, index] {
        if (m_callbacks.onEditNote)
            m_callbacks.onEditNote(product, line, index);
    });
    row->addWidget(note);
    if (m_item.saleMode != ProductSaleMode::weight) {
        auto* additions = barButton(MaterialIcon::playlistAdd, theme::onSurface, m_item.served ? servedTip : l10n.additionsTitle(),
                                    editable, QStringLiteral("ticket-item-additions"), bar);
        connect(additions, &QToolButton::clicked, this, [this, product, line, index] {
            if (m_callbacks.onEditAdditions)
                m_callbacks.onEditAdditions(product, line, index);
        });
        row->addWidget(additions);
    }
    auto* served = barButton(m_item.served ? MaterialIcon::checkCircle : MaterialIcon::radioButtonChecked,
                             m_item.served ? kServedGreen : theme::mutedText, l10n.uiServido(), !m_readOnly,
                             QStringLiteral("ticket-item-served"), bar);
    // An unserved line shows an empty box, replacing the icon given to barButton. The colour has
    // to repeat the read-only choice because setIcon bypasses the one made there.
    if (!m_item.served)
        served->setIcon(makeIcon(MaterialIcon::checkBoxOutlineBlank, m_readOnly ? theme::outline : theme::mutedText, 20));
    connect(served, &QToolButton::clicked, this, [this, line, index] {
        // Sends the opposite of the mark the bar was built with: a line shown as served asks for
        // false.
        if (m_callbacks.onServedChange)
            m_callbacks.onServedChange(line, !line.served, index);
    });
    row->addWidget(served);
    row->addStretch();
    auto* remove = barButton(MaterialIcon::deleteOutline, m_item.served ? theme::outline : theme::error,
                             m_item.served ? l10n.uiItemServidoNaoPodeExcluir() : l10n.uiRemover(), editable,
                             QStringLiteral("ticket-item-remove"), bar);
    connect(remove, &QToolButton::clicked, this, [this, line, index] {
        if (m_callbacks.onRemove)
            m_callbacks.onRemove(line, index);
    });
    row->addWidget(remove);
    return bar;
}

// Asks for one more unit, after checking at the moment of the press whether the product and stock
// settings allow it. A refusal is shown as a snackbar and ends the call before the callback is
// reached.
QCoro::Task<> TicketItemTile::addUnit()
{
    if (m_readOnly)
        co_return;
    const auto& state = m_scope.state;
    if (const auto refusal = ticketPlusRefusal(state.products(), m_item, StockSettings::of(state), m_scope.l10n)) {
        showSnackbar(this, SnackbarRequest(*refusal));
        co_return;
    }
    if (!m_callbacks.onQuantityChange)
        co_return;
    QPointer<TicketItemTile> self(this);
    // The new quantity is only a request, say 3 for a line of 2; m_item keeps the old one until
    // setItem brings the changed line.
    auto task = m_callbacks.onQuantityChange(m_item, m_item.quantity + 1, m_index);
    co_await std::move(task);
    Q_UNUSED(self);
}

} // namespace mesavo::ui
