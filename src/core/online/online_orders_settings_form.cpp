/*
 * Turns the store's online order settings from the service's JSON into editable texts, and those
 * back into checked request values. load() fills the fields once; later edits change them, and
 * receiving(), schedule() and deliveryPricing() read them without altering them, giving either the
 * values or a refusal text for the operator. Amounts and distances stay as text while edited and
 * become whole cents and metres only on the way out. The closure helpers work from the settings
 * and the time handed to them instead of the filled fields. Nothing here sends a request.
 */
#include "online/online_orders_settings_form.h"

#include "l10n/app_localizations.h"
#include "models/currency_input.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace mesavo::online {

namespace {

using Json = nlohmann::ordered_json;

// A missing key and a value of another type both give none, so a number that arrives as a string
// counts as absent and the caller picks the fallback.
std::optional<double> settingsNumber(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

// A missing key and a value without a text form both come back as an empty string; callers that
// must tell them apart have to look at the object themselves.
QString settingsText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? QString() : onlineTextOf(*found).value_or(QString());
}

// A real number as typed, "," read as "."; none when it does not read or is not finite.
std::optional<double> settingsReal(QString text)
{
    // With the comma turned into a point, "7,50" reads as 7.5. A thousands separator does not
    // survive this: "1.234,50" becomes "1.234.50" and is refused.
    text.replace(QChar(u','), QChar(u'.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Rounding matters because decimal amounts are not exact in binary: 19.99 * 100 comes out just
// under 1999, and a plain cast would lose a cent.
int settingsRounded(double value) { return int(std::llround(value)); }

// Copies a period with its values as strings, so the form handles one type only. A value without a
// text form becomes the word "null", not an empty string.
Json textPeriod(const Json& period)
{
    Json copy = Json::object();
    for (auto it = period.begin(); it != period.end(); ++it)
        copy[it.key()] = onlineTextOf(it.value()).value_or(QStringLiteral("null")).toStdString();
    return copy;
}

} // namespace

namespace {

using ZoneLabel = QString (AppLocalizations::*)() const;
// The label is a pointer to a catalogue method, not a text, so the table can be static while the
// name is still fetched from the catalogue given at the call.
struct ScheduleZone {
    const char* id;
    ZoneLabel label;
};
// Row order is the order of the choices offered, and canonicalOnlineTimeZone() leaves an id
// unchanged only when it stands here.
const ScheduleZone kScheduleZones[] = {
    {"America/Rio_Branco", &AppLocalizations::onlineZoneRioBranco},
    {"America/Manaus", &AppLocalizations::onlineZoneManaus},
    {"America/Cuiaba", &AppLocalizations::onlineZoneCuiaba},
    {"America/Campo_Grande", &AppLocalizations::onlineZoneCampoGrande},
    {"America/Porto_Velho", &AppLocalizations::onlineZonePortoVelho},
    {"America/Boa_Vista", &AppLocalizations::onlineZoneBoaVista},
    {"America/Sao_Paulo", &AppLocalizations::onlineZoneSaoPaulo},
    {"America/Bahia", &AppLocalizations::onlineZoneBahia},
    {"America/Recife", &AppLocalizations::onlineZoneRecife},
    {"America/Fortaleza", &AppLocalizations::onlineZoneFortaleza},
    {"America/Belem", &AppLocalizations::onlineZoneBelem},
    {"America/Araguaina", &AppLocalizations::onlineZoneAraguaina},
    {"America/Noronha", &AppLocalizations::onlineZoneNoronha}};

} // namespace

QList<OnlineChoiceOption> onlineScheduleTimeZones(const AppLocalizations& l10n)
{
    QList<OnlineChoiceOption> zones;
    for (const ScheduleZone& zone : kScheduleZones)
        zones.append({QString::fromLatin1(zone.id), (l10n.*zone.label)()});
    return zones;
}

// The result is an id of kScheduleZones, so the zone loaded into the form has a matching choice.
// Three ids outside the table map to a listed zone; anything else, an empty id included, falls
// back to America/Sao_Paulo.
QString canonicalOnlineTimeZone(const QString& id)
{
    for (const ScheduleZone& zone : kScheduleZones)
        if (id == QLatin1String(zone.id))
            return id;
    if (id == QLatin1String("America/Eirunepe"))
        return QStringLiteral("America/Rio_Branco");
    if (id == QLatin1String("America/Santarem"))
        return QStringLiteral("America/Belem");
    if (id == QLatin1String("America/Maceio"))
        return QStringLiteral("America/Recife");
    return QStringLiteral("America/Sao_Paulo");
}

// Keeps the first four ASCII digits and rebuilds the colon on each call, so a colon already in the
// text does no harm: "11" stays "11", "113" becomes "11:3" and "11:305" becomes "11:30". The
// second value is the length with the colon counted.
OnlineTimeInput formatOnlineTimeInput(const QString& newText)
{
    QString digits;
    for (const QChar c : newText)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    digits.truncate(4);
    if (digits.isEmpty())
        return {};
    if (digits.size() > 2)
        digits.insert(2, QChar(u':'));
    return {digits, digits.size()};
}

// The list is built once and handed out by reference. The fixed lengths, 15 to 240, lie within the
// 5 to 1440 minutes closureRefusal() lets through; kOnlineCustomClosure comes last.
const QList<int>& onlineClosureDurations()
{
    static const QList<int> durations{15, 30, 60, 120, 240, kOnlineCustomClosure};
    return durations;
}

// Reduces the settings to the listed keys, so two texts can be compared to see whether one of them
// changed. A change to another key leaves the text the same.
QString OnlineOrdersSettingsForm::watchedSettingsText(const Json& settings)
{
    static const char* const keys[] = {"deliveryFeeCents",      "autoAccept",           "schedule",
                                       "temporaryClosureUntil", "temporaryClosureReason", "deliveryPricingMode",
                                       "deliveryDistanceMethod", "deliveryOriginAddress", "deliveryDistanceBands"};
    Json watched = Json::object();
    for (const char* key : keys) {
        const auto found = settings.is_object() ? settings.find(key) : settings.end();
        // An absent key is written as null, which makes it equal to an explicit null; settings
        // that are no object give null for every key.
        watched[key] = settings.is_object() && found != settings.end() ? *found : Json(nullptr);
    }
    return QString::fromStdString(watched.dump());
}

// Wrapping the three parts in one JSON object keeps them apart, so text moving from one part to
// the next cannot produce the same signature.
QString OnlineOrdersSettingsForm::signature(const QString& watched, bool busy, const QString& status)
{
    Json signature = Json::object();
    signature["settings"] = watched.toStdString();
    signature["working"] = busy;
    signature["status"] = status.toStdString();
    return QString::fromStdString(signature.dump());
}

// Fills the form once. Missing or empty settings leave it unfilled so a later call can still load;
// after that, calls return false and keep the operator's edits. True means the form was filled and
// has no origin address, the case takeProfileAddress() can complete.
bool OnlineOrdersSettingsForm::load(const Json& settings)
{
    if (filled || !settings.is_object() || settings.empty())
        return false;
    weeklyHours.clear();
    exceptions.clear();

    const auto feeCents = settingsNumber(settings, "deliveryFeeCents");
    // An absent fee stays an empty text, which differs from a fee of zero; an absent minimum
    // order, on the next line, becomes zero. 750 cents are passed on as 7.5.
    fee = feeCents ? formatCurrencyInputValue(*feeCents / 100) : QString();
    minimum = formatCurrencyInputValue(settingsNumber(settings, "minimumOrderCents").value_or(0) / 100);
    const auto minutes = settingsNumber(settings, "deliveryEstimateMinutes");
    // A JSON number may carry a fraction, while deliveryPricing() reads whole minutes, so 45.0 is
    // shown as "45".
    estimate = minutes ? QString::number(qint64(std::trunc(*minutes))) : QString();
    // Any mode other than "distance", a missing one included, is taken as "fixed".
    pricingMode = settingsText(settings, "deliveryPricingMode") == QLatin1String("distance") ? QStringLiteral("distance")
                                                                                             : QStringLiteral("fixed");
    useRoute = settingsText(settings, "deliveryDistanceMethod") == QLatin1String("driving_route");
    origin = settingsText(settings, "deliveryOriginAddress");
    bands.clear();
    if (const auto list = settings.find("deliveryDistanceBands"); list != settings.end() && list->is_array()) {
        for (const Json& entry : *list) {
            if (!entry.is_object())
                continue;
            // The copy keeps the service's own fields, such as the id, and gains the texts
            // "distanceKm" and "fee". Those two are what deliveryPricing() reads back: 2500 metres
            // become "2,5".
            Json band = entry;
            const double meters = settingsNumber(entry, "maxDistanceMeters").value_or(0);
            band["distanceKm"] = QString::number(meters / 1000, 'f', 1).replace(QChar(u'.'), QChar(u',')).toStdString();
            band["fee"] = formatCurrencyInputValue(settingsNumber(entry, "feeCents").value_or(0) / 100).toStdString();
            bands.append(std::move(band));
        }
    }
    const auto accept = settings.find("autoAccept");
    // Only a JSON true switches this on; a missing key, a number or the text "true" leaves it off.
    autoAccept = accept != settings.end() && accept->is_boolean() && accept->get<bool>();

    if (const auto schedule = settings.find("schedule"); schedule != settings.end() && schedule->is_object()) {
        const auto zone = schedule->find("timeZone");
        timeZone = canonicalOnlineTimeZone(zone != schedule->end() ? onlineTextOf(*zone).value_or(QStringLiteral("America/Sao_Paulo"))
                                                                   : QStringLiteral("America/Sao_Paulo"));
        if (const auto weekly = schedule->find("weeklyHours"); weekly != schedule->end() && weekly->is_array()) {
            for (const Json& entry : *weekly) {
                // The contains() check has to come first, because operator[] on a const object
                // requires the key to exist.
                if (!entry.is_object() || !entry.contains("weekday") || !entry["weekday"].is_number_integer())
                    continue;
                QList<Json> periods;
                if (const auto list = entry.find("periods"); list != entry.end() && list->is_array())
                    for (const Json& period : *list)
                        if (period.is_object())
                            periods.append(textPeriod(period));
                weeklyHours.insert(entry["weekday"].get<int>(), periods);
            }
        }
        if (const auto list = schedule->find("exceptions"); list != schedule->end() && list->is_array())
            for (const Json& entry : *list)
                if (entry.is_object())
                    exceptions.append(entry);
    }
    // Set after the fields are complete; from here on load() refuses to overwrite them.
    filled = true;
    return origin.trimmed().isEmpty();
}

// An address already in the form wins over the profile's. The minimum of four characters matches
// what deliveryPricing() demands of an origin in distance mode.
bool OnlineOrdersSettingsForm::takeProfileAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.size() < 4 || !origin.trimmed().isEmpty())
        return false;
    origin = trimmed;
    return true;
}

// An empty fee is allowed and leaves deliveryFeeCents untouched, while "0" sets it to 0. In
// distance mode the fee sent is 0, yet a typed text must still read as 0 to 1000.
OnlineFormCheck<OnlineReceivingValues> OnlineOrdersSettingsForm::receiving(const AppLocalizations& l10n) const
{
    const QString text = fee.trimmed();
    std::optional<double> value;
    if (!text.isEmpty()) {
        value = settingsReal(text);
        if (!value || *value < 0 || *value > 1000)
            return l10n.onlineSettingsFeeRefusal();
    }
    OnlineReceivingValues values;
    if (pricingMode == QLatin1String("distance"))
        values.deliveryFeeCents = 0;
    else if (value)
        values.deliveryFeeCents = settingsRounded(*value * 100);
    return values;
}

// None means the closure may be requested: a reason of at least three characters after trimming
// and 5 to 1440 minutes, both ends included.
std::optional<QString> OnlineOrdersSettingsForm::closureRefusal(const AppLocalizations& l10n, const QString& reason,
                                                                std::optional<int> minutes)
{
    if (reason.trimmed().size() < 3 || !minutes || *minutes < 5 || *minutes > 1440)
        return l10n.onlineSettingsClosureRefusal();
    return std::nullopt;
}

// Stops at the first entry that fails and returns its refusal, so a body is built only from a
// schedule that passed whole.
OnlineFormCheck<OnlineOrdersSettingsForm::Json> OnlineOrdersSettingsForm::schedule(const AppLocalizations& l10n) const
{
    Json weekly = Json::array();
    for (const auto& [day, periods] : weeklyHours) {
        Json list = Json::array();
        for (const Json& period : periods) {
            const QString opens = settingsText(period, "opensAt");
            const QString closes = settingsText(period, "closesAt");
            // The two times must differ, but closing need not come after opening: 18:00 to 02:00
            // is not refused for its order.
            if (!isOnlineTime(opens) || !isOnlineTime(closes) || opens == closes)
                return l10n.onlineSettingsPeriodRefusal();
            list.push_back(period);
        }
        // nlohmann::json reads a brace list of pairs that start with a string as an object, here
        // {"weekday": …, "periods": […]}. A day without periods is sent with an empty array.
        weekly.push_back(Json{{"weekday", day}, {"periods", std::move(list)}});
    }
    Json dates = Json::array();
    for (const Json& exception : exceptions) {
        const auto periods = exception.find("periods");
        // A missing list, a value that is no array and an empty array all count as no period; that
        // is refused for "custom" only.
        const bool none = periods == exception.end() || !periods->is_array() || periods->empty();
        if (settingsText(exception, "mode") == QLatin1String("custom") && none)
            return l10n.onlineSettingsExceptionNeedsPeriod();
        dates.push_back(exception);
    }
    Json body = Json::object();
    body["timeZone"] = timeZone.toStdString();
    body["weeklyHours"] = std::move(weekly);
    body["exceptions"] = std::move(dates);
    return body;
}

// The checks run in a fixed order, and the first failure decides the message. Bands are checked
// and sent in fixed mode too, but only distance mode demands an origin and at least one band.
OnlineFormCheck<OnlineDeliveryPricingValues> OnlineOrdersSettingsForm::deliveryPricing(const AppLocalizations& l10n) const
{
    const QString feeText = fee.trimmed();
    // None stands for both an empty and an unreadable fee; the check on feeText further down
    // separates them.
    const std::optional<double> feeValue = feeText.isEmpty() ? std::nullopt : settingsReal(feeText);
    const std::optional<double> minimumValue = settingsReal(minimum.trimmed());
    std::optional<int> minutes;
    if (const QString text = estimate.trimmed(); !text.isEmpty()) {
        bool ok = false;
        const int read = text.toInt(&ok);
        if (ok)
            minutes = read;
    }
    // The minimum order is required: an empty text does not read as a number and is refused, so
    // "0" must be typed for none. The upper limit, 100,000,000 in cents, still fits an int.
    if (!minimumValue || *minimumValue < 0 || *minimumValue > 1000000)
        return l10n.onlineSettingsMinimumRefusal();
    if (minutes && (*minutes < 1 || *minutes > 1440))
        return l10n.onlineSettingsEstimateRefusal();
    const bool distance = pricingMode == QLatin1String("distance");
    if (!distance && !feeText.isEmpty() && (!feeValue || *feeValue < 0 || *feeValue > 1000))
        return l10n.onlineSettingsFeeRefusal();
    if (distance && origin.trimmed().size() < 4)
        return l10n.onlineSettingsOriginRefusal();

    QList<OnlineDeliveryBand> sent;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const Json& band = bands[i];
        const auto km = settingsReal(settingsText(band, "distanceKm"));
        const auto bandFee = settingsReal(settingsText(band, "fee"));
        // A distance above 0 and up to 200 km is needed, while a fee of 0 is fine. A row fresh
        // from addBand() is refused until its distance is filled in.
        if (!km || !(*km > 0) || *km > 200 || !bandFee || *bandFee < 0)
            return l10n.onlineSettingsBandRefusal();
        OnlineDeliveryBand entry;
        entry.id = settingsText(band, "id");
        entry.maxDistanceMeters = settingsRounded(*km * 1000);
        entry.feeCents = settingsRounded(*bandFee * 100);
        entry.sortOrder = int(i);
        sent.append(entry);
    }
    if (distance && sent.isEmpty())
        return l10n.onlineSettingsNoBands();
    // Orders the bands from nearest to farthest whatever order they were typed in; the stable sort
    // keeps bands of equal distance in their typed order.
    std::stable_sort(sent.begin(), sent.end(), [](const OnlineDeliveryBand& a, const OnlineDeliveryBand& b) {
        return a.maxDistanceMeters < b.maxDistanceMeters;
    });
    // The positions given in the loop above are stale after sorting. Rows typed as 5 km and 2 km
    // go out as 2000 metres with 0 and 5000 metres with 1.
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i].sortOrder = int(i);

    OnlineDeliveryPricingValues values;
    values.mode = distance ? QStringLiteral("distance") : QStringLiteral("fixed");
    values.distanceMethod = useRoute ? QStringLiteral("driving_route") : QStringLiteral("straight_line");
    if (distance)
        values.deliveryFeeCents = 0;
    else if (!feeText.isEmpty())
        values.deliveryFeeCents = settingsRounded(*feeValue * 100);
    values.minimumOrderCents = settingsRounded(*minimumValue * 100);
    values.deliveryEstimateMinutes = minutes;
    values.originAddress = origin.trimmed();
    values.bands = std::move(sent);
    return values;
}

OnlineOrdersSettingsForm::Json OnlineOrdersSettingsForm::defaultPeriod()
{
    return Json{{"opensAt", "11:00"}, {"closesAt", "23:00"}};
}

// The id is generated here, so a new row has one before the service has seen it. The empty
// distance makes the operator enter one, while "0,00" already reads as a valid fee.
void OnlineOrdersSettingsForm::addBand()
{
    Json band = Json::object();
    band["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    band["distanceKm"] = "";
    band["feeCents"] = 0;
    band["fee"] = "0,00";
    bands.append(std::move(band));
}

void OnlineOrdersSettingsForm::addPeriod(int weekday)
{
    weeklyHours[weekday].append(defaultPeriod());
}

// Keeps one exception per date: an earlier one for the same day is dropped, and the new one goes
// to the end of the list.
void OnlineOrdersSettingsForm::addException(const QDate& date, bool custom)
{
    const QString key = date.toString(QStringLiteral("yyyy-MM-dd"));
    exceptions.removeIf([&key](const Json& entry) { return settingsText(entry, "date") == key; });
    Json exception = Json::object();
    exception["date"] = key.toStdString();
    exception["mode"] = custom ? "custom" : "closed";
    // A custom day starts with the default period because schedule() refuses one without any.
    // Json::array() makes the one-element list explicit, where plain braces could be taken as a
    // copy of the object.
    exception["periods"] = custom ? Json::array({defaultPeriod()}) : Json::array();
    exceptions.append(std::move(exception));
}

// For display only; addException() stores and compares dates as yyyy-MM-dd.
QString OnlineOrdersSettingsForm::exceptionDayText(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

// Gives none when there is no closure, when its end is not a readable text and when it has passed.
// An end equal to now already counts as passed.
std::optional<LocalDateTime> OnlineOrdersSettingsForm::activeClosureEnd(const Json& settings, const LocalDateTime& now)
{
    if (!settings.is_object())
        return std::nullopt;
    const auto until = settings.find("temporaryClosureUntil");
    if (until == settings.end() || !until->is_string())
        return std::nullopt;
    const auto end = LocalDateTime::parse(QString::fromStdString(until->get<std::string>()));
    if (!end || !(*end > now))
        return std::nullopt;
    return end;
}

QString OnlineOrdersSettingsForm::closureEndText(const LocalDateTime& end)
{
    return end.toIsoString().replace(QChar(u'T'), QChar(u' '));
}

QString OnlineOrdersSettingsForm::closureReason(const Json& settings)
{
    return settings.is_object() ? settingsText(settings, "temporaryClosureReason") : QString();
}

QString OnlineOrdersSettingsForm::reachText(const AppLocalizations& l10n) const
{
    if (bands.isEmpty())
        return QString();
    const Json& last = bands.back();
    const auto km = last.find("distanceKm");
    // A missing or null distance shows as "?", but the empty text of a new row stays empty.
    const QString shown = km == last.end() || km->is_null() ? QStringLiteral("?") : onlineTextOf(*km).value_or(QString());
    return l10n.onlineSettingsReach(shown);
}

// An empty list means the day is closed, the same meaning schedule() sends as an empty array.
QString OnlineOrdersSettingsForm::periodCountText(const AppLocalizations& l10n, const QList<Json>& periods)
{
    if (periods.isEmpty())
        return l10n.onlineSettingsDayClosed();
    return l10n.onlineSettingsPeriodCount(periods.size());
}

} // namespace mesavo::online
