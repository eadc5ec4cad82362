/*
 * Writes PNG pictures of the catalog page and its product forms at three window widths, then the
 * shared menu as images in two formats and as a PDF. The test first changes the fixture's products
 * through the catalog state, so that the rows differ, and then builds and deletes one page per
 * width. The menu draws on the same state, plus sample products that live only in a local list.
 * Nothing compares the pictures; a form that does not open or a PDF file that cannot be written to
 * ends the run.
 */
#include "catalog_page_fixture.h"

#include "analytics/app_analytics_port.h"
#include "catalog/menu_share/menu_share_image.h"
#include "catalog/menu_share/menu_share_text.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFile>

namespace mesavo::ui::test {
namespace {

// Renders the catalog page, the product form for each kind of category and the shared menu's pages and PDF
// into files, to be looked at (MESAVO_CATALOG_LOOK names the folder). Skipped otherwise.
class CatalogLook : public CatalogPageFixture {
protected:
    // The wait between the two settles gives short timers time to fire, and the second settle
    // handles what they started before the widget is grabbed.
    static void shoot(QWidget* widget, const QString& folder, const QString& name)
    {
        settle();
        QTest::qWait(50);
        settle();
        widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
};

TEST_F(CatalogLook, Screens)
{
    const QString folder = qEnvironmentVariable("MESAVO_CATALOG_LOOK");
    // An unset variable and an empty one both read as an empty string, so both skip before the
    // theme is applied or a folder is made.
    if (folder.isEmpty())
        GTEST_SKIP() << "only shown on request";
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyDesktopTheme(*app);
    mesavo::test::catalog_records::registerMenuFonts();
    QDir().mkpath(folder);
    // Rows with each badge: sold out, negative, low, inactive and weighed stock.
    {
        CatalogStateFacade::UpdateProductArgs soldOut;
        soldOut.stockTracking = true;
        soldOut.stock = 0;
        CatalogStateFacade::UpdateProductArgs weighed;
        weighed.stockTracking = true;
        // Weighed stock is held in grams, so this is 1,25 kg.
        weighed.stock = 1250;
        CatalogStateFacade::UpdateProductArgs off;
        off.active = false;
        // Searches the current list on each call and returns a copy, so the caller holds no
        // reference into a list that the update changes. An unknown id gives a default product.
        const auto byId = [this](const char* id) {
            for (const auto& p : state.products())
                if (p.id == QLatin1String(id))
                    return p;
            return Product();
        };
        QCoro::waitFor(state.catalog().updateProduct(byId("burger"), soldOut));
        QCoro::waitFor(state.catalog().updateProduct(byId("queijo"), weighed));
        QCoro::waitFor(state.catalog().updateProduct(byId("soda"), off));
        CatalogStateFacade::AddProductArgs low;
        low.name = QStringLiteral("Suco de laranja com acerola e um nome bem comprido para cortar");
        low.categoryId = QStringLiteral("lanches");
        low.price = 9;
        low.stockTracking = true;
        low.stock = 2;
        // Stock 2 lies under the threshold of 3. The same arguments are used again below with
        // another name and stock -3, so price, category and threshold carry over.
        low.lowStockThreshold = 3;
        QCoro::waitFor(state.catalog().addProduct(low));
        low.name = QStringLiteral("Água");
        low.stock = -3;
        QCoro::waitFor(state.catalog().addProduct(low));
        settle();
    }
    // The page changes its layout at 1120 and 808 pixels, so these widths show the rail, the
    // chips, and the chips with the narrow header.
    for (const int width : {1280, 1100, 760}) {
        const QString suffix = QStringLiteral("-%1").arg(width);
        buildPage(width);
        shoot(host, folder, QStringLiteral("page") + suffix);
        struct Shot {
            const char* name;
            const char* editing; // else a new product in that category
            const char* category;
        };
        const Shot shots[] = {{"form-principal", "burger", ""},
                              {"form-adicional", "queijo", ""},
                              {"form-pizza", "", "pizzas"},
                              {"form-none", "", ""}};
        for (const auto& s : shots) {
            ProductFormDialog* form = nullptr;
            // An empty string has the terminator as its first character, so this tests for "no
            // product to edit" and goes on to the new-product branch.
            if (*s.editing) {
                for (const auto& p : state.products())
                    if (p.id == QLatin1String(s.editing))
                        form = page->showProductForm(p);
            } else {
                // With an empty category the selector is left alone, which gives form-none its
                // picture of a form before a category is chosen.
                form = newProductForm(QString::fromLatin1(s.category));
            }
            ASSERT_NE(form, nullptr) << s.name;
            if (QString::fromLatin1(s.name) == QLatin1String("form-principal")) {
                click(form, QStringLiteral("productFormStockTracking"));
            }
            shoot(form, folder, QString::fromLatin1(s.name) + suffix);
            // openedForm takes the first form found under the page, so the old one has to go
            // before the next round looks for its own.
            form->reject();
            settle();
        }
        delete host;
        // The fixture's destructor deletes host too, so a pointer left set here would be deleted
        // twice.
        host = nullptr;
        settle();
    }

    // The menu as the share sheet makes it.
    catalog::MenuShareStoreInfo store;
    store.storeName = QStringLiteral("Casa da Ana");
    store.phone = QStringLiteral("(11) 3333-4444");
    store.whatsapp = QStringLiteral("11 99999-0000");
    store.address = QStringLiteral("Rua das Flores, 120 - Centro");
    store.hours = QStringLiteral("Ter a Dom, 18h às 23h");
    // Appending to this copy leaves the state's own list as it was.
    QList<Product> products = state.products();
    // Prices run from 18 to 31 and sort orders from 1 to 14. Descriptions fall on i = 0, 3, 6, 9,
    // 12 and badges on 0, 4, 8, 12, so items 0 and 12 have both and others one or neither.
    for (int i = 0; i < 14; ++i) {
        Product p;
        p.id = QStringLiteral("l%1").arg(i);
        p.name = QStringLiteral("Lanche especial número %1").arg(i + 1);
        p.categoryId = QStringLiteral("lanches");
        p.price = 18 + i;
        p.sortOrder = i + 1;
        if (i % 3 == 0)
            p.menuDescription = QStringLiteral("Pão brioche, burger artesanal e molho da casa");
        if (i % 4 == 0)
            p.menuBadges = {MenuProductBadge::bestSeller, MenuProductBadge::spicy};
        products.append(p);
    }
    for (const auto format : {catalog::MenuShareFormat::story, catalog::MenuShareFormat::square}) {
        catalog::MenuShareOptions options;
        options.format = format;
        const catalog::MenuShareImageInput input{AppCurrency::formatOf(state), QStringLiteral("pt_BR"),
                                                 catalog::buildMenuData(state.categories(), options, products), options,
                                                 store, 1};
        const auto pages = catalog::renderMenuShareImages(input);
        // A long menu may spread over several pages; each gets its own file, numbered from 1.
        for (qsizetype i = 0; i < pages.size(); ++i)
            pages[i].save(QDir(folder).filePath(QStringLiteral("menu-%1-%2.png").arg(toStorage(format)).arg(i + 1)));
    }
    catalog::MenuShareOptions options;
    options.format = catalog::MenuShareFormat::pdf;
    QFile pdf(QDir(folder).filePath(QStringLiteral("menu.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(catalog::buildMenuSharePdf(AppCurrency::formatOf(state),
                                         catalog::buildMenuData(state.categories(), options, products), *l10n, options, store));
}

} // namespace
} // namespace mesavo::ui::test
