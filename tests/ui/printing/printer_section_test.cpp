/*
 * Exercises the printer settings section in its desktop and thermal variants, together with the
 * free functions that sort printers, choose one, match a model and classify a paper width. The
 * widget tests share one fixture: they first write the preference store and shape the fake printer
 * platform, then open the section, click its widgets, and wait until queued work has ended before
 * reading the store, the snackbar or the sent jobs. Setup must come before opening, because the
 * section loads its values and printers then. The last test replaces the fake with real CUPS
 * queues and reads back what they captured.
 */
#include "printing_ui_support.h"

#include "core/printing/cups_queues.h"
#include "core/printing/pdf_text.h"
#include "kit/snackbar.h"
#include "printing/printer_section.h"
#include "printing/printer_settings_rules.h"
#include "printing/system_printer_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUrl>

namespace mesavo::ui::test {
namespace {

// Members are built in declaration order, so fake must stay above deps, which takes a copy of its
// pointer. The destructor body deletes the section while host, deps and the counters its callbacks
// use are still alive, and deleting a child also removes it from host, so host doesn't delete it a
// second time.
class PrinterSectionTest : public ShellFixture {
protected:
    PrinterSectionTest()
    {
        SnackbarHost::install(&host);
        host.resize(1200, 900);
    }
    ~PrinterSectionTest() override { delete section; }

    // Builds a section and returns once its first printer listing has ended. The pointer is simply
    // overwritten, so a test that opens twice must delete the old section first. The function is
    // void because the ASSERT macros need that, and a failed one leaves only this function, not
    // the calling test.
    void open(bool desktop, int width = 1200)
    {
        host.resize(width, 900);
        PrinterSectionDeps d;
        d.printing = deps.factory();
        d.openLogs = [this](QWidget*) { ++logsOpened; };
        // The answer is read from settingsOpen when the coroutine runs, so a test can change the
        // outcome between two clicks on the same section.
        d.openPrinterSettings = [this]() -> QCoro::Task<bool> {
            ++settingsOpened;
            co_return settingsOpen;
        };
        section = new PrinterSection(desktop, *l10n, store, d, &host);
        section->resize(host.size());
        host.show();
        section->show();
        ASSERT_TRUE(mesavo::test::printingWaitFor([this] { return !section->loadingPrinters(); }));
        settle();
    }
    // Gives an empty string both when there is no bar and when the bar isn't showing, so waiting
    // for a non-empty text means waiting for a visible message.
    QString snackbar() const
    {
        const auto* bar = SnackbarHost::find(section);
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    // Dereferences the bar without a check, so call it only once a message is known to be showing.
    SnackbarTone tone() const { return SnackbarHost::find(section)->tone(); }
    // Searches the whole widget tree by object name and gives null when the name or the type
    // doesn't match. Each call searches again, which spares a test from holding a pointer across a
    // re-render.
    template <typename T = QWidget>
    T* part(const char* name) const
    {
        return section->findChild<T*>(QString::fromLatin1(name));
    }

    // The last two flags are the system default and availability: office is the default and old is
    // unavailable. The list is unsorted, so the rows the tests expect (Office, Alpha, Old, Zeta)
    // have to come from the section's own ordering.
    std::shared_ptr<mesavo::test::FakePrinterPlatform> fake = std::make_shared<mesavo::test::FakePrinterPlatform>(
        QList<SystemPrinter>{{"zeta", "Zeta", {}, {}, {}, false, true}, {"alpha", "Alpha", {}, {}, {}, false, true},
                             {"office", "Office", {}, {}, {}, true, true}, {"old", "Old", {}, {}, {}, false, false}});
    // The factory reads deps.printers each time it is called, which lets a test swap the platform
    // after deps is built.
    mesavo::test::PrintingUiDeps deps{store, dataDir.filePath("mesavo.db"), fake};
    QWidget host;
    // Owned by host as a child widget, but deleted by hand in the destructor and before each
    // reopening.
    PrinterSection* section = nullptr;
    int logsOpened = 0;
    int settingsOpened = 0;
    bool settingsOpen = true;
};

// The default first, then names by code units; the stored printer, else the default, else the first.
TEST(PrinterSectionRules, SortAndSelection)
{
    // Ids and names sort differently here. After the default Zulu, Alpha comes before beta because
    // 'A' is 65 and 'b' is 98, which gives ids A, c, b; sorting by id would have put b before c.
    const QList<SystemPrinter> printers{{"b", "beta", {}, {}, {}, false, true},
                                        {"A", "Zulu", {}, {}, {}, true, true},
                                        {"c", "Alpha", {}, {}, {}, false, true}};
    QStringList order;
    for (const auto& p : sortedDesktopPrinters(printers))
        order << p.id;
    EXPECT_EQ(order, QStringList({"A", "c", "b"}));
    struct Case {
        QList<SystemPrinter> printers;
        std::optional<QString> saved;
        std::optional<QString> chosen;
    };
    // "gone" matches no id and falls back to the default A. The fourth list has no default, so its
    // first printer in sorted order wins: c (Alpha), although b comes first in the input. An empty
    // list gives nothing even when an id is saved.
    const Case cases[] = {
        {printers, QStringLiteral("b"), QStringLiteral("b")},
        {printers, QStringLiteral("gone"), QStringLiteral("A")},
        {printers, std::nullopt, QStringLiteral("A")},
        {{printers[0], printers[2]}, std::nullopt, QStringLiteral("c")},
        {{}, QStringLiteral("b"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = chooseDesktopPrinter(sortedDesktopPrinters(c.printers), c.saved);
        // Comparing optionals covers the empty list too, without dereferencing a missing choice.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, c.chosen) << c.saved.value_or("-").toStdString();
    }
}

// The model table matches all three values; anything else is universal; widths fall into their classes.
TEST(PrinterSectionRules, ModelsAndWidthClasses)
{
    struct ModelCase {
        int codePage;
        int set;
        bool normalize;
        const char* id;
    };
    // The last two rows are near misses: 2/2/true shares only its code page with bematech's
    // 2/12/true, and 3/2/true differs from elgin only in the accent flag. Both must fall back to
    // universal rather than to the closest model.
    const ModelCase models[] = {{-1, 12, true, "universal"}, {0, 12, true, "daruma"}, {2, 12, true, "bematech"},
                                {3, 2, false, "elgin"},      {2, 2, true, "universal"}, {3, 2, true, "universal"}};
    for (const ModelCase& c : models)
        EXPECT_EQ(printerModelFor(c.codePage, c.set, c.normalize).id, c.id) << c.codePage << c.set << c.normalize;
    EXPECT_EQ(printerModels().size(), 5);
    struct WidthCase {
        int width;
        PaperWidthClass c;
    };
    // The pairs 28/29 and 35/36 sit on either side of the two class borders, so moving a border by
    // one column fails a row.
    const WidthCase widths[] = {{20, PaperWidthClass::narrow58}, {28, PaperWidthClass::narrow58},
                                {29, PaperWidthClass::standard80}, {35, PaperWidthClass::standard80},
                                {36, PaperWidthClass::wide80}, {48, PaperWidthClass::wide80}};
    for (const WidthCase& c : widths)
        EXPECT_EQ(paperWidthClass(c.width), c.c) << c.width;
}

TEST_F(PrinterSectionTest, DesktopListsSortsAndKeepsTheStoredPrinter)
{
    store.setString(kDesktopPrinterKey, QStringLiteral("alpha"));
    open(true);
    auto* combo = part<QComboBox>("printer-section-printer");
    // The unavailable printer is still counted. It keeps its place by name between Alpha and Zeta,
    // with a suffix and a disabled row, instead of being hidden or moved to the end.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), "Office (padrao do sistema)");
    EXPECT_EQ(combo->itemText(1), "Alpha");
    EXPECT_EQ(combo->itemText(3), "Zeta");
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Old (indisponível)"));
    // QComboBox has no call for a row's enabled state; it is reached through the item model, which
    // must therefore stay a QStandardItemModel.
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    EXPECT_FALSE(items->item(2)->isEnabled());
    EXPECT_EQ(section->selectedPrinter()->id, "alpha");

    // Choosing stores it; a refresh shows what is stored, which is what prints.
    Q_EMIT combo->activated(3);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so emitting it by hand
    // stands for picking row 3. The write is polled for instead of being expected at once.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return store.getString(kDesktopPrinterKey) == "zeta"; }));
    EXPECT_EQ(snackbar(), "Impressora padrao do Mesavo salva.");
    QTest::mouseClick(part<QToolButton>("printer-section-refresh"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->loadingPrinters(); }));
    EXPECT_EQ(section->selectedPrinter()->id, "zeta");
    // Looked up again instead of going through combo, since that pointer may not outlive the
    // refresh.
    EXPECT_EQ(part<QComboBox>("printer-section-printer")->currentText(), "Zeta");
    // A removed stored printer: the default shows selected (receipts print there), nothing is written.
    store.setString(kDesktopPrinterKey, QStringLiteral("removed"));
    QTest::mouseClick(part<QToolButton>("printer-section-refresh"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->loadingPrinters(); }));
    EXPECT_EQ(section->selectedPrinter()->id, "office");
    EXPECT_EQ(store.getString(kDesktopPrinterKey), "removed");
}

TEST_F(PrinterSectionTest, DesktopWithNoPrinter)
{
    // Must precede open(), whose first listing already has to come back empty.
    fake->setPrinters({});
    open(true);
    EXPECT_EQ(part<QComboBox>("printer-section-printer")->placeholderText(), "Nenhuma impressora encontrada");
    ASSERT_TRUE(part<QLabel>("printer-section-no-printer-hint"));
    EXPECT_FALSE(part<QPushButton>("printer-section-test")->isEnabled());
}

// Accepted green, refused orange, an error red with its text; none of them logged.
TEST_F(PrinterSectionTest, DesktopTestPageOutcomes)
{
    open(true);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        SnackbarTone tone;
    };
    // The rows run in order on one section and their effects add up: the refusal is never lifted
    // and the platform set to null never comes back. An accepted row placed after either of them
    // would fail.
    const Case cases[] = {
        {"accepted", [] {}, "Teste enviado para a impressora selecionada.", SnackbarTone::green},
        {"refused", [this] { fake->refuse("office"); }, "Impressao de teste cancelada.", SnackbarTone::orange},
        {"error", [this] { deps.printers = nullptr; }, "Nao foi possivel imprimir o teste: nenhum sistema de impressao",
         SnackbarTone::red},
    };
    for (const Case& c : cases) {
        c.arrange();
        QTest::mouseClick(part<QPushButton>("printer-section-test"), Qt::LeftButton);
        // Waits for the exact text, because the message of the previous row may still be showing
        // when the next click is made.
        ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->testing() && snackbar() == c.message; })) << c.name;
        EXPECT_EQ(tone(), c.tone) << c.name;
    }
    // The fake records the refused job as well as the accepted one. The error row adds nothing, as
    // there was no platform to send to.
    ASSERT_EQ(fake->sent().size(), 2);
    EXPECT_EQ(fake->sent().first().jobName, "Teste de impressao Mesavo");
    EXPECT_EQ(fake->sent().first().printerId, "office");
    EXPECT_TRUE(deps.log.listarLogsFiltrado().isEmpty());
}

// The desktop's printer tool when installed, else the print system's page through the URL opener.
TEST(PrinterSectionRules, WhatOpensThePrinterSettings)
{
    struct Case {
        const char* name;
        QStringList installed;
        std::optional<QString> program;
        QStringList arguments;
    } cases[] = {
        {"the printer tool first", {"system-config-printer", "xdg-open"}, "/usr/bin/system-config-printer", {}},
        {"else the page in a browser", {"xdg-open"}, "/usr/bin/xdg-open", {"http://localhost:631/printers/"}},
        {"nothing to open it with", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // Stands in for the search for an executable: a full path when the program is installed,
        // an empty string when it isn't.
        const auto launch = printerSettingsLaunch([&c](const QString& name) {
            return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        });
        // Once both sides agree on having a value, the dereference of c.program below is valid;
        // the row with nothing installed leaves at the continue.
        ASSERT_EQ(launch.has_value(), c.program.has_value()) << c.name;
        if (!launch)
            continue;
        EXPECT_EQ(launch->program, *c.program) << c.name;
        EXPECT_EQ(launch->arguments, c.arguments) << c.name;
        // Expected to be true only for the row that passes a page address to xdg-open, and false
        // for the printer tool, which gets no arguments.
        EXPECT_EQ(launch->waitsForAnswer, !c.arguments.isEmpty()) << c.name;
    }
}

// The button opens the system's printer settings, and says so when nothing could be opened.
TEST_F(PrinterSectionTest, OpensTheSystemsPrinterSettings)
{
    open(true);
    auto* button = part<QPushButton>("printer-section-open-settings");
    EXPECT_EQ(button->text(), "Abrir configuracoes de impressoras");
    QTest::mouseClick(button, Qt::LeftButton);
    // The counter rises when the callback starts and openingSettings() falls when it has finished.
    // Both are needed so that the empty snackbar is checked after the answer and not before it.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return settingsOpened == 1 && !section->openingSettings(); }));
    EXPECT_EQ(snackbar(), QString());
    settingsOpen = false;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return settingsOpened == 2 && !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), l10n->desktopPrinterSettingsUnavailable(QStringLiteral("http://localhost:631/printers/")));
    EXPECT_EQ(tone(), SnackbarTone::red);
}

// The section names the system's printers, not another platform's.
TEST_F(PrinterSectionTest, DesktopTextsNameTheSystem)
{
    open(true);
    QStringList shown;
    for (const QLabel* label : section->findChildren<QLabel*>())
        shown << label->text();
    for (const QPushButton* button : section->findChildren<QPushButton*>())
        shown << button->text();
    // The line breaks keep the end of one text and the start of the next from forming a word that
    // no widget shows.
    const QString all = shown.join(u'\n');
    EXPECT_FALSE(all.contains("Windows", Qt::CaseInsensitive)) << all.toStdString();
    // The method name mentions Windows, but its text must not: it has to be part of the same
    // joined string that was just checked for that word.
    EXPECT_TRUE(all.contains(l10n->desktopWindowsPrinter()));
}

// The save writes the slider's value and trimmed texts; phrases 2 and 3 stay as loaded.
TEST_F(PrinterSectionTest, DesktopSaveKeepsTheOtherPhrases)
{
    store.setString(QStringLiteral("loja_footer2"), QStringLiteral("Volte sempre"));
    store.setString(QStringLiteral("loja_footer3"), QStringLiteral("Obrigado"));
    open(true);
    // Both passes save through the same section. Since the widths differ, the wait in the second
    // pass can't be met by the 20 left from the first.
    for (int width : {20, 48}) {
        part<QSlider>("printer-section-width")->setValue(width);
        part<QCheckBox>("printer-section-legal")->setChecked(true);
        settle();
        // Three blanks trim to an empty stored text, while the legal flag is still saved as true:
        // an empty text doesn't switch it off.
        part<QLineEdit>("printer-section-legal-text")->setText("   ");
        QTest::mouseClick(part<QPushButton>("printer-section-save"), Qt::LeftButton);
        ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return store.getInt("cupom_largura") == width; }));
        EXPECT_EQ(store.getString("loja_legal_text"), "");
        EXPECT_EQ(store.getBool("loja_legal_enabled"), true);
        EXPECT_EQ(store.getString("loja_footer2"), "Volte sempre");
        EXPECT_EQ(store.getString("loja_footer3"), "Obrigado");
        EXPECT_EQ(snackbar(), "Configurações da impressora salvas");
        EXPECT_FALSE(section->saving());
    }
}

TEST_F(PrinterSectionTest, DesktopCardsSideBySideFromTheBreakpoint)
{
    // Tests the breakpoint itself and one pixel less, so the border must be inclusive: side by
    // side at the breakpoint, stacked just below it.
    for (const int width : {PrinterSection::kWideBreakpoint, PrinterSection::kWideBreakpoint - 1}) {
        delete section;
        section = nullptr;
        open(true, width);
        section->resize(width, 900);
        settle();
        const QWidget* printer = part("printer-section-printer-card");
        const QWidget* receipt = part("printer-section-receipt-card");
        // Cards in one row share the same top edge; stacked cards can't.
        const bool sideBySide = printer->geometry().top() == receipt->geometry().top();
        EXPECT_EQ(sideBySide, width >= PrinterSection::kWideBreakpoint) << width;
    }
}

// The thermal variant: the stored triple loads its model, a save stores the model's triple and then the
// receipt keys; the printers are the system's queues, the stored receipt printer preselected.
TEST_F(PrinterSectionTest, ThermalModelLoadAndSave)
{
    // 3, 2 and false together are the elgin row of the model table, so the section must recognise
    // the model from the triple alone.
    store.setInt("printer_codepage_n", 3);
    store.setInt("printer_international_set", 2);
    store.setBool("printer_normalize_accents", false);
    store.setString(kDesktopPrinterKey, QStringLiteral("zeta"));
    store.setString("printer_addr", QStringLiteral("CC:DD"));
    open(false);
    EXPECT_EQ(section->model().id, "elgin");
    EXPECT_TRUE(part<QPushButton>("printer-section-model-elgin")->isChecked());
    auto* queues = part<QComboBox>("printer-section-printer");
    ASSERT_EQ(queues->count(), 4);
    EXPECT_EQ(queues->itemText(0), "Office (padrao do sistema)");
    EXPECT_EQ(queues->currentText(), "Zeta");
    EXPECT_EQ(section->selectedPrinter()->id, "zeta");

    QTest::mouseClick(part<QPushButton>("printer-section-model-custom"), Qt::LeftButton);
    settle();
    QTest::mouseClick(part<QPushButton>("printer-section-save"), Qt::LeftButton);
    // The store held 3 before, so reading -1 proves that this save has written the model.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return store.getInt("printer_codepage_n") == -1; }));
    EXPECT_EQ(store.getInt("printer_international_set"), 12);
    EXPECT_EQ(store.getBool("printer_normalize_accents"), true);
    // No width was stored in this test, so 30 is what the section uses when the key is absent.
    EXPECT_EQ(store.getInt("cupom_largura"), 30);
    // Checks only that the key was written; either value will do.
    EXPECT_TRUE(store.getBool("loja_footer_rotate").has_value());
    EXPECT_EQ(store.getString("printer_addr"), "CC:DD"); // the Bluetooth address is not this section's
    delete section;
    section = nullptr;
    open(false);
    // The custom button stored -1/12/true, the same triple as universal. The choice of button
    // isn't kept, so a reopened section shows universal.
    EXPECT_EQ(section->model().id, "universal");

    // The log row opens the print log.
    QTest::mouseClick(part<QPushButton>("printer-section-logs"), Qt::LeftButton);
    EXPECT_EQ(logsOpened, 1);
}

// Picking a queue stores nothing until "Salvar padrão", which writes the one receipt printer key.
TEST_F(PrinterSectionTest, ThermalSavesTheReceiptPrinter)
{
    open(false);
    EXPECT_EQ(section->selectedPrinter()->id, "office");
    Q_EMIT part<QComboBox>("printer-section-printer")->activated(1); // Alpha
    // Waits on the section and not on the store, because a pick here changes only what is shown.
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return section->selectedPrinter()->id == "alpha"; }));
    EXPECT_FALSE(store.contains(kDesktopPrinterKey));
    // The emitted signal bypasses the disabled row that would stop a user, so the section itself
    // has to reject an unavailable printer and keep Alpha.
    Q_EMIT part<QComboBox>("printer-section-printer")->activated(2); // Old, unavailable
    settle();
    EXPECT_EQ(section->selectedPrinter()->id, "alpha");
    QTest::mouseClick(part<QPushButton>("printer-section-save-device"), Qt::LeftButton);
    EXPECT_EQ(store.getString(kDesktopPrinterKey), "alpha");
    EXPECT_EQ(snackbar(), "Impressora salva: Alpha");
}

TEST_F(PrinterSectionTest, ThermalWidthControls)
{
    open(false);
    struct Case {
        const char* press;
        int width;
        QString widthClass;
    };
    // The order matters for the last row: the step down gives 29 only because the preset before it
    // left 30. Both are still in the middle class, which begins at 29.
    const Case cases[] = {{"printer-section-preset-24", 24, "58mm (estreito)"}, {"printer-section-preset-42", 42, "80mm+ (largo)"},
                          {"printer-section-preset-30", 30, "80mm (padrão)"}, {"printer-section-width-down", 29, "80mm (padrão)"}};
    for (const Case& c : cases) {
        // The presets are push buttons and the step is a tool button; their common base lets one
        // loop press both.
        QTest::mouseClick(part<QAbstractButton>(c.press), Qt::LeftButton);
        settle();
        EXPECT_EQ(section->receipt().paperWidth, c.width) << c.press;
        EXPECT_EQ(part<QLabel>("printer-section-width-class")->text(), c.widthClass) << c.press;
    }
    part<QSlider>("printer-section-width")->setValue(20);
    settle();
    QTest::mouseClick(part<QPushButton>("printer-section-preset-24"), Qt::LeftButton); // re-render
    settle();
    part<QSlider>("printer-section-width")->setValue(20);
    QTest::mouseClick(part<QToolButton>("printer-section-width-down"), Qt::LeftButton);
    settle();
    // 20 is the low end of the range, where stepping down must no longer be offered.
    EXPECT_FALSE(part<QToolButton>("printer-section-width-down")->isEnabled());
}

// No queue installed: the hint to install one, nothing to save or test; a list that cannot be read is empty.
TEST_F(PrinterSectionTest, ThermalWithoutPrinters)
{
    fake->setPrinters({});
    open(false);
    EXPECT_TRUE(section->printers().isEmpty());
    ASSERT_TRUE(part<QLabel>("printer-section-no-printer-hint"));
    EXPECT_EQ(part<QLabel>("printer-section-no-printer-hint")->text(), l10n->desktopPrinterNoInstalledHint());
    EXPECT_FALSE(part<QPushButton>("printer-section-save-device")->isEnabled());
    EXPECT_FALSE(part<QPushButton>("printer-section-test")->isEnabled());
    // A failed listing must still end the loading state and give the refresh button back, or the
    // user couldn't try again.
    fake->failListing();
    QTest::mouseClick(part<QToolButton>("printer-section-refresh"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->loadingPrinters(); }));
    EXPECT_TRUE(part<QToolButton>("printer-section-refresh")->isEnabled());
    EXPECT_TRUE(section->printers().isEmpty());
}

// The thermal test page is the print service's logged job, on the queue shown (saved or not); a failure
// says so.
TEST_F(PrinterSectionTest, ThermalTestPage)
{
    open(false);
    // Row 3 is Zeta in the sorted order. Since it isn't saved, a job on zeta shows that the test
    // page follows the selection and not the stored key.
    Q_EMIT part<QComboBox>("printer-section-printer")->activated(3); // Zeta, not saved
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return section->selectedPrinter()->id == "zeta"; }));
    QTest::mouseClick(part<QPushButton>("printer-section-test"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->testing() && !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), "Teste impresso com sucesso");
    ASSERT_EQ(fake->sent().size(), 1);
    EXPECT_EQ(fake->sent().first().printerId, "zeta");
    // Unlike the desktop variant, which leaves the log empty, the thermal test adds one row.
    ASSERT_EQ(deps.log.listarLogsFiltrado().size(), 1);
    EXPECT_EQ(deps.log.listarLogsFiltrado().first().tipo, "teste");
    fake->refuse("zeta");
    // Without hiding the success message, the next wait could be met by it before the refused job
    // has reported anything.
    SnackbarHost::find(section)->hideCurrent();
    QTest::mouseClick(part<QPushButton>("printer-section-test"), Qt::LeftButton);
    ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->testing() && !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), "Falha ao imprimir teste");
}

// With the test queues: the desktop test page lands in the capture queue with the printer's name and adds
// no log row; the refusing queue gives the orange message.
class PrinterSectionCupsTest : public PrinterSectionTest {
protected:
    void SetUp() override
    {
        mesavo::test::requireCupsQueues({mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue, mesavo::test::kRawQueue});
    }
};

TEST_F(PrinterSectionCupsTest, DesktopTestPageThroughThePrintSystem)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto cups = std::make_shared<mesavo::test::RecordingCups>();
    // Must come before open(), so that the section lists and prints through CUPS instead of the
    // fake.
    deps.printers = cups;
    for (const QString& queue : {mesavo::test::kCaptureQueue, mesavo::test::kRejectQueue, mesavo::test::kRawQueue}) {
        store.setString(kDesktopPrinterKey, queue);
        delete section;
        section = nullptr;
        open(true);
        // A stored queue that isn't found falls back to the default printer. Stopping here keeps
        // the test page from being sent to whatever printer that is on the machine.
        ASSERT_EQ(section->selectedPrinter()->id, queue);
        QTest::mouseClick(part<QPushButton>("printer-section-test"), Qt::LeftButton);
        // Allows 30 seconds instead of the usual 10, since a real print system is doing the work.
        ASSERT_TRUE(mesavo::test::printingWaitFor([&] { return !section->testing(); }, 30000));
        if (queue == mesavo::test::kRejectQueue) {
            EXPECT_EQ(snackbar(), "Impressao de teste cancelada.");
            EXPECT_EQ(tone(), SnackbarTone::orange);
            // A refused job leaves no capture to read, so this queue is done after its message.
            continue;
        }
        EXPECT_EQ(snackbar(), "Teste enviado para a impressora selecionada.");
        const QList<int> jobs = cups->jobsOn(queue);
        // Each queue is visited once, so exactly one job may be on it, and its id leads to the
        // captured file.
        ASSERT_EQ(jobs.size(), 1);
        const QString captured = mesavo::test::waitForCapture(jobs.first(), 20000, queue);
        ASSERT_FALSE(captured.isEmpty());
        if (queue == mesavo::test::kRawQueue) {
            // A raw queue's device gets the page's lines as text.
            QFile file(captured);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // "%PDF" opens a PDF file. Finding it here would mean that the document went
            // unconverted to a device that expects plain text.
            EXPECT_FALSE(bytes.startsWith("%PDF"));
            EXPECT_TRUE(bytes.contains("Teste de impressao realizado com sucesso.")) << bytes.toStdString();
            EXPECT_TRUE(bytes.contains("Impressora: mesavo-raw")) << bytes.toStdString();
            continue;
        }
        // A queue that isn't raw captures a PDF, so its text has to be extracted before it can be
        // searched.
        const QString text = mesavo::test::readPdfFile(captured).text;
        EXPECT_TRUE(text.contains("Mesavo Desktop"));
        EXPECT_TRUE(text.contains("Impressora: " + section->selectedPrinter()->displayName)) << text.toStdString();
    }
    EXPECT_TRUE(deps.log.listarLogsFiltrado().isEmpty());
}

} // namespace
} // namespace mesavo::ui::test

