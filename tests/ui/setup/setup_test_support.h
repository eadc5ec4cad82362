/*
 * Shared helpers for the setup screens' tests. A test drives a screen, then turns the event loop
 * with the bounded wait until the screen reports the expected state. The gate, the diagnostic
 * builder and the in-memory PIN store stand in for slow, varied or failing answers, steered by
 * plain public members.
 */
#pragma once

#include "../shell/shell_fixture.h"

#include "kit/animations.h"
#include "kit/snackbar.h"
#include "lan/local_net_platform.h"
#include "models/diagnostics.h"

#include <QDeadlineTimer>
#include <QObject>
#include <functional>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace mesavo::test {

// Holds a fake's answer until released.
class SetupGate : public QObject {
    Q_OBJECT
public:
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// The condition is checked before the first turn and once more after the deadline, so one that
// comes true in the last turn still counts.
inline bool setupWaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Without a running event loop processEvents leaves deleteLater objects alive, and a wait
        // for a page to be gone would time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

inline DiagnosticResult setupDiagResult(const QString& id, DiagnosticStatus status, DiagnosticRelevance relevance,
                                        const QString& section = QStringLiteral("operations"),
                                        std::optional<QString> target = std::nullopt, bool operational = false,
                                        std::optional<QString> actionLabel = std::nullopt, QString details = {})
{
    DiagnosticResult r;
    r.check.id = id;
    r.check.title = QStringLiteral("Titulo ") + id;
    r.check.description = QStringLiteral("Descricao ") + id;
    r.check.section = section;
    r.check.actionKey = std::move(target);
    r.status = status;
    r.relevance = relevance;
    r.summary = QStringLiteral("Mensagem ") + id;
    r.details = std::move(details);
    r.operational = operational;
    r.actionLabel = std::move(actionLabel);
    return r;
}

class SetupMemoryPinStore : public lan::LocalNetPinStore {
public:
    QString pin;
    int writes = 0;
    bool failWrites = false;
    bool failReads = false; // as when the keyring's unlock prompt is cancelled
    QCoro::Task<QString> readPin() override
    {
        if (failReads)
            throw std::runtime_error("chaveiro bloqueado");
        co_return pin;
    }
    QCoro::Task<void> writePin(QString value) override
    {
        // Thrown before the count and the value change, so a failed write leaves both as they
        // were.
        if (failWrites)
            throw std::runtime_error("chaveiro fechado");
        ++writes;
        pin = value;
        co_return;
    }
};

} // namespace mesavo::test
