/*
 * Gives command executors checked payload values and a guarded way to change an order. The readers
 * throw on bad input, and when called inside a runLocked body those throws become its failure
 * result. runLocked either postpones the command because an id is held, or holds the ids across
 * the body's waits and releases them afterwards.
 */
#include "lan/local_net_command_context.h"

#include "lan/local_net_localizations.h"

#include <QTimer>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace mesavo::lan::payload {

namespace {
QString keyText(std::string_view key) { return QString::fromLatin1(key.data(), qsizetype(key.size())); }

void checkLength(const QString& value, std::string_view key, int maxLength)
{
    // The limit itself passes: with 200, a text of 200 UTF-16 units is accepted and one of 201
    // throws.
    if (value.size() > maxLength)
        throw LocalNetCommandError(QStringLiteral("Texto longo demais em %1 (máximo %2)").arg(keyText(key)).arg(maxLength));
}
} // namespace

QString requireText(const Json& payload, std::string_view key, int maxLength)
{
    QString value = json::requireText(payload, key);
    checkLength(value, key, maxLength);
    return value;
}

std::optional<QString> optionalText(const Json& payload, std::string_view key, int maxLength)
{
    auto value = json::optionalText(payload, key);
    if (value)
        checkLength(*value, key, maxLength);
    return value;
}

int requireQuantity(const Json& payload, std::string_view key)
{
    const qint64 value = json::requireInteger(payload, key);
    // Checked while still 64 bits wide, so the narrowing below cannot wrap: 100000 passes, 0 and
    // 100001 are refused.
    if (value < 1 || value > 100000)
        throw LocalNetCommandError(QStringLiteral("Quantidade inválida: %1").arg(value));
    return int(value);
}

std::optional<int> optionalInteger(const Json& payload, std::string_view key)
{
    const auto value = json::strictOptionalInteger(payload, key);
    if (!value)
        return std::nullopt;
    return json::toInt(*value, key);
}

double finiteNumberOr(const Json& payload, std::string_view key, double fallback)
{
    const Json* value = json::find(payload, key);
    if (json::isAbsent(value))
        return fallback;
    // Only a float can hold infinity or NaN, so integers skip this test; values of other types are
    // left to the strict reader below.
    if (value->is_number_float() && !std::isfinite(value->get<double>()))
        throw LocalNetCommandError(QStringLiteral("Valor inválido em %1").arg(keyText(key)));
    return json::strictOptionalNumber(payload, key).value_or(fallback);
}

std::optional<double> optionalWeight(const Json& payload, std::string_view key)
{
    const Json* value = json::find(payload, key);
    if (!json::isNumber(value))
        return std::nullopt;
    return value->get<double>();
}

} // namespace mesavo::lan::payload

namespace mesavo::lan {

QString actorName(const LocalNetCommandContext& context, const LocalNetCommandQueueItem& item)
{
    // A blank name counts as unknown, but an accepted one is returned untrimmed.
    if (context.clientNameByDeviceId)
        if (auto name = context.clientNameByDeviceId(item.deviceId); name && !name->trimmed().isEmpty())
            return *name;
    return localNetAppLocalizations()->uiGarcom();
}

// The texts are taken by value and live in the coroutine's frame; the context is a reference, so
// the caller must keep it alive until the task ends.
QCoro::Task<LocalNetCommandResult> runLocked(LocalNetCommandItemPtr item, const LocalNetCommandContext& context,
                                             QString orderId, std::optional<QString> productId, QString lockLine,
                                             QString releaseLine, QString busyMessage, QString missingStateMessage,
                                             std::function<QCoro::Task<LocalNetCommandResult>(AppState&)> body)
{
    LocalNetCommandLocks& locks = *context.locks;
    // No wait lies between this test and the inserts below, so no other command can take the same
    // ids in between.
    if (locks.orders.contains(orderId) || (productId && locks.products.contains(*productId))) {
        context.addLog(busyMessage);
        // The item goes back before the pause, so it stays ahead of commands that arrive
        // meanwhile.
        context.requeueFront(item);
        auto call = QCoro::sleepFor(context.retryPause);
        co_await call;
        LocalNetCommandResult postponed;
        postponed.retry = true;
        co_return postponed;
    }
    locks.orders.insert(orderId);
    if (productId)
        locks.products.insert(*productId);
    context.addLog(lockLine);
    LocalNetCommandResult result;
    try {
        // Tested inside the try so that a missing state also reaches the release below.
        if (!context.appState)
            throw LocalNetCommandError(missingStateMessage);
        auto call = body(*context.appState);
        result = co_await call;
    } catch (...) {
        // Nothing is rethrown: an exception leaving here would skip the release and keep the order
        // locked.
        result = LocalNetCommandResult::failure(commandFailureText(std::current_exception()));
    }
    locks.orders.remove(orderId);
    if (productId)
        locks.products.remove(*productId);
    context.addLog(releaseLine);
    co_return result;
}

} // namespace mesavo::lan
