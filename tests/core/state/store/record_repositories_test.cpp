/*
 * Checks how the repositories turn stored preference values into records and back. A test puts raw
 * text under a preference key, loads it through a repository, and compares the records or the text
 * left behind by a later save. The rules under test are what counts as readable, what falls back
 * to defaults, and which unreadable elements must survive a save.
 */
#include "state/store/record_repositories.h"

#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo {
namespace {

class RecordRepositoriesTest : public ::testing::Test {
protected:
    // The store's path comes from dir, so dir is declared first; it is then also destroyed after
    // the store.
    test::TempDataDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
};

TEST_F(RecordRepositoriesTest, PaymentMethodsFallBackToTheCurrencyDefaults)
{
    PaymentMethodsRepository repository(store);
    const QStringList brl{QStringLiteral("Dinheiro"), QStringLiteral("Pix"), QStringLiteral("Credito"), QStringLiteral("Debito")};
    // Nothing is stored yet, and the lower-case currency code finds the same defaults as BRL.
    EXPECT_EQ(repository.load(QStringLiteral("brl")), brl);
    EXPECT_EQ(repository.load(QStringLiteral("USD")).size(), 3);
    struct Case { const char* stored; QStringList expected; };
    // Names are trimmed, blanks dropped and repeats merged on load. A list that is empty or
    // unreadable gives the defaults, the number 5 is read as text, and the bare "x" is skipped
    // because it is not an object.
    const Case cases[] = {
        {R"([{"name":" Pix "},{"name":"Pix"},{"name":""}])", {QStringLiteral("Pix")}},
        {"[]", brl},
        {"{}", brl},
        {"not json", brl},
        {R"([{"name":5},"x",{"name":"Vale"}])", {QStringLiteral("5"), QStringLiteral("Vale")}},
    };
    for (const auto& c : cases) {
        store.setString(prefkeys::paymentMethods, QString::fromUtf8(c.stored));
        EXPECT_EQ(repository.load(QStringLiteral("BRL")), c.expected) << c.stored;
    }
    // The repeated " Pix" is written once, yet "Pix" stays beside it although both trim to the
    // same name: repeats are matched before trimming here.
    repository.save({QStringLiteral(" Pix"), QStringLiteral(" Pix"), QStringLiteral("  "), QStringLiteral("Pix")});
    EXPECT_EQ(store.getString(prefkeys::paymentMethods), QStringLiteral(R"([{"name":"Pix"},{"name":"Pix"}])"));
    EXPECT_EQ(PaymentMethodsRepository::methodKey(QString::fromUtf8(" Cart\u00c3\u00a9o ")), QStringLiteral("carteo"));
    EXPECT_EQ(PaymentMethodsRepository::methodKey(QString::fromUtf8("Cart\u00e9o")), QStringLiteral("carteo"));
}

TEST_F(RecordRepositoriesTest, UnreadableElementsAreKeptThroughSave)
{
    store.setString(prefkeys::customers,
                    QStringLiteral(R"([{"i":"c1","n":"Ana"},{"n":"sem id"},{"i":"c2","n":"Bia"}])"));
    CustomerPersistence customers(store);
    auto loaded = customers.load();
    ASSERT_EQ(loaded.size(), 2);
    loaded.removeFirst();
    customers.save(loaded);
    // The element without an id was never loaded, but save writes it back after the records it was
    // given.
    EXPECT_EQ(store.getString(prefkeys::customers),
              QStringLiteral(R"([{"i":"c2","n":"Bia","a":"","nu":"","p":"","df":0.0},{"n":"sem id"}])"));

    store.setStringList(prefkeys::cashSessions, {QStringLiteral("{bad"), QStringLiteral("[]")});
    CashSessionsRepository sessions(store);
    EXPECT_TRUE(sessions.load().isEmpty());
    sessions.save({});
    EXPECT_EQ(store.getStringList(prefkeys::cashSessions), (QStringList{QStringLiteral("{bad"), QStringLiteral("[]")}));
    collectionWriteGuard(store).refuse(QStringLiteral("load failed"));
    EXPECT_THROW(sessions.save({}), CollectionWriteRefused);
    collectionWriteGuard(store).lift();
    // Unlike saving an empty list, this also drops the unreadable entries, and the key with them.
    sessions.removeAll();
    EXPECT_FALSE(store.contains(prefkeys::cashSessions));
}

TEST_F(RecordRepositoriesTest, CouriersMembersAndSectorsFollowTheirRules)
{
    store.setString(prefkeys::deliveryCouriers, QStringLiteral(R"([{"id":"","name":"x"},{"id":"k1","name":"Caio"}])"));
    const auto couriers = DeliveryCourierPersistence(store).load();
    ASSERT_EQ(couriers.size(), 1);
    EXPECT_TRUE(couriers[0].active);
    store.setString(prefkeys::waiterCommissionMembers, QStringLiteral(R"([{"id":"w1","name":"  "},{"id":"w2","name":"Rui"}])"));
    EXPECT_EQ(WaiterCommissionRepository(store).load().size(), 1);

    ProductionSectorRepository sectors(store);
    EXPECT_EQ(sectors.load(), ProductionSectorRepository::defaultSectors());
    store.setString(prefkeys::productionSectors, QStringLiteral("{oops"));
    EXPECT_EQ(sectors.load(), ProductionSectorRepository::defaultSectors());
    // An empty list is a valid choice of no sectors, whereas a missing key or broken text gives
    // the defaults.
    store.setString(prefkeys::productionSectors, QStringLiteral("[]"));
    EXPECT_TRUE(sectors.load().isEmpty());
    store.setString(prefkeys::productionSectors,
                    QStringLiteral(R"([{"id":"b","name":"Bar","sortOrder":5},{"id":"a","name":"Forno","sortOrder":1}])"));
    const auto loaded = sectors.load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].id, QStringLiteral("a"));
}

} // namespace
} // namespace mesavo
