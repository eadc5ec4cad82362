/*
 * Keeps two things in the preference store: the program's mode with its device id, and the update
 * marks of orders. setMode writes the store before it changes memory. Marks go the other way:
 * markUpdate changes memory and queues a save, clearUpdates saves directly, and the destructor
 * writes what is still waiting. Exceptions derived from std::exception are caught and traced in
 * the load and save methods, so callers get no error from them.
 */
#include "state/app_mode_manager.h"

#include "models/clock.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include <QRandomGenerator>

namespace mesavo {

namespace {
// The shell's trace rule for these two managers: failures only, in any case.
void mainTrace(const QString& message)
{
    // Callers pass their success messages too; "DeviceId gerado" holds none of the three words and
    // is dropped, "Erro ao salvar modo" goes through.
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("erro")) || lower.contains(QLatin1String("error")) || lower.contains(QLatin1String("falha")))
        appTrace(message);
}
} // namespace

QString toStorage(AppMode mode) { return mode == AppMode::garcom ? QStringLiteral("garcom") : QStringLiteral("servidor"); }
QString diagnosticText(AppMode mode) { return QStringLiteral("AppMode.") + toStorage(mode); }

QString AppModeManager::generateDeviceId()
{
    // The id is a waiter terminal's credential with the host: 128 bits from the system's random source, never
    // anything a neighbour could work out (an install time, say).
    quint32 words[4];
    // Four 32-bit words are 16 bytes, so the id is "mesavo_" and 32 hex digits.
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    return QStringLiteral("mesavo_") + QString::fromLatin1(bytes.toHex());
}

void AppModeManager::loadMode()
{
    try {
        const auto stored = m_store.getString(prefkeys::appMode);
        // An absent or unfamiliar value also gives servidor. A stored "kts" is then rewritten, so
        // that the store agrees with the mode in use.
        m_mode = stored == QLatin1String("garcom") ? AppMode::garcom : AppMode::servidor;
        if (stored == QLatin1String("kts"))
            m_store.setString(prefkeys::appMode, QStringLiteral("servidor"));
        const auto id = m_store.getString(prefkeys::deviceId);
        if (id && !id->isEmpty()) {
            m_deviceId = *id;
            mainTrace(QStringLiteral("[AppModeManager] DeviceId carregado"));
        } else {
            // Set before the write, so that a failing store still leaves this run with an id.
            m_deviceId = generateDeviceId();
            m_store.setString(prefkeys::deviceId, *m_deviceId);
            mainTrace(QStringLiteral("[AppModeManager] DeviceId gerado"));
        }
        mainTrace(QStringLiteral("[AppModeManager] Modo carregado: ") + diagnosticText(m_mode));
    } catch (const std::exception& e) {
        mainTrace(QStringLiteral("[AppModeManager] Erro ao carregar modo: ") + QString::fromUtf8(e.what()));
        m_mode = AppMode::servidor;
    }
}

void AppModeManager::setMode(AppMode mode)
{
    try {
        // The write comes first: if it throws, m_mode keeps its old value and does not run ahead
        // of the store.
        m_store.setString(prefkeys::appMode, toStorage(mode));
        m_mode = mode;
        mainTrace(QStringLiteral("[AppModeManager] Modo salvo: ") + diagnosticText(mode));
    } catch (const std::exception& e) {
        mainTrace(QStringLiteral("[AppModeManager] Erro ao salvar modo: ") + QString::fromUtf8(e.what()));
    }
}

void GarcomUpdatesManager::markUpdate(const QString& orderId, GarcomUpdateType type, std::optional<int> itemIndex,
                                      std::optional<QString> itemProductId)
{
    // m_order lists each marked order once, by first mark. The test must precede the operator[]
    // below, which inserts the key.
    if (!m_updates.contains(orderId))
        m_order << orderId;
    m_updates[orderId].append(GarcomUpdate{type, Clock::now(), std::move(itemProductId), itemIndex});
    scheduleSave();
    if (m_notify)
        m_notify();
}

// A queued call is dropped once its context object is gone, so a save still waiting has to be
// written here.
GarcomUpdatesManager::~GarcomUpdatesManager() { flushPendingSave(); }

// Marks made before the event loop runs again share one write: three markUpdate calls in a row
// queue a single flush.
void GarcomUpdatesManager::scheduleSave()
{
    if (m_savePending)
        return;
    m_savePending = true;
    QMetaObject::invokeMethod(&m_saveContext, [this] { flushPendingSave(); }, Qt::QueuedConnection);
}

void GarcomUpdatesManager::flushPendingSave()
{
    if (!m_savePending)
        return;
    m_savePending = false;
    saveToPrefs();
}

void GarcomUpdatesManager::clearUpdates(const QString& orderId)
{
    // An order without marks causes neither a save nor a notification.
    if (!m_updates.remove(orderId))
        return;
    m_order.removeAll(orderId);
    m_savePending = false; // this save writes the marks as they are now
    saveToPrefs();
    if (m_notify)
        m_notify();
}

bool GarcomUpdatesManager::hasUpdates(const QString& orderId) const { return !m_updates.value(orderId).isEmpty(); }

bool GarcomUpdatesManager::hasItemUpdate(const QString& orderId, const QString& productId, int itemIndex) const
{
    return getItemUpdateType(orderId, productId, itemIndex).has_value();
}

std::optional<GarcomUpdateType> GarcomUpdatesManager::getItemUpdateType(const QString& orderId, const QString& productId,
                                                                        int itemIndex) const
{
    const auto updates = m_updates.value(orderId);
    // Marks are appended, so walking backwards finds the newest match. Product and index must both
    // agree; a mark lacking either one never matches.
    for (auto it = updates.crbegin(); it != updates.crend(); ++it)
        if (it->productId == productId && it->itemIndex == itemIndex)
            return it->type;
    return std::nullopt;
}

void GarcomUpdatesManager::loadFromPrefs()
{
    try {
        const auto text = m_store.getString(prefkeys::pendingGarcomUpdates);
        if (!text)
            return;
        auto value = json::parse(text->toStdString());
        if (!value || !value->is_object())
            throw JsonReadError("not an object");
        // Reached only once the text has parsed as an object, so an absent or unreadable text
        // leaves the marks in memory untouched.
        m_updates.clear();
        m_order.clear();
        for (auto it = value->begin(); it != value->end(); ++it) {
            if (!it.value().is_array())
                throw JsonReadError("not a list");
            const QString id = json::fromUtf8(it.key());
            QList<GarcomUpdate> list;
            for (const auto& element : it.value())
                list.append(GarcomUpdate::fromJson(element));
            // Both containers are filled after the whole list has been read, which keeps them in
            // step: an order with a bad element enters neither, while those read before it stay.
            m_order << id;
            m_updates.insert(id, list);
        }
    } catch (const std::exception& e) {
        mainTrace(QStringLiteral("[GarcomUpdatesManager] Erro ao carregar: ") + QString::fromUtf8(e.what()));
    }
}

// Writes the full set of marks each time, replacing the stored text. The catch matters because the
// destructor can get here, and an exception leaving a destructor would end the program.
void GarcomUpdatesManager::saveToPrefs()
{
    try {
        Json object = Json::object();
        for (const QString& id : m_order) {
            Json list = Json::array();
            for (const auto& update : m_updates.value(id))
                list.push_back(update.toJson());
            object[json::utf8(id)] = std::move(list);
        }
        m_store.setString(prefkeys::pendingGarcomUpdates, QString::fromStdString(object.dump()));
    } catch (const std::exception& e) {
        mainTrace(QStringLiteral("[GarcomUpdatesManager] Erro ao salvar: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace mesavo
