/*
 * Builds the desktop catalog workspace and updates it in place when the listing changes. The
 * constructor lays out the header, toolbar, figures, category rail, category chips and panel area,
 * and applyWidths then decides which of them suit the current width. showGroups is the entry for
 * new data: it reads the totals from the state, refreshes the category choice, reuses the rows and
 * panels it already holds, and drops what the listing no longer contains. Clicks leave through the
 * action callbacks. A drag runs from a row's handle to its panel and on to dropRow, which reports
 * a reorder without moving the widgets itself.
 */
#include "catalog/workspace/desktop_catalog_layout.h"

#include "catalog/page/catalog_toolbar.h"
#include "catalog/product_drag.h"
#include "catalog/reorder_list_model.h"
#include "catalog/tile/product_tile.h"
#include "kit/chip.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace mesavo::ui {

namespace catalog_workspace_detail {

// Goes into the style sheet through name(), which gives the text "#fbf7f3".
const QColor kWarmBackground{0xFB, 0xF7, 0xF3};

// Set once on the workspace, so widgets below it pick up their look from object names and dynamic
// properties. A namespaced class is written with "--" in place of "::" in a Qt type selector.
QString workspaceStyleSheet()
{
    // The multi-argument arg fills %1 to %6 in one pass, in the order of the colours below: %1 is
    // the warm background, %4 the primary colour. The tile sheet is appended after the
    // substitution, so a percent sign in it is left alone.
    return QStringLiteral(
               "mesavo--ui--DesktopCatalogLayout { background: %1; }"
               "QWidget#catalog-body, QWidget#catalog-content-list { background: %1; }"
               "QFrame#catalog-header { background: white; border-bottom: 1px solid %2; }"
               "QFrame[catalogCard=\"true\"] { background: white; border: 1px solid %2; border-radius: 14px; }"
               "QFrame[catalogDivider=\"true\"] { background: %2; border: none; }"
               "QLabel[catalogPill=\"true\"] { background: %3; color: %4; border-radius: 9px; padding: 1px 8px;"
               " font-size: 11pt; font-weight: 600; }"
               "QLabel#catalog-empty-text { color: %5; }"
               "QLabel[catalogStatValue=\"true\"] { font-weight: 700; font-size: 15pt; }"
               "QLabel[catalogStatLabel=\"true\"] { color: %5; font-size: 11pt; }"
               "QPushButton[catalogRail=\"true\"] { background: transparent; border: none; border-radius: 10px;"
               " text-align: left; min-height: 40px; }"
               "QPushButton[catalogRail=\"true\"]:hover { background: #F6EDE8; }"
               "QPushButton[catalogRail=\"true\"]:checked { background: %3; }"
               "QLabel[catalogRailName=\"true\"] { color: %6; }"
               "QLabel[catalogRailName=\"true\"][selected=\"true\"] { color: %4; font-weight: 700; }")
               .arg(kWarmBackground.name(), theme::border.name(), theme::badgeBackground.name(), theme::primary.name(),
                    theme::mutedText.name(), theme::onSurface.name())
        + ProductTile::styleSheet();
}

// The line has no colour of its own: the catalogDivider property is matched by the workspace's
// style sheet, so it must sit somewhere below the workspace to be painted.
QFrame* workspaceDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("catalogDivider", true);
    line->setFixedHeight(1);
    return line;
}

QLabel* workspacePill(QWidget* parent)
{
    auto* pill = new QLabel(parent);
    pill->setProperty("catalogPill", true);
    pill->setAlignment(Qt::AlignCenter);
    return pill;
}

// A rail entry: the name cut with an ellipsis and the count in a pill at its end.
QPushButton* workspaceRailItem(const QString& name, const QString& objectName, QLabel** count, QWidget* parent)
{
    // The count label is handed back through the count pointer, which is written without a check
    // and so must not be null. The button owns both labels.
    auto* item = new QPushButton(parent);
    item->setObjectName(objectName);
    item->setProperty("catalogRail", true);
    item->setCheckable(true);
    item->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(10, 6, 8, 6);
    auto* label = new ElidedLabel(name, item);
    // Category names are user data, so plain text keeps a name containing markup from being
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("catalogRailName", true);
    // Without this the label would take the presses and hover that belong to the button beneath
    // it; the count pill gets the same setting.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    *count = workspacePill(item);
    (*count)->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(*count);
    return item;
}

// The rail's selected entry: checked, its name bold in the accent colour.
void markRailItem(QPushButton* item, bool selected)
{
    if (item->isChecked() == selected && item->property("marked").isValid())
        return;
    item->setChecked(selected);
    item->setProperty("marked", true);
    // workspaceRailItem creates the name label before the count pill, so findChild meets the name
    // first. Adding another label ahead of it would break this lookup.
    if (auto* name = item->findChild<QLabel*>()) {
        name->setProperty("selected", selected);
        // Qt does not evaluate property selectors again when a dynamic property changes; unpolish
        // followed by polish makes the [selected="true"] rule take effect.
        name->style()->unpolish(name);
        name->style()->polish(name);
    }
}

QString productsPillText(const AppLocalizations& l10n, qsizetype count) { return l10n.catalogProductCount(count); }

} // namespace catalog_workspace_detail

using namespace catalog_workspace_detail;

// The order of building matters at the end: applyWidths touches the rail, the chips and the header
// widgets, so it runs after they exist. State and localizations are held by reference and must
// outlive the workspace.
DesktopCatalogLayout::DesktopCatalogLayout(AppState& state, const AppLocalizations& l10n, CatalogToolbar* toolbar,
                                           CatalogWorkspaceActions actions, QWidget* parent)
    : CatalogWorkspaceView(parent), m_state(state), m_l10n(l10n), m_actions(std::move(actions)), m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("catalog-workspace"));
    // A custom QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(workspaceStyleSheet());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_header = buildHeader();
    v->addWidget(m_header);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("catalog-body"));
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(24, 16, 24, 24);
    m_bodyLayout->setSpacing(0);
    // The toolbar is created by the caller, but from here on it is a child of the body and is
    // destroyed with the workspace.
    toolbar->setParent(body);
    m_bodyLayout->addWidget(toolbar);
    m_bodyLayout->addSpacing(14);
    m_bodyLayout->addWidget(buildStats());
    m_bodyLayout->addSpacing(16);

    auto* main = new QHBoxLayout;
    main->setSpacing(16);
    m_rail = new QFrame(body);
    m_rail->setObjectName(QStringLiteral("catalog-rail"));
    m_rail->setProperty("catalogCard", true);
    m_rail->setFixedWidth(kRailWidth);
    auto* railLayout = new QVBoxLayout(m_rail);
    railLayout->setContentsMargins(10, 14, 10, 10);
    railLayout->setSpacing(4);
    auto* railTitle = new QLabel(m_l10n.catalogCategoriesHeading(), m_rail);
    railTitle->setProperty(textRole::property, textRole::caption);
    railTitle->setContentsMargins(8, 0, 0, 4);
    railLayout->addWidget(railTitle);
    m_railAll = workspaceRailItem(m_l10n.catalogAllProducts(), QStringLiteral("catalog-rail-all"), &m_railAllCount, m_rail);
    // An empty optional means no category filter, the same value updateCategoryChoice reads as
    // "all products". The callback is tested first because calling an empty std::function throws.
    connect(m_railAll, &QPushButton::clicked, this, [this] {
        if (m_actions.categorySelected)
            m_actions.categorySelected(std::nullopt);
    });
    railLayout->addWidget(m_railAll);
    railLayout->addWidget(workspaceDivider(m_rail));
    auto* railScroll = new QScrollArea(m_rail);
    railScroll->setWidgetResizable(true);
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* railList = new QWidget(railScroll);
    railList->setObjectName(QStringLiteral("catalog-rail-list"));
    railList->setStyleSheet(QStringLiteral("QWidget#catalog-rail-list { background: white; }"));
    m_railItems = new QVBoxLayout(railList);
    m_railItems->setContentsMargins(0, 0, 0, 0);
    m_railItems->setSpacing(2);
    // The stretch stays last and keeps the entries at the top; updateCategoryChoice inserts
    // category entries from index 0, ahead of it.
    m_railItems->addStretch(1);
    railScroll->setWidget(railList);
    railLayout->addWidget(railScroll, 1);
    main->addWidget(m_rail);

    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    m_chipsScroll = new QScrollArea(body);
    m_chipsScroll->setObjectName(QStringLiteral("catalog-chips"));
    m_chipsScroll->setFixedHeight(42);
    m_chipsScroll->setFrameShape(QFrame::NoFrame);
    m_chipsScroll->setWidgetResizable(true);
    m_chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chips = new QWidget(m_chipsScroll);
    chips->setObjectName(QStringLiteral("catalog-chips-row"));
    chips->setStyleSheet(QStringLiteral("QWidget#catalog-chips-row { background: transparent; }"));
    m_chipsRow = new QHBoxLayout(chips);
    m_chipsRow->setContentsMargins(0, 2, 0, 2);
    m_chipsRow->setSpacing(8);
    m_chipAll = new Chip(m_l10n.deliveryFilterAll(), std::nullopt, chips);
    m_chipAll->setObjectName(QStringLiteral("catalog-chip-all"));
    m_chipAll->setCheckable(true);
    connect(m_chipAll, &QPushButton::clicked, this, [this] {
        if (m_actions.categorySelected)
            m_actions.categorySelected(std::nullopt);
    });
    m_chipsRow->addWidget(m_chipAll);
    // The row starts as the "all" chip followed by this stretch, so category chips are inserted
    // from index 1 and stay packed to the left.
    m_chipsRow->addStretch(1);
    m_chipsScroll->setWidget(chips);
    // Lets the body's background show through behind the chips instead of the viewport's own fill.
    m_chipsScroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_chipsScroll);

    m_content = new QScrollArea(body);
    m_content->setObjectName(QStringLiteral("catalog-content"));
    m_content->setWidgetResizable(true);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(m_content);
    list->setObjectName(QStringLiteral("catalog-content-list"));
    m_panelsLayout = new QVBoxLayout(list);
    m_panelsLayout->setContentsMargins(0, 0, 0, 0);
    m_panelsLayout->setSpacing(14);
    m_empty = new QFrame(list);
    m_empty->setObjectName(QStringLiteral("catalog-empty"));
    m_empty->setProperty("catalogCard", true);
    m_empty->setMinimumHeight(160);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new IconLabel(MaterialIcon::inventory, 40, theme::outline, m_empty), 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("catalog-empty-text"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addStretch(1);
    // The empty box holds index 0 for good and the stretch comes last; showGroups relies on this
    // when it inserts panels from index 1.
    m_panelsLayout->addWidget(m_empty);
    m_panelsLayout->addStretch(1);
    m_content->setWidget(list);
    column->addWidget(m_content, 1);
    main->addLayout(column, 1);
    m_bodyLayout->addLayout(main, 1);
    v->addWidget(body, 1);
    applyWidths();
}

// Creates the widgets that applyWidths later hides or relabels: the count line, the share button
// and the new product button. The titles take the stretch, which pushes the buttons to the right
// edge.
QWidget* DesktopCatalogLayout::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("catalog-header"));
    header->setMinimumHeight(72);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(14);
    auto* box = new QFrame(header);
    box->setObjectName(QStringLiteral("catalog-header-icon"));
    box->setFixedSize(44, 44);
    box->setStyleSheet(QStringLiteral("QFrame#catalog-header-icon { background: %1; border-radius: 12px; }")
                           .arg(theme::badgeBackground.name()));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(new IconLabel(MaterialIcon::restaurantMenu, 24, theme::primary, box), 0, Qt::AlignCenter);
    row->addWidget(box);
    m_headerTitles = new QWidget(header);
    auto* titles = new QVBoxLayout(m_headerTitles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    auto* title = new QLabel(m_l10n.menu(), m_headerTitles);
    title->setObjectName(QStringLiteral("desktop-page-title"));
    title->setProperty(textRole::property, textRole::title);
    m_countLine = new QLabel(m_headerTitles);
    m_countLine->setObjectName(QStringLiteral("catalog-count-line"));
    m_countLine->setProperty(textRole::property, textRole::caption);
    titles->addWidget(title);
    titles->addWidget(m_countLine);
    row->addWidget(m_headerTitles, 1);
    m_share = new QToolButton(header);
    m_share->setObjectName(QStringLiteral("catalogHeaderShare"));
    m_share->setToolTip(m_l10n.catalogShareMenu());
    m_share->setIcon(makeIcon(MaterialIcon::share, theme::primary, 22));
    m_share->setIconSize(QSize(22, 22));
    m_share->setProperty(variant::property, variant::icon);
    m_share->setFixedSize(42, 42);
    connect(m_share, &QToolButton::clicked, this, [this] {
        if (m_actions.share)
            m_actions.share();
    });
    row->addWidget(m_share);
    m_add = new QPushButton(m_l10n.newProduct(), header);
    m_add->setObjectName(QStringLiteral("catalog-new-product"));
    m_add->setProperty(variant::property, variant::filled);
    m_add->setIcon(makeIcon(MaterialIcon::add, Qt::white, 20));
    m_add->setMinimumHeight(42);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_actions.addProduct)
            m_actions.addProduct();
    });
    row->addWidget(m_add);
    return header;
}

// Fills m_stats, which showGroups writes by index, so the order of the specs is a contract: 0
// categories, 1 products, 2 active, 3 inactive. A change here needs the same change there.
QWidget* DesktopCatalogLayout::buildStats()
{
    auto* stats = new QWidget(this);
    stats->setObjectName(QStringLiteral("catalog-stats"));
    auto* flow = new FlowLayout(stats, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    struct StatSpec {
        QString label;
        const char* key;
        MaterialIcon icon;
        QColor color;
    };
    const StatSpec specs[] = {{m_l10n.catalogStatCategories(), "categories", MaterialIcon::viewModule, QColor(0x1E, 0x88, 0xE5)},
                              {m_l10n.catalogStatProducts(), "products", MaterialIcon::inventory, theme::primary},
                              {m_l10n.catalogStatActive(), "active", MaterialIcon::visibility, QColor(0x38, 0x8E, 0x3C)},
                              {m_l10n.catalogStatInactive(), "inactive", MaterialIcon::lock, theme::outline}};
    for (int i = 0; i < 4; ++i) {
        auto* tile = new QFrame(stats);
        // The key serves for object names alone and is not shown to the user; the visible text is
        // the localized label.
        tile->setObjectName(QStringLiteral("catalog-stat-") + QLatin1String(specs[i].key));
        tile->setProperty("catalogCard", true);
        tile->setFixedSize(148, 64);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        row->addWidget(new IconLabel(specs[i].icon, 24, specs[i].color, tile));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_stats[i] = new QLabel(QStringLiteral("0"), tile);
        m_stats[i]->setObjectName(QStringLiteral("catalog-stat-value-") + QLatin1String(specs[i].key));
        m_stats[i]->setProperty("catalogStatValue", true);
        auto* label = new QLabel(specs[i].label, tile);
        label->setProperty("catalogStatLabel", true);
        texts->addWidget(m_stats[i]);
        texts->addWidget(label);
        row->addLayout(texts, 1);
        flow->addWidget(tile);
    }
    return stats;
}

void DesktopCatalogLayout::resizeEvent(QResizeEvent* event)
{
    CatalogWorkspaceView::resizeEvent(event);
    applyWidths();
}

// Derives the layout from the current width alone, so it can be repeated at will. At 1200 px the
// side margin is 24, the rail shows and the header is full; at 800 px chips replace the rail and
// the header is already narrow; at 700 px the margin also drops to 12.
void DesktopCatalogLayout::applyWidths()
{
    const int w = width();
    const int side = w >= kNarrowHeaderBelow ? 24 : 12;
    m_bodyLayout->setContentsMargins(side, 16, side, 24);
    m_wide = w >= kRailFrom;
    // Rail and chips offer the same choice, so exactly one of them is left visible. Both are kept
    // up to date while hidden, and crossing the limit needs no rebuild.
    m_rail->setVisible(m_wide);
    m_chipsScroll->setVisible(!m_wide);
    // The 48 px equal the header row's two side margins of 24, so the limit applies to the space
    // inside them: a width of 808 leaves 760 and stays full, while 807 leaves 759 and turns
    // narrow.
    m_narrowHeader = w - 48 < kNarrowHeaderBelow;
    m_countLine->setVisible(!m_narrowHeader);
    m_share->setVisible(!m_narrowHeader);
    m_add->setText(m_narrowHeader ? m_l10n.catalogNew() : m_l10n.newProduct());
}

// Returns null for a product without a row, such as one left out of the listing last given to
// showGroups.
ProductTile* DesktopCatalogLayout::tile(const QString& productId) const
{
    auto* row = m_rows.value(productId);
    return row ? row->tile() : nullptr;
}

// Works in two stages: the entries are rebuilt when the categories themselves changed, then counts
// and marks are refreshed on every call. Counts come from the whole state and not from the groups
// shown, so a search does not alter them.
void DesktopCatalogLayout::updateCategoryChoice(const std::optional<QString>& selected)
{
    const QList<Category>& categories = m_state.categories();
    const QList<Product>& products = m_state.products();
    QHash<QString, int> counts; // one pass over the products
    counts.reserve(categories.size());
    for (const Product& p : products)
        if (p.categoryId)
            ++counts[*p.categoryId];
    QStringList signature;
    signature.reserve(categories.size() * 2);
    // Two strings per category, in order, so a rename, an addition, a removal or a new order makes
    // the signature differ. A change to products alone leaves it equal and keeps the existing
    // buttons.
    for (const Category& c : categories)
        signature << c.id << c.name;
    if (signature != m_choiceSignature) {
        m_choiceSignature = signature;
        // A rebuild may be reached from the click of one of these very buttons, so deletion waits
        // for the event loop. Until then the old entries remain in the layouts, behind the new
        // ones inserted at the front.
        for (auto* b : std::as_const(m_railButtons))
            b->deleteLater();
        for (auto* c : std::as_const(m_chips))
            c->deleteLater();
        m_railButtons.clear();
        m_railCounts.clear();
        m_chips.clear();
        QWidget* railList = m_railItems->parentWidget();
        QWidget* chipsRow = m_chipsRow->parentWidget();
        int at = 0;
        for (const Category& c : categories) {
            QLabel* count = nullptr;
            auto* item = workspaceRailItem(c.name, QStringLiteral("catalog-rail-") + c.id, &count, railList);
            m_railItems->insertWidget(at, item);
            auto* chip = new Chip(c.name, std::nullopt, chipsRow);
            chip->setObjectName(QStringLiteral("catalog-chip-") + c.id);
            chip->setCheckable(true);
            // One further than in the rail, since index 0 holds the "all" chip.
            m_chipsRow->insertWidget(at + 1, chip);
            ++at;
            // The handlers outlive this loop and the category list, so they capture a copy of the
            // id and not a reference to the category.
            const QString id = c.id;
            const auto choose = [this, id] {
                if (m_actions.categorySelected)
                    m_actions.categorySelected(id);
            };
            connect(item, &QPushButton::clicked, this, choose);
            connect(chip, &QPushButton::clicked, this, choose);
            m_railButtons.insert(id, item);
            m_railCounts.insert(id, count);
            m_chips.insert(id, chip);
        }
    }
    // Includes products without a category, so it can exceed the sum of the other pills: of 5
    // products with 1 uncategorized, this shows 5 while the categories add up to 4.
    m_railAllCount->setText(QString::number(products.size()));
    markRailItem(m_railAll, !selected);
    m_chipAll->setChecked(!selected);
    // The three hashes are filled and cleared together under the same ids, which is why the chip
    // and count lookups are used without a null check. A category with no products has no entry in
    // counts and shows 0.
    for (auto it = m_railButtons.cbegin(); it != m_railButtons.cend(); ++it) {
        const bool on = selected && *selected == it.key();
        markRailItem(it.value(), on);
        m_chips.value(it.key())->setChecked(on);
        m_railCounts.value(it.key())->setText(QString::number(counts.value(it.key())));
    }
}

// Builds new row and panel tables by taking reusable widgets out of the old ones, so what is left
// in the old tables is what has to go. With rows a, b, c and a listing of b, c, d, rows b and c
// are refreshed, d is created and a is deleted. The figures describe the whole state, not the
// filtered groups.
void DesktopCatalogLayout::showGroups(const QList<catalog::DesktopCatalogGroup>& groups, const QString& searchText,
                                      const std::optional<QString>& selectedCategoryId)
{
    const QList<Product>& products = m_state.products();
    qsizetype active = 0;
    for (const Product& p : products)
        active += p.active ? 1 : 0;
    const qsizetype categories = m_state.categories().size();
    m_countLine->setText(m_l10n.catalogCountLine(m_l10n.catalogCategoryCount(categories), m_l10n.catalogProductCount(products.size())));
    m_stats[0]->setText(QString::number(categories));
    m_stats[1]->setText(QString::number(products.size()));
    m_stats[2]->setText(QString::number(active));
    m_stats[3]->setText(QString::number(products.size() - active));
    updateCategoryChoice(selectedCategoryId);

    // The box depends on the groups and its text on the search: with an empty search text it
    // speaks of no products yet, otherwise of no match.
    m_empty->setVisible(groups.isEmpty());
    m_emptyText->setText(searchText.isEmpty() ? m_l10n.catalogNoProductsYetLong()
                                              : m_l10n.catalogNoProductsForSearch());

    QWidget* list = m_panelsLayout->parentWidget();
    QHash<QString, CatalogProductRow*> rows;
    rows.reserve(products.size());
    QHash<QString, CatalogProductsPanel*> panels;
    QStringList order;
    for (const auto& group : groups) {
        QList<CatalogProductRow*> panelRows;
        panelRows.reserve(group.products.size());
        for (const Product& p : group.products) {
            CatalogProductRow* row = m_rows.take(p.id);
            if (row) {
                row->tile()->setProduct(p);
            } else {
                // The tile starts without actions because the handlers need its pointer. It has no
                // parent either; the row adopts it, and setGroup later adopts the row.
                auto* tile = new ProductTile(m_state, m_l10n, p, {}, nullptr);
                // The order follows ProductTile::Actions: open the editor, remove, edit a copy.
                // The first two ask the tile for its product at the moment of use, so a tile
                // refreshed by setProduct passes on its current record and not the one it was
                // built with.
                tile->setActions({[this, tile] {
                                      if (m_actions.editProduct)
                                          m_actions.editProduct(tile->product());
                                  },
                                  [this, tile] {
                                      if (m_actions.deleteProduct)
                                          m_actions.deleteProduct(tile->product());
                                  },
                                  [this](Product copy) {
                                      if (m_actions.editProduct)
                                          m_actions.editProduct(std::move(copy));
                                  }});
                row = new CatalogProductRow(tile, nullptr);
            }
            rows.insert(p.id, row);
            panelRows.append(row);
        }
        CatalogProductsPanel* panel = m_panels.take(group.key);
        if (!panel)
            panel = new CatalogProductsPanel(group.key, this, list);
        // Moves the rows under this panel. It has to happen before the old panels are deleted
        // below, or a row that changed category would be destroyed along with its former parent.
        panel->setGroup(group, panelRows);
        panels.insert(group.key, panel);
        order.append(group.key);
    }
    // These rows were not taken by the new listing. Hiding them makes them vanish at once, while
    // the deletion waits until it is safe to return through their own event handlers.
    for (auto* gone : std::as_const(m_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    for (auto* gone : std::as_const(m_panels)) {
        m_panelsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(rows);
    m_panels = std::move(panels);
    // A new or removed panel also changes the key order, so equal orders mean the layout already
    // holds the right panels and can be left untouched.
    if (order != m_panelOrder) {
        // Every listed panel comes out first, leaving the empty box and the stretch, so that the
        // indexes counted from 1 below are exact. For a panel just created, removeWidget does
        // nothing.
        for (const QString& key : std::as_const(order))
            m_panelsLayout->removeWidget(m_panels.value(key));
        int at = 1; // after the empty box
        for (const QString& key : std::as_const(order)) {
            auto* panel = m_panels.value(key);
            m_panelsLayout->insertWidget(at++, panel);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            panel->show();
        }
        m_panelOrder = order;
    }
}

// Takes fromRow as an index among the panel's rows and y in the coordinates of their container,
// the same system as the row geometries. The category's full order can hold products a search has
// hidden, so the move is worked out from the state's list together with the shown one. If no move
// results, nothing is reported.
void DesktopCatalogLayout::dropRow(CatalogProductsPanel* panel, int fromRow, int y)
{
    QList<int> centres;
    for (auto* row : panel->rows())
        centres.append(row->geometry().center().y());
    const int destination = catalog::ReorderListModel::dropDestination(centres, y);
    QList<Product> shown;
    for (auto* row : panel->rows())
        shown.append(row->tile()->product());
    const auto move = catalog::ProductDrag::move(m_state.products(), shown, fromRow, destination);
    if (move && m_actions.reorderProduct)
        m_actions.reorderProduct(move->categoryKey, move->oldIndex, move->newIndex);
}

CatalogProductsPanel::CatalogProductsPanel(const QString& key, DesktopCatalogLayout* layout, QWidget* parent)
    : QFrame(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("catalog-panel-") + key);
    setProperty("catalogCard", true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setProperty(textRole::property, textRole::subtitle);
    header->addWidget(m_title, 1);
    m_pill = workspacePill(this);
    // Derived from the panel's own object name, which therefore has to be set beforehand.
    m_pill->setObjectName(objectName() + QStringLiteral("-count"));
    header->addWidget(m_pill);
    v->addLayout(header);
    v->addWidget(workspaceDivider(this));
    m_rowsHolder = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsHolder);
    m_rowsLayout->setContentsMargins(8, 0, 8, 0);
    m_rowsLayout->setSpacing(0);
    v->addWidget(m_rowsHolder);
    // Deliberately kept out of the rows' layout: it floats over the rows, and dragMoved places it
    // by hand.
    m_dropLine = new QFrame(m_rowsHolder);
    m_dropLine->setFixedHeight(3);
    m_dropLine->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(theme::primary.name()));
    m_dropLine->hide();
}

// Title and count are refreshed each time, but the rows are laid out again just when the list of
// pointers or its order differs. The products inside reused rows were already updated by
// showGroups.
void CatalogProductsPanel::setGroup(const catalog::DesktopCatalogGroup& group, const QList<CatalogProductRow*>& rows)
{
    m_group = group;
    m_title->setText(group.category.name);
    m_pill->setText(productsPillText(m_layout->l10n(), group.products.size()));
    if (rows == m_rows)
        return;
    // All former rows are taken out so that adding the new list from the start gives its exact
    // order. A row already adopted by another panel has left this layout, and removing it here has
    // no effect.
    for (auto* row : std::as_const(m_rows))
        m_rowsLayout->removeWidget(row);
    for (int i = 0; i < rows.size(); ++i) {
        auto* row = rows[i];
        if (row->parentWidget() != m_rowsHolder)
            row->setParent(m_rowsHolder);
        // Comes after the reparenting, because the row's event filter maps positions to this
        // panel's container and needs it as an ancestor.
        row->setPanel(this);
        row->setFirst(i == 0);
        m_rowsLayout->addWidget(row);
        row->show();
    }
    m_rows = rows;
}

void CatalogProductsPanel::dragStarted(CatalogProductRow* row)
{
    m_dragged = row;
}

// Turns the pointer's height into an insertion slot, where a slot equal to the number of rows
// means after the last one. With three 50 px rows from top 0, slot 1 puts the line at 49 and slot
// 3 at 148; slot 0 would give -1 and is raised to 0.
void CatalogProductsPanel::dragMoved(int y)
{
    if (!m_dragged)
        return;
    QList<int> centres;
    for (auto* row : std::as_const(m_rows))
        centres.append(row->geometry().center().y());
    const int destination = catalog::ReorderListModel::dropDestination(centres, y);
    const int lineY = destination < m_rows.size() ? m_rows[destination]->geometry().top() - 1
                                                  : (m_rows.isEmpty() ? 0 : m_rows.last()->geometry().bottom() - 1);
    m_dropLine->setGeometry(0, std::max(0, lineY), m_rowsHolder->width(), 3);
    m_dropLine->setVisible(catalog::ReorderListModel::isMove(int(m_rows.indexOf(m_dragged)), destination, int(m_rows.size())));
    // Rows adopted after the line was created are stacked above it, so it must be raised to stay
    // visible.
    m_dropLine->raise();
}

void CatalogProductsPanel::dragFinished(int y)
{
    m_dropLine->hide();
    if (!m_dragged)
        return;
    // The index is looked up at release and not remembered from the press, since the listing may
    // have changed during the drag. A row no longer in this panel gives -1 and the drop is
    // ignored.
    const int from = int(m_rows.indexOf(m_dragged));
    // Cleared before dropRow, whose callback may lead to a new listing for this panel.
    m_dragged = nullptr;
    if (from >= 0)
        m_layout->dropRow(this, from, y);
}

// Adopts the tile and names itself and the handle after the product's id. The id is fixed for the
// row's life, as showGroups reuses a row for the same id alone.
CatalogProductRow::CatalogProductRow(ProductTile* tile, QWidget* parent) : QWidget(parent), m_tile(tile)
{
    setObjectName(QStringLiteral("catalog-row-") + tile->product().id);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_divider = workspaceDivider(this);
    v->addWidget(m_divider);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_handle = new IconLabel(MaterialIcon::dragHandle, 22, theme::outline, this);
    m_handle->setObjectName(QStringLiteral("catalog-row-handle-") + tile->product().id);
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setFixedSize(28, 40);
    // Icon labels let presses through to what is under them; this one is the drag's grip.
    m_handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_handle->installEventFilter(this);
    row->addWidget(m_handle, 0, Qt::AlignVCenter);
    tile->setParent(this);
    row->addWidget(tile, 1);
    v->addLayout(row);
}

void CatalogProductRow::setFirst(bool first) { m_divider->setVisible(!first); }

// Handles the drag on the handle alone, and not before setPanel has been called. Returning true
// consumes an event; false lets the handle process it as usual.
bool CatalogProductRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_handle || !m_panel)
        return QWidget::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Paint, enter and other events that are not mouse events end here, as does the right button.
    // A move reports no button of its own, so it passes this test.
    if (!mouse || mouse->button() == Qt::RightButton)
        return false;
    // Expressed in the rows container so that it compares with the row centres: a row at top 100
    // whose handle starts 6 px lower, touched 10 px inside, gives 116. Qt keeps sending moves to
    // the pressed widget, so y may lie outside the container.
    const int y = m_handle->mapTo(m_panel->rowsContainer(), mouse->position().toPoint()).y();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragging = true;
        m_handle->setCursor(Qt::ClosedHandCursor);
        m_panel->dragStarted(this);
        return true;
    case QEvent::MouseMove:
        if (m_dragging)
            m_panel->dragMoved(y);
        return m_dragging;
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        // The drag state and cursor are reset before the panel is told, because the drop may
        // trigger a refresh that reaches this row again.
        m_dragging = false;
        m_handle->setCursor(Qt::OpenHandCursor);
        m_panel->dragFinished(y);
        return true;
    default:
        return false;
    }
}

// Lets callers create the workspace knowing just the CatalogWorkspaceView interface. The parent
// owns the result; with a null parent that falls to the caller.
CatalogWorkspaceView* makeDesktopCatalogLayout(AppState& state, const AppLocalizations& l10n, QWidget* parent,
                                               CatalogToolbar* toolbar, CatalogWorkspaceActions actions)
{
    return new DesktopCatalogLayout(state, l10n, toolbar, std::move(actions), parent);
}

} // namespace mesavo::ui
