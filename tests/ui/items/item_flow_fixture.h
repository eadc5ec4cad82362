/*
 * Sets up a catalog, a host window and the add-item flow for the tests that drive it. The category
 * and product lists are the tests' working copy: a test edits them, then publish() copies them
 * into the state and notifies, while open() does so itself before it builds the flow. Input
 * helpers act on the flow's visible widgets and settle afterwards, so the next line of a test sees
 * the outcome. Finished lines and close requests come back through callbacks into members.
 */
#pragma once

#include "../shell/shell_fixture.h"

#include "items/add_item_flow.h"
#include "kit/animations.h"
#include "kit/snackbar.h"
#include "models/currency_format.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mesavo::ui::test {

// A state whose catalog holds every kind of product the flow meets, a window with its snackbar, and the
// lines the flow handed over.
class ItemFlowFixture : public ShellFixture {
protected:
    // Only fills the lists; nothing reaches the state until publish() or open(), so a test can
    // still change products first.
    ItemFlowFixture()
    {
        animations::setEnabled(false);
        host.resize(900, 900);
        SnackbarHost::install(&host);
        categories = {category("lanches", "Lanches", 0, CategoryType::principal),
                      category("pizzas", "Pizzas", 1, CategoryType::pizza),
                      category("extras", "Extras", 2, CategoryType::adicional),
                      category("bebidas", "Bebidas", 3, CategoryType::principal)};
        auto burger = product("burger", "X-Burger", "lanches", 20, 0);
        burger.additionalCategoryIds = {QStringLiteral("extras")};
        // The spaces around the second note are deliberate data: they let a test see that notes
        // are trimmed.
        burger.quickNotes = {QStringLiteral("Sem cebola"), QStringLiteral(" Bem passado ")};
        auto fries = product("fries", "Batata frita", "lanches", 10, 1);
        fries.stockTracking = true;
        fries.stock = 5;
        auto buffet = product("buffet", "Buffet livre", "lanches", 40, 2);
        buffet.saleMode = ProductSaleMode::weight;
        buffet.additionalCategoryIds = {QStringLiteral("extras")};
        buffet.stockTracking = true;
        // For a product sold by weight the stock is in grams, so this is 5 kg.
        buffet.stock = 5000;
        auto pizza = product("pizza", "Pizza da casa", "pizzas", 0, 0);
        pizza.kind = ProductKind::pizza;
        pizza.pizzaConfig = pizzaConfig();
        // Keeps pizzaConfig unset, the case of a pizza that cannot be configured.
        auto bare = product("bare", "Pizza sem cadastro", "pizzas", 0, 1);
        bare.kind = ProductKind::pizza;
        auto old = product("old", "Velho", "lanches", 5, 3);
        // Inactive, so it must not appear in the picker or its count.
        old.active = false;
        products = {burger, fries, buffet, product("cola", "Cola lata", "bebidas", 6, 0), pizza, bare,
                    product("cheese", "Queijo", "extras", 3, 0), product("egg", "Ovo", "extras", 1.5, 1),
                    product("agua", "Água", std::nullopt, 4, 0), old};
    }
    // Dialogs are windows of their own, so those a test left open are removed first, then the
    // flow, while the host and the lists its callbacks write to still exist. Deleting a null flow
    // does nothing.
    ~ItemFlowFixture() override
    {
        for (auto* dialog : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(dialog))
                delete dialog;
        delete flow;
        animations::setEnabled(true);
    }

    static Category category(const char* id, const char* name, int sort, CategoryType type)
    {
        Category c;
        c.id = QString::fromUtf8(id);
        c.name = QString::fromUtf8(name);
        c.sortOrder = sort;
        c.type = type;
        return c;
    }
    // Without a category id the product's field stays unset, which differs from an empty id.
    static Product product(const char* id, const char* name, std::optional<const char*> categoryId, double price, int sort)
    {
        Product p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        if (categoryId)
            p.categoryId = QString::fromUtf8(*categoryId);
        p.price = price;
        p.sortOrder = sort;
        return p;
    }
    static PizzaCategoryConfig pizzaConfig()
    {
        PizzaCategoryConfig c;
        // The size alone sets the base price: 50 for "g" and 35 for "b". The flavor price of 40 is
        // there to show that it is not added.
        c.pricingRule = PizzaPricingRule::fixedByVariation;
        PizzaVariation grande;
        grande.id = QStringLiteral("g");
        grande.name = QStringLiteral("Grande");
        grande.fixedPrice = 50;
        grande.maxFlavorCount = 2;
        PizzaVariation broto;
        broto.id = QStringLiteral("b");
        broto.name = QStringLiteral("Broto");
        broto.fixedPrice = 35;
        broto.maxFlavorCount = 1;
        broto.sortOrder = 1;
        c.variations = {grande, broto};
        PizzaFlavor cal;
        cal.id = QStringLiteral("cal");
        cal.name = QStringLiteral("Calabresa");
        cal.priceByVariationId.insert(QStringLiteral("g"), 40);
        PizzaFlavor mus;
        mus.id = QStringLiteral("mus");
        mus.name = QStringLiteral("Mussarela");
        mus.sortOrder = 1;
        c.flavors = {cal, mus};
        PizzaBorderOption cat;
        cat.id = QStringLiteral("cat");
        cat.name = QStringLiteral("Catupiry");
        // The border has a price for "g" only, so a large pizza with it costs 50 + 8 = 58.
        cat.priceByVariationId.insert(QStringLiteral("g"), 8);
        c.borders = {cat};
        return c;
    }

    // Puts the catalog into the state and tells its listeners.
    void publish()
    {
        // Replacing the data and notifying are separate steps; the flow reacts to the second, so
        // both are needed.
        state.replaceBackupCatalogData(categories, products, {});
        state.notify();
        settle();
    }
    // Sets both switches each time: a call with one argument also forbids negative stock again.
    void stockControl(bool on, bool negative = false)
    {
        state.setEnableStockControl(on);
        state.setAllowNegativeStock(negative);
    }
    // Gives a reference into the list, so edits change the catalog copy in place. Appending to
    // products may move the elements and leave an older reference dangling. An unknown id throws
    // instead of returning null.
    Product& productById(const char* id)
    {
        for (auto& p : products)
            if (p.id == QLatin1String(id))
                return p;
        throw std::out_of_range(id);
    }

    // Publishes first, so the flow is built on the current lists. A test that opens a second time
    // must delete the previous flow itself, as the pointer is simply overwritten.
    void open(bool desktop, std::function<void(DesktopCatalogDensity)> densityChanged = {},
              DesktopCatalogDensity density = DesktopCatalogDensity::large)
    {
        publish();
        AddItemFlow::Options options;
        options.desktopMode = desktop;
        options.onItemAdded = [this](ItemEntryLine line) { lines.append(std::move(line)); };
        options.onClose = [this] { ++closes; };
        options.catalogDensity = density;
        options.onCatalogDensityChanged = std::move(densityChanged);
        flow = new AddItemFlow(scope, std::move(options), &host);
        // The host has no layout, so the flow is given the window's size by hand.
        flow->resize(host.size());
        host.show();
        flow->show();
        settle();
    }

    // Also finds hidden widgets, and gives null when there is none.
    template <typename T = QWidget>
    T* in(const QString& name) const
    {
        return flow->findChild<T*>(name);
    }
    // Several pages may hold a widget of the same name, so the first one not hidden within the
    // flow is taken. Visibility is judged relative to the flow, and null means none is showing.
    template <typename T = QWidget>
    T* visibleIn(const QString& name) const
    {
        for (auto* w : flow->findChildren<T*>(name))
            if (w->isVisibleTo(flow))
                return w;
        return nullptr;
    }
    void press(const QString& name)
    {
        auto* button = visibleIn<QAbstractButton>(name);
        // A failed assertion leaves this helper but not the calling test, which runs on with the
        // failure recorded.
        ASSERT_NE(button, nullptr) << name.toStdString();
        // Qt ignores click() on a disabled button, so a press alone does not prove that anything
        // happened.
        button->click();
        settle();
    }
    void typeInto(const QString& name, const QString& keys)
    {
        auto* field = visibleIn<QLineEdit>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setFocus();
        // With the old text selected, the first key replaces it. For an empty text there is no key
        // to send, so Backspace removes the selection.
        field->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, keys);
        settle();
    }
    // The whole text at once, as one edit (a paste).
    void edit(const QString& name, const QString& text)
    {
        auto* field = visibleIn<QLineEdit>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setText(text);
        // setText() does not emit textEdited, which Qt keeps for changes by the user, so the
        // signal is sent by hand.
        Q_EMIT field->textEdited(text);
        settle();
    }
    QString labelText(const QString& name) const
    {
        auto* label = visibleIn<QLabel>(name);
        // A missing label reads as an empty text, so a comparison fails instead of crashing.
        return label ? label->text() : QString();
    }
    QString snackbar() const
    {
        auto* snack = host.findChild<SnackbarHost*>();
        // Gives the message on screen only; queued ones are not seen here.
        return snack && snack->isShowing() ? snack->message() : QString();
    }
    // The warning is a window of its own, so it is searched among the application's top-level
    // widgets, not inside the flow. A closed one counts as absent.
    QDialog* warning() const
    {
        for (auto* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("add-item-warning") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    QString money(double amount) const { return currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")).format(amount); }

    // Declared before the lists and the flow pointer. The flow is its child and is deleted in the
    // destructor body, before the host itself goes.
    QWidget host;
    QList<Category> categories;
    QList<Product> products;
    AddItemFlow* flow = nullptr;
    QList<ItemEntryLine> lines;
    int closes = 0;
};

} // namespace mesavo::ui::test
