/*
 * Builds the diagnostics summary card from hand-made runs and checks what it draws and where its
 * clicks lead. make() takes a phase and a list of results, replaces the previous card and hands
 * over two callbacks that just record: one counts refreshes, the other notes which section was
 * asked for. Parts are then looked up by object name, and a part that is not found is how a test
 * sees that something is not shown. The last test builds its own card inside a marked work area,
 * because there the links push real pages.
 */
#include "setup_test_support.h"

#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "setup/config_diagnostics_summary_card.h"
#include "setup/diagnostics_screen.h"
#include "setup/setup_wizard_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace mesavo::ui::test {
namespace {

using S = DiagnosticStatus;
using R = DiagnosticRelevance;
using Phase = SettingsDiagnosticsRun::Phase;
using mesavo::test::setupDiagResult;

class SummaryCardTest : public ShellFixture {
protected:
    SummaryCardTest() { animations::setEnabled(false); }
    ~SummaryCardTest() override
    {
        // The card has no parent, so the fixture owns it. It goes here, while the base fixture's
        // scope that it was given still exists, and animations come back on after its leftover
        // events have run.
        delete card;
        settle();
        animations::setEnabled(true);
    }
    ConfigDiagnosticsSummaryCard& make(Phase phase, QList<DiagnosticResult> results)
    {
        // Frees the card of an earlier call, so a reference or part kept from that call is no
        // longer valid. Deleting the initial null does nothing.
        delete card;
        SettingsDiagnosticsRun run;
        run.phase = phase;
        run.results = std::move(results);
        card = new ConfigDiagnosticsSummaryCard(
            scope, run, [this] { ++refreshes; },
            [this](QString group, std::optional<QString> target) { opened.append(group + "/" + target.value_or("-")); });
        card->resize(640, 500);
        // The card decides whether it has anything to show; an unconditional show() would override
        // that.
        if (card->isShown())
            card->show();
        settle();
        return *card;
    }
    template <typename T = QWidget>
    T* part(const QString& name) const
    {
        return card->findChild<T*>(name);
    }
    QString text(const QString& name) const
    {
        auto* label = part<QLabel>(name);
        // The marker tells a missing label from one that is there but empty.
        return label ? label->text() : QStringLiteral("<none>");
    }

    ConfigDiagnosticsSummaryCard* card = nullptr;
    int refreshes = 0;
    QStringList opened;
};

TEST_F(SummaryCardTest, VisibilityAndShortcutsFollowTheRunAndTheSetupMark)
{
    const QList<DiagnosticResult> quiet = {setupDiagResult("printer", S::ok, R::optional), setupDiagResult("x", S::ok, R::info)};
    const QList<DiagnosticResult> pending = {setupDiagResult("printer", S::error, R::blocking, "operations", "printer")};
    struct Case {
        const char* name;
        bool setupDone;
        Phase phase;
        QList<DiagnosticResult> results;
        bool shown;
        bool setupChip;
        bool reviewChip;
        MaterialIcon headerIcon;
        bool checking;
    };
    const Case cases[] = {
        {"all clear, setup done", true, Phase::finished, quiet, false, false, false, MaterialIcon::checkCircleOutline, false},
        {"all clear, setup due", false, Phase::finished, quiet, true, true, false, MaterialIcon::checkCircleOutline, true},
        {"waiting", true, Phase::pending, pending, true, false, false, MaterialIcon::checkCircleOutline, true},
        {"failed", true, Phase::failed, pending, true, false, false, MaterialIcon::syncProblem, true},
        {"answered with an error", true, Phase::finished, pending, true, false, true, MaterialIcon::errorOutline, false},
    };
    for (const Case& c : cases) {
        if (c.setupDone && !state.hasCompletedSetupWizard())
            completeSetup();
        if (!c.setupDone && state.hasCompletedSetupWizard())
            continue; // the mark cannot be cleared: the due cases come first
        make(c.phase, c.results);
        EXPECT_EQ(card->isShown(), c.shown) << c.name;
        if (!c.shown) {
            // make() had resized the card to 640 by 500, so a card with nothing to show must bring
            // itself down to no size at all, not merely stay invisible.
            EXPECT_EQ(card->size(), QSize(0, 0)) << c.name;
            continue;
        }
        EXPECT_EQ(part("diagnostics-summary-setup") != nullptr, c.setupChip) << c.name;
        // The same error is passed in the waiting, failed and finished rows, but the chip is
        // expected in the finished one alone: results count once the run has finished.
        EXPECT_EQ(part("diagnostics-summary-review") != nullptr, c.reviewChip) << c.name;
        EXPECT_EQ(part<IconLabel>("diagnostics-summary-state-icon")->icon(), c.headerIcon) << c.name;
        EXPECT_EQ(part("diagnostics-summary-checking") != nullptr, c.checking) << c.name;
        ASSERT_NE(part("diagnostics-summary-details"), nullptr) << c.name;
    }
}

TEST_F(SummaryCardTest, CountersSayOneOrManyWithASpace)
{
    completeSetup();
    const struct {
        int errors;
        int warnings;
        const char* errorText;
        const char* warningText;
    } cases[] = {{1, 0, "1 erro", nullptr}, {2, 1, "2 erros", "1 alerta"}, {0, 2, nullptr, "2 alertas"}};
    // For 2 and 1 the list holds e0, e1 and w0, which must read "2 erros" and "1 alerta". A null
    // text means that the counter is absent, not that it shows a zero.
    for (const auto& c : cases) {
        QList<DiagnosticResult> results;
        for (int i = 0; i < c.errors; ++i)
            results.append(setupDiagResult(QStringLiteral("e%1").arg(i), S::error, R::blocking));
        for (int i = 0; i < c.warnings; ++i)
            results.append(setupDiagResult(QStringLiteral("w%1").arg(i), S::warning, R::actionable));
        make(Phase::finished, results);
        EXPECT_EQ(text("diagnostics-summary-errors"), c.errorText ? QString::fromUtf8(c.errorText) : QStringLiteral("<none>"));
        EXPECT_EQ(text("diagnostics-summary-warnings"), c.warningText ? QString::fromUtf8(c.warningText) : QStringLiteral("<none>"));
        EXPECT_EQ(part("diagnostics-summary-checking"), nullptr);
    }
}

// Ties by id: "last_backup" comes before "printer"; the review chip fixes the first one's section.
TEST_F(SummaryCardTest, TheMostUrgentItemLeadsAndFourShowThreeTiles)
{
    completeSetup();
    // Passed in unsorted: printer stands first in the list, but last_backup must lead, so the card
    // has to order the items itself.
    make(Phase::finished, {setupDiagResult("printer", S::error, R::blocking, "operations", "printer"),
                           setupDiagResult("waiter_network", S::warning, R::actionable, "local_network"),
                           setupDiagResult("last_backup", S::error, R::blocking, "operations", "backup",
                                           false, std::nullopt, QStringLiteral("  ")),
                           setupDiagResult("zz", S::unknown, R::actionable, QString())});
    EXPECT_EQ(text("diagnostics-summary-review-text"), "Corrigir agora");
    QTest::mouseClick(part("diagnostics-summary-review"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, QStringList({"operations/backup"}));
    EXPECT_NE(part("diagnostics-summary-tile-last_backup"), nullptr);
    EXPECT_NE(part("diagnostics-summary-tile-printer"), nullptr);
    EXPECT_NE(part("diagnostics-summary-tile-waiter_network"), nullptr);
    // Four items are pending and three get a tile; zz comes last and is counted in the "+1" line
    // instead.
    EXPECT_EQ(part("diagnostics-summary-tile-zz"), nullptr);
    EXPECT_EQ(text("diagnostics-summary-more"), "+1 ajuste(s) para revisar");
    // Blank details are not drawn.
    EXPECT_EQ(part("diagnostics-summary-tile-last_backup-details"), nullptr);
    // A tile opens its own section.
    QWidget* tile = part("diagnostics-summary-tile-waiter_network");
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(5, 5));
    // This result was given a section but no target, so the recorder writes a dash after the
    // slash.
    EXPECT_EQ(opened.last(), "local_network/-");
    part<QToolButton>("diagnostics-summary-refresh")->click();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(SummaryCardTest, ReviewChipTitlesAndAFirstItemWithoutSection)
{
    completeSetup();
    // An error is titled "Corrigir agora" in the test above. Here a warning and an unknown status
    // share the milder title, even though the unknown one is blocking, and an ok result that is
    // actionable still gets a chip, with a title of its own.
    const struct {
        S status;
        R relevance;
        const char* title;
    } cases[] = {{S::warning, R::actionable, "Revisar ajuste"}, {S::unknown, R::blocking, "Revisar ajuste"}, {S::ok, R::actionable, "Ver ajustes"}};
    for (const auto& c : cases) {
        make(Phase::finished, {setupDiagResult("a", c.status, c.relevance, "system")});
        EXPECT_EQ(text("diagnostics-summary-review-text"), c.title);
    }
    // The first pending item has no section: no review chip, even though a later one has.
    make(Phase::finished, {setupDiagResult("a", S::error, R::blocking, QString()), setupDiagResult("b", S::warning, R::actionable)});
    EXPECT_EQ(part("diagnostics-summary-review"), nullptr);
    QWidget* tile = part("diagnostics-summary-tile-a");
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->property("tappable").toBool());
    // The click is sent anyway, to show that the tile calls nothing rather than just reporting
    // that it is not tappable.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(part("diagnostics-summary-tile-a-open"), nullptr);
}

// The setup chip opens the wizard and "Ver detalhes" the diagnostics screen, each as a page.
TEST_F(SummaryCardTest, ItsLinksPushTheWizardAndTheDiagnostics)
{
    QWidget area;
    area.resize(900, 700);
    // Marked before the card is clicked, so that the pushed pages open in this widget, where the
    // test looks for them.
    PageNavigator::markWorkArea(&area);
    area.show();
    // completeSetup() is not called here: a finished run without results leaves nothing to report,
    // so it is the setup still due that keeps the card and its setup chip on show.
    SettingsDiagnosticsRun run;
    run.phase = Phase::finished;
    // Both callbacks are empty, so the two links have to push their pages without them.
    auto* inArea = new ConfigDiagnosticsSummaryCard(scope, run, {}, {}, &area);
    inArea->show();
    settle();
    QTest::mouseClick(inArea->findChild<QWidget*>(QStringLiteral("diagnostics-summary-setup")), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_NE(PageNavigator::find(&area), nullptr);
    EXPECT_NE(PageNavigator::find(&area)->topPage()->findChild<SetupWizardScreen*>(), nullptr);
    // The wizard must be gone before the next click, so that the top page checked below is the one
    // pushed by the details button.
    PageNavigator::find(&area)->pop();
    settle();
    inArea->findChild<QPushButton*>(QStringLiteral("diagnostics-summary-details"))->click();
    settle();
    EXPECT_NE(PageNavigator::find(&area)->topPage()->findChild<DiagnosticsScreen*>(), nullptr);
    PageNavigator::find(&area)->pop();
    settle();
}

} // namespace
} // namespace mesavo::ui::test
