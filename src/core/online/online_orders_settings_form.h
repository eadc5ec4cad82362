#pragma once

// The online orders settings page without its widgets: the form filled from the receiver's settings record,
// the checks of the receiving, closure, schedule and delivery pricing saves with their messages, and the
// values each save sends.

#include "models/local_date_time.h"
#include "models/ordered_map.h"
#include "online/online_orders_service.h"
#include "online/online_setup_form.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::online {

// The thirteen zones of the schedule, labels as shown.
QList<OnlineChoiceOption> onlineScheduleTimeZones(const AppLocalizations& l10n);
// One of the thirteen as it is, three old ids mapped, anything else São Paulo.
QString canonicalOnlineTimeZone(const QString& id);

// A time field after an edit: at most four digits, a colon before the third, caret at the end.
struct OnlineTimeInput {
    QString text;
    qsizetype caret = 0;
};
OnlineTimeInput formatOnlineTimeInput(const QString& newText);

// The closure dialog's choices in minutes; -1 is "Personalizar".
const QList<int>& onlineClosureDurations();
inline constexpr int kOnlineCustomClosure = -1;

struct OnlineReceivingValues {
    std::optional<int> deliveryFeeCents;
};

struct OnlineDeliveryPricingValues {
    QString mode;
    QString distanceMethod;
    std::optional<int> deliveryFeeCents;
    int minimumOrderCents = 0;
    std::optional<int> deliveryEstimateMinutes;
    QString originAddress;
    QList<OnlineDeliveryBand> bands; // sorted by distance, sortOrder from 0
};

// A save's values, or the message that stops it.
template <typename T>
using OnlineFormCheck = std::variant<QString, T>;

class OnlineOrdersSettingsForm {
public:
    using Json = nlohmann::ordered_json;

    QString fee;      // currency units as typed
    QString minimum;
    QString estimate; // minutes
    QString origin;
    OrderedMap<int, QList<Json>> weeklyHours; // periods {"opensAt", "closesAt"}; weekdays in the order they came
    QList<Json> exceptions;
    QList<Json> bands; // as received, plus "distanceKm" and "fee" texts
    QString timeZone = QStringLiteral("America/Sao_Paulo");
    bool filled = false;
    bool autoAccept = false;
    bool useRoute = false;
    QString pricingMode = QStringLiteral("fixed");

    // The nine settings the page watches, in order, as JSON text.
    static QString watchedSettingsText(const Json& settings);
    static QString signature(const QString& watched, bool busy, const QString& status);

    // Fills once from a non-empty record; true when it filled and the origin is still empty, so the store's
    // own address may go there.
    bool load(const Json& settings);
    // Takes the store's address when it has at least 4 characters and the origin is empty.
    bool takeProfileAddress(const QString& address);

    // The refusals are in the catalogue's language.
    OnlineFormCheck<OnlineReceivingValues> receiving(const AppLocalizations& l10n) const;
    static std::optional<QString> closureRefusal(const AppLocalizations& l10n, const QString& reason, std::optional<int> minutes);
    OnlineFormCheck<Json> schedule(const AppLocalizations& l10n) const;
    OnlineFormCheck<OnlineDeliveryPricingValues> deliveryPricing(const AppLocalizations& l10n) const;

    static Json defaultPeriod();
    void addBand();
    void addPeriod(int weekday);
    // Replaces an exception of the same date, at the end of the list.
    void addException(const QDate& date, bool custom);
    // The picker's last day: 730 calendar days after today.
    static QDate lastExceptionDate(const QDate& today) { return today.addDays(730); }
    static QString exceptionDayText(const QDate& date); // dd/MM/yyyy

    // A closure is active while "temporaryClosureUntil" is later than now.
    static std::optional<LocalDateTime> activeClosureEnd(const Json& settings, const LocalDateTime& now);
    static QString closureEndText(const LocalDateTime& end); // the stored local form, a blank for the "T"
    static QString closureReason(const Json& settings);

    // "Atendemos até … km." for the last band; empty without bands.
    QString reachText(const AppLocalizations& l10n) const;
    // "Fechado" without periods, else their number.
    static QString periodCountText(const AppLocalizations& l10n, const QList<Json>& periods);
};

} // namespace mesavo::online
