/*
 * Exercises the three small editors for an order line: its additions, its note and its weight.
 * Each open call returns a task that stays pending while the sheet is up, so a test starts it,
 * lets the event loop settle, works the widgets and only then waits for the result. Saving gives
 * the changed value and cancelling gives an empty one. The fixture supplies a burger with one
 * addition category and two quick notes, and a stock that may not go below zero.
 */
#include "ticket_fixture.h"

#include "ticket/additions_edit_service.h"
#include "ticket/item_weight_editor.h"
#include "ticket/note_edit_service.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Reshapes the sample products: cheese moves into the category from which burger takes its
// additions, so it is what the editor offers. Stock control is on and negative stock off,
// otherwise the plus button would have no limit to stop at.
class LineEditorsTest : public TicketFixture {
protected:
    LineEditorsTest()
    {
        auto products = state.products();
        for (auto& p : products) {
            if (p.id == QStringLiteral("burger")) {
                p.additionalCategoryIds = {QStringLiteral("cat_adds")};
                p.quickNotes = {QStringLiteral("Sem cebola"), QStringLiteral("Bem passado")};
                // Copied after the changes, so the product handed to the editors agrees with the
                // one injected into the state.
                burger = p;
            }
            if (p.id == QStringLiteral("cheese"))
                p.categoryId = QStringLiteral("cat_adds");
        }
        state.injectTemporaryProducts(products);
        state.setEnableStockControl(true);
        state.setAllowNegativeStock(false);
    }
    // Looks only at visible widgets, because a closed sheet may still be a child of the host and
    // carry the same names as the one now open.
    QWidget* in(const char* name) const
    {
        for (auto* w : host.findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void press(const char* name)
    {
        auto* w = in(name);
        ASSERT_TRUE(w) << name;
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    // Leaves additionPrices unset, which lets a test see whether the editor fills them.
    GenericOrderItem line(int quantity, OrderedMap<QString, int> additions = {})
    {
        GenericOrderItem l;
        l.productId = QStringLiteral("burger");
        l.unitPrice = 25;
        l.quantity = quantity;
        l.additions = std::move(additions);
        return l;
    }
    Product burger;
};

TEST_F(LineEditorsTest, AdditionsPlusStopsAtTheStockAndApplyRefillsThePrices)
{
    // Quantity 3 and 20 cheese in stock, the line already holding one each (3 taken): 23 count, so 7 per unit fit.
    auto task = AdditionsEditService::open(&host, state, *l10n, burger, line(3, {{QStringLiteral("cheese"), 1}}));
    settle();
    ASSERT_TRUE(in("additions-editor-sheet"));
    // The 20 left is 23 minus 3 units with one cheese each.
    EXPECT_EQ(static_cast<QLabel*>(in("additions-editor-stock-cheese"))->text(), QStringLiteral("Disp: 23 | Após: 20"));
    // Going from 1 to 7 takes six presses. Ten tries leave room to overshoot, so the count of 7
    // shows that the button stopped by itself.
    for (int i = 0; i < 10; ++i)
        if (in("additions-editor-plus-cheese")->isEnabled())
            press("additions-editor-plus-cheese");
    EXPECT_EQ(static_cast<QLabel*>(in("additions-editor-count-cheese"))->text(), QStringLiteral("7"));
    EXPECT_FALSE(in("additions-editor-plus-cheese")->isEnabled());
    // 7 for each of 3 units takes 21 and leaves 2; an eighth would need 24 of the 23.
    EXPECT_EQ(static_cast<QLabel*>(in("additions-editor-stock-cheese"))->text(), QStringLiteral("Disp: 23 | Após: 2"));
    // This is the total for one unit, 7 x 3.00, not multiplied by the line's quantity. The text
    // has a no-break space after the currency sign.
    EXPECT_EQ(static_cast<QLabel*>(in("additions-editor-unit-total"))->text(), QStringLiteral(u"R$\u00a021,00"));
    press("additions-editor-apply");
    const auto applied = mesavo::test::waitOrThrow(std::move(task));
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->additions.value(QStringLiteral("cheese")), 7);
    EXPECT_EQ(applied->additionPrices.value(QStringLiteral("cheese")), 3.0);
}

TEST_F(LineEditorsTest, AdditionsCancelAndNothingToOffer)
{
    const auto original = line(1, {{QStringLiteral("cheese"), 1}});
    auto task = AdditionsEditService::open(&host, state, *l10n, burger, original);
    settle();
    // Something is changed before the cancel, so the empty result shows that the change was
    // dropped.
    press("additions-editor-minus-cheese");
    press("additions-editor-cancel");
    EXPECT_FALSE(mesavo::test::waitOrThrow(std::move(task)));

    Product plain = burger;
    plain.additionalCategoryIds.clear();
    auto none = AdditionsEditService::open(&host, state, *l10n, plain, original);
    // With no addition category the task ends by itself: a message appears and no sheet is opened.
    EXPECT_FALSE(mesavo::test::waitOrThrow(std::move(none)));
    EXPECT_EQ(snackbar(), l10n->uiEsteProdutoNaoPossuiAdicionaisConfigurados());
    EXPECT_EQ(in("additions-editor-sheet"), nullptr);
}

TEST_F(LineEditorsTest, NoteEditorSplitsChoosesAndSaves)
{
    auto l = line(1);
    l.note = QStringLiteral("Sem cebola; mal cozido");
    auto task = NoteEditService::open(&host, *l10n, burger, l);
    settle();
    auto* field = static_cast<QPlainTextEdit*>(in("note-editor-field"));
    // The note is split at the semicolons: "Sem cebola" matches the first quick note and turns
    // into a checked button, and the rest stays as free text.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("mal cozido"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Adicionar texto..."));
    EXPECT_TRUE(static_cast<QPushButton*>(in("note-editor-quick-0"))->isChecked());
    press("note-editor-quick-1");
    press("note-editor-save");
    const auto saved = mesavo::test::waitOrThrow(std::move(task));
    ASSERT_TRUE(saved);
    // The parts are joined again with the quick notes first and the free text last.
    EXPECT_EQ(saved->note, QStringLiteral("Sem cebola; Bem passado; mal cozido"));

    auto cleared = NoteEditService::open(&host, *l10n, burger, l);
    settle();
    // Both parts are taken out, so the saved line has no note at all instead of an empty text. The
    // placeholder also changes back once no quick note is chosen.
    press("note-editor-chosen-0");
    static_cast<QPlainTextEdit*>(in("note-editor-field"))->clear();
    settle();
    EXPECT_EQ(static_cast<QPlainTextEdit*>(in("note-editor-field"))->placeholderText(), QStringLiteral("Ex: sem cebola, bem passado..."));
    press("note-editor-save");
    const auto empty = mesavo::test::waitOrThrow(std::move(cleared));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->note);

    auto cancelled = NoteEditService::open(&host, *l10n, burger, l);
    settle();
    press("note-editor-cancel");
    EXPECT_FALSE(mesavo::test::waitOrThrow(std::move(cancelled)));
}

TEST_F(LineEditorsTest, WeightEditorReturnsTheLastAcceptedWeight)
{
    // One row per way to reach a weight. The typed texts are entered in order, each replacing the
    // one before, and the chip is pressed after them.
    struct Case {
        const char* name;
        double start;
        QStringList typed;
        const char* chip;
        bool saveEnabled;
        std::optional<double> result;
        const char* current; // the weight shown, or "?" for "no weight", "max" for "above the most"
    };
    // A text that is no weight never saves the one typed before: the sheet says why and waits.
    const Case cases[] = {
        {"unchanged", 0.75, {}, nullptr, true, 0.75, "0,750"},
        {"comma", 0.75, {QStringLiteral("1,2")}, nullptr, true, 1.2, "1,200"},
        {"point", 0.75, {QStringLiteral("1.2")}, nullptr, true, 1.2, "1,200"},
        {"unreadable after a weight", 0.75, {QStringLiteral("2"), QStringLiteral("abc")}, nullptr, false, std::nullopt, "?"},
        {"zero", 0.75, {QStringLiteral("0")}, nullptr, false, std::nullopt, "?"},
        {"zero start", 0, {}, nullptr, false, std::nullopt, "0,000"},
        {"oversized", 0.5, {QStringLiteral("2000000")}, nullptr, false, std::nullopt, "?"},
        {"a slip for 0,999", 0.5, {QStringLiteral("999999")}, nullptr, false, std::nullopt, "max"},
        {"mended after a slip", 0.5, {QStringLiteral("999999"), QStringLiteral("0,999")}, nullptr, true, 0.999, "0,999"},
        {"chip", 0.75, {}, "weight-editor-chip-0,500", true, 0.5, "0,500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = ItemWeightEditorService::open(&host, *l10n, QStringLiteral("Queijo"), c.start);
        settle();
        auto* field = static_cast<QLineEdit*>(in("weight-editor-field"));
        ASSERT_TRUE(field);
        // Each text lands as one edit, as a paste does.
        for (const auto& text : c.typed) {
            // Typed key by key, "1,2" would pass through "1", itself a readable weight, and the
            // test would no longer see a single edit.
            QApplication::clipboard()->setText(text);
            field->selectAll();
            QTest::keySequence(field, QKeySequence::Paste);
        }
        if (c.chip) {
            press(c.chip);
            EXPECT_EQ(field->text(), QStringLiteral("0,500"));
        }
        const QString current = QString::fromLatin1(c.current);
        EXPECT_EQ(static_cast<QLabel*>(in("weight-editor-current"))->text(),
                  current == u"?"     ? l10n->uiInformePesoValidoKg()
                  : current == u"max" ? l10n->weightAboveMaximum(QStringLiteral("1000 kg"))
                                      : l10n->uiPesoAtualCurrentWeightToStringAsFixed3ReplaceAll(current));
        EXPECT_EQ(in("weight-editor-save")->isEnabled(), c.saveEnabled);
        // Where save is disabled it cannot end the task, so cancel does, and the result is then
        // empty.
        press(c.saveEnabled ? "weight-editor-save" : "weight-editor-cancel");
        EXPECT_EQ(mesavo::test::waitOrThrow(std::move(task)), c.result);
        // Lets the closed sheet finish before the next round looks up widgets under the same
        // names.
        settle();
    }
}

} // namespace
} // namespace mesavo::ui::test
