/*
 * Clicks and types through the pizza configuration sheet as a user would, and checks both the
 * draft behind it and what reaches the product. Values pass from the small editors into the
 * sheet's draft, from there into the product form when the sheet is saved, and into the catalog
 * when the form is submitted. The fixture's helpers wait for a sheet by its object name, fill an
 * editor and save it. The other tests cover dismissal, which must leave nothing behind, and a
 * flavours step that has lost its sizes.
 */
#include "catalog_page_fixture.h"

#include "catalog/pizza/pizza_config_sheet.h"
#include "kit/bottom_sheet.h"
#include "kit/money_line_edit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mesavo::ui::test {
namespace {

class PizzaConfigSheetTest : public CatalogPageFixture {
protected:
    // Polls until a sheet with this name turns up. Visible top-level windows are searched first,
    // and the last match wins; failing that, a child of the host is taken whether visible or not.
    // The result is null when the wait runs out, so callers have to check it.
    BottomSheet* openSheet(const QString& name) const
    {
        BottomSheet* found = nullptr;
        waitFor([&] {
            for (auto* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<BottomSheet*>(w); s && s->objectName() == name && s->isVisible())
                    found = s;
            if (!found)
                found = host ? host->findChild<BottomSheet*>(name) : nullptr;
            return found != nullptr;
        });
        return found;
    }

    // The price is typed as cents: "4500" becomes 45. limitIndex is the row in the combo box and
    // not the limit itself; row 2 stands for three flavours. A failed ASSERT leaves this helper
    // only, and the calling test goes on.
    void addSize(QWidget* sheet, const QString& name, const QString& digits, int limitIndex)
    {
        click(sheet, QStringLiteral("pizza-config-add-size"));
        auto* editor = openSheet(QStringLiteral("pizza-config-size-editor"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(find<QLineEdit>(editor, QStringLiteral("pizza-config-size-name")), name);
        QTest::keyClicks(find<QLineEdit>(editor, QStringLiteral("pizza-config-size-price")), digits);
        auto* limit = find<QComboBox>(editor, QStringLiteral("pizza-config-size-max"));
        limit->setCurrentIndex(limitIndex);
        click(editor, QStringLiteral("pizza-config-editor-save"));
        settle();
    }

    // Serves both flavours and borders, with key choosing the add button. The price field is found
    // by the size's id, so the size must exist before this is called.
    void addPriced(QWidget* sheet, const QString& key, const QString& name, const QString& sizeId, const QString& digits)
    {
        click(sheet, QStringLiteral("pizza-config-add-") + key);
        auto* editor = openSheet(QStringLiteral("pizza-config-entry-editor"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(find<QLineEdit>(editor, QStringLiteral("pizza-config-entry-name")), name);
        auto* price = find<MoneyLineEdit>(editor, QStringLiteral("pizza-config-entry-price-") + sizeId);
        ASSERT_NE(price, nullptr);
        // Cleared first so that the digits do not join an amount already in the field.
        price->clear();
        QTest::keyClicks(price, digits);
        click(editor, QStringLiteral("pizza-config-editor-save"));
        settle();
    }
};

// The typed name has spaces around it, and the configuration and the saved product are both
// expected to carry it trimmed. Next stays disabled until the current step has what it needs: a
// size in the first step, a flavour in the second, nothing in the border step.
TEST_F(PizzaConfigSheetTest, AFormConfiguresAPizzaThroughTheFourStepsAndSavesIt)
{
    buildPage();
    ProductFormDialog* form = newProductForm(QStringLiteral("pizzas"));
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(find<QLineEdit>(form, QStringLiteral("productFormName")), QStringLiteral(" Pizza da casa "));
    settle();
    click(form, QStringLiteral("productFormPizzaConfigure"));
    auto* dialog = openSheet(QStringLiteral("pizza-config-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* sheet = dialog->findChild<PizzaConfigSheet*>();
    // The form's default configuration: four sizes, no flavour, the highest-flavour rule.
    EXPECT_EQ(sheet->draft().sortedVariations().size(), 4);
    EXPECT_EQ(find<QComboBox>(sheet, QStringLiteral("pizza-config-rule"))->currentText(), QStringLiteral("Maior valor"));
    EXPECT_FALSE(find<QWidget>(sheet, QStringLiteral("pizza-config-back"))->isEnabled());
    // Takes the default sizes away, so that the sheet is checked with none and the one added next
    // is sure to be the first.
    for (const auto& s : sheet->draft().sortedVariations())
        click(sheet, QStringLiteral("pizza-config-delete-") + s.id);
    EXPECT_FALSE(find<QWidget>(sheet, QStringLiteral("pizza-config-next"))->isEnabled());
    addSize(sheet, QStringLiteral("Grande"), QStringLiteral("4500"), 2);
    ASSERT_EQ(sheet->draft().sortedVariations().size(), 1);
    // Kept as a copy, because the generated id is needed for the price fields and again after the
    // sheet has closed.
    const PizzaVariation size = sheet->draft().sortedVariations().first();
    EXPECT_TRUE(size.id.startsWith(QStringLiteral("variation_")));
    EXPECT_DOUBLE_EQ(size.fixedPrice, 45);
    EXPECT_EQ(size.maxFlavorCount, 3);
    EXPECT_EQ(size.sortOrder, 0);
    EXPECT_EQ(find<QLabel>(sheet, QStringLiteral("pizza-config-hint"))->text(), QStringLiteral("1 tamanhos prontos para os sabores."));

    click(sheet, QStringLiteral("pizza-config-next"));
    EXPECT_EQ(sheet->draft().step(), catalog::PizzaConfigStep::flavors);
    EXPECT_FALSE(find<QWidget>(sheet, QStringLiteral("pizza-config-next"))->isEnabled());
    addPriced(sheet, QStringLiteral("flavor"), QStringLiteral("Calabresa"), size.id, QStringLiteral("5200"));
    ASSERT_EQ(sheet->draft().sortedFlavors().size(), 1);
    EXPECT_TRUE(find<QWidget>(sheet, QStringLiteral("pizza-config-next"))->isEnabled());
    click(sheet, QStringLiteral("pizza-config-next"));
    EXPECT_EQ(find<QLabel>(sheet, QStringLiteral("pizza-config-hint"))->text(),
              QStringLiteral("Bordas são opcionais. Continue se não quiser usar."));
    addPriced(sheet, QStringLiteral("border"), QStringLiteral("Catupiry"), size.id, QStringLiteral("800"));
    click(sheet, QStringLiteral("pizza-config-next"));
    EXPECT_EQ(sheet->draft().step(), catalog::PizzaConfigStep::extras);
    click(sheet, QStringLiteral("pizza-config-extra-extras"));
    EXPECT_EQ(find<QLabel>(sheet, QStringLiteral("pizza-config-count-extras"))->text(), QStringLiteral("1 categorias extras"));
    click(sheet, QStringLiteral("pizza-config-save"));
    // The lookup by name comes first, so the dialog pointer is read only while a sheet of that
    // name is still found.
    ASSERT_TRUE(waitFor([&] { return !openSheet(QStringLiteral("pizza-config-dialog")) || !dialog->isVisible(); }, 1000));
    // At this point the configuration is held by the form alone; the product appears in the
    // catalog after the submit below.
    ASSERT_TRUE(form->form().pizzaConfig);
    EXPECT_EQ(form->form().pizzaConfig->baseProductName, QStringLiteral("Pizza da casa"));
    EXPECT_EQ(form->form().pizzaConfig->additionalCategoryIds, QStringList{QStringLiteral("extras")});

    click(form, QStringLiteral("desktop-product-form-submit"));
    ASSERT_TRUE(waitFor([&] { return productNamed(QStringLiteral("Pizza da casa")) != nullptr; }));
    const Product* saved = productNamed(QStringLiteral("Pizza da casa"));
    EXPECT_EQ(saved->kind, ProductKind::pizza);
    ASSERT_TRUE(saved->pizzaConfig);
    EXPECT_EQ(saved->pizzaConfig->flavors.first().name, QStringLiteral("Calabresa"));
    // The border was typed as "800", which is 8 for this size.
    EXPECT_EQ(saved->pizzaConfig->borders.first().priceForVariation(size.id), 8);
}

// Two ways out are tried: cancelling the size editor, which must leave the four default sizes, and
// closing the whole sheet, which must answer with no configuration.
TEST_F(PizzaConfigSheetTest, DismissedSheetsAndEditorsChangeNothing)
{
    buildPage();
    host->show();
    // The outer optional tells whether the dialog has finished, the inner one whether it gave a
    // configuration. Closing without saving therefore leaves the outer set and the inner empty.
    std::optional<std::optional<PizzaCategoryConfig>> answer;
    // The lambda takes what it needs as parameters and captures nothing. The closure is a
    // temporary that is gone after this statement, while the coroutine is still waiting for the
    // dialog and would be left with dangling captures.
    auto task = [](QWidget* parent, AppState& s, const AppLocalizations& l,
                   std::optional<std::optional<PizzaCategoryConfig>>& out) -> QCoro::Task<> {
        auto showing = showPizzaProductConfigDialog(parent, s, l, std::nullopt, QString());
        out = co_await std::move(showing);
    }(host, state, *l10n, answer);
    auto* dialog = openSheet(QStringLiteral("pizza-config-dialog"));
    ASSERT_NE(dialog, nullptr);
    auto* sheet = dialog->findChild<PizzaConfigSheet*>();
    // No product name was passed in, so the draft falls back to a general one.
    EXPECT_EQ(sheet->draft().resolvedProductName(), QStringLiteral("Pizza"));
    click(sheet, QStringLiteral("pizza-config-add-size"));
    auto* editor = openSheet(QStringLiteral("pizza-config-size-editor"));
    ASSERT_NE(editor, nullptr);
    // A blank name keeps the editor; cancel leaves the sizes as they were.
    QTest::keyClicks(find<QLineEdit>(editor, QStringLiteral("pizza-config-size-name")), QStringLiteral("   "));
    click(editor, QStringLiteral("pizza-config-editor-save"));
    EXPECT_TRUE(editor->isVisible());
    click(editor, QStringLiteral("pizza-config-editor-cancel"));
    settle();
    EXPECT_EQ(sheet->draft().sortedVariations().size(), 4);
    click(sheet, QStringLiteral("pizza-config-close"));
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

// Starts with one size and one flavour that has no price. With the size there, next and back work;
// once it is deleted, next is disabled and the flavours step can no longer be reached by clicking.
TEST_F(PizzaConfigSheetTest, WithoutSizesFlavoursAreBlocked)
{
    PizzaCategoryConfig config;
    config.flavors = {PizzaFlavor()};
    config.flavors[0].id = QStringLiteral("f");
    config.flavors[0].name = QStringLiteral("Atum");
    config.variations = {PizzaVariation()};
    config.variations[0].id = QStringLiteral("v");
    buildPage();
    PizzaConfigSheet sheet(state, *l10n, config, QStringLiteral("P"));
    sheet.show();
    click(&sheet, QStringLiteral("pizza-config-next"));
    click(&sheet, QStringLiteral("pizza-config-back"));
    click(&sheet, QStringLiteral("pizza-config-delete-v"));
    EXPECT_FALSE(find<QWidget>(&sheet, QStringLiteral("pizza-config-next"))->isEnabled());
    sheet.draft().setPricingRule(PizzaPricingRule::highestFlavor);
    // Straight to the flavours step, as if the size went after moving on.
    catalog::PizzaConfigDraft& draft = sheet.draft();
    // The size is put back just long enough for goToNext() to leave the sizes step, then removed
    // again. This reaches the flavours step with no sizes.
    draft.addVariation(config.variations[0]);
    draft.goToNext();
    draft.removeVariation(QStringLiteral("v"));
    // The draft was changed directly and not through the sheet's buttons, so the widgets have to
    // be brought up to date by hand.
    sheet.refresh();
    EXPECT_NE(find<QLabel>(&sheet, QStringLiteral("pizza-config-blocked")), nullptr);
    EXPECT_FALSE(find<QWidget>(&sheet, QStringLiteral("pizza-config-add-flavor"))->isEnabled());
    EXPECT_EQ(find<QLabel>(&sheet, QStringLiteral("pizza-config-row-subtitle-f"))->text(), QStringLiteral("Sem tamanhos ativos."));
}

} // namespace
} // namespace mesavo::ui::test
