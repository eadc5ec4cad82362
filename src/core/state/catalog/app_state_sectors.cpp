// AppState's production sectors and waiter commission team.
#include "state/app_state.h"

#include "models/clock.h"
#include "state/state_argument_error.h"
#include "state/state_trace.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace mesavo {

namespace {
// While a waiter terminal shows the host's sectors, the real list is the one kept aside: a save stores it,
// never the temporary one.
void saveSectors(ProductionSectorRepository& repository, const CatalogStateStore& catalog)
{
    repository.save(catalog.sectorsBeforeInjection ? *catalog.sectorsBeforeInjection : catalog.productionSectors);
}

// Makes sortOrder follow the list position, starting at 0. It changes memory only; the caller
// saves.
void renumber(QList<ProductionSector>& sectors)
{
    for (int i = 0; i < sectors.size(); ++i)
        sectors[i].sortOrder = i;
}

// Only these two ids have a destination of their own. Any other, including the generated "sector_"
// ids, prints to the kitchen.
ProductionPrintDestination destinationFor(const QString& sectorId)
{
    if (sectorId == QLatin1String("beverages"))
        return ProductionPrintDestination::beverages;
    if (sectorId == QLatin1String("none"))
        return ProductionPrintDestination::none;
    return ProductionPrintDestination::kitchen;
}
// Who claims an unrated order, and at which rate; the first claim in the list's order wins, as if the changes
// had been saved one after the other.
struct CommissionClaim {
    // Filed on the orders the claim takes; for a new member it is the id generated in the same
    // save.
    QString memberId;
    QStringList waiterNames; // normalised
    // The rate before the change, which is what the old orders are given; 0 for a member who is
    // new.
    double previousRate;
};

// The unrated orders any claim reaches: by the creator's name, normalised, or by the member's id already filed.
// The index keeps names as written, so the stored names are normalised here and those that match are
// selected as written; each branch is one seek in the unrated orders' indexes, whatever the history holds.
OrderSelection unratedOrdersClaimed(const OrderHistory& history, const QList<CommissionClaim>& claims)
{
    // Sets, so a name or id shared by several claims is bound once.
    QSet<QString> names;
    QSet<QString> memberIds;
    for (const auto& claim : claims) {
        for (const QString& name : claim.waiterNames)
            names.insert(name);
        memberIds.insert(claim.memberId);
    }
    QStringList branches;
    QVariantList binds;
    // Adds one SELECT with a placeholder for each value: two creators give "created_by IN (?,?)"
    // and two binds. The binds are appended in the same order as the branches, so the positions
    // match in the joined statement. An empty list adds no branch.
    const auto branch = [&](const char* column, const QStringList& values) {
        if (values.isEmpty())
            return;
        QStringList marks;
        for (const QString& value : values) {
            marks << QStringLiteral("?");
            binds << value;
        }
        branches << QStringLiteral("SELECT seq FROM stored_order_index WHERE commission_percent IS NULL AND %1 IN (%2)")
                        .arg(QLatin1String(column), marks.join(QLatin1Char(',')));
    };
    // Several spellings that normalise to the same claimed name are all selected, each as it was
    // written.
    QStringList creators;
    for (const QString& written : history.unratedCreators())
        if (names.contains(WaiterCommissionMember::normalizeName(written)))
            creators << written;
    branch("created_by", creators);
    branch("commission_member_id", QStringList(memberIds.cbegin(), memberIds.cend()));
    // Each claim contributes a member id, so this happens only when there are no claims.
    if (branches.isEmpty())
        return OrderSelection::none();
    // UNION drops the duplicate when an order is found both by creator and by member id. The
    // predicate puts the same condition to an order object, and must be changed together with the
    // query; it captures the sets by value because it outlives this function.
    return OrderSelection::where_(QStringLiteral("seq IN (%1)").arg(branches.join(QStringLiteral(" UNION "))), binds,
                                  [names, memberIds](const GenericOrder& o) {
                                      return !o.waiterCommissionPercent
                                             && (names.contains(WaiterCommissionMember::normalizeName(o.createdBy))
                                                 || (o.waiterCommissionMemberId
                                                     && memberIds.contains(*o.waiterCommissionMemberId)));
                                  });
}

} // namespace

// Each sector change saves the list, then the state's listeners, the menu stream and the waiters' menu.
#define MESAVO_PERSIST_SECTORS()                                                                                      \
    do {                                                                                                               \
        saveSectors(m_sectorRepository, m_catalog);                                                                    \
        m_coordinator.notifyMenuChange([this] { notify(); }, m_sync);                                                  \
    } while (false)

QCoro::Task<> AppState::addProductionSector(QString name)
{
    // A name of blanks alone adds nothing and notifies nobody.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    ProductionSector sector;
    sector.id = QStringLiteral("sector_") + QString::number(Clock::currentEpochMicroseconds());
    sector.name = trimmed;
    // The size before the append, so the new sector sorts last: with sectors 0, 1 and 2 it gets 3.
    sector.sortOrder = int(m_catalog.productionSectors.size());
    sector.active = true;
    m_catalog.productionSectors.append(sector);
    MESAVO_PERSIST_SECTORS();
}

// Changes the first sector with the id and stops there; an unknown id ends without a save or a
// notification.
QCoro::Task<> AppState::updateProductionSector(QString id, std::optional<QString> name, std::optional<bool> active)
{
    for (auto& sector : m_catalog.productionSectors) {
        if (sector.id != id)
            continue;
        ProductionSector::Changes changes;
        // A missing or blank name is left out of the changes, so a sector cannot be renamed to
        // nothing.
        const QString trimmed = name ? name->trimmed() : QString();
        if (!trimmed.isEmpty())
            changes.name = trimmed;
        changes.active = active;
        sector = sector.copyWith(changes);
        MESAVO_PERSIST_SECTORS();
        co_return;
    }
}

// Categories of the removed sector move to the replacement, so that none is left pointing at an id
// that is gone.
QCoro::Task<> AppState::removeProductionSector(QString id, QString replacementSectorId)
{
    // Replacing a sector with itself would remove it and leave its categories on the removed id.
    if (id == replacementSectorId)
        co_return;
    m_catalog.productionSectors.removeIf([&](const ProductionSector& s) { return s.id == id; });
    for (auto& category : m_catalog.categories) {
        if (category.effectiveProductionSectorId() != id)
            continue;
        // The sector id and the print destination are set together, as the second is derived from
        // the first.
        category.productionSectorId = replacementSectorId;
        category.productionDestination = destinationFor(replacementSectorId);
    }
    // Categories and sectors are saved separately; the macro below writes only the sectors.
    m_catalogFacade->persistCategoriesAndNotifyMenu();
    MESAVO_PERSIST_SECTORS();
}

// Moving index 0 to 3 in A, B, C, D gives target 2 and the list B, C, A, D. Moving index 3 to 1
// keeps target 1 and gives A, D, B, C.
QCoro::Task<> AppState::reorderProductionSector(int oldIndex, int newIndex)
{
    auto& sectors = m_catalog.productionSectors;
    if (oldIndex < 0 || oldIndex >= sectors.size())
        co_return;
    // The index is given before the removal, as drag-and-drop lists do.
    int target = newIndex > oldIndex ? newIndex - 1 : newIndex;
    const auto moved = sectors.takeAt(oldIndex);
    // Clamped against the size after the removal, so an index past the end means last place: 9 in
    // a list of four becomes 8, then 3.
    target = std::clamp(target, 0, int(sectors.size()));
    sectors.insert(target, moved);
    // The sectors carry their old sortOrder with them, which would otherwise contradict the new
    // positions.
    renumber(sectors);
    MESAVO_PERSIST_SECTORS();
}

// An empty list stands for the default sectors. Given sectors keep the sortOrder they come with,
// as nothing is renumbered here.
QCoro::Task<> AppState::replaceProductionSectors(QList<ProductionSector> sectors)
{
    m_catalog.productionSectors = sectors.isEmpty() ? ProductionSectorRepository::defaultSectors() : sectors;
    MESAVO_PERSIST_SECTORS();
    co_return;
}

#undef MESAVO_PERSIST_SECTORS

// Only the first injection puts the current list aside. A second one, arriving while the first is
// shown, would otherwise keep the temporary sectors as the real ones. Nothing is saved.
void AppState::injectTemporaryProductionSectors(const QList<ProductionSector>& sectors)
{
    if (!m_catalog.sectorsBeforeInjection)
        m_catalog.sectorsBeforeInjection = m_catalog.productionSectors;
    m_catalog.productionSectors = sectors;
    notify();
}

// Listeners are told only if there was a list to put back.
void AppState::clearTemporaryProductionSectors()
{
    if (!m_catalog.sectorsBeforeInjection)
        return;
    clearTemporaryProductionSectorsQuiet();
    notify();
}

// Puts the real list back without telling the listeners, which is left to the caller. The reset
// matters as much as the copy: while the kept list exists, saveSectors stores it in place of
// productionSectors.
void AppState::clearTemporaryProductionSectorsQuiet()
{
    if (!m_catalog.sectorsBeforeInjection)
        return;
    m_catalog.productionSectors = *m_catalog.sectorsBeforeInjection;
    m_catalog.sectorsBeforeInjection.reset();
}

// Walks the team in order and tries each member's name before the aliases; the first match wins. A
// name that normalises to nothing matches nobody, even if some alias does the same.
std::optional<WaiterCommissionMember> AppState::waiterCommissionMemberForName(const QString& name) const
{
    const QString key = WaiterCommissionMember::normalizeName(name);
    if (key.isEmpty())
        return std::nullopt;
    for (const auto& member : m_team) {
        if (WaiterCommissionMember::normalizeName(member.name) == key)
            return member;
        for (const auto& alias : member.aliases)
            if (WaiterCommissionMember::normalizeName(alias) == key)
                return member;
    }
    return std::nullopt;
}

// A single change through the batch method. An accepted change yields one saved member and a
// refused one throws from the await, so first() has an element to return.
QCoro::Task<WaiterCommissionMember> AppState::updateWaiterCommissionRate(std::optional<QString> memberId, QString name,
                                                                         double commissionPercent,
                                                                         OrdersRepository::DaySums daySums)
{
    WaiterCommissionMember change;
    change.id = memberId.value_or(QString());
    change.name = name;
    change.commissionPercent = commissionPercent;
    auto task = updateWaiterCommissionRates({change}, daySums);
    const auto saved = co_await std::move(task);
    co_return saved.first();
}

// A failure derived from std::exception is traced and goes no further, so the caller carries on
// without the sums.
void AppState::sumDirtyOrderDays()
{
    try {
        m_ordersRepository.sumDirtyDays();
    } catch (const std::exception& e) {
        appTrace(QStringLiteral("[AppState] Erro ao somar os dias dos pedidos: ") + QString::fromUtf8(e.what()));
    }
}

// Works through the changes on a copy of the team, then stamps the old orders and stores both in
// one batch. The first invalid change stops the loop, but those before it are still saved: of
// three changes with the second at 120 percent, the first is stored, the third is not looked at,
// and the refusal is thrown at the end.
QCoro::Task<QList<WaiterCommissionMember>> AppState::updateWaiterCommissionRates(QList<WaiterCommissionMember> changes,
                                                                                 OrdersRepository::DaySums daySums)
{
    const auto names = [](const WaiterCommissionMember& m) {
        QStringList result{WaiterCommissionMember::normalizeName(m.name)};
        for (const auto& alias : m.aliases)
            result.append(WaiterCommissionMember::normalizeName(alias));
        return result;
    };
    QList<CommissionClaim> claims;
    QList<WaiterCommissionMember> team = m_team;
    QList<WaiterCommissionMember> saved;
    std::exception_ptr refusal;
    for (const auto& change : changes) {
        // Negated so that NaN is refused too; 0 and 100 are both accepted.
        if (!(change.commissionPercent >= 0 && change.commissionPercent <= 100)) {
            refusal = std::make_exception_ptr(StateArgumentError(QStringLiteral("commissionPercent"), change.commissionPercent,
                                                                 QStringLiteral("A comissão deve estar entre 0 e 100.")));
            break;
        }
        const QString key = WaiterCommissionMember::normalizeName(change.name);
        if (key.isEmpty()) {
            refusal = std::make_exception_ptr(
                StateArgumentError(QStringLiteral("name"), change.name, QStringLiteral("Informe o nome do garçom.")));
            break;
        }
        // Searches the working copy, so a member changed or added earlier in the same save is
        // found as that change left it. The first entry that matches by id, name or alias is
        // taken.
        int existingIndex = -1;
        for (int i = 0; i < team.size(); ++i) {
            if ((!change.id.isEmpty() && team[i].id == change.id) || names(team[i]).contains(key)) {
                existingIndex = i;
                break;
            }
        }
        // Copied out, because the entry is removed from the team below while its old values are
        // still in use.
        const std::optional<WaiterCommissionMember> existing =
            existingIndex >= 0 ? std::optional(team[existingIndex]) : std::nullopt;

        WaiterCommissionMember member;
        if (existing) {
            member.id = existing->id;
        } else {
            // Several new members in one save share a clock reading.
            const QString stamp = QStringLiteral("waiter_") + QString::number(Clock::currentEpochMicroseconds());
            member.id = stamp;
            const auto taken = [&team](const QString& id) {
                return std::any_of(team.cbegin(), team.cend(), [&id](const auto& m) { return m.id == id; });
            };
            // If "waiter_5" is taken, "waiter_5_2" is tried, then "waiter_5_3". The team already
            // holds the members added earlier in this loop.
            for (int n = 2; taken(member.id); ++n)
                member.id = stamp + QLatin1Char('_') + QString::number(n);
        }
        // A known member keeps the stored name, and the spelling given now joins the aliases.
        member.name = existing ? existing->name : change.name.trimmed();
        if (existing)
            member.aliases = existing->aliases;
        // Compared as written, so a spelling that differs only in case is added as an alias of its
        // own.
        if (!member.aliases.contains(change.name.trimmed()))
            member.aliases.append(change.name.trimmed());
        member.commissionPercent = change.commissionPercent;

        // The name given now and those the member had before, so orders sold under an old alias
        // are claimed too.
        QStringList waiterNames{key};
        if (existing)
            waiterNames.append(names(*existing));
        // A rate going from 5 to 10 claims the old orders at 5. If the same save then sets 12, a
        // second claim at 10 follows, but the first claim wins and the orders still get 5.
        claims.append({member.id, waiterNames, existing ? existing->commissionPercent : 0});
        // The changed member moves to the end of the team.
        if (existingIndex >= 0)
            team.removeAt(existingIndex);
        team.append(member);
        saved.append(member);
    }

    if (!saved.isEmpty()) {
        // Orders sold before the change keep the rate that applied to them: every unrated order a claim reaches,
        // memory's and stored.
        struct Stamp {
            GenericOrderPtr order;
            std::optional<QString> memberId;
        };
        // Remembers each order's former member id for the undo. The former rate needs no place
        // here, because only orders without one are stamped.
        std::vector<Stamp> stamped;
        const auto stamp = [&](const GenericOrderPtr& order) {
            // An order that has a rate keeps it, which also means the same object is not stamped
            // twice.
            if (order->waiterCommissionPercent)
                return false;
            const QString seller = WaiterCommissionMember::normalizeName(order->createdBy);
            for (const auto& claim : claims) {
                // A claim takes an order by the seller's name or by the member id already on it;
                // failing both, the next claim is tried.
                if (!claim.waiterNames.contains(seller) && order->waiterCommissionMemberId != claim.memberId)
                    continue;
                stamped.push_back({order, order->waiterCommissionMemberId});
                order->waiterCommissionMemberId = claim.memberId;
                order->waiterCommissionPercent = claim.previousRate;
                order->notifyListeners(); // named to the orders save: closed orders are not looked at otherwise
                return true;
            }
            return false;
        };
        const OrderSelection claimed = unratedOrdersClaimed(m_orderHistory, claims);
        QList<GenericOrderPtr> orders = m_orders.orders;
        OrderItemsById items = m_orders.items;
        std::vector<OrdersRepository::StoredRecord> restamped;
        // These held orders are only stamped, not added, because the list copied above already
        // contains memory's orders.
        if (const auto apart = m_orderHistory.ordersApart(claimed)) {
            // The stored orders memory does not hold change in their commission alone: written back in place.
            for (const auto& order : apart->held.orders)
                stamp(order);
            // Only records a claim really took are written back.
            for (const auto& record : apart->stored)
                if (stamp(record.order))
                    restamped.push_back(record);
        } else {
            // Without a current index they are handed as other records of their ids, saved where they are.
            const OrdersSnapshot candidates = m_orderHistory.orders(claimed);
            // Tells memory's own order objects apart by address, as they are already in the list
            // to be saved.
            QSet<const GenericOrder*> held;
            held.reserve(m_orders.orders.size());
            for (const auto& order : m_orders.orders)
                held.insert(order.get());
            for (const auto& order : candidates.orders) {
                // The stamp has to come first: it must reach the held orders as well, and only
                // afterwards are those skipped so that they are not listed twice.
                if (!stamp(order) || held.contains(order.get()))
                    continue;
                orders.append(order);
                if (const auto lines = candidates.items.constFind(order->id); lines != candidates.items.cend())
                    items.insert(order->id, *lines);
            }
        }
        // The stamps and the team land together or not at all.
        try {
            PreferenceBatch batch;
            const auto ordersSaved = m_ordersRepository.addToBatch(batch, orders, items, daySums, restamped);
            m_teamRepository.addToBatch(batch, team);
            m_store.commit(batch);
            // Runs only after the commit, so the orders are not reported as saved when the write
            // fails.
            ordersSaved();
        } catch (...) {
            // Puts each order back as it was, and notifies again because its listeners were told
            // of the stamp.
            for (const auto& undone : stamped) {
                undone.order->waiterCommissionMemberId = undone.memberId;
                undone.order->waiterCommissionPercent.reset();
                undone.order->notifyListeners();
            }
            throw;
        }
        // Replaced only after the commit, so a failed save leaves the old team in memory.
        m_team = team;
        notify();
    }
    // Thrown last, when the changes accepted before the refusal are stored and shown; the caller
    // then gets the exception instead of the saved list.
    if (refusal)
        std::rethrow_exception(refusal);
    co_return saved;
}

} // namespace mesavo
