/*
 * Drives the production sectors section through its real widgets and compares what the controls
 * show with what the store keeps and what the state holds. The fixture loads the state first; a
 * test then seeds the store or the printers and calls open(), which builds the section from them.
 * Controls are found by object name and clicked or signalled. Changes arrive asynchronously, so
 * the tests wait for a condition before they read a result. The last test swaps the fake printers
 * for the CUPS platform.
 */
#include "printing_ui_support.h"

#include "core/printing/cups_queues.h"
#include "kit/snackbar.h"
#include "printing/production_sectors_section.h"
#include "state/app_state.h"
#include "state/catalog/catalog_state_facade.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

// Member order matters: deps is initialised from fake, so fake has to be declared above it. The
// section is deleted in the destructor body, while the store, the printers and the host it was
// built with still exist.
class ProductionSectorsSectionTest : public ShellFixture {
protected:
    ProductionSectorsSectionTest()
    {
        QCoro::waitFor(state.initialize());
        // The sectors load after the state's main load.
        mesavo::test::printingWaitFor([this] { return state.productionSectors().size() >= 2; });
        SnackbarHost::install(&host);
        host.resize(760, 900);
    }
    ~ProductionSectorsSectionTest() override { delete section; }

    // Seed the store, the printers and deps before calling this, because the section is built from
    // them here. A failed wait leaves only open(): ASSERT_TRUE returns from this function and the
    // calling test goes on.
    void open()
    {
        section = new ProductionSectorsSection(state, *l10n, store, deps.factory(), &host);
        section->resize(host.size());
        host.show();
        section->show();
        ASSERT_TRUE(mesavo::test::printingWaitFor([this] { return !section->loading(); }));
        settle();
    }
    QList<QWidget*> cards() const { return section->findChildren<QWidget*>("print-sectors-card"); }
    // Searches the cards that exist at the moment of the call and gives nullptr for an unknown id.
    // Call it again after a change that may replace the cards.
    QWidget* card(const QString& id) const
    {
        for (QWidget* c : cards())
            if (c->property("sectorId").toString() == id)
                return c;
        return nullptr;
    }
    QStringList sectorIds() const
    {
        QStringList ids;
        for (const auto& s : state.productionSectors())
            ids << s.id;
        return ids;
    }
    std::shared_ptr<mesavo::test::FakePrinterPlatform> fake = std::make_shared<mesavo::test::FakePrinterPlatform>(
        QList<SystemPrinter>{{"bar", "Bar", {}, {}, {}, false, true}, {"cozinha", "Cozinha", {}, {}, {}, true, true},
                             {"caixa", "Caixa", {}, {}, {}, false, true}});
    mesavo::test::PrintingUiDeps deps{store, dataDir.filePath("mesavo.db"), fake};
    QWidget host;
    ProductionSectorsSection* section = nullptr;
};

// Opening saves nothing: a stored default that is gone stays stored and none is shown chosen (tickets then
// print on the receipt printer); a sector whose printer is gone shows it unavailable until another choice;
// "__default__" removes the entry.
TEST_F(ProductionSectorsSectionTest, OpeningSavesNothingAndMissingPrintersAreMarked)
{
    store.setString(QStringLiteral("production_default_printer_v1"), QStringLiteral("removida"));
    store.setString(QStringLiteral("production_sector_printers_v1"), QStringLiteral("{\"kitchen\":\"velha\"}"));
    open();
    EXPECT_EQ(store.getString(QStringLiteral("production_default_printer_v1")), "removida");
    auto* defaultPrinter = find<QComboBox>(section, "print-sectors-default-printer");
    // No fake printer has the id "removida", so nothing is selected. The count of 3 shows that the
    // box lists just the installed printers, with no entry added for the missing one.
    EXPECT_EQ(defaultPrinter->currentIndex(), -1);
    EXPECT_EQ(defaultPrinter->count(), 3);

    auto* kitchen = card("kitchen")->findChild<QComboBox*>("print-sectors-printer");
    // Unlike the default, a sector's missing printer does get an entry of its own, labelled with
    // the stored id because the store holds nothing else about it.
    EXPECT_EQ(kitchen->currentText(), "velha (Indisponível)");
    EXPECT_EQ(kitchen->itemText(0), "Usar impressora padrão");
    EXPECT_EQ(card("beverages")->findChild<QComboBox*>("print-sectors-printer")->currentData().toString(),
              ProductionSectorsSection::kDefaultChoice);

    kitchen->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to stand in for that choice.
    Q_EMIT kitchen->activated(0);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->settings().sectorPrinterIds.contains("kitchen"); }));
    // Dropping the last entry leaves an empty JSON object under the key, not a missing key. The
    // store is read straight after settings() changes, so the write has to be done by then.
    EXPECT_EQ(store.getString(QStringLiteral("production_sector_printers_v1")), "{}");

    auto* beverages = card("beverages")->findChild<QComboBox*>("print-sectors-printer");
    const int caixa = beverages->findData("caixa");
    beverages->setCurrentIndex(caixa);
    Q_EMIT beverages->activated(caixa);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return section->settings().sectorPrinterIds.value("beverages") == "caixa"; }));
    // Saving a sector's printer must leave the default alone: the id of the missing printer is
    // still in the settings and in the store.
    EXPECT_EQ(section->settings().defaultPrinterId, "removida");
    EXPECT_EQ(store.getString(QStringLiteral("production_default_printer_v1")), "removida");
}

// With no production default of its own, the receipt printer chosen in the printer section is shown as the
// default; opening writes no key.
TEST_F(ProductionSectorsSectionTest, TheReceiptPrinterStandsInForTheDefault)
{
    store.setString(QStringLiteral("desktop_windows_printer_url_v1"), QStringLiteral("caixa"));
    open();
    EXPECT_EQ(find<QComboBox>(section, "print-sectors-default-printer")->currentData().toString(), "caixa");
    // The value shown comes from another key, so this check tells a borrowed default from a saved
    // one.
    EXPECT_FALSE(store.contains(QStringLiteral("production_default_printer_v1")));
}

TEST_F(ProductionSectorsSectionTest, NoPrinterInstalled)
{
    fake->setPrinters({});
    open();
    EXPECT_EQ(find<QLabel>(section, "print-sectors-default-hint")->text(), "Nenhuma impressora disponível neste aparelho.");
    EXPECT_FALSE(store.getString(QStringLiteral("production_default_printer_v1")).has_value());
    // The sectors come from the state, not from the printers, so both cards stay.
    EXPECT_EQ(cards().size(), 2);
}

// Removing a sector moves its categories to the chosen destination in the state.
TEST_F(ProductionSectorsSectionTest, RemovingReroutesItsCategories)
{
    // The category has to point at the kitchen before that sector is removed, or there would be
    // nothing to move.
    mesavo::test::waitOrThrow(state.catalog().addCategory(QStringLiteral("Lanches"), ProductionPrintDestination::kitchen,
                                                          QStringLiteral("kitchen"), CategoryType::principal));
    open();
    QTest::mouseClick(card("kitchen")->findChild<QToolButton*>("print-sectors-remove"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([] { return mesavo::test::printingDialog("print-sectors-remove-dialog"); }));
    auto* dialog = mesavo::test::printingDialog("print-sectors-remove-dialog");
    auto* replacement = dialog->findChild<QComboBox*>("print-sectors-replacement");
    // With the kitchen going away, beverages is the one sector left and is preselected. The test
    // confirms without touching the box, so that is where the category must end up.
    EXPECT_EQ(replacement->currentData().toString(), "beverages");
    EXPECT_EQ(replacement->itemText(replacement->count() - 1), "Não enviar para produção");
    QTest::mouseClick(dialog->findChild<QPushButton*>("print-sectors-remove-confirm"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return sectorIds() == QStringList{"beverages"}; }));
    const Category& lanches = state.categories().last();
    EXPECT_EQ(lanches.effectiveProductionSectorId(), "beverages");
    // The state can change before the section has rebuilt its cards, hence a second wait.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return cards().size() == 1; }));
}

// Adding, renaming (blank names change nothing) and switching a sector off go to the state.
TEST_F(ProductionSectorsSectionTest, AddRenameAndSwitch)
{
    open();
    // Waits for the name dialog, fills it in and closes it with OK or cancel. ASSERT_TRUE needs a
    // function returning void, and on failure it leaves only this lambda.
    const auto answer = [](const QString& text, bool accept) {
        ASSERT_TRUE(mesavo::test::printingWaitFor([] { return mesavo::test::printingDialog("print-sectors-name-dialog"); }));
        auto* dialog = mesavo::test::printingDialog("print-sectors-name-dialog");
        dialog->findChild<QLineEdit*>("print-sectors-name-edit")->setText(text);
        QTest::mouseClick(dialog->findChild<QPushButton*>(accept ? "print-sectors-name-ok" : "print-sectors-name-cancel"),
                          Qt::LeftButton);
    };
    QTest::mouseClick(find<QPushButton>(section, "print-sectors-add"), Qt::LeftButton);
    answer("   ", true);
    // No change is expected, so there is no condition to wait for; settle() gives a wrong addition
    // time to appear before the sectors are counted.
    settle();
    EXPECT_EQ(state.productionSectors().size(), 2);
    QTest::mouseClick(find<QPushButton>(section, "print-sectors-add"), Qt::LeftButton);
    answer("  Forno  ", true);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return state.productionSectors().size() == 3; }));
    // Blanks around a name are trimmed before it is stored.
    EXPECT_EQ(state.productionSectors().last().name, "Forno");

    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return card("kitchen") != nullptr && cards().size() == 3; }));
    QTest::mouseClick(card("kitchen")->findChild<QToolButton*>("print-sectors-rename"), Qt::LeftButton);
    answer("Cozinha quente", false);
    settle();
    EXPECT_EQ(state.productionSectors().first().name, "Cozinha");
    QTest::mouseClick(card("kitchen")->findChild<QToolButton*>("print-sectors-rename"), Qt::LeftButton);
    answer("Cozinha quente", true);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return state.productionSectors().first().name == "Cozinha quente"; }));
    // A rename keeps the id. Sector printers are stored by id, so a printer chosen for the kitchen
    // stays with it under the new name.
    EXPECT_EQ(state.productionSectors().first().id, "kitchen");

    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return card("beverages") != nullptr; }));
    // setChecked() emits toggled() but not clicked(), so the section has to react to the change of
    // state rather than to the click.
    card("beverages")->findChild<QCheckBox*>("print-sectors-active")->setChecked(false);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !state.productionSectors()[1].active; }));
}

// A drop hands (old index, destination counted before removal), as Qt's moveRows and the state do.
TEST_F(ProductionSectorsSectionTest, DropsMoveThroughTheModel)
{
    mesavo::test::waitOrThrow(state.addProductionSector(QStringLiteral("Forno")));
    open();
    const QString forno = state.productionSectors().last().id;
    struct Case {
        int from;
        int destination;
        QStringList expected;
    };
    // The cases run in sequence, each on the order left by the one before. From kitchen,
    // beverages, forno, {0, 3} takes the kitchen out and puts it at the end. In {0, 2} it goes
    // before the old index 2, which is index 1 once the kitchen is taken out.
    const Case cases[] = {
        {0, 3, {"beverages", forno, "kitchen"}},
        {2, 0, {"kitchen", "beverages", forno}},
        {1, 2, {"kitchen", "beverages", forno}}, // just below itself: nothing moves
        {0, 2, {"beverages", "kitchen", forno}},
    };
    for (const Case& c : cases) {
        section->dropSector(c.from, c.destination);
        // For the drop that moves nothing this holds at once, so settle() and the comparison with
        // the model are what would show a wrong move.
        ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return sectorIds() == c.expected; }))
            << c.from << "->" << c.destination << ": " << sectorIds().join(',').toStdString();
        settle();
        EXPECT_EQ(section->model().sectors().size(), 3);
        QStringList shown;
        for (const auto& s : section->model().sectors())
            shown << s.id;
        EXPECT_EQ(shown, c.expected);
    }
}

// With the test queues installed: the real queues are offered, and opening chooses none of them.
class ProductionSectorsCupsTest : public ProductionSectorsSectionTest {
protected:
    void SetUp() override { mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue}); }
};

TEST_F(ProductionSectorsCupsTest, TheQueuesAreOfferedAndNoneIsSaved)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Replaced before open(), since that is where the factory is taken from deps.
    deps.printers = std::make_shared<CupsPrinterPlatform>();
    open();
    auto* defaultPrinter = find<QComboBox>(section, "print-sectors-default-printer");
    EXPECT_GE(defaultPrinter->findData(mesavo::test::kCaptureQueue), 0);
    EXPECT_EQ(defaultPrinter->currentIndex(), -1);
    EXPECT_FALSE(store.contains(QStringLiteral("production_default_printer_v1")));
}

} // namespace
} // namespace mesavo::ui::test
