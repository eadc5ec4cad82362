/*
 * Turns register sessions and their drawer movements into JSON records and back, and adds up the
 * movements by kind. A session reads and writes its list through the movement's own functions.
 * Reading is forgiving with amounts and times, which fall back to a default, but a session must
 * have its id. A round trip can therefore change a damaged record: entries without an id disappear
 * and unknown movement types become supplies.
 */
#include "models/cash_session.h"

#include "models/clock.h"
#include "models/money.h"

namespace mesavo {

QString toStorage(CashMovementType type)
{
    return type == CashMovementType::withdrawal ? QStringLiteral("sangria") : QStringLiteral("suprimento");
}

// Case matters: "Sangria" reads as a supply. "withdrawal" is accepted but not written by
// toStorage, so such a record is saved again as "sangria".
CashMovementType cashMovementTypeFromStorage(const std::optional<QString>& value)
{
    if (value && (*value == u"sangria" || *value == u"withdrawal"))
        return CashMovementType::withdrawal;
    return CashMovementType::supply;
}

Json CashMovement::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["type"] = json::text(toStorage(type));
    j["amount"] = json::real(amount);
    j["createdAt"] = json::text(createdAt.toIsoString());
    j["note"] = json::textOrNull(note);
    return j;
}

CashMovement CashMovement::fromJson(const Json& json)
{
    CashMovement m;
    m.id = json::textFormOr(json, "id");
    m.type = cashMovementTypeFromStorage(json::optionalTextForm(json, "type"));
    const Json* amount = json::find(json, "amount");
    if (json::isNumber(amount)) {
        m.amount = amount->get<double>();
    } else {
        bool ok = false;
        const double parsed = json::textForm(amount).value_or(QString()).trimmed().toDouble(&ok);
        m.amount = (ok && std::isfinite(parsed)) ? parsed : 0.0;
    }
    const std::optional<QString> created = json::optionalTextForm(json, "createdAt");
    const std::optional<LocalDateTime> parsed = created ? LocalDateTime::parse(*created) : std::nullopt;
    // A missing or unreadable time becomes the time of reading, so reading the same record twice
    // can give unequal movements.
    m.createdAt = parsed ? *parsed : Clock::now();
    m.note = json::optionalText(json, "note");
    return m;
}

double CashSession::supplyTotal() const
{
    double total = 0;
    for (const CashMovement& m : movements) {
        if (m.type == CashMovementType::supply)
            addMoney(total, m.amount);
    }
    return total;
}

// Returned as a positive figure, since the type and not the sign tells the direction. With
// supplies of 50 and withdrawals of 30, movementBalance gives 50 - 30 = 20.
double CashSession::withdrawalTotal() const
{
    double total = 0;
    for (const CashMovement& m : movements) {
        if (m.type == CashMovementType::withdrawal)
            addMoney(total, m.amount);
    }
    return total;
}

Json CashSession::toJson() const
{
    Json j = Json::object();
    j["id"] = json::text(id);
    j["openedAt"] = json::text(openedAt.toIsoString());
    j["openedBy"] = json::textOrNull(openedBy);
    j["initialAmount"] = json::real(initialAmount);
    Json list = Json::array();
    for (const CashMovement& m : movements)
        list.push_back(m.toJson());
    j["movements"] = std::move(list);
    j["closedAt"] = closedAt ? json::text(closedAt->toIsoString()) : Json(nullptr);
    j["closedBy"] = json::textOrNull(closedBy);
    j["closingAmount"] = json::realOrNull(closingAmount);
    j["note"] = json::textOrNull(note);
    // Written only when true; a record without the key reads back as false.
    if (closingCounted)
        j["closingCounted"] = true;
    return j;
}

CashSession CashSession::fromJson(const Json& json)
{
    CashSession s;
    s.id = json::requireText(json, "id");
    // A null opening time reads as the empty text, which no parser accepts: it becomes the time of reading.
    const std::optional<QString> opened = json::optionalText(json, "openedAt");
    const std::optional<LocalDateTime> openedAt = opened ? LocalDateTime::parse(*opened) : std::nullopt;
    s.openedAt = openedAt ? *openedAt : Clock::now();
    s.openedBy = json::optionalText(json, "openedBy");
    s.initialAmount = json::numberOr(json, "initialAmount");
    if (const Json* list = json::lenientArray(json, "movements")) {
        for (const Json& element : *list) {
            if (!element.is_object())
                continue;
            // Entries that are no object or have no id are skipped one by one, and the rest keep
            // their order.
            CashMovement m = CashMovement::fromJson(element);
            if (!m.id.isEmpty())
                s.movements.append(std::move(m));
        }
    }
    const std::optional<QString> closed = json::optionalText(json, "closedAt");
    // Unlike the opening time, an unreadable closing time is not replaced by the current one:
    // closedAt stays none and the session reads as open.
    if (closed && !closed->isEmpty())
        s.closedAt = LocalDateTime::parse(*closed);
    s.closedBy = json::optionalText(json, "closedBy");
    s.closingAmount = json::optionalNumber(json, "closingAmount");
    s.note = json::optionalText(json, "note");
    s.closingCounted = json::isTrue(json, "closingCounted");
    return s;
}

} // namespace mesavo
