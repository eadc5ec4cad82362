/*
 * Gives each test a small stored menu with one open order, a loaded state, and helpers that drive
 * the catalog page through widget names. The constructor fills the store and then initializes the
 * state from it; a test calls buildPage when it wants a window. The helpers that click settle the
 * event loop afterwards, and waitFor covers results that arrive later. The host window owns the
 * page, so deleting host also ends the page and what hangs under it.
 */
#pragma once

#include "catalog/form/product_form_dialog.h"
#include "catalog/page/catalog_page.h"

#include "core/catalog/catalog_records.h"
#include "kit/snackbar.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_pages.h"
#include "shell/desktop_workspace_controller.h"
#include "ui/shell/shell_fixture.h"
#include "models/generic_order.h"
#include "state/orders/orders_repository.h"
#include "state/store/shared_prefs_catalog_persistence.h"
#include "support/wait_until.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QPushButton>

namespace mesavo::ui::test {

// Lanches (principal), Extras (adicional) and Pizzas; a burger, a weighed cheese among the extras that an
// order already sold, and a soda without category.
class CatalogPageFixture : public ShellFixture {
protected:
    // The records are written before initialize, which is what brings them into the state.
    CatalogPageFixture()
    {
        using mesavo::test::catalog_records::category;
        using mesavo::test::catalog_records::product;
        SharedPrefsCatalogPersistence persistence(store);
        persistence.saveCategoryOrders({category(QStringLiteral("lanches"), CategoryType::principal, 0, QStringLiteral("Lanches")),
                                        category(QStringLiteral("extras"), CategoryType::adicional, 1, QStringLiteral("Extras")),
                                        category(QStringLiteral("pizzas"), CategoryType::pizza, 2, QStringLiteral("Pizzas"))});
        Product cheese = product(QStringLiteral("queijo"), QStringLiteral("extras"), 0, QStringLiteral("Queijo"), 40);
        // The form does not enable sale by weight in an adicional category, so this product's
        // stored mode conflicts with its category. The sale mode test relies on that.
        cheese.saleMode = ProductSaleMode::weight;
        persistence.saveProducts({product(QStringLiteral("burger"), QStringLiteral("lanches"), 0, QStringLiteral("X-Burger"), 25),
                                  cheese, product(QStringLiteral("soda"), std::nullopt, 0, QStringLiteral("Refri"), 6)});
        GenericOrderItem sold;
        sold.productId = QStringLiteral("queijo");
        sold.quantity = 1;
        sold.unitPrice = 40;
        OrderItemsById items;
        // The key has to equal the id of the order saved below, as it ties the sold cheese to that
        // order.
        items.insert(QStringLiteral("o1"), {sold});
        OrdersRepository(store).saveNow({std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"),
                                                                        GenericOrderType::mesa, GenericOrderStatus::open)},
                                        items);
        QCoro::waitFor(state.initialize());
        state.setEnableStockControl(true);
        settle();
    }
    ~CatalogPageFixture() override
    {
        // Runs before the base fixture is torn down, so the page goes while its state still
        // exists. Deleting a null host does nothing, which lets tests delete it earlier and reset
        // it.
        delete host;
        settle();
    }

    // Overwrites host, so a test that wants a second page deletes the first host beforehand. The
    // page is sized by hand because no layout is set on the host here.
    CatalogPage* buildPage(int width = 1280)
    {
        host = new QWidget;
        host->resize(width, 900);
        SnackbarHost::install(host); // as the shell's window has
        DesktopPageContext context{scope, workspace, QStringLiteral("Loja"), QStringLiteral("install"), [](int) {}};
        page = qobject_cast<CatalogPage*>(buildDesktopPage(kCatalogDestination, context, host));
        page->resize(host->size());
        host->show();
        settle();
        return page;
    }

    // Waits for a condition for at most ms milliseconds and tells whether it came true, whereas
    // QCoro::waitFor waits for a coroutine's result.
    template <typename F>
    static bool waitFor(F condition, int ms = 3000)
    {
        return mesavo::test::waitUntil(condition, ms);
    }

    // A failed ASSERT leaves only this helper: the test is marked failed, but its caller goes on.
    // A disabled button ignores click().
    static void click(QWidget* root, const QString& name)
    {
        auto* button = find<QAbstractButton>(root, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        settle();
    }

    // Runs an entry of a product row's "more" menu, as a click on it does.
    static void tileMenu(QWidget* root, const QString& productId, const QString& value)
    {
        // The menu is looked up only after its button was pressed. Triggering an action from code
        // does not close the popup, hence the explicit close.
        click(root, QStringLiteral("product-tile-%1-more").arg(productId));
        auto* menu = find<QMenu>(root, QStringLiteral("product-tile-%1-menu").arg(productId));
        ASSERT_NE(menu, nullptr) << productId.toStdString();
        auto* action = menu->findChild<QAction*>(QStringLiteral("product-tile-%1-%2").arg(productId, value));
        ASSERT_NE(action, nullptr) << value.toStdString();
        action->trigger();
        menu->close();
        settle();
    }

    // A click on a product's row, which opens its form.
    static void tapTile(QWidget* root, const QString& productId)
    {
        auto* tile = find<QWidget>(root, QStringLiteral("product-tile-") + productId);
        ASSERT_NE(tile, nullptr) << productId.toStdString();
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 12));
        settle();
    }

    // Null when there is none. findChild also returns hidden widgets, so a closed form counts as
    // gone only once it is deleted.
    ProductFormDialog* openedForm() const { return page->findChild<ProductFormDialog*>(); }

    // A new product's form with the category chosen in its selector.
    ProductFormDialog* newProductForm(const QString& categoryId)
    {
        page->addProduct();
        settle();
        ProductFormDialog* form = openedForm();
        if (form && !categoryId.isEmpty()) {
            auto* selector = find<QComboBox>(form, QStringLiteral("productFormCategory"));
            // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the
            // signal is sent by hand with the row that holds the category id.
            Q_EMIT selector->activated(selector->findData(categoryId));
            settle();
        }
        return form;
    }

    // Returns the first match or null. The pointer leads into the state's list, so look the
    // product up again after a change.
    const Product* productNamed(const QString& name) const
    {
        for (const auto& p : state.products())
            if (p.name == name)
                return &p;
        return nullptr;
    }

    DesktopWorkspaceController workspace;
    QWidget* host = nullptr;
    // Owned by host and left dangling when host is deleted.
    CatalogPage* page = nullptr;
};

} // namespace mesavo::ui::test
