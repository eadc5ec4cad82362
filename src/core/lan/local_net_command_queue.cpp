/*
 * Runs queued commands one at a time in a single coroutine loop. The first enqueue on an idle
 * queue starts the loop; later ones only append, and the loop picks them up before it ends. Each
 * command ends in its complete callback with either a result or an exception, except when it is to
 * be retried.
 */
#include "lan/local_net_command_queue.h"

namespace mesavo::lan {

QString commandFailureText(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido");
}

LocalNetCommandQueueService::LocalNetCommandQueueService(LogSink log, Runner runner)
    : m_log(std::move(log)), m_runner(std::move(runner))
{
}

LocalNetCommandQueueService::~LocalNetCommandQueueService() { *m_alive = false; }

void LocalNetCommandQueueService::enqueue(LocalNetCommandItemPtr item)
{
    // Copied first because the item is moved away before the log line needs its type.
    const QString type = item->type;
    m_items.push_back(std::move(item));
    m_log(QStringLiteral("📥 Comando enfileirado: %1 (fila: %2)").arg(type).arg(m_items.size()));
    if (!m_processing)
        process(); // not waited for
}

void LocalNetCommandQueueService::requeueFront(LocalNetCommandItemPtr item) { m_items.push_front(std::move(item)); }

QCoro::Task<void> LocalNetCommandQueueService::process()
{
    if (m_processing || m_items.empty())
        co_return;
    // Set before the first wait, so only one loop ever runs.
    m_processing = true;
    // The loop's own share of the flag stays readable after the service is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    m_log(QStringLiteral("⚙️ Processando fila de comandos..."));
    while (!m_items.empty()) {
        LocalNetCommandItemPtr item = m_items.front();
        m_items.pop_front();
        std::optional<LocalNetCommandResult> result;
        std::exception_ptr failure;
        try {
            auto call = m_runner(item);
            result = co_await call;
        } catch (...) {
            failure = std::current_exception();
        }
        // The service may have been destroyed during the wait; from here on its members would be
        // dangling, so the loop leaves without completing the item.
        if (!*alive)
            co_return;
        // Completion is skipped, so the sender is answered only by the run that finishes.
        if (result && result->retry)
            continue; // already back at the head
        if (failure)
            m_log(QStringLiteral("❌ Erro ao processar %1: %2").arg(item->type, commandFailureText(failure)));
        if (item->complete) {
            try {
                item->complete(result, failure);
            } catch (...) {
                // an answer that cannot be written never stops the queue
            }
        }
    }
    m_processing = false;
    m_log(QStringLiteral("✅ Fila de comandos processada"));
}

} // namespace mesavo::lan
