/*
 * Builds the form in which one product is configured before it is added, and keeps its widgets in
 * step with a view object. The constructor creates the parts that the view's structure calls for,
 * with either a weight field or quantity buttons, and ends by calling refresh(), which fills in
 * the values. User input goes out through the action callbacks, and what it changes comes back as
 * a new view passed to refresh(). That view should have the same structureKey(), because refresh()
 * updates widgets but creates none.
 */
#include "items/item_config_sheet.h"

#include "items/observation_chip_field.h"
#include "items/qty_button.h"
#include "items/weight_text.h"
#include "kit/animations.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// Green shares the final return, so a value outside the listed tones also gets the green colour.
// With no default case, a compiler can warn when a new tone is not handled.
QString stockToneColor(item_rules::StockLineTone tone)
{
    switch (tone) {
    case item_rules::StockLineTone::red:
        return QStringLiteral("#D32F2F");
    case item_rules::StockLineTone::orange:
        return QStringLiteral("#EF6C00");
    case item_rules::StockLineTone::purple:
        return QStringLiteral("#7B1FA2");
    case item_rules::StockLineTone::green:
        break;
    }
    return QStringLiteral("#2E7D32");
}

// Gives the same text as DesktopProductCard::priceText; a change to one needs the other, or the
// price would read differently on the card and in the sheet.
QString sheetProductPrice(const Product& product, const CurrencyFormat& money)
{
    return money.format(product.price) + (product.saleMode == ProductSaleMode::weight ? QStringLiteral("/kg") : QString());
}

QToolButton* sheetRoundIcon(MaterialIcon icon, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty(variant::property, variant::icon);
    button->setFont(DesktopFonts::icon(20));
    button->setText(glyph(icon));
    return button;
}

} // namespace

// Joins the parts of the view that the constructor turns into fixed widgets or texts. Two views
// with equal keys can share one sheet through refresh(), while a different key calls for a new
// sheet. The product's price, the quantity, the weight and the chosen notes are left out because
// refresh() rewrites them.
QString ItemConfigView::structureKey() const
{
    QStringList parts{product.id, weightLine ? QStringLiteral("w") : QStringLiteral("u"),
                      item_rules::tracked(product, settings) ? QStringLiteral("t") : QStringLiteral("-"), product.name};
    for (const auto& addition : offeredAdditions)
        parts << addition.id << addition.name << QString::number(addition.price, 'g', 17);
    // The bar marks where the additions end. Without it, an addition's three fields could read the
    // same as three quick notes.
    parts << QStringLiteral("|") << product.quickNotes;
    return parts.join(QChar(0x1F));
}

// view.weightLine picks the variant, and refresh() later recognises it by which of m_weightInput,
// m_quantity and m_stockLine are set. A missing callback is allowed, as each handler tests its own
// before calling it.
ItemConfigSheet::ItemConfigSheet(const ItemConfigView& view, const AppLocalizations& l10n, const CurrencyFormat& money,
                                 Actions actions, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_money(money), m_actions(std::move(actions)), m_structure(view.structureKey())
{
    setObjectName(view.weightLine ? QStringLiteral("add-item-weight-sheet") : QStringLiteral("add-item-unit-sheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const Product& product = view.product;

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 20, 10);
    header->setSpacing(10);
    auto* back = sheetRoundIcon(MaterialIcon::arrowBack, QStringLiteral("add-item-back"), this);
    back->setToolTip(l10n.back());
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_actions.back)
            m_actions.back();
    });
    header->addWidget(back);
    if (!view.weightLine) {
        auto* badge = new IconLabel(MaterialIcon::shoppingCart, 20, theme::badgeIcon, this);
        // A 38 px square with a 19 px radius is drawn as a circle.
        badge->setFixedSize(38, 38);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 19px;").arg(theme::badgeBackground.name()));
        header->addWidget(badge);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* name = new ElidedLabel(product.name, this);
    name->setObjectName(QStringLiteral("add-item-product-name"));
    name->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: 700; }"));
    auto* subtitle = new QLabel(view.weightLine ? l10n.uiInformePesoKg() : l10n.uiConfigurarItem(), this);
    subtitle->setProperty(textRole::property, textRole::caption);
    titles->addWidget(name);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_price = new QLabel(this);
    m_price->setObjectName(QStringLiteral("add-item-product-price"));
    m_price->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; font-weight: 700; color: %1; }").arg(theme::primary.name()));
    header->addWidget(m_price);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; m_scroll takes ownership in setWidget once the body is filled.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(20, 16, 20, 16);
    bodyLayout->setSpacing(0);

    // Made before the branch because both variants show it, inside the weight card or at the end
    // of the quantity row; the layout that receives it also sets its final parent.
    m_total = new QLabel(body);
    m_total->setObjectName(QStringLiteral("add-item-total"));
    m_total->setStyleSheet(QStringLiteral("QLabel { font-size: 17px; font-weight: 700; }"));
    if (view.weightLine) {
        auto* card = new QFrame(body);
        card->setObjectName(QStringLiteral("add-item-weight-card"));
        card->setStyleSheet(QStringLiteral("#add-item-weight-card { background: #F7F8F9; border-radius: 12px; }"));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 14, 16, 14);
        cardLayout->setSpacing(8);
        auto* cardTitle = new QLabel(l10n.uiPesoItem(), card);
        cardTitle->setProperty(textRole::property, textRole::subtitle);
        cardLayout->addWidget(cardTitle);
        auto* inputLabel = new QLabel(l10n.uiPesoKg(), card);
        inputLabel->setProperty(textRole::property, textRole::caption);
        cardLayout->addWidget(inputLabel);
        m_weightInput = new QLineEdit(view.weightText, card);
        m_weightInput->setObjectName(QStringLiteral("add-item-weight"));
        m_weightInput->setPlaceholderText(l10n.uiEx0750());
        m_weightInput->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited reports the user's typing only, so the setText in refresh() does not come
        // back as weightTyped.
        connect(m_weightInput, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_actions.weightTyped)
                m_actions.weightTyped(text);
        });
        cardLayout->addWidget(m_weightInput);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // The chip passes on the same text that its label shows, and the field changes when the
        // owner returns it in view.weightText. The three weights are exact in binary, so int(kg *
        // 1000) gives 250, 500 and 1000 for the object names without rounding loss.
        for (const double kg : {0.25, 0.5, 1.0}) {
            const QString text = weight_text::write(kg);
            auto* chip = new QPushButton(l10n.uiPesoKgValue(text), card);
            chip->setObjectName(QStringLiteral("add-item-weight-chip-") + QString::number(int(kg * 1000)));
            chip->setProperty(variant::property, variant::chip);
            connect(chip, &QPushButton::clicked, this, [this, text] {
                if (m_actions.weightChip)
                    m_actions.weightChip(text);
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        cardLayout->addLayout(chips);
        cardLayout->addWidget(m_total);
        bodyLayout->addWidget(card);
        bodyLayout->addSpacing(12);
    } else {
        auto* quantityRow = new QHBoxLayout;
        quantityRow->setSpacing(12);
        // No parent is passed here; the button gets one when quantityRow is added to bodyLayout.
        m_minus = new QtyButton(MaterialIcon::remove, [this] {
            if (m_actions.minus)
                m_actions.minus();
        });
        m_minus->setObjectName(QStringLiteral("add-item-qty-minus"));
        m_quantity = new QLabel(body);
        m_quantity->setObjectName(QStringLiteral("add-item-qty"));
        m_quantity->setMinimumWidth(36);
        m_quantity->setAlignment(Qt::AlignCenter);
        m_quantity->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: 700; }"));
        m_plus = new QtyButton(MaterialIcon::add, [this] {
            if (m_actions.plus)
                m_actions.plus();
        });
        m_plus->setObjectName(QStringLiteral("add-item-qty-plus"));
        quantityRow->addWidget(m_minus);
        quantityRow->addWidget(m_quantity);
        quantityRow->addWidget(m_plus);
        quantityRow->addStretch(1);
        quantityRow->addWidget(m_total);
        bodyLayout->addLayout(quantityRow);
        // Decided once, at building time, which is why tracking is part of structureKey().
        if (item_rules::tracked(product, view.settings)) {
            m_stockLine = new QLabel(body);
            m_stockLine->setObjectName(QStringLiteral("add-item-stock-line"));
            bodyLayout->addSpacing(6);
            bodyLayout->addWidget(m_stockLine);
        } else {
            bodyLayout->addSpacing(8);
        }
        bodyLayout->addSpacing(16);
    }

    if (!view.offeredAdditions.isEmpty()) {
        auto* title = new QLabel(l10n.additionsTitle(), body);
        title->setProperty(textRole::property, textRole::subtitle);
        bodyLayout->addWidget(title);
        bodyLayout->addSpacing(4);
        for (const auto& addition : view.offeredAdditions) {
            auto* row = new QWidget(body);
            row->setObjectName(QStringLiteral("add-item-addition-") + addition.id);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 4, 0, 4);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* additionName = new QLabel(addition.name, row);
            additionName->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; }"));
            auto* line = new QLabel(row);
            line->setObjectName(QStringLiteral("add-item-addition-line-") + addition.id);
            texts->addWidget(additionName);
            texts->addWidget(line);
            rowLayout->addLayout(texts, 1);
            // The handlers outlive the view, so they capture a copy of the id and not the loop's
            // reference.
            const QString id = addition.id;
            auto* minus = sheetRoundIcon(MaterialIcon::remove, QStringLiteral("add-item-addition-minus-") + id, row);
            auto* count = new QLabel(row);
            count->setObjectName(QStringLiteral("add-item-addition-count-") + id);
            count->setMinimumWidth(24);
            count->setAlignment(Qt::AlignCenter);
            auto* plus = sheetRoundIcon(MaterialIcon::add, QStringLiteral("add-item-addition-plus-") + id, row);
            connect(minus, &QToolButton::clicked, this, [this, id] {
                if (m_actions.additionMinus)
                    m_actions.additionMinus(id);
            });
            connect(plus, &QToolButton::clicked, this, [this, id] {
                if (m_actions.additionPlus)
                    m_actions.additionPlus(id);
            });
            rowLayout->addWidget(minus);
            rowLayout->addWidget(count);
            rowLayout->addWidget(plus);
            bodyLayout->addWidget(row);
            // Keeps the widgets that refresh() changes, found by addition id. The plus button is
            // left out because its state never changes.
            m_additionRows.insert(id, {line, count, minus});
        }
        bodyLayout->addSpacing(view.weightLine ? 8 : 12);
    } else if (!view.weightLine) {
        bodyLayout->addSpacing(12);
    }

    m_observation = new ObservationChipField(l10n, [this](const QString& note) {
        if (m_actions.removeQuickNote)
            m_actions.removeQuickNote(note);
    }, body);
    // Set before the connection is made, so the initial text is not reported as a change.
    m_observation->setText(view.noteText);
    connect(m_observation, &ObservationChipField::textChanged, this, [this](const QString& text) {
        if (m_actions.noteChanged)
            m_actions.noteChanged(text);
    });
    bodyLayout->addWidget(m_observation);
    if (!product.quickNotes.isEmpty()) {
        bodyLayout->addSpacing(12);
        auto* label = new QLabel(l10n.uiAtalhosRapidos2(), body);
        label->setProperty(textRole::property, textRole::caption);
        bodyLayout->addWidget(label);
        bodyLayout->addSpacing(6);
        auto* chips = new QWidget(body);
        auto* flow = new FlowLayout(chips, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // Chip i stands for quickNotes[i]; no note is skipped, and refresh() relies on the two
        // lists having the same order.
        for (int i = 0; i < product.quickNotes.size(); ++i) {
            const QString note = product.quickNotes[i];
            auto* chip = new QPushButton(note, chips);
            chip->setObjectName(QStringLiteral("add-item-quick-note-%1").arg(i));
            chip->setProperty(variant::property, variant::chip);
            chip->setCheckable(true);
            connect(chip, &QPushButton::clicked, this, [this, note] {
                if (m_actions.toggleQuickNote)
                    m_actions.toggleQuickNote(note);
            });
            flow->addWidget(chip);
            m_noteChips.append(chip);
        }
        bodyLayout->addWidget(chips);
    }
    bodyLayout->addSpacing(24);
    auto* confirm = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 20), l10n.add(), body);
    confirm->setObjectName(QStringLiteral("add-item-confirm"));
    confirm->setProperty(variant::property, variant::filled);
    confirm->setMinimumHeight(48);
    connect(confirm, &QPushButton::clicked, this, [this] {
        if (m_actions.confirm)
            m_actions.confirm();
    });
    bodyLayout->addWidget(confirm);
    bodyLayout->addStretch(1);
    m_scroll->setWidget(body);
    layout->addWidget(m_scroll, 1);
    // The starting values take the same path as later updates. This has to come last, because
    // refresh() uses m_observation and m_total without testing them.
    refresh(view);
}

// Writes the values of the view into the existing widgets. It can be called at any time after
// construction, and repeating it with the same view neither moves the weight cursor nor starts the
// quantity animation.
void ItemConfigSheet::refresh(const ItemConfigView& view)
{
    const Product& product = view.product;
    m_price->setText(sheetProductPrice(product, m_money));
    const double adds = item_rules::unitAdds(view.offeredAdditions, view.additions);
    // A weight line has no quantity of its own, so 1 is passed and view.quantity has no effect on
    // its total.
    const double total = item_rules::totalValue(product, adds, view.weightLine ? 1 : view.quantity, view.weight);
    m_total->setText(m_l10n.total() + QLatin1Char(' ') + m_money.format(total));
    if (m_quantity) {
        const QString digits = QString::number(view.quantity);
        // The label is still empty when the constructor calls this, so the first number appears
        // without animation; later only a changed number pops.
        if (m_quantity->text() != digits && !m_quantity->text().isEmpty()) {
            // A new quantity pops in.
            QLabel* label = m_quantity;
            animations::run(label, 200, QEasingCurve::OutBack, 0.6, 1.0, [label](double scale) {
                // The scale becomes a font size: 0.6 gives 12 px and 1.0 gives the normal 20 px.
                // The lower limit of 1 keeps the style sheet valid whatever scale arrives.
                label->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: 700; }").arg(std::max(1, int(20 * scale))));
            });
        }
        m_quantity->setText(digits);
        // Stops the user from going below one item; the upper limit comes from the stock rule on
        // the next line.
        m_minus->setTapEnabled(view.quantity > 1);
        m_plus->setTapEnabled(item_rules::quantityPlusEnabled(product, view.settings, view.quantity));
    }
    // Exists only for a tracked product in the unit variant. The tone is also stored as a number
    // in a property, next to the colour chosen from it.
    if (m_stockLine) {
        const auto line = item_rules::stockLine(product, view.settings, view.quantity, m_l10n);
        m_stockLine->setText(line.text);
        m_stockLine->setProperty("tone", int(line.tone));
        m_stockLine->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; font-weight: 700; color: %1; }").arg(stockToneColor(line.tone)));
    }
    // Text that already matches is left alone, so typing in the middle of the number does not
    // throw the cursor to the end. Other text, such as that of a chip, replaces the content and
    // puts the cursor after it.
    if (m_weightInput && m_weightInput->text() != view.weightText) {
        m_weightInput->setText(view.weightText);
        m_weightInput->setCursorPosition(int(view.weightText.size()));
    }
    for (const auto& addition : view.offeredAdditions) {
        const auto row = m_additionRows.value(addition.id);
        // An addition that was not there when the sheet was built has no row, and is skipped.
        if (!row.line)
            continue;
        const int count = view.additions.value(addition.id, 0);
        row.count->setText(QString::number(count));
        row.minus->setEnabled(count >= 1);
        if (count == 0) {
            row.line->setText(m_money.format(addition.price));
            row.line->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(theme::mutedText.name()));
        } else {
            // Spells out the sum behind the addition's share. At 2.50 each, 2 per item and 3
            // items, it shows 2.50 x 2 x 3 = 15.00. A weight line stops at 2.50 x 2 = 5.00, since
            // additions there are not multiplied by a quantity, in line with the 1 passed to
            // totalValue above.
            QString text = m_money.format(addition.price) + QStringLiteral(" x ") + QString::number(count);
            if (view.weightLine)
                text += QStringLiteral(" = ") + m_money.format(addition.price * count);
            else
                text += QStringLiteral(" x ") + QString::number(view.quantity) + QStringLiteral(" = ")
                    + m_money.format(addition.price * count * view.quantity);
            row.line->setText(text);
            row.line->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; font-family: \"Liberation Mono\", monospace; color: %1; }")
                                        .arg(theme::primary.name()));
        }
    }
    // Both bounds are tested, so a view with fewer or more notes than chips cannot index past
    // either list.
    for (int i = 0; i < m_noteChips.size() && i < product.quickNotes.size(); ++i) {
        // The stored note is trimmed for the lookup, so chosenQuickNotes has to hold trimmed
        // texts: a note saved as " no ice " is found as "no ice". Setting the state here also
        // overrides the toggle that the click itself made.
        const bool chosen = view.chosenQuickNotes.contains(product.quickNotes[i].trimmed());
        m_noteChips[i]->setChecked(chosen);
        m_noteChips[i]->setIcon(chosen ? makeIcon(MaterialIcon::check, Qt::white, 16) : QIcon());
    }
    m_observation->setChosenNotes(view.chosenQuickNotes);
    // The note comes from the view on each refresh, so the owner has to store what noteChanged
    // reports, or older text would be written back over the typing.
    m_observation->setText(view.noteText);
}

} // namespace mesavo::ui
