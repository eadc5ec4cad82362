/*
 * Copies a commission member with another percentage, brings names into their comparison form, and
 * converts the member to and from JSON.
 */
#include "models/waiter_commission_member.h"

namespace mesavo {

WaiterCommissionMember WaiterCommissionMember::copyWith(double newCommissionPercent) const
{
    WaiterCommissionMember copy = *this;
    copy.commissionPercent = newCommissionPercent;
    return copy;
}

QString WaiterCommissionMember::normalizeName(const QString& name)
{
    // Inner white space shrinks as well: "  Ana   MARIA " becomes "ana maria".
    return name.simplified().toLower();
}

Json WaiterCommissionMember::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["name"] = json::text(name);
    j["aliases"] = json::textArray(aliases);
    j["commissionPercent"] = json::real(commissionPercent);
    return j;
}

WaiterCommissionMember WaiterCommissionMember::fromJson(const Json& json)
{
    WaiterCommissionMember m;
    m.id = json::textFormOr(json, "id");
    m.name = json::textFormOr(json, "name");
    if (const Json* aliases = json::strictArray(json, "aliases")) {
        for (const Json& element : *aliases) {
            const QString alias = json::textForm(&element).value_or(QString());
            // Blank aliases are dropped here, which keeps the list free of them; the others are
            // stored as read, with their outer spaces.
            if (!alias.trimmed().isEmpty())
                m.aliases.append(alias);
        }
    }
    // No percentage counts as 0.
    m.commissionPercent = json::strictOptionalNumber(json, "commissionPercent").value_or(0.0);
    return m;
}

} // namespace mesavo
