/*
 * Carries this device's own settings into a backup payload and back. Writing, localSettingsMembers
 * collects groups from the preference store and AppState; reading, readLocalSettings checks the
 * same groups and gathers a LocalSettingsPlan without storing anything, and addTo later puts the
 * plan's writes into a batch. Tables of Mirrored rows drive both directions for plain preferences,
 * while sector printers, team, currency, language and cover have code of their own. A missing
 * member leaves the local setting alone, whereas null in a mirrored member removes it. Content of
 * a wrong type throws BackupContentError, so a bad payload fails while there is only a plan.
 */
#include "backup/backup_local_settings.h"

#include "backup/backup_exception.h"
#include "backup/backup_log.h"
#include "lan/local_net_trusted_devices_registry.h"
#include "models/localization_preferences.h"
#include "models/production_sector.h"
#include "state/app_state.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"

#include <limits>

namespace mesavo::backup {

namespace {

// Chooses the store getter in storedValue and the JSON type that readMirrored demands, so a new
// kind needs a case in both switches.
enum class Kind { text, integer, boolean };

// One member of a group that mirrors a preference: the stored value, or null where it is unset.
struct Mirrored {
    const char* member;
    QString key;
    Kind kind;
    // Inclusive bounds, checked in readMirrored for integers; rows of the other kinds leave them
    // at their defaults.
    qint64 min = std::numeric_limits<qint64>::min();
    qint64 max = std::numeric_limits<qint64>::max();
};

// The printer and receipt preferences as the printer settings and the production printers store them.
const QList<Mirrored>& printerMembers()
{
    // One row serves both directions: a preference added here is written to backups and read from
    // them with no other change. Renaming a member makes payloads written under the old name count
    // as leaving it out, so the restore would silently keep the local value.
    static const QList<Mirrored> members{
        {"desktopPrinter", prefkeys::desktopWindowsPrinterUrl, Kind::text},
        // The widths the setup wizard and the printer settings accept.
        {"paperWidth", QStringLiteral("cupom_largura"), Kind::integer, 1, 200},
        {"receiptFooterEnabled", QStringLiteral("loja_footer_enabled"), Kind::boolean},
        {"receiptFooterRotate", QStringLiteral("loja_footer_rotate"), Kind::boolean},
        {"receiptFooter1", QStringLiteral("loja_footer1"), Kind::text},
        {"receiptFooter2", QStringLiteral("loja_footer2"), Kind::text},
        {"receiptFooter3", QStringLiteral("loja_footer3"), Kind::text},
        {"legalNoteEnabled", QStringLiteral("loja_legal_enabled"), Kind::boolean},
        {"legalNote", QStringLiteral("loja_legal_text"), Kind::text},
        {"productionDefaultPrinter", prefkeys::productionDefaultPrinter, Kind::text},
    };
    return members;
}
// Kept out of the table because its forms differ: one encoded text in the store, an object of
// sector to printer id in the payload.
constexpr const char* kSectorPrinters = "sectorPrinters";

// The reminder settings as the cash reminder service stores them (not its marks of reminders shown).
const QList<Mirrored>& reminderMembers()
{
    // The bounds include both ends: a closing hour of 23 passes and 24 is refused, and the first
    // warning can wait up to 168 hours, one week.
    static const QList<Mirrored> members{
        {"enabled", QStringLiteral("cash_reminders_enabled_v1"), Kind::boolean},
        {"firstWarningHours", QStringLiteral("cash_reminders_warning_hours_v1"), Kind::integer, 1, 24 * 7},
        {"overnightEnabled", QStringLiteral("cash_reminders_overnight_v1"), Kind::boolean},
        {"closingHour", QStringLiteral("cash_reminders_closing_hour_v1"), Kind::integer, 0, 23},
        {"closingMinute", QStringLiteral("cash_reminders_closing_minute_v1"), Kind::integer, 0, 59},
    };
    return members;
}

// A single row outside any table, since the rest of the waiters group comes from AppState. Zero is
// accepted, negative hours are refused.
const Mirrored kTrustPeriod{"trustPeriodHours", QString::fromLatin1(lan::kTrustPeriodHoursKey), Kind::integer, 0,
                            std::numeric_limits<qint64>::max()};
const QString kCoverKey = QStringLiteral("loja_cover_path");

Json storedValue(const PreferenceStore& store, const Mirrored& m)
{
    // An unset preference and one stored with another type both end as null, which readMirrored
    // turns into a removal on the restoring device.
    try {
        switch (m.kind) {
        case Kind::text:
            if (const auto v = store.getString(m.key))
                return json::text(*v);
            break;
        case Kind::integer:
            if (const auto v = store.getInt(m.key))
                return Json(*v);
            break;
        case Kind::boolean:
            if (const auto v = store.getBool(m.key))
                return Json(*v);
            break;
        }
    } catch (const PreferenceTypeError&) {
        // A damaged value travels as unset rather than failing the whole backup.
    }
    return nullptr;
}

Json mirrorGroup(const PreferenceStore& store, const QList<Mirrored>& members)
{
    Json group = Json::object();
    // Unset members are written as null rather than left out. Left out, they would let an old
    // value on the restoring device survive, because readMirrored skips what it does not find.
    for (const auto& m : members)
        group[m.member] = storedValue(store, m);
    return group;
}

// A member left out leaves its preference; null removes it; a value must have the member's type.
void readMirrored(const Json& group, const char* groupKey, const Mirrored& m, QList<PreferenceWrite>& writes)
{
    const Json* v = json::find(group, m.member);
    if (!v)
        return;
    const QString where = QString::fromLatin1(groupKey) + QLatin1Char('.') + QString::fromLatin1(m.member);
    if (v->is_null()) {
        // The empty alternative is the mark for removal: addTo turns it into batch.remove.
        writes.append({m.key, std::monostate{}});
        return;
    }
    switch (m.kind) {
    case Kind::text:
        if (!v->is_string())
            refusePayloadValue(where, QStringLiteral("texto"), *v);
        writes.append({m.key, json::fromUtf8(v->get<std::string>())});
        return;
    case Kind::boolean:
        if (!v->is_boolean())
            refusePayloadValue(where, QStringLiteral("verdadeiro/falso"), *v);
        writes.append({m.key, v->get<bool>()});
        return;
    case Kind::integer: {
        if (!json::isInteger(v))
            refusePayloadValue(where, QStringLiteral("inteiro"), *v);
        // An unsigned number above the signed range wraps to a negative one: 18446744073709551615
        // becomes -1. The range check below then refuses it, as the integer rows have minimums of
        // 0 or 1; a row with the default minimum would let it through.
        const qint64 n = v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
        if (n < m.min || n > m.max)
            throw BackupContentError(QString::fromUtf8("Conteúdo inesperado em \"%1\": %2 fora do intervalo")
                                         .arg(where)
                                         .arg(n)
                                         .toStdString());
        writes.append({m.key, n});
        return;
    }
    }
}

const Json* groupAt(const Json& payload, const char* key)
{
    // For a group that is not there the caller skips the whole block, so none of its preferences
    // is touched.
    const Json* v = json::find(payload, key);
    return json::isAbsent(v) ? nullptr : v; // the type was checked with the payload's shape
}

// A code the program knows, "auto" or null; another text leaves the local choice (a newer program's).
std::optional<std::optional<QString>> readCode(const Json& group, const char* groupKey, const char* member,
                                               const std::function<std::optional<QString>(const std::optional<QString>&)>& normalize,
                                               BackupLog& log)
{
    // The result has two layers: an empty outer optional means change nothing, an empty inner one
    // means the automatic choice, and a filled inner one holds the normalized code.
    const Json* v = json::find(group, member);
    if (!v)
        return std::nullopt;
    if (v->is_null())
        return std::optional<QString>();
    if (!v->is_string())
        refusePayloadValue(QString::fromLatin1(groupKey) + QLatin1Char('.') + QString::fromLatin1(member), QStringLiteral("texto"), *v);
    const QString text = json::fromUtf8(v->get<std::string>());
    if (const auto code = normalize(text))
        return std::optional<QString>(*code);
    // Reached when normalize knows no such code. Case and surrounding spaces do not matter here,
    // so " Auto " counts as automatic.
    if (text.trimmed().compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return std::optional<QString>();
    // Unlike a value of the wrong type, an unknown text does not stop the restore; it is logged
    // and the rest goes on.
    log.log(QStringLiteral("Valor desconhecido ignorado em ") + QString::fromLatin1(groupKey) + QLatin1Char('.') +
            QString::fromLatin1(member) + QStringLiteral(": ") + text);
    return std::nullopt;
}

} // namespace

void refusePayloadValue(const QString& where, const QString& expected, const Json& found)
{
    QString type;
    // The message names the place and the two types but not the value itself. The three number
    // forms share one word, so a 1 where a boolean belongs reads as expected "verdadeiro/falso",
    // found "número".
    switch (found.type()) {
    case Json::value_t::string: type = QStringLiteral("texto"); break;
    case Json::value_t::boolean: type = QStringLiteral("verdadeiro/falso"); break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: type = QString::fromUtf8("número"); break;
    case Json::value_t::array: type = QStringLiteral("lista"); break;
    case Json::value_t::object: type = QStringLiteral("objeto"); break;
    case Json::value_t::null: type = QStringLiteral("nulo"); break;
    default: type = QStringLiteral("outro"); break;
    }
    throw BackupContentError(QString::fromUtf8("Conteúdo inesperado em \"%1\": esperado %2, encontrado %3")
                                 .arg(where, expected, type)
                                 .toStdString());
}

QList<std::pair<const char*, Json>> localSettingsMembers(const AppState& state, const PreferenceStore& store)
{
    QList<std::pair<const char*, Json>> out;

    Json printer = mirrorGroup(store, printerMembers());
    // Null and an empty object differ on restore: null removes the preference, while an object
    // without sectors stores an encoded empty map. A stored value of another type makes getString
    // throw before the assignment, so it stays null.
    Json sectors = nullptr;
    try {
        if (const auto text = store.getString(prefkeys::productionSectorPrinters)) {
            sectors = Json::object();
            for (const auto& [sector, printerId] : decodeSectorPrinterIds(text))
                sectors[json::utf8(sector)] = json::text(printerId);
        }
    } catch (const PreferenceTypeError&) {
    }
    printer[kSectorPrinters] = std::move(sectors);
    out.append({localkeys::printerSettings, std::move(printer)});

    out.append({localkeys::cashReminders, mirrorGroup(store, reminderMembers())});

    Json waiters = Json::object();
    waiters["paymentsEnabled"] = state.waiterPaymentsEnabled();
    waiters[kTrustPeriod.member] = storedValue(store, kTrustPeriod);
    // The array is written even without members, so that restoring it gives an empty team instead
    // of leaving the local one.
    Json team = Json::array();
    for (const auto& member : state.waiterCommissionMembers())
        team.push_back(member.toJson());
    waiters["team"] = std::move(team);
    out.append({localkeys::waiters, std::move(waiters)});

    Json localization = Json::object();
    // Null in either member is read back by readCode as the automatic choice.
    localization["businessCurrency"] = json::textOrNull(state.businessCurrencyCode());
    localization["language"] = json::textOrNull(state.appLocaleCode());
    out.append({localkeys::localization, std::move(localization)});

    // Only the path is written here. A null cover makes the restore leave the local one, unlike
    // null in a mirrored member.
    Json cover = nullptr;
    try {
        cover = json::textOrNull(store.getString(kCoverKey));
    } catch (const PreferenceTypeError&) {
    }
    out.append({localkeys::menuCoverPath, std::move(cover)});
    return out;
}

void LocalSettingsPlan::addTo(PreferenceBatch& batch) const
{
    // The held type picks the setter. The last branch takes the empty alternative, so a new type
    // added to the variant needs its own branch before it, or its value would become a removal.
    for (const auto& w : writes) {
        if (std::holds_alternative<QString>(w.value))
            batch.setString(w.key, std::get<QString>(w.value));
        else if (std::holds_alternative<qint64>(w.value))
            batch.setInt(w.key, std::get<qint64>(w.value));
        else if (std::holds_alternative<bool>(w.value))
            batch.setBool(w.key, std::get<bool>(w.value));
        else
            batch.remove(w.key);
    }
}

LocalSettingsPlan readLocalSettings(const Json& payload, const std::function<bool(const QString&)>& keepPicture,
                                    BackupLog& log)
{
    // Local until the end: a throw from any group below discards what was gathered so far,
    // including groups that read well.
    LocalSettingsPlan plan;

    if (const Json* printer = groupAt(payload, localkeys::printerSettings)) {
        log.log(QString::fromUtf8("Restaurando configurações de impressão..."));
        for (const auto& m : printerMembers())
            readMirrored(*printer, localkeys::printerSettings, m, plan.writes);
        if (const Json* sectors = json::find(*printer, kSectorPrinters)) {
            const QString where = QString::fromLatin1(localkeys::printerSettings) + QStringLiteral(".") +
                                  QString::fromLatin1(kSectorPrinters);
            if (sectors->is_null()) {
                plan.writes.append({prefkeys::productionSectorPrinters, std::monostate{}});
            } else {
                if (!sectors->is_object())
                    refusePayloadValue(where, QStringLiteral("objeto"), *sectors);
                OrderedMap<QString, QString> map;
                for (auto it = sectors->begin(); it != sectors->end(); ++it) {
                    if (!it.value().is_string())
                        refusePayloadValue(where, QStringLiteral("texto"), it.value());
                    const QString printerId = json::fromUtf8(it.value().get<std::string>());
                    // A sector with an empty printer id is dropped, so {"a": "", "b": "p1"} stores
                    // only b. The whole map replaces the stored one, which leaves a without a
                    // printer of its own.
                    if (!printerId.isEmpty())
                        map.insert(json::fromUtf8(it.key()), printerId);
                }
                plan.writes.append({prefkeys::productionSectorPrinters, encodeSectorPrinterIds(map)});
            }
        }
    }

    if (const Json* reminders = groupAt(payload, localkeys::cashReminders)) {
        log.log(QString::fromUtf8("Restaurando lembretes de caixa..."));
        for (const auto& m : reminderMembers())
            readMirrored(*reminders, localkeys::cashReminders, m, plan.writes);
    }

    if (const Json* waiters = groupAt(payload, localkeys::waiters)) {
        log.log(QString::fromUtf8("Restaurando configurações dos garçons..."));
        if (const Json* payments = json::find(*waiters, "paymentsEnabled"); !json::isAbsent(payments)) {
            if (!payments->is_boolean())
                refusePayloadValue(QStringLiteral("waiters.paymentsEnabled"), QStringLiteral("verdadeiro/falso"), *payments);
            // Kept twice: as a field of the plan for whoever applies it, and as a write for the
            // store.
            plan.waiterPaymentsEnabled = payments->get<bool>();
            plan.writes.append({prefkeys::waiterPaymentsEnabled, *plan.waiterPaymentsEnabled});
        }
        // readMirrored appends one write for a value or a null and none for a missing member, so
        // growth of the list shows that the payload spoke of the period. Nothing else may append
        // between these two counts.
        const qsizetype before = plan.writes.size();
        readMirrored(*waiters, localkeys::waiters, kTrustPeriod, plan.writes);
        plan.trustPeriodGiven = plan.writes.size() > before;
        if (const Json* team = json::find(*waiters, "team"); !json::isAbsent(team)) {
            if (!team->is_array())
                refusePayloadValue(QStringLiteral("waiters.team"), QStringLiteral("lista"), *team);
            QList<WaiterCommissionMember> members;
            // One bad element costs only itself: it is counted in skippedTeamMembers and the loop
            // goes on.
            for (const Json& e : *team) {
                if (!e.is_object()) {
                    ++plan.skippedTeamMembers;
                    continue;
                }
                try {
                    WaiterCommissionMember m = WaiterCommissionMember::fromJson(e);
                    // As the team's own store reads it: a member needs an id and a name.
                    if (m.id.isEmpty() || m.name.trimmed().isEmpty()) {
                        ++plan.skippedTeamMembers;
                        continue;
                    }
                    members.append(std::move(m));
                } catch (const std::exception& ex) {
                    log.log(QString::fromUtf8("Erro ao restaurar membro da equipe: ") + errorText(ex));
                    ++plan.skippedTeamMembers;
                }
            }
            // Of three elements with one readable, the team gets one member and two are counted as
            // skipped. With none readable the payload is refused, since going on would replace the
            // team with nobody. A list that was empty from the start is a valid empty team.
            if (!team->empty() && members.isEmpty())
                throw BackupContentError(
                    QString::fromUtf8("Nenhum registro legível em \"waiters.team\" (%1 elementos)").arg(team->size()).toStdString());
            log.log(QString::fromUtf8("%1 membros da equipe restaurados").arg(members.size()));
            plan.team = std::move(members);
        }
    }

    if (const Json* localization = groupAt(payload, localkeys::localization)) {
        log.log(QString::fromUtf8("Restaurando moeda e idioma..."));
        plan.businessCurrencyCode = readCode(*localization, localkeys::localization, "businessCurrency",
                                             &LocalizationPreferences::normalizeCurrencyCode, log);
        plan.appLocaleCode = readCode(*localization, localkeys::localization, "language",
                                      &LocalizationPreferences::normalizeLocaleCode, log);
        // The first test asks whether the payload decides the currency at all, the second whether
        // it names a code or the automatic choice.
        if (plan.businessCurrencyCode) {
            if (*plan.businessCurrencyCode)
                plan.writes.append({prefkeys::businessCurrencyCode, **plan.businessCurrencyCode});
            else // kept as "auto": removed, the restored data would make it reais at the next start
                plan.writes.append({prefkeys::businessCurrencyCode, LocalizationPreferences::automaticCode()});
        }
        // For the language the automatic choice is stored as an absent preference, unlike the
        // currency above.
        if (plan.appLocaleCode) {
            if (*plan.appLocaleCode)
                plan.writes.append({prefkeys::appLocaleCode, **plan.appLocaleCode});
            else
                plan.writes.append({prefkeys::appLocaleCode, std::monostate{}});
        }
    }

    // The cover as the logo: a path that is one of the package's pictures or of the program's own files.
    if (const Json* cover = groupAt(payload, localkeys::menuCoverPath); cover && cover->is_string()) {
        const QString path = json::fromUtf8(cover->get<std::string>());
        // The caller's predicate decides which paths may stay. A refused path adds no write, so
        // the current cover remains and the restore continues.
        if (keepPicture(path))
            plan.writes.append({kCoverKey, path});
        else
            log.log(QStringLiteral("Capa ignorada fora das pastas do app"));
    }
    return plan;
}

} // namespace mesavo::backup
