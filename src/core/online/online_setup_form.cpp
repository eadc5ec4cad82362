/*
 * Holds the typed values of the store setup as raw text and interprets them only when a step is
 * checked or the payload is built. A draft saves part of that text as JSON, and restoring it falls
 * back to the store record for the slug and address. The step checks and the payload share the
 * same parsers, so a figure is judged and sent by one reading. The anonymous helpers return an
 * empty optional for unreadable input, and each caller decides whether that means refusal, null or
 * a default. Collecting the catalog and photos for a publication is separate from the form.
 */
#include "online/online_setup_form.h"

#include "l10n/app_localizations.h"
#include "online/online_catalog.h"

#include <QRegularExpression>

#include <cmath>

namespace mesavo::online {

namespace {

using Json = nlohmann::ordered_json;

std::optional<double> setupDecimal(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> setupWhole(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Rounding matters because 19.99 * 100 is slightly below 1999 in binary; truncation would lose a
// cent.
qint64 setupRounded(double value) { return std::llround(value); }

// A missing key and a null value look the same to the callers; a number is turned into its text,
// so 45 gives "45".
std::optional<QString> setupMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : onlineTextOf(*found);
}

// The pointer refers into the given store, so it must not outlive or be kept across a change of
// that record.
const Json* setupProfileOf(const std::optional<Json>& store)
{
    if (!store || !store->is_object())
        return nullptr;
    const auto found = store->find("profile");
    return found != store->end() && found->is_object() ? &*found : nullptr;
}

} // namespace

std::optional<QString> onlineTextOf(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    // Strings are handled apart because dump() would put them in quotes.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QString onlinePublicSlug(const QString& text)
{
    static const QRegularExpression a(QStringLiteral("[áàãâä]"));
    static const QRegularExpression e(QStringLiteral("[éèêë]"));
    static const QRegularExpression i(QStringLiteral("[íìîï]"));
    static const QRegularExpression o(QStringLiteral("[óòõôö]"));
    static const QRegularExpression u(QStringLiteral("[úùûü]"));
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression ends(QStringLiteral("^-+|-+$"));
    // Lowering comes first since the accent patterns list lower case letters only. "Açaí & Cia."
    // becomes "açaí & cia.", then "acai & cia.", then "acai-cia-", and finally "acai-cia". A
    // letter outside these lists, such as "ñ", turns into a hyphen.
    QString slug = text.toLower();
    slug.replace(a, QStringLiteral("a"));
    slug.replace(e, QStringLiteral("e"));
    slug.replace(i, QStringLiteral("i"));
    slug.replace(o, QStringLiteral("o"));
    slug.replace(u, QStringLiteral("u"));
    slug.replace(QChar(0x00E7), QChar(u'c'));
    slug.replace(other, QStringLiteral("-"));
    // Runs after the hyphens are made, as leading or trailing punctuation has just become one.
    slug.remove(ends);
    return slug;
}

std::optional<qint64> onlineSetupCents(const QString& text)
{
    QString plain = text.trimmed();
    // Points must go before the comma turns into one. "1.234,50" becomes "1234.50" and 123450
    // cents, while "12.50" reads as 1250 units, or 125000 cents.
    plain.remove(QChar(u'.'));
    plain.replace(QChar(u','), QChar(u'.'));
    const auto value = setupDecimal(plain);
    if (!value || *value < 0)
        return std::nullopt;
    return setupRounded(*value * 100);
}

bool isOnlineTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    return pattern.match(text).hasMatch();
}

qint64 OnlineSetupBand::meters() const
{
    // Works on a copy because replace() changes the text in place. "2,5" gives 2500 metres; text
    // that is no number gives 0, which is under the 100 metres valid() asks for.
    QString plain = distance;
    const auto value = setupDecimal(plain.replace(QChar(u','), QChar(u'.')));
    return setupRounded(value.value_or(0) * 1000);
}

qint64 OnlineSetupBand::feeCents() const
{
    // Unlike onlineSetupCents, a point is a decimal separator here, so "7.90" and "7,90" both give
    // 790. Text that is no number counts as -1 unit, hence -100 cents, and valid() refuses it as
    // negative.
    QString plain = fee;
    const auto value = setupDecimal(plain.replace(QChar(u','), QChar(u'.')));
    return setupRounded(value.value_or(-1) * 100);
}

QList<OnlineChoiceOption> onlineSetupPaymentMethods(const AppLocalizations& l10n)
{
    return {{QStringLiteral("pix"), l10n.pix()}, {QStringLiteral("cash"), l10n.cash()}, {QStringLiteral("card"), l10n.onlinePaymentCard()}};
}

QList<OnlineChoiceOption> onlineSetupTimeZones(const AppLocalizations& l10n)
{
    return {{QStringLiteral("America/Sao_Paulo"), l10n.onlineSetupZoneSaoPaulo()},
            {QStringLiteral("America/Cuiaba"), l10n.onlineSetupZoneCuiaba()},
            {QStringLiteral("America/Manaus"), l10n.onlineSetupZoneManaus()},
            {QStringLiteral("America/Rio_Branco"), l10n.onlineSetupZoneRioBranco()}};
}

QStringList onlineWeekdayNames(const AppLocalizations& l10n)
{
    // The position in the list is the weekday number used as key in weeklyHours and sent in the
    // payload.
    return {l10n.onlineWeekdaySunday(),   l10n.onlineWeekdayMonday(), l10n.onlineWeekdayTuesday(), l10n.onlineWeekdayWednesday(),
            l10n.onlineWeekdayThursday(), l10n.onlineWeekdayFriday(), l10n.onlineWeekdaySaturday()};
}

// Each day starts with one default period, so the opening hours satisfy their step before anything
// is edited.
OnlineSetupForm::OnlineSetupForm()
{
    for (int day = 0; day < 7; ++day)
        weeklyHours.insert(day, {OnlineSetupPeriod{}});
}

bool OnlineSetupForm::stepValid(int index) const
{
    switch (index) {
    case 0:
        return slugAvailable;
    // Pickup alone needs no checked address.
    case 1:
        return !delivery || validatedAddress.has_value();
    case 2: {
        if (!pickup && !delivery)
            return false;
        // With pickup only, the minimum and the minutes are not checked; the payload then sends 0
        // for an unreadable minimum and null for the minutes.
        if (!delivery)
            return true;
        if (!onlineSetupCents(minimum) || !setupWhole(minutes))
            return false;
        // The single fee counts only in fixed pricing; by distance at least one band is needed and
        // one invalid band blocks the step.
        if (!routePricing)
            return onlineSetupCents(fee).has_value();
        if (bands.isEmpty())
            return false;
        for (const OnlineSetupBand& band : bands)
            if (!band.valid())
                return false;
        return true;
    }
    case 3: {
        if (payments.isEmpty())
            return false;
        // One valid period in the whole week is enough. valid() looks at the form of the two times
        // and not their order, so 18:00 to 02:00 counts.
        for (const auto& [day, periods] : weeklyHours)
            for (const OnlineSetupPeriod& period : periods)
                if (period.valid())
                    return true;
        return false;
    }
    default:
        return true;
    }
}

void OnlineSetupForm::setPayment(const QString& key, bool selected)
{
    // Removing first prevents duplicates and moves a method selected again to the end of the list.
    payments.removeAll(key);
    if (selected)
        payments.append(key);
}

std::optional<QString> OnlineSetupForm::draftKey(const std::optional<Json>& store)
{
    if (!store || !store->is_object())
        return std::nullopt;
    const auto id = setupMember(*store, "id");
    if (!id)
        return std::nullopt;
    return QStringLiteral("online_setup_draft_") + *id;
}

// The keys must match those restore() reads. Bands, opening hours, time zone, step and the results
// of the slug and address checks are not part of the draft, so restoring leaves them as they are.
QString OnlineSetupForm::draftText() const
{
    Json draft = Json::object();
    draft["slug"] = slug.toStdString();
    draft["address"] = address.toStdString();
    draft["fee"] = fee.toStdString();
    draft["minimum"] = minimum.toStdString();
    draft["minutes"] = minutes.toStdString();
    draft["pickup"] = pickup;
    draft["delivery"] = delivery;
    draft["distance"] = routePricing;
    Json list = Json::array();
    for (const QString& key : payments)
        list.push_back(key.toStdString());
    draft["payments"] = std::move(list);
    return QString::fromStdString(draft.dump());
}

QString OnlineSetupForm::defaultSlug(const std::optional<Json>& store)
{
    std::optional<QString> name;
    if (const Json* profile = setupProfileOf(store))
        name = setupMember(*profile, "name");
    // The store's own name is used when the profile has none or holds null; an empty profile name
    // is still taken.
    if (!name && store && store->is_object())
        name = setupMember(*store, "name");
    return onlinePublicSlug(name.value_or(QString()));
}

QString OnlineSetupForm::defaultAddress(const std::optional<Json>& store)
{
    if (const Json* profile = setupProfileOf(store))
        return setupMember(*profile, "address").value_or(QString());
    return QString();
}

void OnlineSetupForm::restore(const std::optional<QString>& draftText, const std::optional<Json>& store)
{
    Json draft;
    if (draftText) {
        const std::string text = draftText->toStdString();
        // With exceptions turned off, broken text yields a discarded value, which is no object.
        // Without a draft the value stays null, so both cases take the branch below, which changes
        // only the slug and address.
        draft = Json::parse(text, nullptr, false);
    }
    if (!draft.is_object()) {
        slug = defaultSlug(store);
        address = defaultAddress(store);
        return;
    }
    slug = setupMember(draft, "slug").value_or(defaultSlug(store));
    address = setupMember(draft, "address").value_or(defaultAddress(store));
    fee = setupMember(draft, "fee").value_or(QStringLiteral("0"));
    minimum = setupMember(draft, "minimum").value_or(QStringLiteral("0"));
    minutes = setupMember(draft, "minutes").value_or(QStringLiteral("45"));
    const auto flag = [&draft](const char* key) -> const Json* {
        const auto found = draft.find(key);
        return found == draft.end() ? nullptr : &*found;
    };
    const Json* pick = flag("pickup");
    // Pickup and delivery stay on unless the draft holds an explicit false, whereas distance
    // pricing needs an explicit true; a missing or mistyped flag thus gives the form's initial
    // value.
    pickup = !(pick && pick->is_boolean() && !pick->get<bool>());
    const Json* deliver = flag("delivery");
    delivery = !(deliver && deliver->is_boolean() && !deliver->get<bool>());
    const Json* distance = flag("distance");
    routePricing = distance && distance->is_boolean() && distance->get<bool>();
    // Without a list the current methods stay. An empty list clears them, and the payment step is
    // then refused.
    if (const Json* list = flag("payments"); list && list->is_array()) {
        payments.clear();
        for (const Json& item : *list)
            payments.append(onlineTextOf(item).value_or(QStringLiteral("null")));
    }
}

Json OnlineSetupForm::setupPayload() const
{
    // Unreadable numbers are sent as null, not as zero.
    const auto orNull = [](const std::optional<qint64>& value) { return value ? Json(*value) : Json(nullptr); };
    Json payload = Json::object();
    // The form and draft keep the slug as typed; it is normalized only here and for the default.
    payload["slug"] = onlinePublicSlug(slug).toStdString();
    payload["pickupEnabled"] = pickup;
    payload["deliveryEnabled"] = delivery;
    payload["deliveryPricingMode"] = routePricing ? "distance" : "fixed";
    // Null when bands set the price, even if the fee field still holds text.
    payload["deliveryFeeCents"] = delivery && !routePricing ? orNull(onlineSetupCents(fee)) : Json(nullptr);
    payload["minimumOrderCents"] = onlineSetupCents(minimum).value_or(0);
    payload["deliveryEstimateMinutes"] = delivery ? orNull(setupWhole(minutes)) : Json(nullptr);
    payload["originAddress"] = delivery ? Json(address.trimmed().toStdString()) : Json(nullptr);
    Json list = Json::array();
    if (routePricing) {
        // The nested braces form a JSON object because each inner pair starts with a string. Bands
        // keep the order of the form.
        for (const OnlineSetupBand& band : bands)
            list.push_back(Json{{"maxDistanceMeters", band.meters()}, {"feeCents", band.feeCents()}});
    }
    payload["deliveryBands"] = std::move(list);
    Json methods = Json::array();
    for (const QString& key : payments)
        methods.push_back(key.toStdString());
    payload["paymentMethods"] = std::move(methods);
    Json weekly = Json::array();
    // All seven days are sent; one without a valid period goes out with an empty list, and invalid
    // periods are dropped silently.
    for (int day = 0; day < 7; ++day) {
        Json periods = Json::array();
        for (const OnlineSetupPeriod& period : weeklyHours.value(day))
            if (period.valid())
                periods.push_back(Json{{"opensAt", period.opensAt.toStdString()}, {"closesAt", period.closesAt.toStdString()}});
        weekly.push_back(Json{{"weekday", day}, {"periods", std::move(periods)}});
    }
    payload["schedule"] = Json{{"timeZone", timeZone.toStdString()}, {"weeklyHours", std::move(weekly)}, {"exceptions", Json::array()}};
    return payload;
}

OnlinePublicationInput onlinePublicationInput(const QList<Category>& categories, const QList<Product>& products)
{
    OnlinePublicationInput input;
    // The export runs first, so when it throws no photos are gathered.
    input.catalog = exportOnlineCatalog(categories, products);
    for (const Product& product : products) {
        // Products without a photo path get no entry; if an id occurs twice, the later photo
        // replaces the earlier one.
        if (product.active && product.menuImagePath && !product.menuImagePath->isEmpty())
            input.images.insert(product.id, *product.menuImagePath);
    }
    return input;
}

} // namespace mesavo::online
