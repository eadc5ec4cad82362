/*
 * Checks the rules behind the settings dashboard: which page a requested group and sub-target
 * open, which groups are listed, how ids and backup ages are shortened, and how a diagnostics run
 * turns into the health card. The inputs are plain values and the backup ages are measured from a
 * fixed moment passed in, so no result depends on the machine's clock. Expected texts are written
 * out as literals, while the code under test takes its texts from a real localization lookup. For
 * the health card, result() builds the run's entries and ids() reduces a list to its ids, so that
 * one comparison covers both content and order.
 */
#include "settings/settings_destinations.h"

#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::settings {
namespace {

// The dashboard's texts in Brazilian Portuguese, the store's default.
const AppLocalizations& brazilian()
{
    // The lookup hands back an owning pointer. Keeping it in a static builds the texts once and
    // keeps the returned reference valid after the function ends.
    static const auto texts = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    return *texts;
}

struct ResolutionCase {
    const char* group;
    // No value means no sub-target was given, which is a different input from "", a sub-target
    // that names nothing.
    std::optional<const char*> target;
    const char* expected;
};

// The group is matched first and exactly, so "Operations" ends at the system group even with the
// valid sub-target "printer". A sub-target then counts under operations and backup_support, and
// each of these has its own accepted set: "printer" opens under operations, but under
// backup_support it falls back to that group's menu.
TEST(SettingsDestinations, ResolvesEveryAcceptedPairAndEachFallback)
{
    const ResolutionCase cases[] = {
        {"local_network", std::nullopt, "local_network"},
        {"business", std::nullopt, "business"},
        {"operations", std::nullopt, "operations"},
        {"system", std::nullopt, "system"},
        {"backup_support", std::nullopt, "backup_support"},
        {"operations", "online_menu", "online_menu"},
        {"operations", "stock", "stock"},
        {"operations", "garcom_mode", "garcom_mode"},
        {"operations", "admin", "admin"},
        {"operations", "printer", "printer"},
        {"operations", "production_sectors", "production_sectors"},
        // The diagnostics' backup checks address the backup through the operations group.
        {"operations", "backup", "backup"},
        {"operations", "support", "support"},
        {"backup_support", "backup", "backup"},
        {"backup_support", "support", "support"},
        // A sub-target naming nothing opens the group's menu.
        {"operations", "nothing", "operations"},
        {"backup_support", "printer", "backup_support"},
        {"operations", "", "operations"},
        // A sub-target given with another group is ignored.
        {"local_network", "garcom", "local_network"},
        {"business", "printer", "business"},
        {"system", "backup", "system"},
        // Any other group opens the system group, also a destination given as a group.
        {"support", std::nullopt, "system"},
        {"backup", "backup", "system"},
        {"", std::nullopt, "system"},
        {"Operations", "printer", "system"},
    };
    for (const auto& c : cases) {
        // An absent target must stay absent here. Turning it into an empty string would test the
        // row with "" a second time instead.
        const auto target = c.target ? std::optional<QString>(QString::fromUtf8(*c.target)) : std::nullopt;
        EXPECT_EQ(resolveDestination(QString::fromUtf8(c.group), target), QString::fromUtf8(c.expected))
            << c.group << " / " << (c.target ? *c.target : "(none)");
    }
}

TEST(SettingsDestinations, WaiterListShowsOnlyTheNetworkAndTheSystem)
{
    // The flag selects the waiter's list. The comparison covers the order too, since the two lists
    // are compared as sequences.
    EXPECT_EQ(mainGroupIds(true), QStringList({"local_network", "system"}));
    EXPECT_EQ(mainGroupIds(false), QStringList({"local_network", "business", "operations", "system", "backup_support"}));
}

// Up to 20 characters an id is shown whole. From 21 on it becomes its first 9 characters, three
// dots and its last 6, so "123456789012345678901" reads "123456789...678901".
TEST(SettingsDestinations, ShortIdsKeepTwentyCharactersWhole)
{
    const struct {
        QString id;
        QString shown;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890")},
        {QStringLiteral("123456789012345678901"), QStringLiteral("123456789...678901")},
        {QStringLiteral("store_0123456789abcdef0123456789abcdef0123456789abcdef"), QStringLiteral("store_012...abcdef")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortDesktopId(c.id), c.shown) << c.id.toStdString();
        // A shortened id has one fixed length, 9 + 3 + 6 = 18, however long the original was. The
        // ids of 20 characters or fewer are left out because they keep their own length.
        if (c.id.size() > 20)
            EXPECT_EQ(shortDesktopId(c.id).size(), 18);
    }
}

// A day here is a full 24 hours and not a change of calendar date. With now at noon on 10 March,
// 23 h 59 min earlier is 12:01 on 9 March and still reads "Hoje"; 47 hours hold one whole day and
// 48 hold two.
TEST(SettingsDestinations, RelativeBackupDateCountsWholeDays)
{
    const auto now = LocalDateTime::fromParts(2026, 3, 10, 12, 0);
    using std::chrono::hours;
    using std::chrono::minutes;
    const struct {
        std::optional<LocalDateTime> time;
        const char* text;
    } cases[] = {
        {std::nullopt, "Nenhuma cópia registrada"},
        {now, "Hoje"},
        {now - hours(23) - minutes(59), "Hoje"},
        {now - hours(24), "Há 1 dia"},
        {now - hours(47), "Há 1 dia"},
        {now - hours(48), "Há 2 dias"},
        {now - hours(72), "Há 3 dias"},
        // A time ahead of the clock is still today.
        {now + hours(5), "Hoje"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeBackupDate(brazilian(), c.time, now), QString::fromUtf8(c.text)) << c.text;
}

// The id is used as the summary as well. Fields not set here keep their defaults.
DiagnosticResult result(const char* id, DiagnosticStatus status, DiagnosticRelevance relevance)
{
    DiagnosticResult r;
    r.check.id = QString::fromUtf8(id);
    r.status = status;
    r.relevance = relevance;
    r.summary = QString::fromUtf8(id);
    return r;
}

QStringList ids(const QList<DiagnosticResult>& results)
{
    QStringList list;
    for (const auto& r : results)
        list.append(r.check.id);
    return list;
}

// Relevance decides what is listed and status decides the order. Of the eight results, info_error
// and optional_warn drop out because of their relevance, which leaves six. These go errors,
// warnings, unknown, ok; error_a stays before error_b although the latter is blocking, so
// relevance does not rank within a status.
TEST(SettingsDestinations, HealthOrdersPendingItemsByStatusAndKeepsTheRunOrderWithin)
{
    using S = DiagnosticStatus;
    using R = DiagnosticRelevance;
    const QList<DiagnosticResult> run{
        result("ok_blocking", S::ok, R::blocking),         result("warn_a", S::warning, R::actionable),
        result("info_error", S::error, R::info),           result("unknown", S::unknown, R::blocking),
        result("error_a", S::error, R::actionable),        result("optional_warn", S::warning, R::optional),
        result("warn_b", S::warning, R::blocking),         result("error_b", S::error, R::blocking),
    };
    const auto summary = summarizeHealth(brazilian(), run, false);
    EXPECT_EQ(ids(summary.pending), QStringList({"error_a", "error_b", "warn_a", "warn_b", "unknown", "ok_blocking"}));
    // The accent follows the worst pending status, here error_a and error_b.
    EXPECT_EQ(summary.accent, HealthAccent::error);
    EXPECT_EQ(summary.title, QStringLiteral("6 ajustes pendentes"));
    EXPECT_EQ(summary.subtitle, QStringLiteral("Resolva os itens abaixo antes de iniciar a operação."));
}

// The same texts in every language, one for one and many for more.
TEST(SettingsDestinations, HealthAndBackupTextsInEachLanguage)
{
    const auto now = LocalDateTime::fromParts(2026, 3, 10, 12, 0);
    const QList<DiagnosticResult> one{result("w", DiagnosticStatus::warning, DiagnosticRelevance::actionable)};
    // The second entry is an unknown result, which counts as pending like the warning and so
    // brings out the plural text.
    const QList<DiagnosticResult> two{one.front(), result("u", DiagnosticStatus::unknown, DiagnosticRelevance::blocking)};
    // Plain "pt" has wording of its own, "registada" where pt_BR says "registrada", so its row
    // would fail if the lookup fell back to the Brazilian texts.
    const struct {
        const char* locale;
        const char* none;
        const char* twoDays;
        const char* onePending;
        const char* twoPending;
    } cases[] = {
        {"pt", "Nenhuma cópia registada", "Há 2 dias", "1 ajuste pendente", "2 ajustes pendentes"},
        {"en", "No backup recorded", "2 days ago", "1 setting needs attention", "2 settings need attention"},
        {"es", "Ninguna copia registrada", "Hace 2 días", "1 ajuste pendiente", "2 ajustes pendientes"},
        {"fr", "Aucune sauvegarde enregistrée", "Il y a 2 jours", "1 réglage à revoir", "2 réglages à revoir"},
    };
    for (const auto& c : cases) {
        // Adds the locale to any failure in this pass, as the expectations below do not print it
        // themselves.
        SCOPED_TRACE(c.locale);
        const auto texts = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        EXPECT_EQ(relativeBackupDate(*texts, std::nullopt, now), QString::fromUtf8(c.none));
        EXPECT_EQ(relativeBackupDate(*texts, now - std::chrono::hours(48), now), QString::fromUtf8(c.twoDays));
        EXPECT_EQ(summarizeHealth(*texts, one, false).title, QString::fromUtf8(c.onePending));
        EXPECT_EQ(summarizeHealth(*texts, two, false).title, QString::fromUtf8(c.twoPending));
    }
}

// Missing results stand for a run without an answer, and the flag tells a failed run from one
// still going. An empty list is a finished run with no entries. An error of info relevance changes
// neither title nor accent, and a failed run changes the title but keeps the ok accent.
TEST(SettingsDestinations, HealthTextsAndAccents)
{
    using S = DiagnosticStatus;
    using R = DiagnosticRelevance;
    const struct {
        std::optional<QList<DiagnosticResult>> results;
        bool failed;
        const char* title;
        HealthAccent accent;
    } cases[] = {
        // A run still going reads as nothing pending, in green.
        {std::nullopt, false, "Loja pronta para operar", HealthAccent::ok},
        {QList<DiagnosticResult>{}, false, "Loja pronta para operar", HealthAccent::ok},
        {QList<DiagnosticResult>{result("info", S::error, R::info)}, false, "Loja pronta para operar", HealthAccent::ok},
        {QList<DiagnosticResult>{result("w", S::warning, R::actionable)}, false, "1 ajuste pendente", HealthAccent::warning},
        {QList<DiagnosticResult>{result("w", S::warning, R::actionable), result("u", S::unknown, R::blocking)}, false,
         "2 ajustes pendentes", HealthAccent::warning},
        {std::nullopt, true, "Verificação indisponível", HealthAccent::ok},
    };
    for (const auto& c : cases) {
        const auto summary = summarizeHealth(brazilian(), c.results, c.failed);
        EXPECT_EQ(summary.title, QString::fromUtf8(c.title));
        EXPECT_EQ(summary.accent, c.accent) << c.title;
    }
    // Both calls pass no results, so the failed flag alone picks the subtitle.
    EXPECT_EQ(summarizeHealth(brazilian(), std::nullopt, true).subtitle, QStringLiteral("Atualize para verificar os ajustes do computador."));
    EXPECT_EQ(summarizeHealth(brazilian(), std::nullopt, false).subtitle, QStringLiteral("Nenhuma pendência operacional encontrada agora."));
}

} // namespace
} // namespace mesavo::settings
