/*
 * Builds the desktop product picker and passes what the user does on to its owner through
 * callbacks. The header, search field and scroll areas are made once in the constructor; present()
 * then replaces the chip row and the section grids from the data it is given, and keeps neither
 * the sections nor the filter. A section grid turns its width into a column count and a height,
 * and sets the geometry of its cards when it is resized. A card asks the image loader for its
 * picture once the picture area has a size, so loading follows resizing.
 */
#include "items/desktop_catalog_grid.h"

#include "items/product_image_loader.h"
#include "items/product_stock_state.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// Draws the picture cropped to its area, or the tinted placeholder with a menu icon.
class CardPicture : public QWidget {
public:
    CardPicture(int iconSize, QWidget* parent) : QWidget(parent), m_iconSize(iconSize)
    {
        setObjectName(QStringLiteral("desktop-add-item-picture"));
    }
    // A null image is accepted and brings the placeholder back, because paintEvent chooses between
    // the two by isNull().
    void setImage(const QImage& image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The path reaches 10 px below the widget, so its lower rounded corners fall outside the
        // visible area. Only the top corners are cut, with the same 10 px radius as the card
        // outline, and the lower edge stays straight where the details begin.
        clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 10), 10, 10);
        painter.setClipPath(clip);
        if (!m_image.isNull()) {
            // An image that already has the widget's size skips the scaling. Any other is scaled
            // to cover the area and loses its overflow evenly: a 300x300 image on a 200x100 area
            // becomes 200x200 and is drawn at y = (100 - 200) / 2 = -50, so 50 px go at the top
            // and 50 at the bottom.
            const QImage scaled = m_image.size() == size()
                ? m_image
                : m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
            return;
        }
        painter.fillRect(rect(), theme::badgeBackground);
        painter.setFont(DesktopFonts::icon(m_iconSize));
        painter.setPen(theme::badgeIcon);
        painter.drawText(rect(), Qt::AlignCenter, glyph(MaterialIcon::restaurantMenu));
    }

private:
    int m_iconSize;
    QImage m_image;
};

// The icon size follows the side: 28 asks for size 16, 32 for size 20. The disabled rule repeats
// the normal colours because a blocked card disables its children too, and the dimming is left to
// the card's opacity effect.
QToolButton* cardPlusButton(const QString& id, int side, QWidget* parent)
{
    auto* plus = new QToolButton(parent);
    plus->setObjectName(QStringLiteral("desktop-add-item-plus-") + id);
    plus->setFixedSize(side, side);
    plus->setFont(DesktopFonts::icon(side - 12));
    plus->setText(glyph(MaterialIcon::add));
    plus->setCursor(Qt::PointingHandCursor);
    plus->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: %1; color: white; }"
                                       "QToolButton:disabled { background: %1; color: white; }")
                            .arg(theme::primary.name()));
    return plus;
}

} // namespace

// Trimming is used for the test alone: a description made of blanks falls back to a generic text,
// while a real one is returned with its spaces as stored.
QString DesktopProductCard::descriptionOf(const AppLocalizations& l10n, const Product& product)
{
    if (product.menuDescription && !product.menuDescription->trimmed().isEmpty())
        return *product.menuDescription;
    return product.kind == ProductKind::pizza ? l10n.catalogCardConfigurable() : l10n.catalogCardMenuItem();
}

// The suffix is added after formatting, so the currency format never sees it; a sale mode other
// than weight shows the bare amount.
QString DesktopProductCard::priceText(const Product& product, const CurrencyFormat& money)
{
    return money.format(product.price) + (product.saleMode == ProductSaleMode::weight ? QStringLiteral("/kg") : QString());
}

// The card copies the product, so its click handler and picture request do not depend on the list
// it was built from. Both densities share the name, price and plus widgets and differ in sizes and
// arrangement; the description exists in the large card only. The blocked state is fixed here, so
// a change in stock needs a new card.
DesktopProductCard::DesktopProductCard(const AppLocalizations& l10n, const Product& product, DesktopCatalogDensity density, bool blocked,
                                       const CurrencyFormat& money, std::function<void(const Product&)> onSelect,
                                       QWidget* parent)
    : QAbstractButton(parent), m_product(product), m_density(density), m_blocked(blocked)
{
    setObjectName(QStringLiteral("desktop-add-item-product-") + product.id);
    setCursor(blocked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const bool compact = density == DesktopCatalogDensity::compact;
    auto* layout = new QVBoxLayout(this);
    // The 1 px margin keeps the children off the outline, which paintEvent draws on the card
    // itself and which they would otherwise cover.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_picture = new CardPicture(compact ? 27 : 42, this);
    auto* details = new QWidget(this);
    auto* detailsLayout = new QVBoxLayout(details);
    auto* name = new ElidedLabel(product.name, details);
    name->setObjectName(QStringLiteral("desktop-add-item-name"));
    name->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: 700; }").arg(compact ? 13 : 15));
    auto* price = new QLabel(priceText(product, money), details);
    price->setObjectName(QStringLiteral("desktop-add-item-price"));
    price->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: 700; color: %2; }")
                             .arg(compact ? 12 : 14)
                             .arg(theme::primary.name()));
    auto* plus = cardPlusButton(product.id, compact ? 28 : 32, details);
    if (compact) {
        detailsLayout->setContentsMargins(8, 4, 6, 6);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(name);
        texts->addWidget(price);
        row->addLayout(texts, 1);
        row->addWidget(plus, 0, Qt::AlignBottom);
        detailsLayout->addLayout(row);
        // The details keep the height they ask for and the picture takes the rest of the fixed
        // card height.
        layout->addWidget(m_picture, 1);
        layout->addWidget(details, 0);
    } else {
        detailsLayout->setContentsMargins(12, 8, 10, 10);
        detailsLayout->setSpacing(2);
        auto* description = new QLabel(descriptionOf(l10n, product), details);
        description->setObjectName(QStringLiteral("desktop-add-item-description"));
        description->setWordWrap(true);
        // Leaves room for two lines of the font the label has at this point, plus 2 px: a line
        // spacing of 15 gives a cap of 32 px, however long the text is.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; color: %1; }").arg(theme::mutedText.name()));
        detailsLayout->addWidget(name);
        detailsLayout->addWidget(description, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(price, 1);
        row->addWidget(plus);
        detailsLayout->addLayout(row);
        // Stretch 5 to 4 shares out the card height: of the 226 px inside the margins of a 228 px
        // card, about 125 go to the picture, unless the details need more than their part.
        layout->addWidget(m_picture, 5);
        layout->addWidget(details, 4);
    }
    // With these children out of mouse handling, a press on the picture or the texts goes to the
    // card, whose clicked signal runs choose. The search is recursive but finds just the widgets
    // that exist now, so the loop must stay after the last child is created.
    for (auto* child : findChildren<QWidget*>())
        if (child != plus)
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shared by both clicked signals, so they hand over the same product. It tests m_blocked
    // itself, which keeps the refusal independent of the enabled state, and does nothing when
    // onSelect is empty.
    const auto choose = [this, onSelect] {
        if (!m_blocked && onSelect)
            onSelect(m_product);
    };
    connect(this, &QAbstractButton::clicked, this, choose);
    connect(plus, &QToolButton::clicked, this, choose);
    if (blocked) {
        // The effect is drawn over the card together with its children, and the card owns it once
        // it is set. Disabling the card below also disables the plus button.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.52);
        setGraphicsEffect(effect);
        setEnabled(false);
    }
}

// The layout handles the resize before this handler runs, so m_picture already has its new size
// when requestPicture reads it.
void DesktopProductCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    requestPicture();
}

// Asks for the picture at the exact size of the picture area. It returns early for a missing or
// blank path, for an area with no width or height yet, and for the size asked for last.
void DesktopProductCard::requestPicture()
{
    const QString path = m_product.menuImagePath.value_or(QString()).trimmed();
    if (path.isEmpty() || m_picture->size().isEmpty() || m_picture->size() == m_requested)
        return;
    // Noted before the load, so further resizes that end at the same size do not ask again, even
    // while an answer is pending. A failed load is therefore tried again only after the size
    // changes.
    m_requested = m_picture->size();
    ProductImageLoader::instance().load(path, m_requested, this, [this](const QImage& image) {
        m_image = image;
        m_pictureShown = !image.isNull();
        // The cast holds because the constructor stores a CardPicture in m_picture and nothing
        // else assigns it.
        static_cast<CardPicture*>(m_picture)->setImage(image);
    });
}

void DesktopProductCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::border, 1));
    painter.setBrush(Qt::white);
    // A 1 px pen is centred on its path, so the half pixel inset puts the whole stroke inside the
    // widget; without it the outer half would be clipped and the line would look thin.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

DesktopSectionGrid::DesktopSectionGrid(DesktopCatalogDensity density, QWidget* parent)
    : QWidget(parent), m_density(density)
{
    // The height depends on the width, so the parent layout has to ask heightForWidth; the fixed
    // vertical policy keeps it from stretching the rows beyond that.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The bounds are inclusive: 920 px gives six compact columns, 919 px gives four. The result is at
// least 2, which the divisions in heightForWidth and place rely on, and both use this function so
// that the reserved height fits the placement.
int DesktopSectionGrid::columnsFor(DesktopCatalogDensity density, int width)
{
    const bool compact = density == DesktopCatalogDensity::compact;
    if (width >= 920)
        return compact ? 6 : 4;
    if (width >= 650)
        return compact ? 4 : 3;
    return compact ? 3 : 2;
}

// The grid becomes the owner of the card. The card gets its position at the grid's next resize;
// updateGeometry makes the parent layout ask for the height again, since a new card may start a
// new row.
void DesktopSectionGrid::addCard(DesktopProductCard* card)
{
    card->setParent(this);
    m_cards.append(card);
    updateGeometry();
}

int DesktopSectionGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(m_density, width);
    // Rounds up to whole rows. Seven large cards at 950 px have 4 columns, so (7 + 3) / 4 = 2 rows
    // and a height of 2 * 228 + 12 = 468. Without cards the height is 0, which also avoids a
    // negative gap.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    return rows == 0 ? 0 : rows * cardHeight(m_density) + (rows - 1) * rowGap(m_density);
}

QSize DesktopSectionGrid::sizeHint() const
{
    // Before the grid has a width, 600 stands in so that the hint still carries a plausible
    // height.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

void DesktopSectionGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void DesktopSectionGrid::place()
{
    const int columns = columnsFor(m_density, width());
    const int h = cardHeight(m_density);
    const int gap = rowGap(m_density);
    for (int i = 0; i < m_cards.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Both edges are computed from the full width, so rounding never adds up and the last
        // column ends exactly at the right edge. At 1000 px with 6 columns the edges are 0, 166,
        // 333, 500 and so on, which makes cells 166 or 167 px wide.
        const int x0 = width() * column / columns;
        const int x1 = width() * (column + 1) / columns;
        // Cards touch their neighbours' cells; a small inset keeps their outlines apart.
        m_cards[i]->setGeometry(x0 + 4, row * (h + gap), x1 - x0 - 8, h);
    }
}

// The localizations are kept by reference and must outlive the panel, since present() reads them
// again. The actions are moved into m_actions, so the handlers below must use the member and not
// the parameter.
DesktopCatalogGrid::DesktopCatalogGrid(const AppLocalizations& l10n, DesktopCatalogDensity density, Actions actions,
                                       QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_density(density), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("desktop-add-item-panel"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 12, 12);
    header->setSpacing(10);
    header->addWidget(new IconLabel(MaterialIcon::shoppingCart, 22, theme::primary, this));
    auto* title = new QLabel(l10n.addItem(), this);
    title->setProperty(textRole::property, textRole::title);
    header->addWidget(title, 1);
    auto* toggle = new QFrame(this);
    toggle->setObjectName(QStringLiteral("desktop-add-item-density"));
    toggle->setStyleSheet(QStringLiteral("#desktop-add-item-density { background: #F1F2F3; border-radius: 10px; }"));
    auto* toggleLayout = new QHBoxLayout(toggle);
    toggleLayout->setContentsMargins(3, 3, 3, 3);
    toggleLayout->setSpacing(2);
    const auto densityButton = [&](DesktopCatalogDensity value, MaterialIcon icon, const QString& key, const QString& tip) {
        auto* button = new QToolButton(toggle);
        button->setObjectName(key);
        button->setToolTip(tip);
        button->setFixedSize(34, 30);
        button->setFont(DesktopFonts::icon(18));
        button->setText(glyph(icon));
        button->setCheckable(true);
        // The compact button is checked for compact and the other one for anything else, so
        // exactly one of the two is lit.
        button->setChecked(value == DesktopCatalogDensity::compact ? density == DesktopCatalogDensity::compact
                                                                    : density != DesktopCatalogDensity::compact);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; color: %1; }"
                                             "QToolButton:checked { background: white; color: %2; }")
                                  .arg(theme::mutedText.name(), theme::primary.name()));
        // A click has already toggled the checkable button, so its state is first put back to
        // match m_density. That member is set in the constructor alone, which means a new density
        // takes a new panel. The callback comes last, so the button is not touched after the owner
        // has acted.
        connect(button, &QToolButton::clicked, this, [this, button, value] {
            // The owner decides; the highlight follows its next rebuild.
            button->setChecked(value == DesktopCatalogDensity::compact ? m_density == DesktopCatalogDensity::compact
                                                                        : m_density != DesktopCatalogDensity::compact);
            if (m_actions.densityChosen)
                m_actions.densityChosen(value);
        });
        toggleLayout->addWidget(button);
    };
    densityButton(DesktopCatalogDensity::large, MaterialIcon::gridView, QStringLiteral("desktop-add-item-density-large"),
                  l10n.catalogDensityLarge());
    densityButton(DesktopCatalogDensity::compact, MaterialIcon::viewModule, QStringLiteral("desktop-add-item-density-compact"),
                  l10n.catalogDensityCompact());
    header->addWidget(toggle);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("desktop-add-item-close"));
    close->setProperty(variant::property, variant::icon);
    close->setToolTip(l10n.close());
    close->setFont(DesktopFonts::icon(22));
    close->setText(glyph(MaterialIcon::close));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    header->addWidget(close);
    layout->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);

    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("desktop-add-item-search"));
    m_search->setPlaceholderText(l10n.searchProductHint());
    m_search->addAction(makeIcon(MaterialIcon::search, theme::mutedText, 20), QLineEdit::LeadingPosition);
    // Keeps typed text from running under the hint and the clear button, which lie inside the
    // field at its right end.
    m_search->setTextMargins(0, 0, 70, 0);
    searchLayout->addWidget(m_search);
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("desktop-add-item-search-clear"));
    m_clear->setFont(DesktopFonts::icon(18));
    m_clear->setText(glyph(MaterialIcon::close));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }").arg(theme::mutedText.name()));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_shortcutHint = new QLabel(QStringLiteral("Ctrl + F"), m_search);
    m_shortcutHint->setObjectName(QStringLiteral("desktop-add-item-search-hint"));
    m_shortcutHint->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; background: #F1F2F3; border-radius: 5px;"
                                                 " padding: 2px 6px; }")
                                      .arg(theme::mutedText.name()));
    // A layout on the line edit itself holds the two end widgets; the leading stretch pushes them
    // to the right, and hiding one lets the other take its place.
    auto* endLayout = new QHBoxLayout(m_search);
    endLayout->setContentsMargins(0, 0, 10, 0);
    endLayout->addStretch(1);
    m_shortcutHint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    endLayout->addWidget(m_shortcutHint, 0, Qt::AlignVCenter);
    endLayout->addWidget(m_clear, 0, Qt::AlignVCenter);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    // Also runs for the clear button, because clear() changes the text, so the owner hears of an
    // emptied search in the same way as of typing.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        refreshSearchEnd(text);
        if (m_actions.searchChanged)
            m_actions.searchChanged(text);
    });
    // The new field is empty and has sent no textChanged, so the starting state is set by hand.
    refreshSearchEnd({});
    layout->addWidget(searchRow);

    auto* chipsArea = new QScrollArea(this);
    chipsArea->setObjectName(QStringLiteral("desktop-add-item-chips"));
    chipsArea->setWidgetResizable(true);
    chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea->setFixedHeight(52);
    m_chips = chipsArea;
    layout->addWidget(chipsArea);
    auto* chipsDivider = new QFrame(this);
    chipsDivider->setProperty("divider", true);
    m_chipsDivider = chipsDivider;
    layout->addWidget(chipsDivider);

    m_body = new QScrollArea(this);
    m_body->setObjectName(QStringLiteral("desktop-add-item-body"));
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_body, 1);

    auto* find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    // The shortcut works only while the focus is in the panel or one of its children, which is why
    // showEvent takes the focus.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
}

void DesktopCatalogGrid::refreshSearchEnd(const QString& text)
{
    m_clear->setVisible(!text.isEmpty());
    m_shortcutHint->setVisible(text.isEmpty());
}

// Gives the panel the focus without starting a search, and leaves it alone when the user is
// already in the search field.
void DesktopCatalogGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_search->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

// The sections are shown as they come: searchText fills the field and hides the chips but is not
// matched against products here. The filter still applies during a search.
void DesktopCatalogGrid::present(const QList<PickerSection>& sections, const QString& searchText,
                              const std::optional<QString>& filter, const StockSettings& settings, const CurrencyFormat& money)
{
    // Equal text is left alone, because setText would move the cursor to the end while the user
    // types. The blocker keeps this change from going back to the owner as searchChanged, and
    // since it also silences the handler that updates the field's end, that is called directly.
    if (m_search->text() != searchText) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(searchText);
        refreshSearchEnd(searchText);
    }
    auto* chipsArea = static_cast<QScrollArea*>(m_chips);
    const bool searching = !searchText.isEmpty();
    chipsArea->setVisible(!searching);
    m_chipsDivider->setVisible(true);
    // During a search the old chip row stays in the hidden area; it is rebuilt by the next call
    // with an empty search.
    if (!searching) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        // The row is as wide as its chips want, so the scroll area never squeezes them down to the theme's
        // button minimum (which would cut their titles); it scrolls instead.
        rowLayout->setSizeConstraint(QLayout::SetFixedSize);
        rowLayout->setContentsMargins(16, 6, 16, 8);
        rowLayout->setSpacing(8);
        const auto chip = [&](const QString& id, const QString& label, bool selected, std::optional<QString> value) {
            auto* button = new QPushButton(label, row);
            button->setObjectName(QStringLiteral("desktop-add-item-chip-") + id);
            button->setProperty(variant::property, variant::chip);
            button->setCheckable(true);
            button->setChecked(selected);
            button->setCursor(Qt::PointingHandCursor);
            if (!value)
                button->setIcon(makeIcon(MaterialIcon::gridView, selected ? Qt::white : theme::onSurface, 17));
            connect(button, &QPushButton::clicked, this, [this, button, value] {
                // Clicking the selected chip would uncheck it, so it is checked again before the
                // owner is told.
                button->setChecked(true);
                if (m_actions.filterChanged)
                    m_actions.filterChanged(value);
            });
            rowLayout->addWidget(button);
        };
        chip(QStringLiteral("all"), m_l10n.catalogFilterAll(), !filter.has_value(), std::nullopt);
        // With no filter set the comparison is false for every section, which leaves only the
        // first chip selected.
        for (const auto& section : sections)
            chip(section.id, section.title, filter == section.id, section.id);
        rowLayout->addStretch(1);
        // takeWidget hands the old row back to the caller, so it is deleted here; on the first
        // call it is null and the delete does nothing.
        delete chipsArea->takeWidget();
        chipsArea->setWidget(row);
    }

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(12, 8, 12, 16);
    contentLayout->setSpacing(8);
    // Counts the sections that pass the filter, not their products: a section without products
    // still shows its title above a grid of height 0, and the empty message stays away.
    int visible = 0;
    for (const auto& section : sections) {
        if (filter && section.id != *filter)
            continue;
        ++visible;
        auto* title = new QLabel(section.title, content);
        title->setObjectName(QStringLiteral("desktop-add-item-section-") + section.id);
        title->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; font-weight: 700; padding: 8px 4px 2px 4px; }"));
        contentLayout->addWidget(title);
        auto* grid = new DesktopSectionGrid(m_density, content);
        grid->setObjectName(QStringLiteral("desktop-add-item-grid-") + section.id);
        // Whether a product is blocked is worked out now, from the given settings, and does not
        // change in the card until present() runs again.
        for (const auto& product : section.products)
            grid->addCard(new DesktopProductCard(m_l10n, product, m_density, ProductStockState::of(product, settings).blocked(), money,
                                                 m_actions.select, grid));
        contentLayout->addWidget(grid);
    }
    if (visible == 0) {
        auto* empty = new QLabel(m_l10n.uiNenhumProdutoEncontrado(), content);
        empty->setObjectName(QStringLiteral("desktop-add-item-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty(textRole::property, textRole::caption);
        // The stretch lets the message fill the body, so it is centred there; in the other branch
        // an empty stretch keeps the sections at the top.
        contentLayout->addWidget(empty, 1);
    } else {
        contentLayout->addStretch(1);
    }
    delete m_body->takeWidget();
    m_body->setWidget(content);
}

} // namespace mesavo::ui
