/*
 * Checks the rules behind the setup wizard and the diagnostics views: ordering and counting
 * results, planning the summary card, turning field texts into saved values and back, reading a
 * printer scan and choosing an alert's subtitle. Most are plain functions run from tables; the
 * preference test alone opens a store, in a temporary folder, and commits its writes through a
 * PreferenceBatch. Two orders exist side by side and must not be mixed up: attentionList keeps the
 * run's order between equal ranks, while pendingItems, like the summary card's list, breaks ties
 * by id.
 */
#include "setup/diagnostics_order.h"
#include "setup/operational_alert_rows.h"
#include "setup/setup_wizard_values.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mesavo::setup {
namespace {

// The section defaults to a filled one because the summary card's review shortcut depends on it; a
// test passes "" to take it away.
DiagnosticResult setupResult(const char* id, DiagnosticStatus status, DiagnosticRelevance relevance,
                             const char* section = "operations")
{
    DiagnosticResult r;
    r.check.id = QString::fromLatin1(id);
    r.check.section = QString::fromLatin1(section);
    r.status = status;
    r.relevance = relevance;
    return r;
}

QStringList setupIds(const QList<DiagnosticResult>& list)
{
    QStringList ids;
    for (const auto& r : list)
        ids.append(r.check.id);
    return ids;
}

using S = DiagnosticStatus;
using R = DiagnosticRelevance;

// Relevance splits the nine results: the six blocking or actionable ones go to the attention list,
// the three optional or info ones to the informational list. The attention list is ranked error,
// warning, unknown, ok. The informational list is not ranked, so the error "info" stays last.
TEST(DiagnosticsOrder, AttentionListIsStableByRankAndInformationalKeepsOrder)
{
    const QList<DiagnosticResult> results = {
        setupResult("printer", S::warning, R::actionable),   setupResult("waiter_network", S::ok, R::optional),
        setupResult("zeta", S::error, R::blocking),          setupResult("last_backup", S::warning, R::actionable),
        setupResult("permissions", S::unknown, R::optional), setupResult("alpha", S::error, R::blocking),
        setupResult("okish", S::ok, R::actionable),          setupResult("cloud", S::unknown, R::actionable),
        setupResult("info", S::error, R::info),
    };
    // Equal ranks keep the manager's order (zeta before alpha; printer before last_backup).
    EXPECT_EQ(setupIds(attentionList(results)),
              QStringList({"zeta", "alpha", "printer", "last_backup", "cloud", "okish"}));
    EXPECT_EQ(setupIds(informationalList(results)), QStringList({"waiter_network", "permissions", "info"}));
    // The card's order breaks ties by id.
    EXPECT_EQ(setupIds(pendingItems(results)), QStringList({"alpha", "zeta", "last_backup", "printer", "cloud", "okish"}));
    const DiagnosticCounts counts = countAttention(results);
    // The attention count covers every status, including the unknown "cloud" and the ok "okish",
    // so it is more than the two warnings and two errors added together.
    EXPECT_EQ(counts.attention, 6);
    EXPECT_EQ(counts.warnings, 2);
    EXPECT_EQ(counts.errors, 2); // the info error is not counted
}

// Status is compared first and the id settles a tie: last_backup goes before printer, but the
// error printer goes before the warning "a" despite its later id. An item never goes before
// itself, which sorting algorithms require of a comparison.
TEST(DiagnosticsOrder, ComparePriorityIsATotalOrder)
{
    const auto printer = setupResult("printer", S::error, R::blocking);
    const auto backup = setupResult("last_backup", S::error, R::blocking);
    const auto warn = setupResult("a", S::warning, R::actionable);
    EXPECT_TRUE(comparePriority(backup, printer));
    EXPECT_FALSE(comparePriority(printer, backup));
    EXPECT_TRUE(comparePriority(printer, warn));
    EXPECT_FALSE(comparePriority(printer, printer));
    // Code-unit order: an upper-case id comes before a lower-case one.
    EXPECT_TRUE(comparePriority(setupResult("Z", S::ok, R::info), setupResult("a", S::ok, R::info)));
}

// An unknown status gets the same shortcut as a warning, since neither says that something is
// certainly broken.
TEST(DiagnosticsOrder, ReviewShortcutTitles)
{
    const struct {
        S status;
        ReviewShortcut expected;
    } cases[] = {{S::error, ReviewShortcut::fixNow},
                 {S::warning, ReviewShortcut::review},
                 {S::unknown, ReviewShortcut::review},
                 {S::ok, ReviewShortcut::viewSettings}};
    for (const auto& c : cases)
        EXPECT_EQ(reviewShortcutFor(c.status), c.expected) << int(c.status);
}

TEST(DiagnosticsOrder, SummaryCardPlans)
{
    // Neither relevance needs attention, so nothing is pending and the card depends on the setup
    // state alone.
    const QList<DiagnosticResult> quiet = {setupResult("printer", S::ok, R::optional), setupResult("x", S::ok, R::info)};
    const QList<DiagnosticResult> four = {
        setupResult("printer", S::error, R::blocking), setupResult("last_backup", S::error, R::blocking),
        setupResult("w", S::warning, R::actionable), setupResult("v", S::unknown, R::actionable)};
    // The first pending item has no section although the second has one. The review shortcut looks
    // at the first, so it stays off.
    const QList<DiagnosticResult> firstWithoutSection = {setupResult("a", S::error, R::blocking, ""),
                                                         setupResult("b", S::warning, R::actionable)};
    // The card hides when the run has answered, nothing is pending and the setup is done. While
    // waiting or after a failure it stays visible but lists nothing, even though four results are
    // passed in.
    const struct {
        const char* name;
        SummaryRunPhase phase;
        QList<DiagnosticResult> results;
        bool setupDone;
        bool visible;
        bool setupChip;
        bool reviewChip;
        int pending;
        // Pending items that do not fit on the card. Three fit, so four pending leave 1 and two
        // leave 0.
        int beyond;
    } cases[] = {
        {"all clear, setup done", SummaryRunPhase::answered, quiet, true, false, false, false, 0, 0},
        {"all clear, setup due", SummaryRunPhase::answered, quiet, false, true, true, false, 0, 0},
        {"waiting", SummaryRunPhase::waiting, four, true, true, false, false, 0, 0},
        {"failed", SummaryRunPhase::failed, four, true, true, false, false, 0, 0},
        {"four pending", SummaryRunPhase::answered, four, true, true, false, true, 4, 1},
        {"first without section", SummaryRunPhase::answered, firstWithoutSection, true, true, false, false, 2, 0},
    };
    for (const auto& c : cases) {
        const SummaryCardPlan plan = planSummaryCard(c.phase, c.results, c.setupDone);
        EXPECT_EQ(plan.visible, c.visible) << c.name;
        EXPECT_EQ(plan.setupShortcut, c.setupChip) << c.name;
        EXPECT_EQ(plan.reviewShortcut, c.reviewChip) << c.name;
        EXPECT_EQ(plan.pending.size(), c.pending) << c.name;
        EXPECT_EQ(plan.beyondShown, c.beyond) << c.name;
        EXPECT_EQ(plan.failed, c.phase == SummaryRunPhase::failed) << c.name;
    }
    // The run lists printer first, but both are blocking errors and the tie goes to the id, so
    // last_backup leads. The unknown "v" is pending without adding to either count.
    const auto plan = planSummaryCard(SummaryRunPhase::answered, four, true);
    EXPECT_EQ(plan.pending.first().check.id, "last_backup");
    EXPECT_EQ(plan.counts.errors, 2);
    EXPECT_EQ(plan.counts.warnings, 1);
}

// The two numbers share the parsing but not the limits. A width must be a whole number from 1 to
// 200, otherwise 30 is saved: 200 stays and 201 becomes 30. A port keeps what parses as an int, so
// 201 stays 201, and text such as "32.5" or the too large 99999999999 gives 43210. Surrounding
// spaces are ignored.
TEST(SetupWizardValues, ParsingOfTheSavedNumbersAndName)
{
    const struct {
        const char* text;
        int width;
        int port;
    } numbers[] = {
        {"abc", 30, 43210}, {"32.5", 30, 43210}, {"100", 100, 100},   {"0", 30, 0},
        {"999999999", 30, 999999999}, {"", 30, 43210}, {" 8080 ", 30, 8080}, {"200", 200, 200},
        {"201", 30, 201}, {"1", 1, 1}, {"-5", 30, -5}, {"99999999999", 30, 43210},
    };
    for (const auto& c : numbers) {
        EXPECT_EQ(receiptWidthToSave(QString::fromLatin1(c.text)), c.width) << c.text;
        EXPECT_EQ(serverPortToSave(QString::fromLatin1(c.text)), c.port) << c.text;
    }
    EXPECT_EQ(storeNameToSave(QStringLiteral("   ")), "MESAVO");
    EXPECT_EQ(storeNameToSave(QString()), "MESAVO");
    EXPECT_EQ(storeNameToSave(QStringLiteral("  Cantina Bela ")), "Cantina Bela");
}

// A comma or a point may separate the decimals. Text that is not one finite number reads as 0,
// which covers "1,2,3" and also "inf", a word that number parsers can accept.
TEST(SetupWizardValues, PercentsReadAndShown)
{
    const struct {
        const char* text;
        double value;
    } parsed[] = {{"10,5", 10.5}, {"10.5", 10.5}, {"12", 12}, {" 7 ", 7}, {"abc", 0}, {"", 0}, {"1,2,3", 0}, {"inf", 0}};
    for (const auto& c : parsed)
        EXPECT_DOUBLE_EQ(parsePercent(QString::fromLatin1(c.text)), c.value) << c.text;
    const struct {
        double value;
        const char* shown;
        const char* shownEmptyForZero;
    } shown[] = {{12.5, "12.5", "12.5"}, {10, "10", "10"}, {0, "0", ""}, {0.25, "0.25", "0.25"}, {33.333, "33.333", "33.333"}};
    for (const auto& c : shown) {
        EXPECT_EQ(formatPercent(c.value), QString::fromLatin1(c.shown)) << c.value;
        // The second argument turns a zero into an empty text, and other values show the same
        // either way.
        EXPECT_EQ(formatPercent(c.value, true), QString::fromLatin1(c.shownEmptyForZero)) << c.value;
        // What is shown reads back as the stored value.
        EXPECT_DOUBLE_EQ(parsePercent(formatPercent(c.value)), c.value);
    }
    // Types missing from the map show as "0", not as an empty field.
    const PerTypeTexts texts = perTypeTexts({{GenericOrderType::mesa, 12.5}});
    EXPECT_EQ(texts.table, "12.5");
    EXPECT_EQ(texts.counter, "0");
    EXPECT_EQ(texts.delivery, "0");
}

// The same typed values go in three times, and the mode alone decides which part is filled. With
// none both parts stay unset, global fills the single percentage, and porTipo fills the map from
// the three texts.
TEST(SetupWizardValues, FeeUpdateReplacesOnlyTheSelectedModesParts)
{
    const PerTypeTexts typed{QStringLiteral("10,5"), QStringLiteral("x"), QStringLiteral("8")};
    const auto none = serviceFeeUpdate(ServiceFeeMode::none, 12.5, typed);
    EXPECT_EQ(none.mode, ServiceFeeMode::none);
    EXPECT_FALSE(none.globalPercent);
    EXPECT_FALSE(none.byType);
    const auto global = serviceFeeUpdate(ServiceFeeMode::global, 12.5, typed);
    // Ends the test when the part is unset, since the next line dereferences it.
    ASSERT_TRUE(global.globalPercent);
    EXPECT_DOUBLE_EQ(*global.globalPercent, 12.5);
    EXPECT_FALSE(global.byType);
    const auto byType = serviceFeeUpdate(ServiceFeeMode::porTipo, 12.5, typed);
    EXPECT_FALSE(byType.globalPercent);
    ASSERT_TRUE(byType.byType);
    // The texts are given in the order table, counter, delivery. "10,5" reads as 10.5, and the
    // unreadable "x" becomes 0 without affecting its neighbours.
    EXPECT_DOUBLE_EQ(byType.byType->value(GenericOrderType::mesa), 10.5);
    EXPECT_DOUBLE_EQ(byType.byType->value(GenericOrderType::balcao), 0);
    EXPECT_DOUBLE_EQ(byType.byType->value(GenericOrderType::delivery), 8);
}

TEST(SetupWizardValues, PreferencesReadAndWrittenInOneBatch)
{
    mesavo::test::TempDataDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    // An untouched store already reads as usable field texts: a default name, width and port, and
    // an empty phone.
    const WizardStoredTexts empty = readWizardTexts(store);
    EXPECT_EQ(empty.storeName, "MESAVO");
    EXPECT_EQ(empty.storePhone, "");
    EXPECT_EQ(empty.receiptWidth, "30");
    EXPECT_EQ(empty.serverPort, "43210");

    // These two values are in place before the wizard saves, to show below that it leaves them
    // alone.
    store.setString(wizardkeys::receiptPrinter, QStringLiteral("recibos"));
    store.setString(QStringLiteral("printer_addr"), QStringLiteral("AA:BB"));
    PreferenceBatch batch;
    // The fields are name, phone, address, printer, width and port. The blank name is saved as the
    // default and the phone and address lose their outer spaces.
    addWizardPreferences(batch, {QStringLiteral(" "), QStringLiteral(" (11) 9999-0000 "), QStringLiteral(" Rua A "), std::nullopt,
                                 QStringLiteral("42"), QStringLiteral("8080")});
    store.commit(batch);
    EXPECT_EQ(store.getString(wizardkeys::storeName), "MESAVO");
    EXPECT_EQ(store.getString(wizardkeys::storePhone), "(11) 9999-0000");
    EXPECT_EQ(store.getString(wizardkeys::storeAddress), "Rua A");
    // No printer chosen on the step: the configured one stays, and the Bluetooth address is not the wizard's.
    EXPECT_EQ(store.getString(wizardkeys::receiptPrinter), "recibos");
    EXPECT_EQ(store.getString(QStringLiteral("printer_addr")), "AA:BB");
    // Width and port are stored as integers although the wizard handles them as text, so they are
    // read with getInt.
    EXPECT_EQ(store.getInt(wizardkeys::receiptWidth), 42);
    EXPECT_EQ(store.getInt(wizardkeys::serverPort), 8080);
    EXPECT_FALSE(store.contains(QStringLiteral("garcom_server_pin")));

    PreferenceBatch keep;
    // Now a printer is chosen and replaces "recibos". The empty width and port are not skipped:
    // they turn into the defaults, so the earlier 42 and 8080 give way to 30 and 43210.
    addWizardPreferences(keep, {QStringLiteral("Loja"), {}, {}, QStringLiteral("balcao"), {}, {}});
    store.commit(keep);
    EXPECT_EQ(store.getString(wizardkeys::receiptPrinter), "balcao");
    const WizardStoredTexts read = readWizardTexts(store);
    EXPECT_EQ(read.storeName, "Loja");
    EXPECT_EQ(read.receiptWidth, "30");
    EXPECT_EQ(read.serverPort, "43210");
}

// The label is the sentence up to the hours, without the space before them: "Closed orders visible
// for 12 h" with 12 gives "Closed orders visible for". A sentence that does not contain the number
// comes back whole.
TEST(SetupWizardValues, RetentionLabelStopsBeforeTheHours)
{
    EXPECT_EQ(retentionLabel(QStringLiteral("Pedidos fechados visíveis por 3 h"), 3), "Pedidos fechados visíveis por");
    EXPECT_EQ(retentionLabel(QStringLiteral("Closed orders visible for 12 h"), 12), "Closed orders visible for");
    EXPECT_EQ(retentionLabel(QStringLiteral("no number"), 5), "no number");
}

// The printer step lists the system's queues, the default first; none listed is a failed scan.
TEST(SetupWizardValues, PrinterScanOutcomes)
{
    // The first of the two closing flags marks the default printer. It is set on thermal, which
    // therefore moves ahead of office although it is listed second.
    const SystemPrinter office{QStringLiteral("office"), QStringLiteral("Escritório"), {}, {}, {}, false, true};
    const SystemPrinter thermal{QStringLiteral("termica"), QStringLiteral("termica"), {}, {}, {}, true, true};
    const struct {
        const char* name;
        // No value means the system could not give a list, while an empty list means it has no
        // printers. Both end without printers but need different messages.
        std::optional<QList<SystemPrinter>> listed;
        ScanMessage message;
        QStringList order;
    } cases[] = {
        {"listed, the default first", QList<SystemPrinter>{office, thermal}, ScanMessage::none, {"termica", "office"}},
        {"nothing installed", QList<SystemPrinter>{}, ScanMessage::noPrinterInstalled, {}},
        {"the list could not be read", std::nullopt, ScanMessage::fetchFailed, {}},
    };
    for (const auto& c : cases) {
        const PrinterScanOutcome outcome = printerScanOutcome(c.listed);
        EXPECT_EQ(outcome.message, c.message) << c.name;
        QStringList order;
        for (const SystemPrinter& p : outcome.printers)
            order << p.id;
        EXPECT_EQ(order, c.order) << c.name;
    }
    // The title prefers the printer's display name and falls back to the queue id when that name
    // is empty. The subtitle adds the queue id when it differs from the name, so that the same
    // word is not shown twice.
    EXPECT_EQ(printerTitle(office), "Escritório");
    EXPECT_EQ(printerSubtitle(office), "office");
    EXPECT_EQ(printerTitle(thermal), "termica");
    EXPECT_FALSE(printerSubtitle(thermal)); // the name is the queue
    EXPECT_EQ(printerTitle({QStringLiteral("q"), QString(), {}, {}, {}, false, true}), "q");
}

// Trimming is used to decide whether the reply holds any text, not to change it: blanks give way
// to the fallback, while "  Olá" is shown with its leading spaces.
TEST(OperationalAlertRows, SupportSubtitle)
{
    const QString fallback = QStringLiteral("Recebeu uma nova resposta no seu ticket.");
    EXPECT_EQ(supportReplySubtitle(std::nullopt, fallback), fallback);
    EXPECT_EQ(supportReplySubtitle(QStringLiteral("   "), fallback), fallback);
    EXPECT_EQ(supportReplySubtitle(QStringLiteral("  Olá"), fallback), "  Olá");
}

} // namespace
} // namespace mesavo::setup
