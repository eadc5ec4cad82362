/*
 * Runs the desktop form for a new order around one draft, m_draft, which the type cards, the field
 * panel and the summary tiles show and change. A change of type or customer goes through setType,
 * which rebuilds the fields from the draft and repaints the cards and the summary. The courier's
 * name and cost live in the editor widget until setType or submit copies them back, so that copy
 * has to come before the editor is replaced or the draft is read. ask opens the dialog and waits
 * for it; submit leaves the arguments in m_result and accepts, and any other way of closing
 * answers none.
 */
#include "orders/creation/desktop_new_order_dialog.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "orders/creation/customer_pickers.h"
#include "orders/creation/customer_search.h"
#include "orders/creation/delivery_courier_editor.h"
#include "orders/creation/order_form_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

using namespace orders;

namespace {

// Both thresholds are compared with the width of the widget being arranged, not with the dialog's,
// and a width equal to the threshold counts as wide.
constexpr int kWideBody = 760;
constexpr int kTypeColumnWidth = 252;
constexpr int kWideSummary = 480;

// Titles and descriptions are pointers to AppLocalizations methods, so the table can be static:
// the text is fetched through m_l10n only when a widget needs it.
struct NewOrderTypeRow {
    GenericOrderType type;
    QString (AppLocalizations::*title)() const;
    QString (AppLocalizations::*description)() const;
    MaterialIcon icon;
};

// The row order is the order of the cards on screen. refreshTypeCards pairs m_typeCards[i] with
// row i of this table, so buildBody has to add exactly one card per row, in this order.
const NewOrderTypeRow kNewOrderTypes[] = {
    {GenericOrderType::mesa, &AppLocalizations::table, &AppLocalizations::newOrderTableDescription, MaterialIcon::tableRestaurant},
    {GenericOrderType::balcao, &AppLocalizations::counter, &AppLocalizations::newOrderCounterDescription, MaterialIcon::storefront},
    {GenericOrderType::delivery, &AppLocalizations::delivery, &AppLocalizations::newOrderDeliveryDescription,
     MaterialIcon::deliveryDining},
};

// The reference points into the static table, so it stays valid for callers to keep.
const NewOrderTypeRow& newOrderTypeRow(GenericOrderType type)
{
    for (const auto& row : kNewOrderTypes)
        if (row.type == type)
            return row;
    // A type without a row gets the first one, so callers have an icon and texts to show for any
    // value.
    return kNewOrderTypes[0];
}

// The content follows the viewport's width, so text wraps and the area scrolls only vertically.
QScrollArea* newOrderScroll(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The viewport is a widget of its own and fills its background separately from the area, so
    // transparency has to be set here too.
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// The type column and the data panel: side by side, each scrolling by itself, from 760 px; narrower, one
// under the other in one scrolling column.
class NewOrderBody : public QWidget {
public:
    // Both widgets arrive without a parent and get one from the scroll areas. The wide form is
    // built at once, so there is a layout before the first resize; a first width under 760 then
    // rearranges it.
    NewOrderBody(QWidget* types, QWidget* panel, QWidget* parent)
        : QWidget(parent), m_types(types), m_panel(panel), m_layout(new QHBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(20);
        arrange(true);
    }

protected:
    // This runs for every size change, but arrange returns early while the width stays on the same
    // side of the threshold, so dragging the window edge does not rebuild anything until it is
    // crossed.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width() >= kWideBody);
    }

private:
    // Moves the same two widgets between the two forms instead of creating new ones, so typed
    // text, focusable fields and the dialog's pointers into the panel survive a change of width.
    void arrange(bool wide)
    {
        // m_wide starts as true, so without m_arranged the constructor's arrange(true) would
        // return here and leave the body empty.
        if (m_arranged && wide == m_wide)
            return;
        m_arranged = true;
        m_wide = wide;
        // A scroll area deletes the widget it holds, so the content is taken out first. From the
        // wide form that gives m_types or m_panel, which are kept; from the narrow form it gives
        // the column around both, which is dropped. That deletion is deferred, which leaves time
        // to lift the two widgets out of the column below.
        for (auto* area : findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto* inner = area->takeWidget(); inner && inner != m_types && inner != m_panel)
                inner->deleteLater();
            area->deleteLater();
            // Deferred deletion alone would leave the old area as a child until the event loop
            // runs. Detaching it now removes it from the layout and keeps the next arrange from
            // finding it again.
            area->setParent(nullptr);
        }
        // This has to happen before control returns to the event loop: in the narrow form both are
        // still children of the column that is waiting to be deleted, and would go with it.
        m_types->setParent(nullptr);
        m_panel->setParent(nullptr);
        if (wide) {
            auto* typesArea = newOrderScroll(this);
            typesArea->setObjectName(QStringLiteral("desktop-new-order-types"));
            typesArea->setFixedWidth(kTypeColumnWidth);
            m_types->setMaximumWidth(QWIDGETSIZE_MAX);
            typesArea->setWidget(m_types);
            // setWidget switches the widget's background fill on, so it has to be switched off
            // after that call, not before.
            m_types->setAutoFillBackground(false); // the dialog's white shows through
            auto* panelArea = newOrderScroll(this);
            panelArea->setObjectName(QStringLiteral("desktop-new-order-fields"));
            panelArea->setWidget(m_panel);
            m_panel->setAutoFillBackground(false); // the dialog's white shows through
            m_layout->addWidget(typesArea);
            // The panel takes what the fixed column leaves: in a body of 760 px that is 760 - 252
            // - 20 = 488 px.
            m_layout->addWidget(panelArea, 1);
        } else {
            auto* area = newOrderScroll(this);
            area->setObjectName(QStringLiteral("desktop-new-order-column"));
            auto* column = new QWidget();
            auto* columnLayout = new QVBoxLayout(column);
            columnLayout->setContentsMargins(0, 0, 0, 0);
            columnLayout->setSpacing(16);
            columnLayout->addWidget(m_types);
            columnLayout->addWidget(m_panel);
            area->setWidget(column);
            column->setAutoFillBackground(false); // the dialog's white shows through
            m_layout->addWidget(area, 1);
        }
        // Qt hides a widget when its parent changes, so both have to be shown again after the
        // move.
        m_types->show();
        m_panel->show();
    }

    QWidget* m_types;
    QWidget* m_panel;
    QHBoxLayout* m_layout;
    bool m_wide = true;
    // False until the first arrange has run; from then on m_wide tells which form is on screen.
    bool m_arranged = false;
};

// The three summary tiles: side by side with equal widths from 480 px, else stacked.
class NewOrderSummaryTiles : public QWidget {
public:
    explicit NewOrderSummaryTiles(QWidget* parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(10);
    }
    // The equal stretch factor is what gives the tiles equal widths when they stand in a row.
    void add(QWidget* tile) { m_layout->addWidget(tile, 1); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The tiles can stack in a wide body and stand in a row in a narrower one. In a body of
        // 760 px the panel has 488, less 36 and 28 of margins, so about 424 px remain and they
        // stack; at 759 px the single column leaves about 695 and they stand side by side.
        m_layout->setDirection(event->size().width() >= kWideSummary ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout* m_layout;
};

// Builds an icon with a heading and a wrapped text. titleOut and textOut receive the labels whose
// text changes later; null means the caller has no need to touch that label again.
QWidget* newOrderSummaryTile(MaterialIcon icon, const QString& title, const QString& text, const QString& name, QLabel** titleOut,
                     QLabel** textOut, QWidget* parent)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(name);
    // The name doubles as the style's id selector, so the border is drawn on the frame alone and
    // not on the labels inside it. It therefore has to be a valid selector name.
    tile->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                            .arg(name, theme::border.name()));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new IconLabel(icon, 20, QColor(kAccent), tile), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* heading = plainLabel(title, tile);
    heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 13px;"));
    auto* value = plainLabel(text, tile);
    value->setObjectName(name + QStringLiteral("-text"));
    value->setWordWrap(true);
    value->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::mutedText.name()));
    texts->addWidget(heading);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    if (titleOut)
        *titleOut = heading;
    if (textOut)
        *textOut = value;
    return tile;
}

} // namespace

// Keeps a reference to l10n, which has to outlive the dialog, and takes over the inputs.
DesktopNewOrderDialog::DesktopNewOrderDialog(const AppLocalizations& l10n, NewOrderInputs inputs, QWidget* parent)
    : DesktopCustomerDialog(l10n,
                            Options{l10n.newOrder(), l10n.newOrderSubtitle(),
                                    MaterialIcon::receiptLong, nullptr, nullptr, 1020, 760, true},
                            parent),
      m_l10n(l10n), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("desktop-new-order-dialog"));
    // The draft has its own courier list, because a quick add replaces it; m_inputs keeps the one
    // given at the start. It is set before rebuildFields, which hands it to the editor.
    m_draft.couriers = m_inputs.couriers;
    // The frame's body and footer slots are filled here, once the form exists.
    auto* card = findChild<QWidget*>(QStringLiteral("desktop-dialog-card"));
    auto* column = qobject_cast<QVBoxLayout*>(card->layout());
    // The body slot is found by position: the second item of the card's column must be a
    // horizontal layout. A change to the base dialog's frame has to keep that, along with the
    // object names looked up here.
    auto* bodyRow = qobject_cast<QHBoxLayout*>(column->itemAt(1)->layout());
    bodyRow->addWidget(buildBody());
    auto* footer = findChild<QFrame*>(QStringLiteral("desktop-dialog-footer"));
    footer->layout()->addWidget(buildFooter());
    SnackbarHost::install(this);
    // These three use labels, cards and layouts that buildBody creates, so they can only run after
    // it.
    rebuildFields();
    refreshTypeCards();
    refreshSummary();
}

// Creates the parts that stay for the dialog's whole life and remembers the ones that change.
// Whatever depends on the type is left blank here and filled by rebuildFields, refreshTypeCards
// and refreshSummary.
QWidget* DesktopNewOrderDialog::buildBody()
{
    auto* types = new QWidget();
    auto* typesLayout = new QVBoxLayout(types);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    typesLayout->setSpacing(10);
    for (const auto& row : kNewOrderTypes) {
        auto* card = new QPushButton(types);
        // Push buttons in a QDialog are auto-default, so without this Enter pressed in a field
        // could click a type card.
        card->setAutoDefault(false);
        card->setObjectName(QStringLiteral("desktop-new-order-type-") + toStorage(row.type));
        // A click toggles a checkable button by itself, so clicking the chosen card would uncheck
        // it. The click also reaches setType, where refreshTypeCards sets the checked state from
        // the draft again.
        card->setCheckable(true);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(76);
        // The button has no text of its own, only child labels, so a screen reader needs the name
        // from here.
        card->setAccessibleName((m_l10n.*row.title)());
        auto* cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(12, 10, 12, 10);
        cardRow->setSpacing(12);
        cardRow->addWidget(accentIconTile(row.icon, 44, card));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = plainLabel((m_l10n.*row.title)(), card);
        title->setObjectName(QStringLiteral("type-title"));
        auto* description = plainLabel((m_l10n.*row.description)(), card);
        description->setObjectName(QStringLiteral("type-description"));
        description->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(description);
        cardRow->addLayout(texts, 1);
        auto* check = new IconLabel(MaterialIcon::checkCircle, 22, QColor(kAccent), card);
        check->setObjectName(QStringLiteral("type-check"));
        cardRow->addWidget(check);
        const auto type = row.type;
        connect(card, &QPushButton::clicked, this, [this, type] { setType(type); });
        typesLayout->addWidget(card);
        m_typeCards.append(card);
    }
    auto* note = plainLabel(
        m_l10n.newOrderItemsLaterNote(), types);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("background: #F3F4F6; border-radius: 10px; padding: 10px 12px; color: %1;"
                                       " font-size: 12px;")
                            .arg(theme::mutedText.name()));
    typesLayout->addWidget(note);
    typesLayout->addStretch(1);

    auto* panel = new QFrame();
    panel->setObjectName(QStringLiteral("desktop-new-order-panel"));
    panel->setStyleSheet(QStringLiteral("#desktop-new-order-panel { background: white; border: 1px solid %1;"
                                        " border-radius: 14px; }")
                             .arg(theme::border.name()));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(18, 16, 18, 18);
    panelLayout->setSpacing(14);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(12);
    // A fixed holder for the icon tile: refreshTypeCards swaps the tile inside it, so the heading
    // around it does not move.
    m_panelIcon = new QWidget(panel);
    m_panelIcon->setFixedSize(44, 44);
    new QHBoxLayout(m_panelIcon);
    m_panelIcon->layout()->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(m_panelIcon);
    auto* headingTexts = new QVBoxLayout();
    headingTexts->setSpacing(2);
    m_panelTitle = plainLabel(QString(), panel);
    m_panelTitle->setObjectName(QStringLiteral("desktop-new-order-panel-title"));
    m_panelTitle->setProperty(textRole::property, textRole::title);
    m_panelDescription = plainLabel(QString(), panel);
    m_panelDescription->setProperty(textRole::property, textRole::caption);
    headingTexts->addWidget(m_panelTitle);
    headingTexts->addWidget(m_panelDescription);
    heading->addLayout(headingTexts, 1);
    panelLayout->addLayout(heading);
    // Holds only the fields of the current type. rebuildFields empties and refills this layout, so
    // nothing permanent belongs in it.
    m_fields = new QWidget(panel);
    m_fieldsLayout = new QVBoxLayout(m_fields);
    m_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    m_fieldsLayout->setSpacing(12);
    panelLayout->addWidget(m_fields);

    auto* summary = new QFrame(panel);
    summary->setObjectName(QStringLiteral("desktop-new-order-summary"));
    summary->setStyleSheet(QStringLiteral("#desktop-new-order-summary { background: #FAFAFA; border: 1px solid %1;"
                                          " border-radius: 12px; }")
                               .arg(theme::border.name()));
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(14, 12, 14, 14);
    summaryLayout->setSpacing(4);
    auto* summaryTitle = plainLabel(m_l10n.newOrderSummaryTitle(), summary);
    summaryTitle->setProperty(textRole::property, textRole::subtitle);
    summaryLayout->addWidget(summaryTitle);
    auto* summaryNote = plainLabel(m_l10n.newOrderSummaryNote(), summary);
    summaryNote->setProperty(textRole::property, textRole::caption);
    summaryLayout->addWidget(summaryNote);
    summaryLayout->addSpacing(8);
    auto* tiles = new NewOrderSummaryTiles(summary);
    tiles->setObjectName(QStringLiteral("desktop-new-order-summary-tiles"));
    tiles->add(newOrderSummaryTile(MaterialIcon::person, m_l10n.customer(), QString(),
                           QStringLiteral("desktop-new-order-summary-customer"), nullptr, &m_customerSummary, tiles));
    auto* typeTile = newOrderSummaryTile(MaterialIcon::tableRestaurant, QString(), QString(),
                                         QStringLiteral("desktop-new-order-summary-type"), &m_typeTitle, &m_typeSummary,
                                         tiles);
    // The helper does not hand out the icon, so it is looked up by class; this works because a
    // tile holds a single IconLabel.
    m_typeIcon = typeTile->findChild<IconLabel*>();
    tiles->add(typeTile);
    // The payment text is the same for each type, so no label is kept for it.
    tiles->add(newOrderSummaryTile(MaterialIcon::creditCard, m_l10n.newOrderPayment(), m_l10n.newOrderPaymentLater(),
                           QStringLiteral("desktop-new-order-summary-payment"), nullptr, nullptr, tiles));
    summaryLayout->addWidget(tiles);
    panelLayout->addWidget(summary);
    panelLayout->addStretch(1);
    // The body has no parent yet; it gets one when the constructor adds it to the frame's row.
    return new NewOrderBody(types, panel, nullptr);
}

// Cancel rejects the dialog, which makes ask answer none. Create goes to submit, which may refuse
// and leave the dialog open, so it is not connected to accept directly.
QWidget* DesktopNewOrderDialog::buildFooter()
{
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* cancel = actionButton(m_l10n.cancel(), variant::outlined, QStringLiteral("desktop-new-order-cancel"), footer);
    cancel->setMinimumWidth(128);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    row->addStretch(1);
    auto* create = actionButton(m_l10n.uiCriarPedido(), variant::filled, QStringLiteral("desktop-new-order-submit"), footer);
    create->setIcon(makeIcon(MaterialIcon::check, Qt::white, 18));
    create->setMinimumWidth(168);
    create->setStyleSheet(QStringLiteral("QPushButton { background: %1; } QPushButton:hover { background: #B23D15; }")
                              .arg(QLatin1String(kAccent)));
    connect(create, &QPushButton::clicked, this, &DesktopNewOrderDialog::submit);
    row->addWidget(create);
    return footer;
}

// Also serves as the general refresh: the customer handlers call it with the current type after
// changing m_draft.customer. The courier texts are saved first because rebuildFields throws the
// editor away; the label needs no such step, as each keystroke already writes it to the draft.
void DesktopNewOrderDialog::setType(GenericOrderType type)
{
    // The type alone: every text and choice stays for when the operator comes back to its type.
    if (m_courierEditor) {
        m_draft.courierNameText = m_courierEditor->nameText();
        m_draft.courierCostText = m_courierEditor->costText();
    }
    m_draft.type = type;
    rebuildFields();
    refreshTypeCards();
    refreshSummary();
}

// Repaints the cards from the draft and renews the panel's heading. The draft alone decides which
// card is selected, whatever a click did to the button's checked state.
void DesktopNewOrderDialog::refreshTypeCards()
{
    for (int i = 0; i < m_typeCards.size(); ++i) {
        auto* card = static_cast<QPushButton*>(m_typeCards[i]);
        const bool selected = kNewOrderTypes[i].type == m_draft.type;
        card->setChecked(selected);
        // Both states have a border of 2 px, transparent when not selected, so the card's content
        // does not shift when the selection moves.
        card->setStyleSheet(selected ? QStringLiteral("QPushButton { background: #FFF4EE; border: 2px solid %1;"
                                                      " border-radius: 14px; min-height: 76px; padding: 0; }")
                                           .arg(QLatin1String(kAccent))
                                     : QStringLiteral("QPushButton { background: #F5F6F7; border: 2px solid transparent;"
                                                      " border-radius: 14px; min-height: 76px; padding: 0; }"
                                                      "QPushButton:hover { background: #EEF0F1; }"));
        card->findChild<QLabel*>(QStringLiteral("type-title"))
            ->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;")
                                .arg(selected ? QLatin1String(kAccent) : theme::onSurface.name()));
        card->findChild<QLabel*>(QStringLiteral("type-description"))
            ->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;")
                                .arg(selected ? QLatin1String(kAccent) : theme::mutedText.name()));
        card->findChild<IconLabel*>(QStringLiteral("type-check"))->setVisible(selected);
    }
    const auto& row = newOrderTypeRow(m_draft.type);
    // Taking the item out of the layout does not delete its widget, so the old tile is deleted
    // separately on the next line. On the first call the holder is empty: takeAt gives null, and
    // deleting null does nothing.
    delete m_panelIcon->layout()->takeAt(0);
    qDeleteAll(m_panelIcon->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_panelIcon->layout()->addWidget(accentIconTile(row.icon, 44, m_panelIcon));
    // Delivery has a heading of its own; table and counter share one.
    m_panelTitle->setText(m_draft.type == GenericOrderType::delivery ? m_l10n.newOrderDeliveryDetails()
                                                                      : m_l10n.newOrderServiceDetails());
    m_panelDescription->setText((m_l10n.*row.description)());
}

// Only reads the draft, so it has to run after the draft has been changed. The label field calls
// it on each keystroke.
void DesktopNewOrderDialog::refreshSummary()
{
    m_customerSummary->setText(m_draft.customerSummary(m_l10n));
    m_typeTitle->setText((m_l10n.*newOrderTypeRow(m_draft.type).title)());
    m_typeIcon->setIcon(newOrderTypeRow(m_draft.type).icon);
    m_typeSummary->setText(m_draft.typeSummary(m_l10n));
}

// Discards the current fields and builds those of m_draft.type, filling them from the draft. Text
// that is not in the draft by then is lost.
void DesktopNewOrderDialog::rebuildFields()
{
    // Cleared first because the old editor is about to go, and setType and submit read through
    // this pointer whenever it is not null. Only the delivery branch sets it again.
    m_courierEditor = nullptr;
    // The widgets are deleted later, not at once, because this can run inside a click handler of
    // one of them, such as the customer box's clear button. The layout item is separate and is
    // deleted here; a spacing item has no widget.
    while (auto* item = m_fieldsLayout->takeAt(0)) {
        if (auto* w = item->widget())
            w->deleteLater();
        delete item;
    }
    switch (m_draft.type) {
    case GenericOrderType::mesa:
    case GenericOrderType::balcao: {
        auto* label = new QLineEdit();
        label->setObjectName(QStringLiteral("desktop-new-order-label"));
        // Set before the signal is connected, so filling the field does not trigger a summary
        // refresh. Table and counter share this text: 12 typed as a table number appears in the
        // name field after a switch to the counter.
        label->setText(m_draft.labelText);
        const bool table = m_draft.type == GenericOrderType::mesa;
        // Only a hint to on-screen keyboards; letters can still be typed.
        if (table)
            label->setInputMethodHints(Qt::ImhPreferNumbers);
        connect(label, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_draft.labelText = text;
            refreshSummary();
        });
        m_fieldsLayout->addWidget(labelledField(table ? m_l10n.uiNumeroMesa2() : m_l10n.uiNomeClienteOpcional(), label,
                                                table ? MaterialIcon::tableRestaurant : MaterialIcon::person, m_fields));
        break;
    }
    case GenericOrderType::delivery: {
        m_fieldsLayout->addWidget(customerBox(m_fields));
        m_fieldsLayout->addSpacing(12);
        DeliveryCourierEditor::Args args;
        args.couriers = m_draft.couriers;
        args.selectedCourierId = m_draft.courier ? std::optional<QString>(m_draft.courier->id) : std::nullopt;
        args.nameText = m_draft.courierNameText;
        args.costText = m_draft.courierCostText;
        args.localeName = m_inputs.localeName;
        args.prefix = m_inputs.prefix;
        // Only the choice of courier is reported as it happens. The name and cost texts stay in
        // the editor until setType or submit collects them.
        args.onChanged = [this](const std::optional<DeliveryCourier>& courier) { m_draft.courier = courier; };
        if (m_inputs.courierForm)
            args.onQuickAdd = [this] { return addCourierQuickly(); };
        m_courierEditor = new DeliveryCourierEditor(m_l10n, std::move(args), m_fields);
        m_fieldsLayout->addWidget(m_courierEditor);
        break;
    }
    }
}

// Shows one of three states: customers loading, none chosen, or the chosen one with edit and clear
// buttons. The box is never updated in place, so a change of m_draft.customer shows only after the
// fields are rebuilt.
QWidget* DesktopNewOrderDialog::customerBox(QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = plainLabel(m_l10n.customer(), block);
    caption->setProperty(textRole::property, textRole::caption);
    column->addWidget(caption);
    auto* box = new QPushButton(block);
    box->setAutoDefault(false);
    box->setObjectName(QStringLiteral("desktop-new-order-customer"));
    box->setMinimumHeight(64);
    box->setCursor(m_inputs.customersLoading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    box->setEnabled(!m_inputs.customersLoading);
    box->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 12px;"
                                      " min-height: 64px; padding: 0; }"
                                      "QPushButton:hover { border-color: %2; }")
                           .arg(theme::border.name(), QLatin1String(kAccent)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(12);
    const auto& customer = m_draft.customer;
    auto* circle = new QFrame(box);
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px; border: none;").arg(theme::badgeBackground.name()));
    auto* circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(new IconLabel(customer ? MaterialIcon::person : MaterialIcon::personSearch, 22,
                                          QColor(kAccent), circle),
                            0, Qt::AlignCenter);
    row->addWidget(circle);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ElidedLabel(QString(), box);
    // A customer's name is free text; as plain text, any markup in it is shown literally instead
    // of being rendered.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("desktop-new-order-customer-title"));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; border: none;"));
    auto* line = new ElidedLabel(QString(), box);
    line->setTextFormat(Qt::PlainText);
    line->setObjectName(QStringLiteral("desktop-new-order-customer-line"));
    line->setStyleSheet(QStringLiteral("font-size: 12px; border: none; color: %1;").arg(theme::mutedText.name()));
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    if (m_inputs.customersLoading) {
        title->setFullText(m_l10n.loading());
        row->addWidget(new ProgressRing(20, 3, QColor(kAccent), box));
    } else if (!customer) {
        title->setFullText(m_l10n.uiToqueBuscarSelecionarCliente());
        line->setFullText(m_l10n.uiBuscarClienteNomeNumeroTelefone());
        row->addWidget(new IconLabel(MaterialIcon::chevronRight, 22, theme::mutedText, box));
    } else {
        title->setFullText(customer->name);
        line->setFullText(chosenCustomerSubtitle(*customer));
        // The edit and clear buttons sit on top of the box, which is a button too. They take their
        // own clicks, so using them does not open the picker as well.
        auto* edit = new QToolButton(box);
        edit->setObjectName(QStringLiteral("desktop-new-order-customer-edit"));
        edit->setProperty(variant::property, variant::icon);
        edit->setIcon(makeIcon(MaterialIcon::edit, theme::mutedText, 20));
        edit->setToolTip(m_l10n.edit());
        connect(edit, &QToolButton::clicked, this, [this] { editCustomer(); });
        row->addWidget(edit);
        auto* clear = new QToolButton(box);
        clear->setObjectName(QStringLiteral("desktop-new-order-customer-clear"));
        clear->setProperty(variant::property, variant::icon);
        clear->setIcon(makeIcon(MaterialIcon::close, theme::mutedText, 20));
        // setType rebuilds the box and so discards this very button while its handler runs, which
        // works because rebuildFields defers the deletion.
        connect(clear, &QToolButton::clicked, this, [this] {
            m_draft.customer.reset();
            setType(m_draft.type);
        });
        row->addWidget(clear);
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(box, &QPushButton::clicked, this, [this] { openCustomerPicker(); });
    column->addWidget(box);
    return block;
}

// Lets the operator pick a customer or register a new one, then rebuilds the fields. Closing the
// sheet or the registration form leaves the draft as it was.
QCoro::Task<> DesktopNewOrderDialog::openCustomerPicker()
{
    if (m_inputs.customersLoading)
        co_return;
    // The dialog can be destroyed while the coroutine is suspended. The guard becomes null then,
    // and is checked after each wait before a member is touched.
    QPointer<DesktopNewOrderDialog> self(this);
    auto picked = co_await showOrderCustomerPickerSheet(this, m_l10n, m_inputs.customers, m_inputs.customersLoading);
    if (!self || !picked)
        co_return;
    if (picked->createNew) {
        if (!m_inputs.onCreateCustomer)
            co_return;
        // The copy lives in the coroutine's frame, so the function object lasts through the wait
        // even if the dialog and its inputs are gone.
        auto create = m_inputs.onCreateCustomer;
        auto created = co_await create();
        if (!self || !created)
            co_return;
        m_draft.customer = *created;
    } else if (picked->customer) {
        m_draft.customer = *picked->customer;
    }
    setType(m_draft.type);
}

// Sends a copy of the chosen customer to the owner's form. The choice is tested again after the
// wait because it may have been cleared or changed while the form was open.
QCoro::Task<> DesktopNewOrderDialog::editCustomer()
{
    if (!m_draft.customer || !m_inputs.onEditCustomer)
        co_return;
    QPointer<DesktopNewOrderDialog> self(this);
    auto edit = m_inputs.onEditCustomer;
    auto edited = co_await edit(*m_draft.customer);
    // Only an answer for the customer still chosen replaces it.
    if (!self || !edited || !m_draft.customer || edited->id != m_draft.customer->id)
        co_return;
    m_draft.customer = *edited;
    setType(m_draft.type);
}

// Given to the courier editor as its quick add. Answers the new courier once it is stored, and
// none when the form was closed or storing it threw; in both of those cases the draft keeps its
// list and its choice.
QCoro::Task<std::optional<DeliveryCourier>> DesktopNewOrderDialog::addCourierQuickly()
{
    QPointer<DesktopNewOrderDialog> self(this);
    auto form = m_inputs.courierForm;
    auto courier = co_await form(this);
    if (!courier)
        co_return std::nullopt;
    QList<DeliveryCourier> stored;
    try {
        // Read, replace or append, write: what a waiter stored meanwhile stays.
        stored = m_inputs.saveCourier ? m_inputs.saveCourier(*courier) : m_draft.couriers;
    } catch (const std::exception& e) {
        if (self)
            showSnackbar(this, SnackbarRequest(userErrorText(e)).withTone(SnackbarTone::red));
        co_return std::nullopt;
    }
    if (!self)
        co_return courier;
    // The list and the choice change together, so the selected id is looked up in the list that
    // was just stored.
    m_draft.couriers = stored;
    m_draft.courier = *courier;
    // Null unless the delivery fields are on screen; the draft is then enough, since the next
    // editor is filled from it.
    if (m_courierEditor)
        m_courierEditor->setCouriers(stored, courier->id);
    co_return courier;
}

// Turns the draft into creation arguments, with the existing orders at hand for the automatic
// table number. A refusal keeps the dialog open and shows the same text as the empty customer box.
void DesktopNewOrderDialog::submit()
{
    if (m_courierEditor) {
        m_draft.courierNameText = m_courierEditor->nameText();
        m_draft.courierCostText = m_courierEditor->costText();
    }
    const auto submission = m_draft.submit(m_inputs.orders);
    if (submission.refusal) {
        showSnackbar(this, SnackbarRequest(m_l10n.uiToqueBuscarSelecionarCliente()).withTone(SnackbarTone::orange));
        return;
    }
    // Has to be set before accept, because ask reads the result in its handler of the accepted
    // signal, which runs inside that call.
    m_result = submission.args;
    accept();
}

// Opens the dialog without blocking and resumes when it finishes. l10n is held by reference
// throughout, so it has to outlive the wait.
QCoro::Task<std::optional<OrdersStateFacade::CreateOrderArgs>> DesktopNewOrderDialog::ask(QWidget* parent,
                                                                                         const AppLocalizations& l10n,
                                                                                         NewOrderInputs inputs)
{
    QPointer<DesktopNewOrderDialog> dialog = new DesktopNewOrderDialog(l10n, std::move(inputs), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on closing and may be gone when the coroutine resumes, so its
    // result is not read from it then. The accepted handler copies it into this shared value,
    // which the coroutine keeps alive.
    auto result = std::make_shared<std::optional<OrdersStateFacade::CreateOrderArgs>>();
    QObject::connect(dialog.data(), &QDialog::accepted, dialog.data(), [d = dialog.data(), result] { *result = d->result(); });
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int code = co_await finished;
    co_return code == QDialog::Accepted ? *result : std::nullopt;
}

} // namespace mesavo::ui
