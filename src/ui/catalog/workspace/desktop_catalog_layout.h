#pragma once

#include "catalog/page/catalog_page_neighbours.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class CatalogProductsPanel;
class CatalogProductRow;
class CatalogToolbar;
class Chip;
class ProductTile;

// The catalog page's workspace: the header with the counts and "Novo produto", the page's toolbar, four
// figures, the categories (a rail from 1120 px, chips below) and one panel of draggable product rows per
// group. A new listing updates it in place: rows are kept by product id, panels by group key.
class DesktopCatalogLayout : public CatalogWorkspaceView {
    Q_OBJECT
public:
    static constexpr int kRailFrom = 1120;
    static constexpr int kNarrowHeaderBelow = 760;
    static constexpr int kRailWidth = 236;

    DesktopCatalogLayout(AppState& state, const AppLocalizations& l10n, CatalogToolbar* toolbar,
                         CatalogWorkspaceActions actions, QWidget* parent = nullptr);
    const AppLocalizations& l10n() const { return m_l10n; }

    void showGroups(const QList<catalog::DesktopCatalogGroup>& groups, const QString& searchText,
                    const std::optional<QString>& selectedCategoryId) override;

    bool showsRail() const { return m_wide; }
    bool hasNarrowHeader() const { return m_narrowHeader; }
    ProductTile* tile(const QString& productId) const;
    AppState& state() const { return m_state; }
    const CatalogWorkspaceActions& actions() const { return m_actions; }

    // A row of a panel dropped at y of its rows' container: the move in the category's own order.
    void dropRow(CatalogProductsPanel* panel, int fromRow, int y);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidths();
    void updateCategoryChoice(const std::optional<QString>& selected);
    QWidget* buildHeader();
    QWidget* buildStats();

    AppState& m_state;
    const AppLocalizations& m_l10n;
    CatalogWorkspaceActions m_actions;
    CatalogToolbar* m_toolbar;
    QWidget* m_header;
    QWidget* m_headerTitles;
    QLabel* m_countLine;
    QToolButton* m_share;
    QPushButton* m_add;
    QVBoxLayout* m_bodyLayout;
    QLabel* m_stats[4] = {};
    QFrame* m_rail;
    QVBoxLayout* m_railItems;
    QPushButton* m_railAll;
    QLabel* m_railAllCount;
    QScrollArea* m_chipsScroll;
    QBoxLayout* m_chipsRow;
    Chip* m_chipAll;
    QStringList m_choiceSignature; // category ids and names the rail and chips were built for
    QHash<QString, QPushButton*> m_railButtons;
    QHash<QString, QLabel*> m_railCounts;
    QHash<QString, Chip*> m_chips;
    QScrollArea* m_content;
    QVBoxLayout* m_panelsLayout;
    QFrame* m_empty;
    QLabel* m_emptyText;
    QHash<QString, CatalogProductsPanel*> m_panels;
    QStringList m_panelOrder;
    QHash<QString, CatalogProductRow*> m_rows;
    bool m_wide = true;
    bool m_narrowHeader = false;
};

// One category's card: its name, the count pill and the rows, dragged by their handles.
class CatalogProductsPanel : public QFrame {
    Q_OBJECT
public:
    CatalogProductsPanel(const QString& key, DesktopCatalogLayout* layout, QWidget* parent);
    const catalog::DesktopCatalogGroup& group() const { return m_group; }
    void setGroup(const catalog::DesktopCatalogGroup& group, const QList<CatalogProductRow*>& rows);
    const QList<CatalogProductRow*>& rows() const { return m_rows; }
    QWidget* rowsContainer() const { return m_rowsHolder; }

    void dragStarted(CatalogProductRow* row);
    void dragMoved(int y);
    void dragFinished(int y);

private:
    DesktopCatalogLayout* m_layout;
    catalog::DesktopCatalogGroup m_group;
    QLabel* m_title;
    QLabel* m_pill;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rowsLayout;
    QFrame* m_dropLine;
    QList<CatalogProductRow*> m_rows;
    CatalogProductRow* m_dragged = nullptr;
};

// A drag handle and the product's tile.
class CatalogProductRow : public QWidget {
    Q_OBJECT
public:
    CatalogProductRow(ProductTile* tile, QWidget* parent);
    ProductTile* tile() const { return m_tile; }
    void setFirst(bool first);
    void setPanel(CatalogProductsPanel* panel) { m_panel = panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProductTile* m_tile;
    QWidget* m_handle;
    QFrame* m_divider;
    QPointer<CatalogProductsPanel> m_panel;
    bool m_dragging = false;
};

CatalogWorkspaceView* makeDesktopCatalogLayout(AppState& state, const AppLocalizations& l10n, QWidget* parent,
                                               CatalogToolbar* toolbar, CatalogWorkspaceActions actions);

} // namespace mesavo::ui
