#pragma once

#include "catalog/catalog_listing.h"
#include "catalog/page/catalog_page_neighbours.h"
#include "models/change_notifier.h"
#include "shell/ports/desktop_ports.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class CatalogToolbar;
class DesktopWorkspaceController;
class ProductFormDialog;
struct DesktopWorkspaceCommand;

// The shell's catalog page: the search and the category selection, the products grouped by category, the
// product form and the delete confirmation. The body is the neighbours' workspace, or a plain list without one.
class CatalogPage : public QWidget {
    Q_OBJECT
public:
    CatalogPage(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                DesktopWorkspaceController& workspace, CatalogPageNeighbours neighbours, QWidget* parent = nullptr);
    ~CatalogPage() override;

    const QString& searchText() const { return m_search; }
    const std::optional<QString>& selectedCategoryId() const { return m_selected; }
    const QList<catalog::DesktopCatalogGroup>& groups() const { return m_groups; }

    void setSearchText(const QString& text);
    void selectCategory(std::optional<QString> categoryId);
    // A new product when a category exists, else the new-category dialog.
    void addProduct();
    ProductFormDialog* showProductForm(std::optional<Product> editing);
    QCoro::Task<> deleteProduct(Product product);
    QCoro::Task<> reorderProduct(QString groupKey, int oldIndex, int newIndex);
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The listing's widgets; a hidden page only marks them stale (its 300 product rows cost a second to
    // build), and builds them when shown.
    void showListing();
    void onCommand(const DesktopWorkspaceCommand& command);
    void connectToolbar();
    void openShareSheet();
    QWidget* buildGroup(const catalog::DesktopCatalogGroup& group, QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    DesktopServices m_services;
    CatalogPageNeighbours m_neighbours;
    ChangeNotifier::ListenerId m_listener = 0;
    QString m_search;
    std::optional<QString> m_selected;
    QList<catalog::DesktopCatalogGroup> m_groups;
    CatalogToolbar* m_toolbar;
    QScrollArea* m_scroll;
    QWidget* m_body = nullptr;
    CatalogWorkspaceView* m_workspace = nullptr;
    bool m_listingStale = false;
};

} // namespace mesavo::ui
