/*
 * Shows the product catalog and turns clicks, toolbar signals and shell commands into changes of
 * the search, the category selection or the products. A new search or selection ends in rebuild(),
 * which recomputes the groups from the app state and passes them to showListing(), or only marks
 * the widgets stale while the page is hidden. Adding, updating, deleting and reordering go through
 * the state's catalog, and a listener on the state queues another rebuild() when it notifies. The
 * constructor chooses between a workspace view from the neighbours and a plain scrolling list.
 */
#include "catalog/page/catalog_page.h"

#include "catalog/form/product_form_dialog.h"
#include "catalog/page/catalog_toolbar.h"
#include "kit/app_currency.h"
#include "kit/confirm_dialog.h"
#include "kit/detached_task.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_workspace_controller.h"
#include "state/app_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mesavo::ui {

CatalogPage::CatalogPage(AppState& state, const AppLocalizations& l10n, DesktopServices services,
                         DesktopWorkspaceController& workspace, CatalogPageNeighbours neighbours, QWidget* parent)
    : QWidget(parent), m_state(state), m_l10n(l10n), m_services(std::move(services)), m_neighbours(std::move(neighbours))
{
    setObjectName(QStringLiteral("catalogPage"));
    auto* v = new QVBoxLayout(this);
    // The body is chosen once. With a workspace factory the constructor returns early and m_scroll
    // stays null, so showListing() depends on m_workspace being set on this path.
    if (m_neighbours.workspace) {
        v->setContentsMargins(0, 0, 0, 0);
        m_toolbar = new CatalogToolbar(m_l10n, this);
        m_scroll = nullptr;
        connectToolbar();
        // The actions leave this class, so each holds a guarded pointer that turns null when the
        // page is destroyed; a late call then does nothing.
        QPointer<CatalogPage> self(this);
        CatalogWorkspaceActions actions;
        actions.searchChanged = [self](QString text) { if (self) self->setSearchText(text); };
        actions.categorySelected = [self](std::optional<QString> id) { if (self) self->selectCategory(std::move(id)); };
        actions.addProduct = [self] { if (self) self->addProduct(); };
        actions.addCategory = [self] { if (self && self->m_neighbours.addCategoryDialog) self->m_neighbours.addCategoryDialog(self); };
        actions.reorderCategories = [self] {
            if (self && self->m_neighbours.reorderCategoriesDialog)
                self->m_neighbours.reorderCategoriesDialog(self);
        };
        actions.share = [self] { if (self) self->openShareSheet(); };
        actions.editProduct = [self](Product p) { if (self) self->showProductForm(std::move(p)); };
        actions.deleteProduct = [self](Product p) {
            if (self)
                startDetached(self->deleteProduct(std::move(p)), "[CatalogPage] delete");
        };
        actions.reorderProduct = [self](QString key, int from, int to) {
            if (self)
                startDetached(self->reorderProduct(std::move(key), from, to), "[CatalogPage] reorder");
        };
        m_workspace = m_neighbours.workspace(this, m_toolbar, std::move(actions));
        v->addWidget(m_workspace, 1);
        connect(&workspace, &DesktopWorkspaceController::commandReceived, this,
                [this](const DesktopWorkspaceCommand& command) { onCommand(command); });
        // The listener only posts rebuild() to the event loop, so the widgets are not replaced
        // while the code that notified is still running. Qt drops the posted call if the page is
        // destroyed first.
        m_listener = m_state.addListener([this] { QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection); });
        // The page is not visible during construction, so this computes the groups and leaves the
        // widgets to the first showEvent().
        rebuild();
        return;
    }
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(m_l10n.menu(), this);
    title->setObjectName(QStringLiteral("desktop-page-title")); // the shell's name for a page's title
    title->setProperty("textRole", QStringLiteral("title"));
    header->addWidget(title, 1);
    auto* share = new QPushButton(m_l10n.menuShareTitle(), this);
    share->setObjectName(QStringLiteral("catalogHeaderShare"));
    share->setProperty("variant", QStringLiteral("outlined"));
    auto* add = new QPushButton(m_l10n.newProduct(), this);
    add->setObjectName(QStringLiteral("catalogAddProduct"));
    add->setProperty("variant", QStringLiteral("filled"));
    header->addWidget(share);
    header->addWidget(add);
    v->addLayout(header);
    m_toolbar = new CatalogToolbar(m_l10n, this);
    v->addWidget(m_toolbar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("catalogGroups"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    v->addWidget(m_scroll, 1);

    connect(share, &QPushButton::clicked, this, [this] { openShareSheet(); });
    connect(add, &QPushButton::clicked, this, [this] { addProduct(); });
    connectToolbar();
    connect(&workspace, &DesktopWorkspaceController::commandReceived, this,
            [this](const DesktopWorkspaceCommand& command) { onCommand(command); });
    m_listener = m_state.addListener([this] { QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection); });
    rebuild();
}

// The listener captures this and has to go before the page does; the state must therefore outlive
// the page.
CatalogPage::~CatalogPage() { m_state.removeListener(m_listener); }

// Used by both bodies, after m_toolbar exists. The dialogs are optional, and calling an empty
// std::function throws, hence the test before each call.
void CatalogPage::connectToolbar()
{
    connect(m_toolbar, &CatalogToolbar::shareMenuRequested, this, [this] { openShareSheet(); });
    connect(m_toolbar, &CatalogToolbar::searchChanged, this, [this](const QString& text) { setSearchText(text); });
    connect(m_toolbar, &CatalogToolbar::addCategoryRequested, this, [this] {
        if (m_neighbours.addCategoryDialog)
            m_neighbours.addCategoryDialog(this);
    });
    connect(m_toolbar, &CatalogToolbar::reorderCategoriesRequested, this, [this] {
        if (m_neighbours.reorderCategoriesDialog)
            m_neighbours.reorderCategoriesDialog(this);
    });
}

void CatalogPage::openShareSheet()
{
    if (m_neighbours.menuShareSheet)
        m_neighbours.menuShareSheet(this, m_state.products(), m_state.categories());
}

// Acts only on a search command that carries a query. The selection is cleared so that the
// category chosen last does not narrow the new search; setSearchText() keeps it.
void CatalogPage::onCommand(const DesktopWorkspaceCommand& command)
{
    if (command.type != DesktopWorkspaceCommandType::searchCatalog || !command.query)
        return;
    m_search = *command.query;
    m_selected.reset();
    rebuild();
}

void CatalogPage::setSearchText(const QString& text)
{
    m_search = text;
    rebuild();
}

void CatalogPage::selectCategory(std::optional<QString> categoryId)
{
    m_selected = std::move(categoryId);
    rebuild();
}

void CatalogPage::addProduct()
{
    if (m_state.categories().isEmpty()) {
        if (m_neighbours.addCategoryDialog)
            m_neighbours.addCategoryDialog(this);
        // The category dialog reports nothing back, so the product form does not follow by itself.
        return;
    }
    showProductForm(std::nullopt);
}

// Returns while the dialog is still open. The dialog deletes itself on closing, so a caller must
// not keep the pointer past that.
ProductFormDialog* CatalogPage::showProductForm(std::optional<Product> editing)
{
    const bool isNew = !editing;
    // Copied before editing is moved into the dialog; onSave needs the original product for the
    // update.
    const std::optional<Product> edited = editing;
    AppState& state = m_state;
    // As this lambda is a coroutine, its captures live in the closure and not in the coroutine
    // frame: the holder of onSave must keep it until the task ends.
    auto onSave = [&state, isNew, edited](catalog::ProductFormValues values) -> QCoro::Task<> {
        if (isNew) {
            auto task = state.catalog().addProduct(values.toAddArgs());
            co_await std::move(task);
        } else {
            auto task = state.catalog().updateProduct(*edited, values.toUpdateArgs());
            co_await std::move(task);
        }
    };
    auto* dialog = new ProductFormDialog(m_state, m_l10n, std::move(editing), onSave, m_neighbours, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The product is taken by value, because the frame must keep it while the question is open.
QCoro::Task<> CatalogPage::deleteProduct(Product product)
{
    QPointer<CatalogPage> self(this);
    auto asking = askToConfirm(this, m_l10n.removeProduct(), m_l10n.deleteProductConfirm(product.name), m_l10n.cancel(),
                               m_l10n.delete_());
    const bool confirmed = co_await std::move(asking);
    // The page may be gone once the answer arrives, and m_state is read through it, so self is
    // tested before anything else is used.
    if (!self || !confirmed)
        co_return;
    auto removing = m_state.catalog().removeProduct(product);
    co_await std::move(removing);
}

QCoro::Task<> CatalogPage::reorderProduct(QString groupKey, int oldIndex, int newIndex)
{
    // A group key without a category id is passed on as an empty id.
    auto reordering =
        m_state.catalog().reorderProduct(catalog::CatalogListing::reorderCategoryId(groupKey).value_or(QString()), oldIndex, newIndex);
    co_await std::move(reordering);
}

void CatalogPage::rebuild()
{
    const auto result = catalog::CatalogListing::build(m_state.products(), m_state.categories(), m_search, m_selected);
    // The listing reports which selection it used, and the page adopts it, so m_selected and
    // m_groups belong together.
    m_selected = result.selectedCategoryId;
    m_groups = result.groups;
    // Needed when the search came from a command and not from the field. It cannot loop, as the
    // toolbar does not emit searchChanged for a text set by code.
    m_toolbar->setSearchText(m_search);
    // While hidden, groups() and the selection stay current and only the widgets wait: three
    // changes in a row cost one showListing() at the next show.
    if (!isVisible()) {
        m_listingStale = true;
        return;
    }
    showListing();
}

void CatalogPage::showEvent(QShowEvent* event)
{
    if (m_listingStale)
        showListing();
    QWidget::showEvent(event);
}

void CatalogPage::showListing()
{
    m_listingStale = false;
    if (m_workspace) {
        m_workspace->showGroups(m_groups, m_search, m_selected);
        return;
    }
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    if (m_groups.isEmpty()) {
        // Without a search or selection the catalog itself is empty; otherwise the filter matched
        // nothing, and the text says so.
        auto* empty = new QLabel(m_search.isEmpty() && !m_selected ? m_l10n.catalogNoProductsYet()
                                                                   : m_l10n.uiNenhumProdutoEncontrado(),
                                 body);
        empty->setObjectName(QStringLiteral("catalogEmpty"));
        v->addWidget(empty);
        // In this case addProduct() leads to the new-category dialog, the step needed first.
        if (m_state.categories().isEmpty()) {
            auto* add = new QPushButton(m_l10n.newProduct(), body);
            add->setObjectName(QStringLiteral("catalogEmptyAddProduct"));
            connect(add, &QPushButton::clicked, this, [this] { addProduct(); });
            v->addWidget(add, 0, Qt::AlignLeft);
        }
    }
    for (const auto& group : m_groups)
        v->addWidget(buildGroup(group, body));
    v->addStretch(1);
    // setWidget() takes ownership of the new body and deletes the previous one with its rows, so
    // m_body has to change along with it.
    m_scroll->setWidget(body);
    m_body = body;
}

QWidget* CatalogPage::buildGroup(const catalog::DesktopCatalogGroup& group, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("catalogGroup_") + group.key);
    panel->setProperty("card", true);
    auto* v = new QVBoxLayout(panel);
    auto* title = new QLabel(group.category.name, panel);
    title->setProperty("textRole", QStringLiteral("subtitle"));
    v->addWidget(title);
    const CurrencyFormat money = AppCurrency::formatOf(m_state);
    for (const Product& p : group.products) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(p.name, panel);
        // Without this, QLabel would guess the format and could render a name such as <b>X</b> as
        // markup.
        name->setTextFormat(Qt::PlainText);
        row->addWidget(name, 1);
        QString price = money.format(p.price);
        if (p.saleMode == ProductSaleMode::weight)
            price += QStringLiteral("/kg");
        row->addWidget(new QLabel(price, panel));
        auto* edit = new QPushButton(m_l10n.editProduct(), panel);
        edit->setObjectName(QStringLiteral("catalogEdit_") + p.id);
        auto* remove = new QPushButton(m_l10n.delete_(), panel);
        remove->setObjectName(QStringLiteral("catalogDelete_") + p.id);
        // The product is copied into the handlers, since the next rebuild() replaces m_groups and
        // the element p refers to.
        connect(edit, &QPushButton::clicked, this, [this, p] { showProductForm(p); });
        connect(remove, &QPushButton::clicked, this, [this, p] { startDetached(deleteProduct(p), "[CatalogPage] delete"); });
        row->addWidget(edit);
        row->addWidget(remove);
        v->addLayout(row);
    }
    return panel;
}

} // namespace mesavo::ui
