/*
 * Pins the rules of the online store setup form: how typed text becomes a slug, cents, metres or a
 * time, and when each step lets the user go on. Table-driven cases feed raw strings to the free
 * functions first, then to a form whose fields are changed one row at a time. The later tests
 * follow the form's data out and back: restored from a draft or a store, written as draft text,
 * and turned into the setup payload compared byte for byte. The last test covers the photo map
 * that goes with a published catalogue.
 */
#include "online/online_setup_form.h"

#include <gtest/gtest.h>

namespace mesavo::online {
namespace {

using Json = nlohmann::ordered_json;

TEST(OnlineSetupFormRules, SlugRule)
{
    // Accented letters lose their accent, a run of other characters becomes one dash, and dashes
    // at either end are dropped. So " & " in "Pão & Cia" gives a single dash, and text with no
    // letter or digit gives an empty slug. The literals hold UTF-8, hence fromUtf8 on both sides
    // of the comparison.
    const std::pair<const char*, const char*> cases[] = {
        {"Pizzaria São João", "pizzaria-sao-joao"},
        {"!!! ...", ""},
        {"ÇAFÉ Ção", "cafe-cao"},
        {"  --Minha   Loja!-- ", "minha-loja"},
        {"Über Pão & Cia 24h", "uber-pao-cia-24h"},
        {"", ""},
    };
    for (const auto& [text, slug] : cases)
        EXPECT_EQ(onlinePublicSlug(QString::fromUtf8(text)), QString::fromUtf8(slug)) << text;
}

TEST(OnlineSetupFormRules, MoneyRuleTakesThePointForThousands)
{
    // A point is removed as a thousands mark and the comma starts the decimals: "5.5" reads as 55,
    // which is 5500 cents. Half a cent rounds up, so "0,005" gives 1. Negative, empty and
    // non-numeric text gives no value, which differs from a valid "0".
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"12,50", 1250}, {"1.234,56", 123456}, {"5.5", 5500}, {"0", 0}, {" 7 ", 700},
        {"0,005", 1},    {"-1", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& [text, cents] : cases)
        EXPECT_EQ(onlineSetupCents(QString::fromUtf8(text)), cents) << text;
}

TEST(OnlineSetupFormRules, BandsReadPointOrCommaAsDecimals)
{
    struct Case {
        const char* distance;
        const char* fee;
        qint64 meters;
        qint64 cents;
        bool valid;
    };
    // Unlike money, band texts take a point as a decimal mark, so "2.5" is 2500 metres. Unreadable
    // text maps to a value that fails validation: 0 metres for a distance, -100 cents for a fee.
    // The shortest distance accepted here is 100 metres, since 90 is refused, while a fee of zero
    // is fine.
    const Case cases[] = {
        {"2,5", "3", 2500, 300, true},  {"2.5", "3,5", 2500, 350, true}, {"0,09", "1", 90, 100, false},
        {"", "1", 0, 100, false},       {"1", "", 1000, -100, false},    {"0,1", "0", 100, 0, true},
        {"x", "y", 0, -100, false},
    };
    for (const Case& c : cases) {
        OnlineSetupBand band{QString::fromUtf8(c.distance), QString::fromUtf8(c.fee)};
        EXPECT_EQ(band.meters(), c.meters) << c.distance;
        EXPECT_EQ(band.feeCents(), c.cents) << c.fee;
        EXPECT_EQ(band.valid(), c.valid) << c.distance << " " << c.fee;
    }
}

TEST(OnlineSetupFormRules, TimeRule)
{
    // Both parts need two digits and nothing is trimmed, so "9:00" and " 10:00" fail. The last
    // minute of the day is 23:59; "24:00" is not a time.
    const std::pair<const char*, bool> cases[] = {{"9:00", false}, {"24:00", false}, {"00:00", true}, {"23:59", true},
                                                  {"12:60", false}, {"12:3", false}, {" 10:00", false}, {"19:30", true}};
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isOnlineTime(QString::fromUtf8(text)), valid) << text;
    // A period may close at an earlier clock time than it opens, so validity must not require
    // opensAt to be less than closesAt.
    EXPECT_TRUE((OnlineSetupPeriod{QStringLiteral("23:00"), QStringLiteral("11:00")}.valid()));
}

TEST(OnlineSetupFormRules, StepValidity)
{
    struct Case {
        const char* what;
        std::function<void(OnlineSetupForm&)> change;
        int step;
        bool valid;
    };
    // Each row starts from a default form, so its lambda states the whole difference. Step 1 looks
    // at the validated address and not at the typed one. In step 2 the fixed fee stops mattering
    // under route pricing, and the minimum and minutes stop mattering without delivery, which is
    // why bad texts still pass there.
    const Case cases[] = {
        {"slug not checked", [](OnlineSetupForm&) {}, 0, false},
        {"slug available", [](OnlineSetupForm& f) { f.slugAvailable = true; }, 0, true},
        {"delivery without address", [](OnlineSetupForm&) {}, 1, false},
        {"delivery with address", [](OnlineSetupForm& f) { f.validatedAddress = Json{{"address", "Rua A"}}; }, 1, true},
        {"no delivery", [](OnlineSetupForm& f) { f.delivery = false; }, 1, true},
        {"defaults", [](OnlineSetupForm&) {}, 2, true},
        {"neither mode", [](OnlineSetupForm& f) { f.pickup = f.delivery = false; }, 2, false},
        {"pickup only, bad texts", [](OnlineSetupForm& f) { f.delivery = false; f.minimum = f.minutes = "x"; }, 2, true},
        {"bad minimum", [](OnlineSetupForm& f) { f.minimum = "-1"; }, 2, false},
        {"minutes not whole", [](OnlineSetupForm& f) { f.minutes = "4,5"; }, 2, false},
        {"empty fixed fee", [](OnlineSetupForm& f) { f.fee = ""; }, 2, false},
        {"route with valid band", [](OnlineSetupForm& f) { f.routePricing = true; f.fee = ""; }, 2, true},
        {"route without bands", [](OnlineSetupForm& f) { f.routePricing = true; f.bands.clear(); }, 2, false},
        {"route with bad band", [](OnlineSetupForm& f) { f.routePricing = true; f.bands.append(OnlineSetupBand{"0,05", "1"}); }, 2, false},
        {"defaults", [](OnlineSetupForm&) {}, 3, true},
        {"no payment", [](OnlineSetupForm& f) { f.payments.clear(); }, 3, false},
        {"no periods", [](OnlineSetupForm& f) { for (auto& [d, p] : f.weeklyHours) p.clear(); }, 3, false},
        {"one valid period among bad ones",
         [](OnlineSetupForm& f) {
             // "9:00" lacks its leading zero, so every day now holds an invalid period. The
             // default period appended to weekday 4 is valid, and that single one is enough for
             // step 3.
             for (auto& [d, p] : f.weeklyHours)
                 p = {OnlineSetupPeriod{"9:00", "23:00"}};
             f.weeklyHours[4].append(OnlineSetupPeriod{});
         },
         3, true},
        {"review", [](OnlineSetupForm& f) { f.payments.clear(); }, 4, true},
    };
    for (const Case& c : cases) {
        // A new form per row keeps one row's change from leaking into the next.
        OnlineSetupForm form;
        c.change(form);
        form.step = c.step;
        EXPECT_EQ(form.stepValid(), c.valid) << c.what;
    }
}

TEST(OnlineSetupFormRules, RestoreFromDraftOrStore)
{
    // The profile name differs from the store name on purpose: the expected slug shows that the
    // profile name wins.
    const Json store{{"id", "store-9"}, {"name", "Loja Velha"}, {"profile", {{"name", "Pizzaria São João"}, {"address", "Rua B, 5"}}}};
    struct Case {
        const char* what;
        std::optional<const char*> draft;
        QString slug, address, fee, minutes;
        bool pickup, delivery, route;
        QStringList payments;
    };
    const QStringList all{"pix", "cash", "card"};
    // Unparsable text and JSON that is not an object both count as no draft. A field of the wrong
    // type falls back by itself: the text "false" does not switch pickup off, while "abc" in the
    // same draft is still used. An empty payments list is a real choice and is kept, not replaced
    // by the three defaults. Numbers become their digits, as with 5 to "5".
    const Case cases[] = {
        {"no draft", std::nullopt, "pizzaria-sao-joao", "Rua B, 5", "0", "45", true, true, false, all},
        {"broken JSON", "{\"slug\": ", "pizzaria-sao-joao", "Rua B, 5", "0", "45", true, true, false, all},
        {"not an object", "[1]", "pizzaria-sao-joao", "Rua B, 5", "0", "45", true, true, false, all},
        {"distance as text", R"({"slug":"abc","distance":"true","pickup":"false"})", "abc", "Rua B, 5", "0", "45", true,
         true, false, all},
        {"empty payments", R"({"payments":[],"delivery":false,"distance":true})", "pizzaria-sao-joao", "Rua B, 5", "0",
         "45", true, false, true, {}},
        {"numbers as digits", R"({"fee":5,"minutes":30,"address":"Rua C","payments":["card",7]})", "pizzaria-sao-joao",
         "Rua C", "5", "30", true, true, false, {"card", "7"}},
    };
    for (const Case& c : cases) {
        OnlineSetupForm form;
        form.restore(c.draft ? std::optional<QString>(QString::fromUtf8(*c.draft)) : std::nullopt, store);
        EXPECT_EQ(form.slug, c.slug) << c.what;
        EXPECT_EQ(form.address, c.address) << c.what;
        EXPECT_EQ(form.fee, c.fee) << c.what;
        EXPECT_EQ(form.minutes, c.minutes) << c.what;
        EXPECT_EQ(form.pickup, c.pickup) << c.what;
        EXPECT_EQ(form.delivery, c.delivery) << c.what;
        EXPECT_EQ(form.routePricing, c.route) << c.what;
        EXPECT_EQ(form.payments, c.payments) << c.what;
    }
    OnlineSetupForm form;
    // The restored empty list blocks step 3, and ticking one payment unblocks it, because the
    // default opening hours are already valid.
    form.restore(QStringLiteral(R"({"payments":[]})"), store);
    form.step = 3;
    EXPECT_FALSE(form.stepValid());
    form.setPayment(QStringLiteral("cash"), true);
    EXPECT_TRUE(form.stepValid());

    // The store's name when the profile has none; nothing at all gives an empty slug.
    OnlineSetupForm bare;
    bare.restore(std::nullopt, Json{{"name", "Bar do Zé"}});
    EXPECT_EQ(bare.slug, QStringLiteral("bar-do-ze"));
    // Restoring into the same form must clear the earlier "bar-do-ze"; a slug left from the
    // previous store would fail here.
    bare.restore(std::nullopt, std::nullopt);
    EXPECT_EQ(bare.slug, QString());
}

TEST(OnlineSetupFormRules, DraftKeyAndTextRoundTrip)
{
    EXPECT_EQ(OnlineSetupForm::draftKey(Json{{"id", "s1"}}), QStringLiteral("online_setup_draft_s1"));
    // Without an id there is no key, so a draft cannot end up under a name shared by several
    // stores.
    EXPECT_EQ(OnlineSetupForm::draftKey(Json{{"name", "x"}}), std::nullopt);
    EXPECT_EQ(OnlineSetupForm::draftKey(std::nullopt), std::nullopt);

    OnlineSetupForm form;
    form.slug = QStringLiteral("Minha Loja");
    form.address = QStringLiteral("Rua A, 1");
    form.fee = QStringLiteral("7,50");
    form.routePricing = true;
    // Unticking and ticking again moves "pix" to the end, so the payments list keeps the order of
    // selection. The expected text below depends on it.
    form.setPayment(QStringLiteral("pix"), false);
    form.setPayment(QStringLiteral("pix"), true);
    EXPECT_EQ(form.draftText(),
              QStringLiteral(R"({"slug":"Minha Loja","address":"Rua A, 1","fee":"7,50","minimum":"0","minutes":"45",)"
                             R"("pickup":true,"delivery":true,"distance":true,"payments":["cash","card","pix"]})"));
    // The round trip compares texts, so it covers just the fields a draft holds. Bands and opening
    // hours are not in that text.
    OnlineSetupForm back;
    back.restore(form.draftText(), std::nullopt);
    EXPECT_EQ(back.draftText(), form.draftText());
}

TEST(OnlineSetupFormRules, GoldenSetupPayloads)
{
    struct Case {
        bool delivery;
        bool route;
        const char* golden;
    };
    // This tail is the same for all four cases and closes the JSON object; each golden text
    // therefore ends in a comma. Weekday 1 stays in the list with no periods instead of being left
    // out.
    const char* schedule = R"("paymentMethods":["pix","card"],"schedule":{"timeZone":"America/Cuiaba","weeklyHours":[)"
                           R"({"weekday":0,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]},{"weekday":1,"periods":[]},)"
                           R"({"weekday":2,"periods":[{"opensAt":"08:00","closesAt":"12:00"}]},)"
                           R"({"weekday":3,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]},)"
                           R"({"weekday":4,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]},)"
                           R"({"weekday":5,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]},)"
                           R"({"weekday":6,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]}],"exceptions":[]}})";
    // Turning delivery off nulls the fee, the estimate and the origin address but keeps the
    // minimum order. Bands follow the pricing mode alone, so they are sent even with delivery off.
    // The fixed fee needs both delivery and fixed pricing: "7,50" becomes 750 in the first case
    // and null in the others.
    const Case cases[] = {
        {true, false,
         R"({"slug":"pizzaria-sao-joao","pickupEnabled":true,"deliveryEnabled":true,"deliveryPricingMode":"fixed",)"
         R"("deliveryFeeCents":750,"minimumOrderCents":2000,"deliveryEstimateMinutes":40,"originAddress":"Rua A, 1",)"
         R"("deliveryBands":[],)"},
        {true, true,
         R"({"slug":"pizzaria-sao-joao","pickupEnabled":true,"deliveryEnabled":true,"deliveryPricingMode":"distance",)"
         R"("deliveryFeeCents":null,"minimumOrderCents":2000,"deliveryEstimateMinutes":40,"originAddress":"Rua A, 1",)"
         R"("deliveryBands":[{"maxDistanceMeters":3000,"feeCents":500},{"maxDistanceMeters":7500,"feeCents":900}],)"},
        {false, false,
         R"({"slug":"pizzaria-sao-joao","pickupEnabled":true,"deliveryEnabled":false,"deliveryPricingMode":"fixed",)"
         R"("deliveryFeeCents":null,"minimumOrderCents":2000,"deliveryEstimateMinutes":null,"originAddress":null,)"
         R"("deliveryBands":[],)"},
        {false, true,
         R"({"slug":"pizzaria-sao-joao","pickupEnabled":true,"deliveryEnabled":false,"deliveryPricingMode":"distance",)"
         R"("deliveryFeeCents":null,"minimumOrderCents":2000,"deliveryEstimateMinutes":null,"originAddress":null,)"
         R"("deliveryBands":[{"maxDistanceMeters":3000,"feeCents":500},{"maxDistanceMeters":7500,"feeCents":900}],)"},
    };
    for (const Case& c : cases) {
        OnlineSetupForm form;
        // Raw input goes in as typed: the payload itself builds the slug and trims the address. It
        // uses the address text, as no validated address is set here.
        form.slug = QStringLiteral("Pizzaria São João");
        form.address = QStringLiteral("  Rua A, 1 ");
        form.delivery = c.delivery;
        form.routePricing = c.route;
        form.fee = QStringLiteral("7,50");
        form.minimum = QStringLiteral("20");
        form.minutes = QStringLiteral("40");
        form.bands = {{"3", "5"}, {"7,5", "9"}};
        form.payments = {"pix", "card"};
        form.timeZone = QStringLiteral("America/Cuiaba");
        // Invalid periods are dropped one by one: weekday 1 loses its only period, and weekday 2
        // keeps 08:00 to 12:00 but loses the one ending at "24:00". The untouched days show the
        // default hours.
        form.weeklyHours[1] = {OnlineSetupPeriod{"9:00", "18:00"}};
        form.weeklyHours[2] = {OnlineSetupPeriod{"08:00", "12:00"}, OnlineSetupPeriod{"13:00", "24:00"}};
        EXPECT_EQ(QString::fromStdString(form.setupPayload().dump()), QString::fromUtf8(c.golden) + QString::fromUtf8(schedule))
            << c.delivery << c.route;
    }
}

TEST(OnlineSetupFormRules, PublicationImagesComeFromActiveProductsWithAPhoto)
{
    Category category;
    category.id = QStringLiteral("c1");
    category.name = QStringLiteral("Lanches");
    QList<Product> products;
    const auto product = [&](const char* id, bool active, std::optional<QString> photo) {
        Product p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(id);
        p.categoryId = category.id;
        p.price = 10;
        p.active = active;
        p.menuImagePath = std::move(photo);
        products.append(p);
    };
    product("p1", true, QStringLiteral("/photos/a.jpg"));
    product("p2", false, QStringLiteral("/photos/b.jpg"));
    product("p3", true, std::nullopt);
    // The repeated id shows that the map is keyed by product id and the later photo replaces the
    // earlier one. With p2 inactive and p3 without a photo, one entry is left.
    product("p1", true, QStringLiteral("/photos/c.jpg"));
    const OnlinePublicationInput input = onlinePublicationInput({category}, products);
    EXPECT_EQ(input.images.size(), 1);
    EXPECT_EQ(input.images.value(QStringLiteral("p1")), QStringLiteral("/photos/c.jpg"));
    EXPECT_TRUE(input.catalog.is_object());
}

} // namespace
} // namespace mesavo::online
