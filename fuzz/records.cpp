// Every record's JSON reader, then its writer: what was read writes back, and what was written reads again
// to the same value and the same JSON. A reader may refuse (throw); a written form may not.
//
// The input is one JSON text, handed to every reader (a stored order, a frame's record, a backup's entry).

#include "fuzz_support.h"

#include "models/cash_session.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/delivery_settlement.h"
#include "models/garcom_order_summary.h"
#include "models/garcom_update.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/order_history_entry.h"
#include "models/order_payment.h"
#include "models/pizza_category_config.h"
#include "models/pizza_selection.h"
#include "models/price_history.h"
#include "models/product.h"
#include "models/production_sector.h"
#include "models/trusted_device.h"
#include "models/waiter_commission_member.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <exception>

using namespace mesavo;
using mesavo::fuzz::dump;
using mesavo::fuzz::fault;

namespace {

// Reads input; when it reads, the written form must read again, write the same JSON and, where the form
// keeps every field (lossless), give an equal record.
template <typename Read, typename Write, typename Same>
void roundTrip(const char* name, const Json& input, Read read, Write write, Same same, bool lossless = true)
{
    std::optional<decltype(read(input))> first;
    try {
        first.emplace(read(input));
    } catch (const std::exception&) {
        return; // refused, as the stores skip or keep such an entry
    }
    const Json written = write(*first);
    // What goes to the store is text: a written form must survive it.
    const auto reparsed = json::parse(dump(written));
    if (!reparsed || *reparsed != written)
        fault(name, "written form does not read back as JSON: " + dump(written));
    std::optional<decltype(read(input))> second;
    try {
        second.emplace(read(*reparsed));
    } catch (const std::exception& e) {
        fault(name, std::string("written form refused: ") + e.what() + "\n" + dump(written));
    }
    const Json rewritten = write(*second);
    if (rewritten != written)
        fault(name, "written twice differently:\n" + dump(written) + "\n" + dump(rewritten));
    if (lossless && !same(*first, *second))
        fault(name, "read again to another value: " + dump(written));
}

template <typename T>
void record(const char* name, const Json& input, bool lossless = true)
{
    roundTrip(
        name, input, [](const Json& j) { return T::fromJson(j); }, [](const T& r) { return r.toJson(); },
        [](const T& a, const T& b) { return a == b; }, lossless);
}

void readEverything(const Json& input)
{
    roundTrip(
        "GenericOrder", input, [](const Json& j) { return GenericOrder::fromJson(j); },
        [](const GenericOrder& o) { return o.toJson(); },
        [](const GenericOrder& a, const GenericOrder& b) { return a.sameContent(b); });
    record<GenericOrderItem>("GenericOrderItem", input);
    record<OrderHistoryEntry>("OrderHistoryEntry", input);
    record<OrderPayment>("OrderPayment", input);
    record<PizzaSelection>("PizzaSelection", input);
    roundTrip(
        "Product", input,
        [](const Json& j) {
            auto p = Product::fromJson(j);
            if (!p)
                throw JsonReadError("not a product");
            return *p;
        },
        [](const Product& p) { return p.toJson(); }, [](const Product& a, const Product& b) { return a == b; });
    roundTrip(
        "Product (stored full form)", input, SharedPrefsCatalogPersistence::readFullProduct,
        SharedPrefsCatalogPersistence::productFullRecord, [](const Product& a, const Product& b) { return a == b; });
    // The stored category form leaves out the pizza configuration and writes the effective sector id.
    roundTrip(
        "Category (stored full form)", input, SharedPrefsCatalogPersistence::readFullCategory,
        SharedPrefsCatalogPersistence::categoryFullRecord,
        [](Category a, const Category& b) {
            a.pizzaConfig = std::nullopt;
            a.productionSectorId = a.effectiveProductionSectorId();
            return a == b;
        });
    record<PizzaCategoryConfig>("PizzaCategoryConfig", input);
    record<CashSession>("CashSession", input);
    record<CashMovement>("CashMovement", input);
    roundTrip(
        "Customer", input, [](const Json& j) { return Customer::fromMap(j); }, [](const Customer& c) { return c.toMap(); },
        [](const Customer& a, const Customer& b) { return a == b; });
    record<DeliveryCourier>("DeliveryCourier", input);
    roundTrip(
        "TrustedDevice", input, [](const Json& j) { return TrustedDevice::fromJson(j); },
        [](const TrustedDevice& d) { return d.toJson(); },
        [](const TrustedDevice& a, const TrustedDevice& b) { return a.toJson() == b.toJson(); });
    record<DeliverySettlementPlan>("DeliverySettlementPlan", input);
    record<DeliverySettlementLine>("DeliverySettlementLine", input);
    record<DeliveryPaymentInfo>("DeliveryPaymentInfo", input);
    record<ProductionSector>("ProductionSector", input);
    record<GarcomOrderSummary>("GarcomOrderSummary", input);
    record<GarcomUpdate>("GarcomUpdate", input);
    record<PriceHistory>("PriceHistory", input);
    record<WaiterCommissionMember>("WaiterCommissionMember", input);
}

} // namespace

MESAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parsed = json::parse(mesavo::fuzz::text(data, size).toStdString());
    if (!parsed)
        return 0;
    readEverything(*parsed);
    // Records arrive inside lists and frames too: each element of an array or object is read on its own.
    if (parsed->is_structured())
        for (const Json& element : *parsed)
            if (element.is_object())
                readEverything(element);
    return 0;
}
