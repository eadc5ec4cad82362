/*
 * Turns the text of one field into a list of order and product rows and reports the row that is
 * picked. Each edit stores the raw text in m_query and calls rebuildResults(), which throws the
 * old rows away, fills m_tiles again and highlights the first. m_highlighted is an index into
 * m_tiles, so the two have to change together. Keys typed in the field come through eventFilter(),
 * other unhandled keys through keyPressEvent(); both open a result by calling click() on its tile,
 * so keyboard and mouse share the handlers connected in rebuildResults().
 */
#include "shell/desktop_quick_search_dialog.h"

#include "kit/chip.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_quick_search.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/record_repositories.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace mesavo::ui {

namespace {

constexpr int kMaxWidth = 680;
constexpr int kMaxHeight = 640;

// One dense result row: icon, title cut with an ellipsis, subtitle, forward arrow.
class ResultTile : public QAbstractButton {
public:
    ResultTile(MaterialIcon icon, QString title, QString subtitle, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_title(std::move(title)), m_subtitle(std::move(subtitle))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
        // paintEvent() draws from m_title; the button's text and accessible name carry the same
        // title for whatever reads the widget rather than the pixels.
        setText(m_title);
        setAccessibleName(m_title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Makes Qt repaint the tile when the pointer enters or leaves it; without that the
        // underMouse() background could appear late or stay behind.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return {400, 52}; }
    void setHighlighted(bool highlighted)
    {
        m_highlighted = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Highlight, hover and focus share one background, so two rows can be tinted at once: the
        // one Enter opens and the one under the pointer.
        if (m_highlighted || underMouse() || hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, QColor(0xF3, 0xF5, 0xF6));
        }
        painter.setFont(DesktopFonts::icon(22));
        painter.setPen(theme::primary);
        painter.drawText(QRect(10, 0, 24, height()), Qt::AlignCenter, glyph(m_icon));
        const int textLeft = 48;
        // The 40 pixels on the right are kept for the arrow. In a tile 400 wide the text runs from
        // 48 to 360 and the arrow's box from 364 to 388.
        const int textWidth = width() - textLeft - 40;
        const QFont titleFont = DesktopFonts::body(14, QFont::Medium);
        painter.setFont(titleFont);
        painter.setPen(theme::onSurface);
        painter.drawText(QRect(textLeft, 7, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, textWidth));
        painter.setFont(DesktopFonts::body(12));
        painter.setPen(theme::mutedText);
        painter.drawText(QRect(textLeft, 27, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
        // The pen is still the muted colour set for the subtitle, and the arrow is drawn with it.
        painter.setFont(DesktopFonts::icon(18));
        painter.drawText(QRect(width() - 36, 0, 24, height()), Qt::AlignCenter, glyph(MaterialIcon::arrowForward));
    }

private:
    MaterialIcon m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_highlighted = false;
};

MaterialIcon orderIcon(GenericOrderType type)
{
    // There is no default case, so a compiler that checks enum switches can point out a type added
    // later; until it gets a case, such a type falls through to the receipt icon.
    switch (type) {
    case GenericOrderType::mesa: return MaterialIcon::tableRestaurant;
    case GenericOrderType::balcao: return MaterialIcon::storefront;
    case GenericOrderType::delivery: return MaterialIcon::deliveryDining;
    }
    return MaterialIcon::receiptLong;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; padding: 8px 4px 4px 4px;"));
    return label;
}

} // namespace

// m_results has to be declared before m_resultsLayout in the class, because members are
// initialised in declaration order and the layout is built on that widget. The closing
// rebuildResults() needs the layout, the scroll area and the customers, so it stays last.
DesktopQuickSearchDialog::DesktopQuickSearchDialog(const DesktopScope& scope, QWidget* parent)
    : RoundedDialog(Frame{8}, parent), m_scope(scope), m_field(new QLineEdit(this)), m_clear(new QToolButton(this)),
      m_results(new QWidget(this)), m_resultsLayout(new QVBoxLayout(m_results))
{
    setObjectName(QStringLiteral("quick-search-dialog"));
    setModal(true);
    const auto& l10n = m_scope.l10n;
    try {
        m_customers = CustomerPersistence(m_scope.store).load();
    } catch (const std::exception& error) {
        // Phones then find nothing; the rest of the search is unaffected.
        qWarning().noquote() << "[DESKTOP] Busca rapida: clientes nao lidos:" << error.what();
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(14);

    auto* fieldBox = new QFrame(this);
    fieldBox->setObjectName(QStringLiteral("quick-search-field-box"));
    // The id selector keeps the border on the box alone, and the line edit loses its own, so icon,
    // text and clear button look like a single field.
    fieldBox->setStyleSheet(QStringLiteral("#quick-search-field-box { background: white; border: 2px solid %1; border-radius: 8px; }"
                                           "#quick-search-field-box QLineEdit { border: none; padding: 0; background: transparent; font-size: 15px; }")
                                .arg(theme::primary.name()));
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(14, 6, 6, 6);
    fieldRow->setSpacing(10);
    fieldRow->addWidget(new IconLabel(MaterialIcon::search, 22, theme::mutedText, fieldBox));
    m_field->setParent(fieldBox);
    m_field->setObjectName(QStringLiteral("quick-search-field"));
    m_field->setPlaceholderText(l10n.quickSearchHint());
    // The dialog has to see the arrows and Enter before the line edit does; eventFilter() takes
    // them from there.
    m_field->installEventFilter(this);
    m_field->setMinimumHeight(36);
    fieldRow->addWidget(m_field, 1);
    m_clear->setParent(fieldBox);
    m_clear->setObjectName(QStringLiteral("quick-search-clear"));
    m_clear->setProperty(variant::property, variant::icon);
    m_clear->setToolTip(l10n.quickSearchClear());
    m_clear->setIcon(makeIcon(MaterialIcon::close, theme::mutedText, 20));
    m_clear->setCursor(Qt::PointingHandCursor);
    // The field starts empty; textChanged shows the button as soon as there is text to clear.
    m_clear->hide();
    fieldRow->addWidget(m_clear);
    column->addWidget(fieldBox);

    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, 8);
    struct Action {
        const char* key;
        QString label;
        MaterialIcon icon;
        int destination; // -1: new order
    };
    // The key only completes the object name, as in "quick-search-action-cash"; the label is what
    // the user reads.
    const Action actions[] = {
        {"new-order", l10n.uiNovoPedido(), MaterialIcon::add, -1},
        {"cash", l10n.desktopNavCash(), MaterialIcon::pointOfSale, kCashDestination},
        {"catalog", l10n.menu(), MaterialIcon::restaurantMenu, kCatalogDestination},
        {"server", l10n.desktopNavLocalServer(), MaterialIcon::router, kServerDestination},
        {"settings", l10n.settings(), MaterialIcon::settings, kSettingsDestination},
    };
    for (const Action& action : actions) {
        auto* chip = new Chip(action.label, action.icon, chips);
        chip->setObjectName(QStringLiteral("quick-search-action-") + QLatin1String(action.key));
        chip->setAutoDefault(false); // Enter opens the highlighted result, never the first action
        // Copied out because the click comes long after the constructor's local array is gone;
        // capturing the loop's reference would leave it dangling.
        const int destination = action.destination;
        connect(chip, &QPushButton::clicked, this, [this, destination] {
            accept();
            if (destination < 0)
                Q_EMIT createOrder();
            else
                Q_EMIT selectDestination(destination);
        });
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("quick-search-results"));
    // Lets m_results grow to the viewport, which gives the tiles their full width and the
    // stretches in rebuildResults() room to work. Long titles are cut by the tile, so no sideways
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 6, 0);
    m_resultsLayout->setSpacing(2);
    column->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout();
    footer->addStretch();
    auto* close = new QPushButton(l10n.close(), this);
    close->setObjectName(QStringLiteral("quick-search-close"));
    close->setAutoDefault(false);
    close->setProperty(variant::property, variant::text);
    close->setIcon(makeIcon(MaterialIcon::keyboardReturn, theme::primary, 18));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(close);
    column->addLayout(footer);

    // m_query is set before the rebuild because rebuildResults() reads it, not the field.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        m_clear->setVisible(!text.isEmpty());
        rebuildResults();
    });
    // Clearing the field raises textChanged, so the query, the button and the results are reset by
    // the handler above.
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
    rebuildResults();
}

// Builds the list from nothing on each call. The old tiles are deleted at once, which works
// because the callers are the constructor and the field's textChanged; called from a tile's own
// click, it would destroy the sender in the middle of its signal.
void DesktopQuickSearchDialog::rebuildResults()
{
    // takeAt() hands the item over without deleting it or its widget, so both are deleted here. A
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The tiles these pointers named are gone. Resetting the index as well means the early return
    // below leaves nothing for Enter to open.
    m_tiles.clear();
    m_highlighted = -1;
    const auto& l10n = m_scope.l10n;
    // The test is on the folded query, so a field holding only spaces still shows the hint,
    // although the clear button is visible.
    const QString query = normalizeQuickSearchQuery(m_query);
    if (query.isEmpty()) {
        auto* hint = new QLabel(l10n.quickSearchEmpty(), m_results);
        hint->setObjectName(QStringLiteral("quick-search-empty"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::mutedText.name()));
        m_resultsLayout->addStretch();
        m_resultsLayout->addWidget(hint);
        m_resultsLayout->addStretch();
        return;
    }
    // The customer ids are looked up first because an order can match through its customer's phone
    // even when its own number, label and type do not.
    const auto orders = quickSearchOrders(m_scope.state.orderHistory(), query, quickSearchCustomerIds(m_customers, query));
    const auto products = quickSearchProducts(m_scope.state.products(), query);
    if (!orders.isEmpty()) {
        m_resultsLayout->addWidget(sectionTitle(l10n.orders(), m_results));
        for (const auto& order : orders) {
            auto* tile = new ResultTile(orderIcon(order->type), quickSearchOrderTitle(l10n, *order), quickSearchOrderSubtitle(*order),
                                        m_results);
            tile->setObjectName(QStringLiteral("quick-search-order-") + order->id);
            // The order is captured by value, since the local list is gone when the click arrives.
            connect(tile, &QAbstractButton::clicked, this, [this, order] {
                accept();
                Q_EMIT openOrder(order);
            });
            m_resultsLayout->addWidget(tile);
            // Tiles are appended in the order they are drawn and section titles are left out, so
            // the arrows step straight from orders to products: with 2 orders and 3 products,
            // index 2 is the first product.
            m_tiles.append(tile);
        }
    }
    if (!products.isEmpty()) {
        m_resultsLayout->addWidget(sectionTitle(l10n.quickSearchProducts(), m_results));
        for (const auto& product : products) {
            auto* tile = new ResultTile(MaterialIcon::restaurantMenu, product.name, l10n.quickSearchOpenInMenu(), m_results);
            tile->setObjectName(QStringLiteral("quick-search-product-") + product.id);
            // The product is copied into the handler for the same reason as the order above.
            connect(tile, &QAbstractButton::clicked, this, [this, product] {
                accept();
                Q_EMIT openProduct(product);
            });
            m_resultsLayout->addWidget(tile);
            m_tiles.append(tile);
        }
    }
    if (orders.isEmpty() && products.isEmpty()) {
        auto* none = new QLabel(l10n.quickSearchNoResults(), m_results);
        none->setObjectName(QStringLiteral("quick-search-none"));
        none->setAlignment(Qt::AlignHCenter);
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; padding-top: 24px;").arg(theme::mutedText.name()));
        m_resultsLayout->addWidget(none);
    }
    // Takes up the spare height, so a short list stays at the top. With no tiles, highlight(0)
    // then returns at once and the index remains -1.
    m_resultsLayout->addStretch();
    highlight(0);
}

// Clamps the index instead of wrapping round: with 5 tiles, Down on index 4 asks for 5 and stays
// at 4, and Up on 0 asks for -1 and stays at 0.
void DesktopQuickSearchDialog::highlight(int index)
{
    if (m_tiles.isEmpty())
        return;
    m_highlighted = qBound(0, index, int(m_tiles.size()) - 1);
    // Visits each tile so that the previous one loses its mark. The cast holds because
    // rebuildResults() puts nothing but ResultTile objects in m_tiles; another kind of button
    // there would break it.
    for (int i = 0; i < m_tiles.size(); ++i)
        static_cast<ResultTile*>(m_tiles[i])->setHighlighted(i == m_highlighted);
    if (m_scroll)
        m_scroll->ensureWidgetVisible(m_tiles[m_highlighted], 0, 8);
}

void DesktopQuickSearchDialog::openHighlighted()
{
    // The lower bound covers the -1 of an empty list, where Enter does nothing.
    if (m_highlighted >= 0 && m_highlighted < m_tiles.size())
        m_tiles[m_highlighted]->click();
}

// Returning true keeps the key from the line edit and from travelling on to keyPressEvent(), which
// could open the result a second time. Other keys go on to the field as usual.
bool DesktopQuickSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            highlight(m_highlighted + (key == Qt::Key_Down ? 1 : -1));
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openHighlighted();
            return true;
        }
    }
    return RoundedDialog::eventFilter(watched, event);
}

// Enter is not passed to the base class, where a dialog's default button could be pressed; the
// remaining keys are.
void DesktopQuickSearchDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button (an action, a result, Close) is pressed; anywhere else the highlighted result opens.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()))
            button->click();
        else
            openHighlighted();
        return;
    }
    RoundedDialog::keyPressEvent(event);
}

void DesktopQuickSearchDialog::place()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window) {
        resize(kMaxWidth, kMaxHeight);
        return;
    }
    // Leaves a margin inside the window when it is small: a 700 by 600 window gives 652 by 504,
    // and a large one gives the full 680 by 640. The size is taken at each show, not while the
    // dialog is open.
    const QSize size(qMin(kMaxWidth, window->width() - 48), qMin(kMaxHeight, window->height() - 96));
    setFixedSize(size);
    // move() on a top-level window takes screen coordinates, hence the mapping of the window's
    // centre before half the dialog's size is taken off.
    move(window->mapToGlobal(window->rect().center()) - QPoint(size.width() / 2, size.height() / 2));
}

// The dialog is placed before the base handler runs, so it is already sized and moved by then.
// Focus is set from a zero timer, after the show has been handled; the field is the timer's
// context, so nothing runs if it is destroyed first.
void DesktopQuickSearchDialog::showEvent(QShowEvent* event)
{
    place();
    QDialog::showEvent(event);
    // Typing starts at once.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::PopupFocusReason); });
}

} // namespace mesavo::ui
