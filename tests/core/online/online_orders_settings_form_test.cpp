/*
 * Checks the rules behind the online orders settings page without a window: a JSON record is
 * loaded into a form of editable texts, the test edits that form, and the form's checks hand back
 * either a refusal text or the values to send. Amounts and distances live in the form as
 * Portuguese decimal text ("7,50", "2,5") and become cents and metres when a check runs. Most
 * tests are tables of edge cases that build a fresh form per row, so no row sees another's edits.
 * Expected refusals are compared word for word, so a changed translation fails here too.
 */
#include "online/online_orders_settings_form.h"

#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::online {
namespace {

using Json = nlohmann::ordered_json;

// The page's texts in Brazilian Portuguese, the store's default.
const AppLocalizations& brazilian()
{
    // Looked up on the first call and kept in a static, so the reference handed out stays valid
    // for later calls.
    static const auto texts = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    return *texts;
}

// A check returns a variant that holds a QString when it refuses. Any other alternative gives an
// empty string here, so an expected empty message means "accepted".
QString settingsFormMessage(const auto& check)
{
    const QString* message = std::get_if<QString>(&check);
    return message ? *message : QString();
}

Json settingsFormRecord()
{
    // Several values are odd on purpose: 40.9 minutes has a fraction, weekday 3 comes twice,
    // weekday 9 is outside a week, weekday 1 has no periods, and the time zone is one the form
    // replaces. The tests below rely on each of them. The ordered JSON type keeps the keys as
    // written, which the comparisons of dumped text need.
    return Json::parse(R"({
        "enabled": true, "deliveryFeeCents": 750, "minimumOrderCents": 2000, "deliveryEstimateMinutes": 40.9,
        "deliveryPricingMode": "distance", "deliveryDistanceMethod": "driving_route",
        "deliveryOriginAddress": "Rua A, 10",
        "deliveryDistanceBands": [{"id": "b1", "maxDistanceMeters": 2500, "feeCents": 500, "label": "perto"},
                                  {"id": "b2", "maxDistanceMeters": 10000, "feeCents": 1250}],
        "autoAccept": true,
        "schedule": {"timeZone": "America/Maceio",
                     "weeklyHours": [{"weekday": 3, "periods": [{"opensAt": "18:00", "closesAt": "23:00"}]},
                                     {"weekday": 9, "periods": [{"opensAt": "10:00", "closesAt": "11:00"}]},
                                     {"weekday": 1, "periods": []},
                                     {"weekday": 3, "periods": [{"opensAt": "19:00", "closesAt": "22:00"}]}],
                     "exceptions": [{"date": "2026-12-25", "mode": "closed", "periods": [], "note": "Natal"}]},
        "temporaryClosureUntil": null
    })");
}

TEST(OnlineOrdersSettingsFormRules, CanonicalTimeZone)
{
    // Zones the page offers map to themselves, others go to the offered zone that stands for them
    // (Maceio becomes Recife), and a foreign or empty id falls back to Sao Paulo.
    const std::pair<const char*, const char*> cases[] = {
        {"America/Recife", "America/Recife"},        {"America/Noronha", "America/Noronha"},
        {"America/Eirunepe", "America/Rio_Branco"},  {"America/Santarem", "America/Belem"},
        {"America/Maceio", "America/Recife"},        {"Europe/Lisbon", "America/Sao_Paulo"},
        {"", "America/Sao_Paulo"},
    };
    for (const auto& [id, canonical] : cases)
        EXPECT_EQ(canonicalOnlineTimeZone(QString::fromUtf8(id)), QString::fromUtf8(canonical)) << id;
    // Stops the test on a wrong size, since the next line reads index 8. The label there uses the
    // minus sign U+2212, not a hyphen, and a bullet between two double spaces.
    ASSERT_EQ(onlineScheduleTimeZones(brazilian()).size(), 13);
    EXPECT_EQ(onlineScheduleTimeZones(brazilian())[8].label, QString::fromUtf8("UTC\u22123  \u2022  Pernambuco, Paraíba, Alagoas e Sergipe"));
}

TEST(OnlineOrdersSettingsFormRules, TimeInput)
{
    // The colon goes after the second digit once there is a third, and digits past the fourth are
    // dropped: "12:345" is read as 12345 and shown as "12:34". The range isn't looked at while
    // typing, so "930" becomes "93:0"; schedule() is what refuses a bad time.
    const std::pair<const char*, const char*> cases[] = {
        {"9", "9"}, {"930", "93:0"}, {"0930", "09:30"}, {"12:345", "12:34"}, {"1230", "12:30"}, {"12:301", "12:30"},
        {"ab", ""}, {"", ""},
    };
    for (const auto& [typed, shown] : cases) {
        const OnlineTimeInput input = formatOnlineTimeInput(QString::fromUtf8(typed));
        EXPECT_EQ(input.text, QString::fromUtf8(shown)) << typed;
        // The caret goes to the end of the rewritten text, because an inserted colon makes the old
        // position wrong.
        EXPECT_EQ(input.caret, input.text.size()) << typed;
    }
}

TEST(OnlineOrdersSettingsFormRules, FillsOnceFromARecord)
{
    OnlineOrdersSettingsForm form;
    // An empty object leaves the form unfilled, so the real record can still fill it when it
    // arrives.
    EXPECT_FALSE(form.load(Json::object()));
    EXPECT_FALSE(form.filled);
    // False here doesn't mean failure. The result tells whether the origin still needs the store's
    // address, and this record brings its own; the filled flag is what shows that the load took
    // place.
    EXPECT_FALSE(form.load(settingsFormRecord()));
    EXPECT_TRUE(form.filled);
    EXPECT_EQ(form.fee, QStringLiteral("7,50"));
    EXPECT_EQ(form.minimum, QStringLiteral("20,00"));
    // The fraction is cut off, not rounded: 40.9 would round to 41.
    EXPECT_EQ(form.estimate, QStringLiteral("40"));
    EXPECT_EQ(form.pricingMode, QStringLiteral("distance"));
    EXPECT_TRUE(form.useRoute);
    EXPECT_TRUE(form.autoAccept);
    EXPECT_EQ(form.origin, QStringLiteral("Rua A, 10"));
    ASSERT_EQ(form.bands.size(), 2);
    // A row keeps the record's own keys in their order and gets two text fields appended for
    // editing: 2500 metres becomes "2,5" and 500 cents becomes "5,00".
    EXPECT_EQ(form.bands[0].dump(),
              R"({"id":"b1","maxDistanceMeters":2500,"feeCents":500,"label":"perto","distanceKm":"2,5","fee":"5,00"})");
    EXPECT_EQ(form.bands[1]["distanceKm"], "10,0");
    EXPECT_EQ(form.timeZone, QStringLiteral("America/Recife"));
    // Weekdays keep the order they came in; a later entry replaces an earlier one; 9 is kept.
    EXPECT_EQ(form.weeklyHours.keys(), (QList<int>{3, 9, 1}));
    // The second entry for weekday 3 (19:00 to 22:00) took the place of the first instead of
    // adding a period to it.
    ASSERT_EQ(form.weeklyHours.value(3).size(), 1);
    EXPECT_EQ(form.weeklyHours.value(3)[0]["opensAt"], "19:00");
    ASSERT_EQ(form.exceptions.size(), 1);
    EXPECT_EQ(form.exceptions[0]["note"], "Natal");
    // A day with an empty list reads as closed, not as zero periods.
    EXPECT_EQ(OnlineOrdersSettingsForm::periodCountText(brazilian(), form.weeklyHours.value(1)), QStringLiteral("Fechado"));
    EXPECT_EQ(OnlineOrdersSettingsForm::periodCountText(brazilian(), form.weeklyHours.value(3)), QStringLiteral("1 período"));
    EXPECT_EQ(form.reachText(brazilian()), QStringLiteral("Atendemos até 10,0 km."));

    // Filled: a later record changes nothing until a save clears the flag.
    Json later = settingsFormRecord();
    // 100 cents would show as "1,00", so the fee tells which of the two records is in the form.
    later["deliveryFeeCents"] = 100;
    form.load(later);
    EXPECT_EQ(form.fee, QStringLiteral("7,50"));
    // Stands in for what a save does; without it the second load would be ignored like the first.
    form.filled = false;
    form.load(later);
    EXPECT_EQ(form.fee, QStringLiteral("1,00"));

    // A sparse record: fixed, no fee, minimum 0, no estimate, an empty origin that wants the store's address.
    OnlineOrdersSettingsForm sparse;
    // The schedule is a string where an object is expected, and it must count as absent: the time
    // zone falls back to its default. True asks the caller for the store's address.
    EXPECT_TRUE(sparse.load(Json{{"enabled", false}, {"schedule", "none"}}));
    // A missing fee stays empty while a missing minimum becomes "0,00", since an empty fee is
    // allowed in fixed mode but an empty minimum is refused by deliveryPricing().
    EXPECT_EQ(sparse.fee, QString());
    EXPECT_EQ(sparse.minimum, QStringLiteral("0,00"));
    EXPECT_EQ(sparse.estimate, QString());
    EXPECT_EQ(sparse.pricingMode, QStringLiteral("fixed"));
    EXPECT_FALSE(sparse.useRoute);
    EXPECT_EQ(sparse.timeZone, QStringLiteral("America/Sao_Paulo"));
    EXPECT_TRUE(sparse.bands.isEmpty());
    EXPECT_EQ(sparse.reachText(brazilian()), QString());
    // "Rua" has three characters and is too short to be an address, the same length
    // deliveryPricing() refuses as an origin in distance mode.
    const std::pair<const char*, bool> addresses[] = {{"Rua", false}, {" Rua A, 10 ", true}};
    for (const auto& [address, taken] : addresses) {
        // Each address needs a new form, because a form that already has an origin turns down the
        // offered one.
        OnlineOrdersSettingsForm f;
        EXPECT_EQ(f.takeProfileAddress(QString::fromUtf8(address)), taken) << address;
    }
    // An origin already in the form wins over the address from the store's profile.
    sparse.origin = QStringLiteral("Av. B");
    EXPECT_FALSE(sparse.takeProfileAddress(QStringLiteral("Rua A, 10")));
}

TEST(OnlineOrdersSettingsFormRules, WatchedSettingsAndSignature)
{
    Json record = settingsFormRecord();
    // The text has a fixed key order that doesn't follow the record's, so equal settings give
    // equal text and a plain string comparison is enough to notice a change.
    const QString watched = OnlineOrdersSettingsForm::watchedSettingsText(record);
    EXPECT_TRUE(watched.startsWith(QStringLiteral(R"({"deliveryFeeCents":750,"autoAccept":true,"schedule":{)")));
    EXPECT_TRUE(watched.endsWith(QStringLiteral(R"("deliveryDistanceBands":[{"id":"b1","maxDistanceMeters":2500,"feeCents":500,"label":"perto"},{"id":"b2","maxDistanceMeters":10000,"feeCents":1250}]})")));
    // The minimum and the estimate aren't part of the watched text, so changing them must leave it
    // the same.
    record["minimumOrderCents"] = 1;
    record["deliveryEstimateMinutes"] = 2;
    EXPECT_EQ(OnlineOrdersSettingsForm::watchedSettingsText(record), watched);
    // Absent keys are written as null instead of being left out, so the text has the same nine
    // keys for any record.
    EXPECT_EQ(OnlineOrdersSettingsForm::watchedSettingsText(Json::object()),
              QStringLiteral(R"({"deliveryFeeCents":null,"autoAccept":null,"schedule":null,"temporaryClosureUntil":null,)"
                             R"("temporaryClosureReason":null,"deliveryPricingMode":null,"deliveryDistanceMethod":null,)"
                             R"("deliveryOriginAddress":null,"deliveryDistanceBands":null})"));
    // The settings go in as a quoted string, not as a nested object: the text {} appears as "{}".
    EXPECT_EQ(OnlineOrdersSettingsForm::signature(QStringLiteral("{}"), true, QStringLiteral("Ok")),
              QStringLiteral(R"({"settings":"{}","working":true,"status":"Ok"})"));
}

TEST(OnlineOrdersSettingsFormRules, ReceivingFeeLimits)
{
    struct Case {
        const char* mode;
        const char* fee;
        std::optional<int> cents;
        bool refused;
    };
    // 1000,00 (100000 cents) is still accepted and one cent more is refused. An empty fee in fixed
    // mode means no fee was set, which differs from 0. In distance mode the fee sent is 0 whatever
    // valid text was typed, yet a text over the limit is still refused, unlike in
    // deliveryPricing(). Blanks around the number are ignored and one decimal is enough: " 2,5 "
    // gives 250.
    const Case cases[] = {
        {"fixed", "1000,00", 100000, false}, {"fixed", "0,00", 0, false},          {"fixed", "1000,01", {}, true},
        {"fixed", "", std::nullopt, false},  {"distance", "", 0, false},           {"distance", "12,00", 0, false},
        {"distance", "1000,01", {}, true},   {"fixed", "abc", {}, true},           {"fixed", "-1", {}, true},
        {"fixed", " 2,5 ", 250, false},
    };
    for (const Case& c : cases) {
        OnlineOrdersSettingsForm form;
        form.pricingMode = QString::fromUtf8(c.mode);
        form.fee = QString::fromUtf8(c.fee);
        const auto check = form.receiving(brazilian());
        if (c.refused) {
            EXPECT_EQ(settingsFormMessage(check), QStringLiteral("Informe uma taxa entre 0 e 1.000 reais.")) << c.fee;
            // A refused check holds the message and no values, so there is nothing further to
            // read.
            continue;
        }
        // Ends the test with a readable failure; std::get on the wrong alternative would throw
        // instead.
        ASSERT_TRUE(std::holds_alternative<OnlineReceivingValues>(check)) << c.fee;
        EXPECT_EQ(std::get<OnlineReceivingValues>(check).deliveryFeeCents, c.cents) << c.mode << " " << c.fee;
    }
}

TEST(OnlineOrdersSettingsFormRules, ClosureLimits)
{
    // The reason is measured after trimming: "  ab  " has six characters but counts as two. Both
    // ends of the duration range are accepted, 5 and 1440 minutes, and a missing duration is
    // refused like one out of range.
    const std::tuple<const char*, std::optional<int>, bool> cases[] = {
        {"Chuva", 30, true}, {"ab", 30, false},    {"  ab  ", 30, false}, {"Chuva", 4, false},
        {"Chuva", 5, true},  {"Chuva", 1440, true}, {"Chuva", 1441, false}, {"Chuva", std::nullopt, false},
    };
    for (const auto& [reason, minutes, accepted] : cases) {
        const auto refusal = OnlineOrdersSettingsForm::closureRefusal(brazilian(), QString::fromUtf8(reason), minutes);
        EXPECT_EQ(!refusal.has_value(), accepted) << reason << " " << minutes.value_or(-1);
        if (refusal)
            EXPECT_EQ(*refusal, QStringLiteral("Informe motivo e duração entre 5 minutos e 24 horas."));
    }
    // The order is part of the check. The last entry, -1, lies outside the accepted 5 to 1440
    // minutes, so it can't be used as a duration as it stands.
    EXPECT_EQ(onlineClosureDurations(), (QList<int>{15, 30, 60, 120, 240, -1}));
}

TEST(OnlineOrdersSettingsFormRules, ScheduleChecksAndBody)
{
    const QString timeRefusal = QStringLiteral("Use horários entre 00:00 e 23:59. Abertura e fechamento devem ser diferentes.");
    const QString customRefusal = QStringLiteral("Uma exceção com horário próprio precisa de um período.");
    struct Case {
        const char* what;
        std::function<void(OnlineOrdersSettingsForm&)> change;
        QString message;
    };
    // An empty message means the schedule is accepted. Hours need two digits, so "7:30" is
    // refused, and so is "24:00". Closing before opening is fine, as 22:00 to 02:00 runs past
    // midnight; only equal times are refused. A custom exception needs at least one period, and a
    // missing list counts as an empty one.
    const Case cases[] = {
        {"as filled", [](OnlineOrdersSettingsForm&) {}, {}},
        {"24:00", [](OnlineOrdersSettingsForm& f) { f.weeklyHours[3][0]["closesAt"] = "24:00"; }, timeRefusal},
        {"7:30", [](OnlineOrdersSettingsForm& f) { f.weeklyHours[3][0]["opensAt"] = "7:30"; }, timeRefusal},
        {"same times", [](OnlineOrdersSettingsForm& f) { f.weeklyHours[3][0] = Json{{"opensAt", "10:00"}, {"closesAt", "10:00"}}; }, timeRefusal},
        {"absent time", [](OnlineOrdersSettingsForm& f) { f.weeklyHours[3][0].erase("closesAt"); }, timeRefusal},
        {"past midnight", [](OnlineOrdersSettingsForm& f) { f.weeklyHours[3][0] = Json{{"opensAt", "22:00"}, {"closesAt", "02:00"}}; }, {}},
        {"custom without periods", [](OnlineOrdersSettingsForm& f) { f.exceptions.append(Json{{"date", "2027-01-01"}, {"mode", "custom"}, {"periods", Json::array()}}); }, customRefusal},
        {"custom without list", [](OnlineOrdersSettingsForm& f) { f.exceptions.append(Json{{"date", "2027-01-01"}, {"mode", "custom"}}); }, customRefusal},
        {"custom periods unchecked", [](OnlineOrdersSettingsForm& f) { f.exceptions.append(Json{{"date", "2027-01-01"}, {"mode", "custom"}, {"periods", Json::array({Json{{"opensAt", "99"}}})}}); }, {}},
    };
    for (const Case& c : cases) {
        OnlineOrdersSettingsForm form;
        // Every case starts from the same filled form, where weekday 3 has exactly one period, so
        // index 0 in the changes exists.
        form.load(settingsFormRecord());
        c.change(form);
        EXPECT_EQ(settingsFormMessage(form.schedule(brazilian())), c.message) << c.what;
    }
    OnlineOrdersSettingsForm form;
    form.load(settingsFormRecord());
    // Weekday 0 isn't in the record, so it is added after the other days, with the default period
    // of 11:00 to 23:00.
    form.addPeriod(0);
    // Clearing a day's periods keeps the day: it is still sent, with an empty list, as closed.
    form.weeklyHours[1].clear();
    const auto body = std::get<Json>(form.schedule(brazilian()));
    // The days go out in the form's order, not sorted by number, and weekday 9 is passed on
    // unchanged. The canonical time zone is sent in place of the record's.
    EXPECT_EQ(body.dump(),
              R"({"timeZone":"America/Recife","weeklyHours":[{"weekday":3,"periods":[{"opensAt":"19:00","closesAt":"22:00"}]},)"
              R"({"weekday":9,"periods":[{"opensAt":"10:00","closesAt":"11:00"}]},{"weekday":1,"periods":[]},)"
              R"({"weekday":0,"periods":[{"opensAt":"11:00","closesAt":"23:00"}]}],)"
              R"("exceptions":[{"date":"2026-12-25","mode":"closed","periods":[],"note":"Natal"}]})");
}

TEST(OnlineOrdersSettingsFormRules, ExceptionsReplaceTheirDateAndThePickerEndsIn730Days)
{
    OnlineOrdersSettingsForm form;
    form.load(settingsFormRecord());
    // True makes a custom exception with the default period, false a closed day with an empty
    // list.
    form.addException(QDate(2027, 3, 9), true);
    // The record already has this date. The old entry is removed and the new one appended, so the
    // count is two, not three, the 2027 date moves to index 0, and the note "Natal" is gone.
    form.addException(QDate(2026, 12, 25), true);
    ASSERT_EQ(form.exceptions.size(), 2);
    EXPECT_EQ(form.exceptions[0]["date"], "2027-03-09");
    EXPECT_EQ(form.exceptions[1].dump(),
              R"({"date":"2026-12-25","mode":"custom","periods":[{"opensAt":"11:00","closesAt":"23:00"}]})");
    // The same date again, now closed: it leaves index 0 and returns at the end, without its
    // former period.
    form.addException(QDate(2027, 3, 9), false);
    EXPECT_EQ(form.exceptions[1].dump(), R"({"date":"2027-03-09","mode":"closed","periods":[]})");
    EXPECT_EQ(OnlineOrdersSettingsForm::exceptionDayText(QDate(2027, 3, 9)), QStringLiteral("09/03/2027"));
    // Calendar days, across the leap day of 2028.
    EXPECT_EQ(OnlineOrdersSettingsForm::lastExceptionDate(QDate(2026, 12, 16)), QDate(2028, 12, 15));
}

TEST(OnlineOrdersSettingsFormRules, DeliveryPricingChecks)
{
    struct Case {
        const char* what;
        std::function<void(OnlineOrdersSettingsForm&)> change;
        const char* message;
    };
    // Builds a row as the page edits it. Its feeCents stays 0 whatever fee text is given, since
    // the check reads the texts and not the numbers that came with the record.
    const auto band = [](const char* km, const char* fee) {
        return Json{{"id", "n"}, {"distanceKm", km}, {"feeCents", 0}, {"fee", fee}};
    };
    // The estimate may be 1 to 1440 minutes and a band reaches at most 200 km. Bands are checked
    // in fixed mode too, while the origin and the need for at least one band matter just in
    // distance mode. There the fixed fee isn't read, so "5000" passes although it is over the
    // limit.
    const Case cases[] = {
        {"valid fixed", [](OnlineOrdersSettingsForm&) {}, ""},
        {"empty minimum", [](OnlineOrdersSettingsForm& f) { f.minimum = ""; }, "Informe um pedido mínimo válido."},
        {"huge minimum", [](OnlineOrdersSettingsForm& f) { f.minimum = "1000000,01"; }, "Informe um pedido mínimo válido."},
        {"estimate 0", [](OnlineOrdersSettingsForm& f) { f.estimate = "0"; }, "O prazo deve ficar entre 1 e 1.440 minutos."},
        {"estimate 1441", [](OnlineOrdersSettingsForm& f) { f.estimate = "1441"; }, "O prazo deve ficar entre 1 e 1.440 minutos."},
        {"estimate 1440", [](OnlineOrdersSettingsForm& f) { f.estimate = "1440"; }, ""},
        {"fixed fee too high", [](OnlineOrdersSettingsForm& f) { f.fee = "1000,01"; }, "Informe uma taxa entre 0 e 1.000 reais."},
        {"distance ignores fee", [](OnlineOrdersSettingsForm& f) { f.pricingMode = "distance"; f.fee = "5000"; f.bands = {}; f.addBand(); f.bands[0]["distanceKm"] = "3"; }, ""},
        {"origin of 3", [=](OnlineOrdersSettingsForm& f) { f.pricingMode = "distance"; f.origin = "Rua"; f.bands = {band("3", "1,00")}; }, "Informe de onde saem as entregas."},
        {"origin of 3 in fixed", [](OnlineOrdersSettingsForm& f) { f.origin = "Rua"; }, ""},
        {"new band", [](OnlineOrdersSettingsForm& f) { f.addBand(); }, "Informe distância e taxa válidas em cada faixa."},
        {"200 km", [=](OnlineOrdersSettingsForm& f) { f.bands = {band("200", "0,00")}; }, ""},
        {"200,1 km", [=](OnlineOrdersSettingsForm& f) { f.bands = {band("200,1", "0,00")}; }, "Informe distância e taxa válidas em cada faixa."},
        {"stale band in fixed", [=](OnlineOrdersSettingsForm& f) { f.bands = {band("0", "1,00")}; }, "Informe distância e taxa válidas em cada faixa."},
        {"no bands in distance", [](OnlineOrdersSettingsForm& f) { f.pricingMode = "distance"; f.bands = {}; }, "Adicione pelo menos uma faixa de distância."},
    };
    for (const Case& c : cases) {
        OnlineOrdersSettingsForm form;
        form.load(settingsFormRecord());
        // The record uses distance pricing; each case starts from fixed and switches back itself
        // when it needs to.
        form.pricingMode = QStringLiteral("fixed");
        c.change(form);
        EXPECT_EQ(settingsFormMessage(form.deliveryPricing(brazilian())), QString::fromUtf8(c.message)) << c.what;
    }
}

TEST(OnlineOrdersSettingsFormRules, DeliveryPricingValuesSortTheBandsOnlyInTheBody)
{
    struct Case {
        const char* mode;
        const char* fee;
        const char* estimate;
        bool route;
        std::optional<int> sentFee;
        std::optional<int> sentEstimate;
    };
    // An empty fee or estimate is sent as no value, while "0,00" is sent as 0. Distance mode sends
    // 0 even with "7,50" in the field, because the bands set the price.
    const Case cases[] = {
        {"fixed", "", "", false, std::nullopt, std::nullopt},
        {"fixed", "0,00", "1", false, 0, 1},
        {"fixed", "7,50", "45", true, 750, 45},
        {"distance", "7,50", "", true, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        OnlineOrdersSettingsForm form;
        form.pricingMode = QString::fromUtf8(c.mode);
        form.fee = QString::fromUtf8(c.fee);
        form.estimate = QString::fromUtf8(c.estimate);
        form.minimum = QStringLiteral("0,00");
        form.origin = QStringLiteral("  Rua A, 10 ");
        form.useRoute = c.route;
        // The farther band comes first, so the expected order below can result just from sorting.
        // The rows have no feeCents, which shows that the amounts come from the text.
        form.bands = {Json{{"id", "far"}, {"distanceKm", "5"}, {"fee", "9,00"}},
                      Json{{"id", "near"}, {"distanceKm", "1,5"}, {"fee", "0,00"}}};
        const auto check = form.deliveryPricing(brazilian());
        ASSERT_TRUE(std::holds_alternative<OnlineDeliveryPricingValues>(check)) << settingsFormMessage(check).toStdString();
        const auto& v = std::get<OnlineDeliveryPricingValues>(check);
        EXPECT_EQ(v.mode, QString::fromUtf8(c.mode));
        EXPECT_EQ(v.distanceMethod, c.route ? QStringLiteral("driving_route") : QStringLiteral("straight_line"));
        EXPECT_EQ(v.deliveryFeeCents, c.sentFee) << c.mode << " " << c.fee;
        EXPECT_EQ(v.minimumOrderCents, 0);
        EXPECT_EQ(v.deliveryEstimateMinutes, c.sentEstimate);
        EXPECT_EQ(v.originAddress, QStringLiteral("Rua A, 10"));
        ASSERT_EQ(v.bands.size(), 2);
        // Bands are sent by rising distance and sortOrder is the place in that order: "1,5"
        // becomes 1500 metres at 0, and "5" follows at 1.
        EXPECT_EQ(v.bands[0].id, QStringLiteral("near"));
        EXPECT_EQ(v.bands[0].maxDistanceMeters, 1500);
        EXPECT_EQ(v.bands[0].feeCents, 0);
        EXPECT_EQ(v.bands[0].sortOrder, 0);
        EXPECT_EQ(v.bands[1].id, QStringLiteral("far"));
        EXPECT_EQ(v.bands[1].feeCents, 900);
        EXPECT_EQ(v.bands[1].sortOrder, 1);
        EXPECT_EQ(form.bands[0]["id"], "far"); // the rows keep their order
        // The reach text takes the last row's distance as it is typed, so it follows the order of
        // the rows and not the sorted body.
        EXPECT_EQ(form.reachText(brazilian()), QStringLiteral("Atendemos até 1,5 km."));
    }
    OnlineOrdersSettingsForm form;
    form.addBand();
    // A new row has no distance yet, which leaves two spaces in the text; its fee starts at
    // "0,00".
    EXPECT_EQ(form.reachText(brazilian()), QStringLiteral("Atendemos até  km."));
    EXPECT_EQ(form.bands[0]["fee"], "0,00");
    EXPECT_EQ(form.bands[0]["id"].get<std::string>().size(), 36u);
}

TEST(OnlineOrdersSettingsFormRules, ClosureFollowsTheTime)
{
    // The time is passed in, so the result doesn't depend on the clock of the machine.
    const LocalDateTime now = LocalDateTime::fromParts(2026, 12, 16, 12, 0);
    struct Case {
        Json until;
        bool active;
    };
    // A closure that ends exactly now is already over; the end must be later. Null, a number and a
    // text that is no date all count as no closure instead of raising an error.
    const Case cases[] = {
        {Json(nullptr), false},
        {Json("not a date"), false},
        {Json("2026-12-16T11:59:59.000"), false},
        {Json("2026-12-16T12:00:00.000"), false},
        {Json("2026-12-16T12:30:00.000"), true},
        {Json(42), false},
    };
    for (const Case& c : cases) {
        const Json settings{{"temporaryClosureUntil", c.until}};
        EXPECT_EQ(OnlineOrdersSettingsForm::activeClosureEnd(settings, now).has_value(), c.active) << c.until.dump();
    }
    // The milliseconds survive both the reading and the text shown.
    const auto end = OnlineOrdersSettingsForm::activeClosureEnd(Json{{"temporaryClosureUntil", "2026-12-16T12:30:00.250"}}, now);
    ASSERT_TRUE(end);
    EXPECT_EQ(OnlineOrdersSettingsForm::closureEndText(*end), QStringLiteral("2026-12-16 12:30:00.250"));
    // A zone designator is read as that instant, shown in local time.
    const auto utc = OnlineOrdersSettingsForm::activeClosureEnd(Json{{"temporaryClosureUntil", "2030-01-01T00:00:00Z"}}, now);
    ASSERT_TRUE(utc);
    // Compares instants, not clock readings, so the check holds in whichever time zone the test
    // runs.
    EXPECT_EQ(utc->toEpochMilliseconds(), QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    // A null reason reads as an empty text.
    EXPECT_EQ(OnlineOrdersSettingsForm::closureReason(Json{{"temporaryClosureReason", nullptr}}), QString());
}

} // namespace
} // namespace mesavo::online

namespace mesavo::online {
namespace {

// One period reads in the singular, and the refusals come in the chosen language.
TEST(OnlineOrdersSettingsFormRules, CountsAndRefusalsInEachLanguage)
{
    const struct {
        const char* locale;
        const char* closed;
        const char* one;
        const char* two;
        const char* minimum;
    } cases[] = {
        {"pt_BR", "Fechado", "1 período", "2 períodos", "Informe um pedido mínimo válido."},
        {"en", "Closed", "1 period", "2 periods", "Enter a valid minimum order."},
        {"es", "Cerrado", "1 período", "2 períodos", "Indica un pedido mínimo válido."},
        {"fr", "Fermé", "1 période", "2 périodes", "Indiquez une commande minimum valide."},
    };
    // The count depends on the length of the list alone, so the same period can stand in it twice.
    const Json period = OnlineOrdersSettingsForm::defaultPeriod();
    for (const auto& c : cases) {
        const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        EXPECT_EQ(OnlineOrdersSettingsForm::periodCountText(*l10n, {}), QString::fromUtf8(c.closed)) << c.locale;
        EXPECT_EQ(OnlineOrdersSettingsForm::periodCountText(*l10n, {period}), QString::fromUtf8(c.one)) << c.locale;
        EXPECT_EQ(OnlineOrdersSettingsForm::periodCountText(*l10n, {period, period}), QString::fromUtf8(c.two)) << c.locale;
        OnlineOrdersSettingsForm form;
        // The form was never loaded; a negative minimum is enough to get a refusal in each
        // language.
        form.minimum = QStringLiteral("-1");
        EXPECT_EQ(settingsFormMessage(form.deliveryPricing(*l10n)), QString::fromUtf8(c.minimum)) << c.locale;
    }
}

} // namespace
} // namespace mesavo::online
