#pragma once

// The online store's first setup without its screen: the values the wizard edits, how typed money, distances
// and times are read, the public slug, when each step is complete, the draft kept between runs, the setup
// payload and what a publication hands to the client.

#include "models/category.h"
#include "models/ordered_map.h"
#include "models/product.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::online {

// Lower case, accents off, every other run of characters one hyphen, none at the ends; may be empty.
QString onlinePublicSlug(const QString& text);
// Money as typed: the point groups thousands, the comma is the decimal separator; none when negative or no
// number.
std::optional<qint64> onlineSetupCents(const QString& text);
// "HH:MM", 00:00 to 23:59, two digits each.
bool isOnlineTime(const QString& text);

struct OnlineSetupBand {
    QString distance = QStringLiteral("5"); // km; a point or a comma is the decimal separator
    QString fee = QStringLiteral("0");
    qint64 meters() const;   // 0 when no number
    qint64 feeCents() const; // -1 when no number
    bool valid() const { return meters() >= 100 && feeCents() >= 0; }
};

struct OnlineSetupPeriod {
    QString opensAt = QStringLiteral("11:00");
    QString closesAt = QStringLiteral("23:00");
    bool valid() const { return isOnlineTime(opensAt) && isOnlineTime(closesAt); }
};

struct OnlineChoiceOption {
    QString key;
    QString label;
};
// "pix", "cash", "card" with their labels, in the order offered.
QList<OnlineChoiceOption> onlineSetupPaymentMethods(const AppLocalizations& l10n);
// The four time zones of the setup.
QList<OnlineChoiceOption> onlineSetupTimeZones(const AppLocalizations& l10n);
// "Domingo" to "Sábado" by weekday number, 0 Sunday.
QStringList onlineWeekdayNames(const AppLocalizations& l10n);

class OnlineSetupForm {
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kSteps = 5;

    OnlineSetupForm();

    // Every text as typed.
    QString slug;
    QString address;
    bool pickup = true;
    bool delivery = true;
    bool routePricing = false;
    QString minutes = QStringLiteral("45");
    QString minimum = QStringLiteral("0");
    QString fee = QStringLiteral("0");
    QList<OnlineSetupBand> bands{OnlineSetupBand{}};
    QStringList payments{QStringLiteral("pix"), QStringLiteral("cash"), QStringLiteral("card")}; // in selection order
    QString timeZone = QStringLiteral("America/Sao_Paulo");
    OrderedMap<int, QList<OnlineSetupPeriod>> weeklyHours; // 0 to 6, in that order
    bool slugAvailable = false;
    std::optional<Json> validatedAddress;
    int step = 0; // 0 to 4

    bool stepValid() const { return stepValid(step); }
    bool stepValid(int index) const;

    void setPayment(const QString& key, bool selected);

    // "online_setup_draft_" and the store's "id"; none when the store has no id.
    static std::optional<QString> draftKey(const std::optional<Json>& store);
    QString draftText() const;
    // Fills from the draft text (none, broken or not an object: the store's defaults).
    void restore(const std::optional<QString>& draft, const std::optional<Json>& store);

    Json setupPayload() const;

private:
    static QString defaultSlug(const std::optional<Json>& store);
    static QString defaultAddress(const std::optional<Json>& store);
};

struct OnlinePublicationInput {
    nlohmann::ordered_json catalog;
    QHash<QString, QString> images; // product id: its menu photo
};
// The catalog document and the photos of the active products; throws OnlineCatalogError as the export does.
OnlinePublicationInput onlinePublicationInput(const QList<Category>& categories, const QList<Product>& products);

// A JSON value as the text a screen shows: a text as it is, anything else in its JSON form; none for null.
std::optional<QString> onlineTextOf(const nlohmann::ordered_json& value);

} // namespace mesavo::online
