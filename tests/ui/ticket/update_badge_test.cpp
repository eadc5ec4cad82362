/*
 * Marks made on an order through the updates manager are followed to what the badge shows: text,
 * colour, icon, size and visibility. The fixture tests call markUpdate on the state, build an
 * UpdateBadge for that order id under host and read its capsule; a later mark, a tap or a clear
 * must reach the living badge without a rebuild. The plain tests go beneath the widget, to the
 * labels and colours of UpdateBadgeConfig and the counting of UpdateBadgeSummary. Marks stay in
 * the state until cleared, so each order id carries its own tally through a test.
 */
#include "ticket_fixture.h"

#include "l10n/app_localizations_lookup.h"
#include "ticket/update_badge.h"
#include "ticket/update_badge_summary.h"
#include "support/test_environment.h"

#include <QFontMetrics>
#include <QTest>

namespace mesavo::ui::test {
namespace {

class UpdateBadgeTest : public TicketFixture {
protected:
    // Each listed type is one markUpdate call, so a type given twice counts twice.
    void mark(const QString& orderId, std::initializer_list<GarcomUpdateType> types)
    {
        for (auto type : types)
            state.updatesManager().markUpdate(orderId, type);
    }
};

TEST_F(UpdateBadgeTest, ShowsTheKindOrTheGenericFormWithCounts)
{
    using T = GarcomUpdateType;
    struct Case {
        const char* name;
        std::vector<T> types;
        QString text;
        QColor color;
        bool dot;
    };
    // One kind keeps its own label, several share the generic one, and a count is appended only
    // above one. Served three times plus one added item gives "ATUALIZAÇÕES ×4": the total of
    // marks, not the two kinds.
    const std::vector<Case> cases = {
        {"one quantity up", {T::quantityUp}, QStringLiteral("+N"), QColor(0x21, 0x96, 0xF3), false},
        {"three quantity up", {T::quantityUp, T::quantityUp, T::quantityUp}, QStringLiteral("+N ×3"), QColor(0x21, 0x96, 0xF3), false},
        {"added and note", {T::itemAdded, T::noteChanged}, QStringLiteral("ATUALIZAÇÕES ×2"), QColor(0xB9, 0x4C, 0x2D), true},
        {"mixed with repeats", {T::served, T::itemAdded, T::served, T::served}, QStringLiteral("ATUALIZAÇÕES ×4"), QColor(0xB9, 0x4C, 0x2D), true},
        {"served", {T::served}, QStringLiteral("✓"), QColor(0x38, 0x8E, 0x3C), false},
        {"payment", {T::paymentAdded, T::paymentAdded}, QStringLiteral("R$ ×2"), QColor(0xFF, 0xC1, 0x07), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state outlives the loop pass; a different order id per case keeps one case's marks
        // out of the next count.
        const QString orderId = QString::fromUtf8(c.name);
        for (auto type : c.types)
            state.updatesManager().markUpdate(orderId, type);
        UpdateBadge badge(state, *l10n, orderId, &host);
        EXPECT_TRUE(badge.hasUpdates());
        EXPECT_FALSE(badge.isHidden());
        EXPECT_EQ(badge.capsule()->text(), c.text);
        EXPECT_EQ(badge.capsule()->color(), c.color);
        EXPECT_EQ(badge.capsule()->color().alpha(), 255);
        // dot stands for a capsule without an icon, which the table expects just for the mixed
        // rows.
        EXPECT_EQ(!badge.capsule()->icon().has_value(), c.dot);
    }
}

TEST(UpdateBadgeConfigTest, LabelsPerLocaleFollowTheTable)
{
    struct Case {
        const char* locale;
        GarcomUpdateType type;
        QString label;
    };
    const Case cases[] = {
        {"pt", GarcomUpdateType::orderCreated, QStringLiteral("NOVO")},
        {"pt", GarcomUpdateType::additionsChanged, QStringLiteral("ADIC")},
        {"en", GarcomUpdateType::noteChanged, QStringLiteral("NOTE")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto catalogue = lookupAppLocalizations(AppLocale::fromName(QString::fromUtf8(c.locale)));
        EXPECT_EQ(UpdateBadgeConfig::getConfig(c.type, *catalogue).label, c.label);
    }
    for (const char* locale : {"pt", "pt_BR", "en", "es", "fr"}) {
        auto catalogue = lookupAppLocalizations(AppLocale::fromName(QString::fromUtf8(locale)));
        EXPECT_EQ(UpdateBadgeConfig::getConfig(GarcomUpdateType::served, *catalogue).label, QStringLiteral("✓")) << locale;
        // A payment shows the store's currency, whatever the language.
        for (const auto& [currency, sign] : {std::pair{"BRL", "R$"}, std::pair{"EUR", "EUR"}, std::pair{"USD", "USD"}}) {
            // The guard needs a name: a temporary would be gone before getConfig reads the
            // currency.
            const mesavo::test::ScopedCurrency store(QString::fromLatin1(currency));
            EXPECT_EQ(UpdateBadgeConfig::getConfig(GarcomUpdateType::paymentAdded, *catalogue).label, QString::fromLatin1(sign))
                << locale << " " << currency;
        }
    }
}

TEST(UpdateBadgeConfigTest, EveryKindHasAnOpaqueColourAndAGlyphOfTheIconFont)
{
    // Loaded first, because Qt substitutes another family for one it does not know, and the glyph
    // check would then ask the wrong font.
    DesktopFonts::load(DesktopFonts::defaultFolder());
    auto catalogue = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    const QFontMetrics icons(DesktopFonts::icon(16));
    // Walks the enum by number, so the kinds must run from 0 without gaps up to
    // kGarcomUpdateTypeCount.
    for (int i = 0; i < kGarcomUpdateTypeCount; ++i) {
        const auto config = UpdateBadgeConfig::getConfig(static_cast<GarcomUpdateType>(i), *catalogue);
        EXPECT_FALSE(config.label.isEmpty()) << i;
        EXPECT_EQ(config.color.alpha(), 255) << i;
        EXPECT_TRUE(icons.inFontUcs4(static_cast<uint>(config.icon))) << i;
    }
}

TEST(UpdateBadgeSummaryTest, CountsKindsInTheOrderTheyFirstOccur)
{
    using T = GarcomUpdateType;
    QList<GarcomUpdate> updates;
    for (auto type : {T::noteChanged, T::itemAdded, T::noteChanged, T::served})
        updates.append(GarcomUpdate{type, {}, std::nullopt, std::nullopt});
    const auto summary = UpdateBadgeSummary::of(updates);
    // The comparison is order-sensitive: the second noteChanged raises the first entry to 2 and
    // adds no entry of its own.
    const QList<std::pair<T, int>> expected = {{T::noteChanged, 2}, {T::itemAdded, 1}, {T::served, 1}};
    EXPECT_EQ(summary.counts, expected);
    EXPECT_EQ(summary.total, 4);
    EXPECT_TRUE(summary.isMixed());
    EXPECT_TRUE(UpdateBadgeSummary::of({}).isEmpty());
}

TEST_F(UpdateBadgeTest, TakesNoSpaceWithoutUpdatesAndAppearsWhenOneArrives)
{
    UpdateBadge badge(state, *l10n, QStringLiteral("o1"), &host);
    // Even an explicit show must leave a badge without updates hidden.
    badge.show();
    EXPECT_FALSE(badge.hasUpdates());
    EXPECT_TRUE(badge.isHidden());
    EXPECT_EQ(badge.sizeHint(), QSize(0, 0));
    mark(QStringLiteral("o1"), {GarcomUpdateType::itemAdded});
    // No event loop runs after the mark, so the badge must have changed within the markUpdate call
    // itself.
    EXPECT_TRUE(badge.hasUpdates());
    EXPECT_FALSE(badge.isHidden());
    EXPECT_GT(badge.sizeHint().width(), 0);
    EXPECT_EQ(badge.capsule()->text(), QStringLiteral("ADD"));
}

TEST_F(UpdateBadgeTest, ATapClearsOnlyItsOwnOrder)
{
    mark(QStringLiteral("o1"), {GarcomUpdateType::itemAdded, GarcomUpdateType::served});
    mark(QStringLiteral("o2"), {GarcomUpdateType::noteChanged});
    // host is the parent of both badges and deletes them, so the test does not.
    auto* first = new UpdateBadge(state, *l10n, QStringLiteral("o1"), &host);
    auto* second = new UpdateBadge(state, *l10n, QStringLiteral("o2"), &host);
    first->move(10, 10);
    second->move(10, 60);
    settle();
    auto badges = host.findChildren<UpdateBadge*>(QStringLiteral("update-badge"));
    ASSERT_EQ(badges.size(), 2);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    EXPECT_FALSE(state.hasGarcomUpdate(QStringLiteral("o1")));
    EXPECT_TRUE(state.hasGarcomUpdate(QStringLiteral("o2")));
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    // The acknowledgement is stored: a restart does not bring the marks back.
    GarcomUpdatesManager reloaded(store, {});
    // o2 is the control: were nothing loaded, the check on o1 would pass for the wrong reason.
    reloaded.loadFromPrefs();
    EXPECT_FALSE(reloaded.hasUpdates(QStringLiteral("o1")));
    EXPECT_TRUE(reloaded.hasUpdates(QStringLiteral("o2")));
}

TEST_F(UpdateBadgeTest, PulsesBetweenThreeTenthsAndFullWhileShown)
{
    animations::setEnabled(true);
    mark(QStringLiteral("o1"), {GarcomUpdateType::itemAdded});
    UpdateBadge badge(state, *l10n, QStringLiteral("o1"), &host);
    badge.show();
    // Both start at the far end, so only samples can bring low down and high up. An opacity stuck
    // at 1.0 fails the check on low, one stuck at 0.3 the check on high.
    double low = 1.0, high = 0.0;
    QDeadlineTimer deadline(1300);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        low = std::min(low, badge.capsule()->opacity());
        high = std::max(high, badge.capsule()->opacity());
    }
    EXPECT_GE(low, 0.3 - 1e-9);
    EXPECT_LT(low, 0.45);
    EXPECT_GT(high, 0.9);
    EXPECT_LE(high, 1.0);
    // Clearing in mid-pulse must not leave the capsule at whatever opacity it had reached.
    state.updatesManager().clearUpdates(QStringLiteral("o1"));
    EXPECT_DOUBLE_EQ(badge.capsule()->opacity(), 1.0);
}

} // namespace
} // namespace mesavo::ui::test
