/*
 * Keeps this device's list of online orders in step with the ordering service and moves orders
 * through their statuses. Timer ticks, socket messages, finished status changes and released holds
 * start sync(), which delivers the pending action, fetches the list, then announces, accepts,
 * imports and completes orders. A status change is written to one action file before it is sent,
 * so an unanswered one goes out again with the same request id. m_syncing and m_saving keep syncs,
 * status changes and settings requests apart. Coroutines test a shared m_alive flag after
 * suspending, before they touch the object again.
 */
#include "online/online_orders_service.h"

#include "models/catalogue_access.h"
#include "models/clock.h"
#include "online/online_menu_exception.h"
#include "online/online_menu_service.h"
#include "state/state_error.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace mesavo::online {

namespace onlineorders {

using Json = nlohmann::ordered_json;

const QString kAwaiting = QStringLiteral("awaiting_confirmation");
const QString kConfirmed = QStringLiteral("confirmed");

// The operator's texts, in the interface language of the moment they are formed.
std::unique_ptr<AppLocalizations> ordersTexts() { return catalogue::interfaceLanguage(); }

// True for the statuses between acceptance and the end of an order. Awaiting, completed, rejected,
// cancelled, expired and unknown statuses give false, so such orders are neither imported nor
// completed.
bool isActiveStatus(const QString& status)
{
    return status == kConfirmed || status == QLatin1String("preparing") || status == QLatin1String("ready")
        || status == QLatin1String("out_for_delivery");
}

// Gives an empty text for a value that is not an object, a missing key and a value that is not a
// string alike, so callers cannot tell these apart from an empty text.
QString textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString idOf(const Json& record) { return textOf(record, "id"); }
QString statusOf(const Json& record) { return textOf(record, "status"); }

// A whole number that fits an int; anything else makes the record malformed.
int wholeOf(const Json& value, const char* what)
{
    if (!value.is_number())
        throw JsonReadError(std::string("online order: ") + what + " is not a number");
    // The fraction is cut before the range test: 12.9 becomes 12, and 2147483647.5 becomes
    // 2147483647 and still fits. The test has to come before the cast, because converting a double
    // that does not fit an int is undefined.
    const double number = std::trunc(value.get<double>());
    if (!std::isfinite(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        throw JsonReadError(std::string("online order: ") + what + " is out of range");
    return int(number);
}

// Rethrowing is how the type behind an exception_ptr can be examined. The pointer must not be
// null, so callers pass the exception being handled or a pointer they have tested.
std::optional<OnlineMenuException> menuFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OnlineMenuException& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

// The first matching handler wins, so the specific types stand before std::exception. A
// JsonReadError's own English text is not shown: a quantity that is not a number reads as the
// general malformed-record message.
QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OnlineMenuException& failure) {
        return failure.message();
    } catch (const StateError& failure) {
        return failure.message();
    } catch (const JsonReadError&) {
        return ordersTexts()->onlineOrdersMalformedRecord();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return ordersTexts()->onlineOrdersUnknownFailure();
    }
}

// The ordered Json type keeps keys in insertion order and dump() adds no whitespace, so equal
// values built in the same order give equal bytes. The write methods rely on that when they
// compare texts.
QByteArray jsonText(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// Only top-level keys are merged: a record with status confirmed and version 1, given a reply with
// status preparing and version 2, takes both new values and keeps its customer and items. A nested
// object in the reply replaces the old one whole.
void mergeInto(Json& record, const Json& reply)
{
    if (!reply.is_object())
        return;
    for (auto it = reply.begin(); it != reply.end(); ++it)
        record[it.key()] = it.value();
}

// Runs a task nobody waits for; a failure is logged, never let out of the event loop.
void runOnlineDetached(QCoro::Task<> task, const char* context)
{
    // The lambda takes parameters and captures nothing, because parameters are moved into the
    // coroutine frame while captures would die with the temporary lambda at the first suspension.
    // Only the pointer of the context text is kept, so it has to be a literal or something that
    // lives as long.
    [](QCoro::Task<> running, const char* what) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            qWarning().noquote() << what << error.what();
        } catch (...) {
            qWarning().noquote() << what << "unknown error";
        }
    }(std::move(task), context);
}

} // namespace onlineorders

using namespace onlineorders;

// The device id, folder and intervals are read from the menu service once, here. Both timers are
// created but not started; that is left to startLoop() and scheduleReconnect().
OnlineOrdersService::OnlineOrdersService(OnlineMenuService& menu, OnlineOrdersCallbacks callbacks)
    : m_menu(menu), m_callbacks(std::move(callbacks)), m_deviceId(menu.onlineDeviceId()),
      m_folder(menu.onlineMenuDirectory()), m_tickInterval(menu.config().receiverTick),
      m_fullSyncAge(menu.config().receiverFullSyncAge), m_reconnectDelay(menu.config().receiverReconnectDelay),
      m_context(std::make_unique<QObject>())
{
    // Timers are children of m_context, and the lambdas that capture this are connected with
    // m_context as their receiver. Deleting that one object therefore removes the timers and cuts
    // the connections together.
    m_tick = new QTimer(m_context.get());
    m_status = ordersTexts()->onlineOrdersStatusConnecting();
    QObject::connect(m_tick, &QTimer::timeout, m_context.get(), [this] { tick(); });
    m_reconnect = new QTimer(m_context.get());
    // Single shot, so each connection loss leads to one attempt; a failed attempt arms the timer
    // again through scheduleReconnect().
    m_reconnect->setSingleShot(true);
    QObject::connect(m_reconnect, &QTimer::timeout, m_context.get(),
                     [this] { runOnlineDetached(connectSocket(), "OnlineOrders connect"); });
}

OnlineOrdersService::~OnlineOrdersService()
{
    // Coroutines may still be suspended when the object goes. They hold their own copy of the
    // shared flag, which turns false after this call, and so can find out without reading a
    // destroyed member.
    dispose();
    *m_alive = false;
}

// Ends a resumed coroutine by throwing Gone once the service is destroyed or disposed. The shared
// flag is tested first, so that m_disposed is not read from a destroyed object. Callers have to
// let Gone pass a catch-all handler.
void OnlineOrdersService::checkAlive(const std::shared_ptr<bool>& alive) const
{
    if (!*alive || m_disposed)
        throw Gone{};
}

void OnlineOrdersService::notify()
{
    if (!m_disposed)
        notifyListeners();
}

// May be called more than once; the destructor calls it too. The object stays readable afterwards,
// and suspended coroutines end at their next check. A pending action file is left on disk, to be
// sent by a later run.
void OnlineOrdersService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_tick)
        m_tick->stop();
    if (m_reconnect)
        m_reconnect->stop();
    if (m_socket) {
        // Ownership is released because the socket is deleted by the event loop, not at once. Its
        // signals are cut before close(), so closing does not call the handlers that would
        // schedule a reconnect.
        QWebSocket* socket = m_socket.release();
        socket->disconnect();
        socket->close();
        socket->deleteLater();
    }
    // This deletes both timers as children of the context, so the raw pointers are cleared right
    // after. reconnectPending(), tickRunning() and scheduleReconnect() test them for null.
    m_context.reset();
    m_tick = nullptr;
    m_reconnect = nullptr;
}

// --- files ---

QString OnlineOrdersService::ordersFilePath() const { return QDir(m_folder).filePath(m_deviceId + QStringLiteral("-orders.json")); }
QString OnlineOrdersService::closuresFilePath() const { return QDir(m_folder).filePath(m_deviceId + QStringLiteral("-closures.json")); }
// There is one action file per device, so at most one status change can be pending. Whoever writes
// a new one must first have drained the old one.
QString OnlineOrdersService::actionFilePath() const { return QDir(m_folder).filePath(m_deviceId + QStringLiteral("-action.json")); }
// The name is fixed, so a newer refusal takes the place of the one kept before.
QString OnlineOrdersService::refusedActionFilePath() const { return actionFilePath() + QStringLiteral(".refused"); }
QString OnlineOrdersService::printMarkerPath(const QString& orderId) const
{
    // The order id goes into the file name unchanged, so it has to be one that isPlainOrderId()
    // accepts. Device till1 and order A7 give till1-A7-print.
    return QDir(m_folder).filePath(m_deviceId + QLatin1Char('-') + orderId + QStringLiteral("-print"));
}

// QSaveFile writes to a temporary file and puts it in place on commit, so readers see the old text
// or the new one, not a half-written file. Failure is reported by the exception; the return value
// is always true.
bool OnlineOrdersService::writeWhole(const QString& path, const QByteArray& text)
{
    // The result is not tested here: a folder that could not be created makes the open below fail,
    // and that throws.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("online orders: cannot write " + QFileInfo(path).fileName().toStdString());
    m_bytesWritten += text.size();
    return true;
}

void OnlineOrdersService::writeClosures()
{
    // m_closures holds the order in which ids were added and is what gets saved; m_closureSet
    // holds the same ids for quick lookup. Code that adds an id has to put it in both.
    Json list = Json::array();
    for (const QString& id : m_closures)
        list.push_back(id.toStdString());
    const QByteArray text = jsonText(list);
    // The same text again changes nothing on disk; the queue itself only grows.
    if (text == m_lastClosuresText && QFile::exists(closuresFilePath()))
        return;
    writeWhole(closuresFilePath(), text);
    // Remembered only after the write succeeded. If writeWhole() throws, the old text stays here
    // and the next call tries the file again.
    m_lastClosuresText = text;
}

void OnlineOrdersService::writeOrders(const QList<Json>& records)
{
    Json list = Json::array();
    for (const Json& record : records)
        list.push_back(record);
    // The file holds the list as the service sent it. Later changes through replaceOrder() live in
    // m_orders only, until the next sync fetches the list again.
    const QByteArray text = jsonText(list);
    if (text == m_lastOrdersText && QFile::exists(ordersFilePath()))
        return;
    writeWhole(ordersFilePath(), text);
    m_lastOrdersText = text;
}

// Ids become part of file names and request paths. One to 128 ASCII letters, digits, underscores
// and hyphens pass; an empty id, or one with a slash or a dot, does not.
bool OnlineOrdersService::isPlainOrderId(const QString& id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return plain.match(id).hasMatch();
}

// Order A7 gives orders/A7/status. The characters isPlainOrderId() allows are left as they are by
// the encoding.
QString OnlineOrdersService::statusPath(const QString& orderId)
{
    return QStringLiteral("orders/") + QString::fromLatin1(QUrl::toPercentEncoding(orderId)) + QStringLiteral("/status");
}

// Tells whether sending the same change again would be pointless. A 404, or a 409 with no code,
// gives true and the action is set aside; a 500, a 401 or a failure without an HTTP status gives
// false and the action file stays for another try.
bool OnlineOrdersService::refusedForGood(const OnlineMenuException& failure)
{
    const int status = failure.httpStatus().value_or(0);
    if (status == 409) {
        // The three conflict codes have answers of their own (the action dropped with its text).
        const QString code = failure.code().value_or(QString());
        return code != QLatin1String("OTHER_RECEIVER_ACTIVE") && code != QLatin1String("ORDER_VERSION_CONFLICT")
            && code != QLatin1String("ORDER_TRANSITION_INVALID");
    }
    return status == 400 || status == 403 || status == 404;
}

std::optional<QString> OnlineOrdersService::statusLabel(const AppLocalizations& l10n, const QString& status)
{
    using Label = QString (AppLocalizations::*)() const;
    // The table holds member function pointers, not texts, so it can be built once and still
    // answer in whatever language the given texts have. An unknown status gives nullopt, and the
    // caller chooses what to show.
    static const QHash<QString, Label> labels{
        {QStringLiteral("awaiting_confirmation"), &AppLocalizations::onlineStatusAwaitingConfirmation},
        {QStringLiteral("confirmed"), &AppLocalizations::onlineStatusConfirmed},
        {QStringLiteral("preparing"), &AppLocalizations::onlineStatusPreparing},
        {QStringLiteral("ready"), &AppLocalizations::onlineStatusReady},
        {QStringLiteral("out_for_delivery"), &AppLocalizations::onlineStatusOutForDelivery},
        {QStringLiteral("completed"), &AppLocalizations::onlineStatusCompleted},
        {QStringLiteral("rejected"), &AppLocalizations::onlineStatusRejected},
        {QStringLiteral("cancelled"), &AppLocalizations::onlineStatusCancelled},
        {QStringLiteral("expired"), &AppLocalizations::onlineStatusExpired},
    };
    const auto it = labels.find(status);
    return it != labels.end() ? std::optional<QString>((l10n.*(*it))()) : std::nullopt;
}

std::optional<QString> OnlineOrdersService::statusLabel(const QString& status) { return statusLabel(*ordersTexts(), status); }

QMap<QString, QString> OnlineOrdersService::orderNotices() const
{
    // Starts from the step notes and adds the refusals. An order with both gets the step note
    // first and the refusal on the next line; an order with one of them gets that text alone.
    QMap<QString, QString> notices = m_stepNotes;
    for (auto it = m_refusalNotes.cbegin(); it != m_refusalNotes.cend(); ++it) {
        const QString step = notices.value(it.key());
        notices[it.key()] = step.isEmpty() ? it.value() : step + QLatin1Char('\n') + it.value();
    }
    return notices;
}

// Takes the refused change out of the way so that later drains are not stopped by it, and leaves a
// note for the order. The returned text equals the one stored in m_refusalNotes; changeStatus()
// depends on this to recognise a refusal that already shows on the order.
QString OnlineOrdersService::setAsideRefused(const QString& orderId, const Json& body, const OnlineMenuException& failure)
{
    const QString target = textOf(body, "status");
    const QString status = failure.httpStatus() ? QString::number(*failure.httpStatus()) : QStringLiteral("?");
    // Kept beside the live file, as a damaged one is: nothing is sent from it again.
    const QString aside = refusedActionFilePath();
    // QFile::rename does not replace an existing file, so the older refused one is removed first.
    // If the rename fails all the same, the live file is deleted, since otherwise the next drain
    // would send it again.
    QFile::remove(aside);
    if (!QFile::rename(actionFilePath(), aside))
        QFile::remove(actionFilePath());
    qWarning().noquote() << "OnlineOrders: the service refused the status change of order" << orderId << "to" << target
                         << "for good (HTTP" << status + QStringLiteral(", code")
                         << failure.code().value_or(QStringLiteral("none")) + QStringLiteral(");") << "set aside as"
                         << QFileInfo(aside).fileName();
    // The key is the id and the target on two lines, as in A7, newline, confirmed. The automatic
    // accept, prepare and complete steps look here and skip the move; changeStatus() does not, so
    // the operator can still ask for it.
    m_refusedMoves.insert(orderId + QLatin1Char('\n') + target);
    const QString note = ordersTexts()->onlineOrdersRefusedNote(statusLabel(target).value_or(target), status);
    m_refusalNotes[orderId] = note;
    m_status = note;
    return note;
}

QList<OnlineOrdersService::Json> OnlineOrdersService::acceptedRecords(const Json& list)
{
    // There are two degrees of bad input: an element that is not an object rejects the whole list
    // by throwing, while an object with an unusable id is left out and the rest are kept.
    QList<Json> records;
    for (const Json& element : list) {
        if (!element.is_object())
            throw std::runtime_error("online orders: a record is not an object");
        const QString id = idOf(element);
        if (!isPlainOrderId(id)) {
            const auto it = element.find("id");
            // The shown text, cut to 160 characters, also serves as the key for warning once.
            // Records without any id all share the text (none) and so produce a single warning
            // between them.
            const QString shown = it == element.end() ? QStringLiteral("(none)") : QString::fromStdString(it->dump()).left(160);
            if (!m_warnedIds.contains(shown)) {
                m_warnedIds.insert(shown);
                qWarning().noquote() << "OnlineOrders: a record with an unusable id was set aside:" << shown;
            }
            continue;
        }
        records.push_back(element);
    }
    return records;
}

// --- loading ---

void OnlineOrdersService::loadSavedCopies()
{
    if (m_loaded)
        return;
    // Set before reading, so an unreadable copy is not tried again. initialize() and every sync
    // call this method, and only the first call does any work.
    m_loaded = true;
    try {
        QFile closures(closuresFilePath());
        if (closures.exists()) {
            if (!closures.open(QIODevice::ReadOnly))
                throw std::runtime_error("closures unreadable");
            const QByteArray text = closures.readAll();
            const Json list = Json::parse(text.constData(), text.constData() + text.size());
            if (!list.is_array())
                throw std::runtime_error("closures not a list");
            for (const Json& id : list) {
                if (!id.is_string())
                    throw std::runtime_error("closure not a text");
                const QString value = QString::fromStdString(id.get<std::string>());
                // An id that the file holds twice is taken once, so the list and the set stay
                // equal.
                if (!m_closureSet.contains(value)) {
                    m_closureSet.insert(value);
                    m_closures.push_back(value);
                }
            }
            // Keeping the text as read lets the first writeClosures() leave the file alone when
            // nothing has changed.
            m_lastClosuresText = text;
        }
        QFile saved(ordersFilePath());
        if (saved.exists()) {
            if (!saved.open(QIODevice::ReadOnly))
                throw std::runtime_error("orders unreadable");
            const QByteArray text = saved.readAll();
            const Json list = Json::parse(text.constData(), text.constData() + text.size());
            if (!list.is_array())
                throw std::runtime_error("orders not a list");
            m_orders = acceptedRecords(list);
            m_lastOrdersText = text;
        }
    } catch (...) {
        // A failure in either file empties both lists, so no half-loaded state is left. With the
        // remembered texts cleared too, the next writes go to disk instead of being taken for
        // unchanged.
        m_closures.clear();
        m_closureSet.clear();
        m_orders.clear();
        m_lastClosuresText.clear();
        m_lastOrdersText.clear();
        m_status = ordersTexts()->onlineOrdersLocalCopyUnreadable();
    }
}

QCoro::Task<> OnlineOrdersService::initialize()
{
    if (m_disposed)
        co_return;
    // The saved orders are shown before the network is asked, so listeners have something to
    // display while the first sync runs or if it fails.
    auto alive = m_alive;
    loadSavedCopies();
    notify();
    auto running = sync();
    co_await std::move(running);
    if (!*alive || m_disposed)
        co_return;
    // The loop starts after the first sync whether that succeeded or not, because syncSteps()
    // turns a failure into a status text instead of throwing it on.
    startLoop();
}

// --- the loop ---

void OnlineOrdersService::setActive()
{
    if (m_disposed)
        return;
    // Stopping the timers first makes the tick interval count from now, and a waiting reconnect
    // gives way to the immediate attempt in startLoop().
    m_tick->stop();
    m_reconnect->stop();
    startSyncDetached();
    startLoop();
}

void OnlineOrdersService::startLoop()
{
    if (m_disposed)
        return;
    m_tick->stop();
    m_tick->start(m_tickInterval);
    runOnlineDetached(connectSocket(), "OnlineOrders connect");
}

// Without an open socket each tick syncs. With one, messages do the prompting and a tick syncs
// only when the last start is old enough: with a full sync age of 60 seconds, a tick after 59
// seconds does nothing and one after 60 does. Age counts from the start of a sync, failed ones
// included.
void OnlineOrdersService::tick()
{
    if (m_disposed)
        return;
    const qint64 now = Clock::currentEpochMicroseconds();
    const qint64 age = std::chrono::duration_cast<std::chrono::microseconds>(m_fullSyncAge).count();
    if (!socketOpen() || !m_lastSyncStartUs || now - *m_lastSyncStartUs >= age)
        startSyncDetached();
}

void OnlineOrdersService::startSyncDetached() { runOnlineDetached(sync(), "OnlineOrders sync"); }

bool OnlineOrdersService::socketOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
bool OnlineOrdersService::reconnectPending() const { return m_reconnect && m_reconnect->isActive(); }
bool OnlineOrdersService::tickRunning() const { return m_tick && m_tick->isActive(); }

// Called by startLoop(), by the reconnect timer and at the end of each sync. The first test makes
// the extra calls harmless: one attempt runs at a time, and an open socket is kept.
QCoro::Task<> OnlineOrdersService::connectSocket()
{
    if (m_disposed || m_connecting || socketOpen())
        co_return;
    auto alive = m_alive;
    m_connecting = true;
    ++m_connectAttempts;
    std::unique_ptr<QWebSocket> socket;
    bool failed = false;
    try {
        auto opening = m_menu.connectOrderEvents();
        socket = co_await std::move(opening);
    } catch (...) {
        failed = true;
    }
    // If the object was destroyed during the wait, only local variables may be used, so this test
    // comes before m_connecting is touched.
    if (!*alive) {
        if (socket)
            socket->close();
        co_return;
    }
    // Has to be cleared before scheduleReconnect() below, which does nothing while an attempt is
    // marked as running.
    m_connecting = false;
    if (m_disposed) {
        if (socket)
            socket->close();
        co_return;
    }
    if (failed || !socket) {
        scheduleReconnect();
        co_return;
    }
    m_socket = std::move(socket);
    QWebSocket* raw = m_socket.get();
    // The message content is not read. A message of either kind is just a cue to fetch the whole
    // list again.
    QObject::connect(raw, &QWebSocket::textMessageReceived, m_context.get(), [this] { startSyncDetached(); });
    QObject::connect(raw, &QWebSocket::binaryMessageReceived, m_context.get(), [this] { startSyncDetached(); });
    // The raw pointer is captured so that forgetSocket() can tell whether the signal comes from
    // the socket still in use.
    QObject::connect(raw, &QWebSocket::disconnected, m_context.get(), [this, raw] {
        forgetSocket(raw, false);
        scheduleReconnect();
    });
    // One lost connection can raise both error and disconnected. The second handler finds the
    // socket already forgotten and the reconnect timer already running, so it changes nothing.
    QObject::connect(raw, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), m_context.get(), [this, raw] {
        forgetSocket(raw, true);
        scheduleReconnect();
    });
}

void OnlineOrdersService::forgetSocket(QWebSocket* socket, bool close)
{
    if (m_socket.get() != socket)
        return;
    // Deleted later: this runs inside the socket's own signal.
    QWebSocket* released = m_socket.release();
    // Only the connections to m_context are cut, and before close(), so that closing does not run
    // the disconnected handler a second time.
    released->disconnect(m_context.get());
    if (close)
        released->close();
    released->deleteLater();
}

void OnlineOrdersService::scheduleReconnect()
{
    if (m_disposed || socketOpen() || m_connecting || !m_reconnect)
        return;
    // A running timer is not restarted, so repeated failures do not push the next attempt further
    // away. The delay is the same each time.
    if (m_reconnect->isActive())
        return;
    m_reconnect->start(m_reconnectDelay);
}

// --- alerts ---

QCoro::Task<> OnlineOrdersService::endAlert(QString orderId)
{
    // The id is taken by value because the coroutine may outlive the caller's string. Failures are
    // swallowed here, so an alert that cannot be ended does not fail the sync that awaits this.
    if (!m_callbacks.endAlert)
        co_return;
    try {
        auto ending = m_callbacks.endAlert(orderId);
        co_await std::move(ending);
    } catch (...) {
    }
}

// For callers that must not wait for the alert to end; a failure is logged by runOnlineDetached().
void OnlineOrdersService::endAlertDetached(const QString& orderId)
{
    if (m_callbacks.endAlert)
        runOnlineDetached(m_callbacks.endAlert(orderId), "OnlineOrders end alert");
}

// --- a sync ---

QCoro::Task<> OnlineOrdersService::sync()
{
    // A call during another sync, a status change or a settings request returns at once and is not
    // queued. Only holdLocalChanges() asks for a follow-up, through m_syncAfter.
    if (m_disposed || m_syncing || m_saving)
        co_return;
    auto alive = m_alive;
    auto steps = syncSteps(alive);
    co_await std::move(steps);
}

// The order of steps matters: the heartbeat tells which device receives, the pending action is
// delivered before the list is fetched so the list reflects it, and local work starts once the new
// list is in place. A failure that reaches the outer handler skips the remaining steps.
QCoro::Task<> OnlineOrdersService::syncSteps(std::shared_ptr<bool> alive)
{
    // A sync can run before initialize(), for example through setActive(). The saved closures have
    // to be in memory before writeClosures() below replaces the file.
    loadSavedCopies();
    m_syncing = true;
    m_lastSyncStartUs = Clock::currentEpochMicroseconds();
    notify();
    try {
        // Ids of orders closed on this device join the saved queue before any request is made, so
        // a failed connection or a restart does not lose them.
        if (m_callbacks.closedOrderIds) {
            for (const QString& id : m_callbacks.closedOrderIds()) {
                if (!m_closureSet.contains(id)) {
                    m_closureSet.insert(id);
                    m_closures.push_back(id);
                }
            }
        }
        writeClosures();

        auto heartbeat = m_menu.orderRequest(QStringLiteral("POST"), QStringLiteral("orders/heartbeat"));
        Json settings = co_await std::move(heartbeat);
        checkAlive(alive);
        // responsible() and autoAccept() read these settings, so the rest of this sync works with
        // the reply just received. If the heartbeat fails, the earlier settings stay.
        m_settings = std::move(settings);

        auto draining = drain();
        co_await std::move(draining);
        checkAlive(alive);

        auto fetching = m_menu.orderRequest(QStringLiteral("GET"), QStringLiteral("orders/pending"));
        const Json pending = co_await std::move(fetching);
        checkAlive(alive);
        const auto list = pending.find("orders");
        if (list == pending.end() || !list->is_array())
            throw std::runtime_error("online orders: the pending list is not a list");
        // The records are checked before the file is written or m_orders replaced, so a malformed
        // list leaves both as they were.
        QList<Json> records = acceptedRecords(*list);
        writeOrders(records);

        QSet<QString> awaitingIds;
        for (const Json& record : records) {
            if (statusOf(record) == kAwaiting)
                awaitingIds.insert(idOf(record));
        }
        const bool receiverNow = responsible();
        // Goes through the orders known before this fetch. An alert goes on only if this device is
        // the receiver and the order still awaits confirmation. Leaving m_announced lets the order
        // be announced again should it await here later.
        const QList<Json> previous = m_orders;
        for (const Json& record : previous) {
            const QString id = idOf(record);
            if (receiverNow && awaitingIds.contains(id))
                continue;
            auto ending = endAlert(id);
            co_await std::move(ending);
            checkAlive(alive);
            m_announced.remove(id);
        }
        m_orders = records;
        QSet<QString> listed;
        for (const Json& record : m_orders) {
            listed.insert(idOf(record));
            // Covers orders that arrive already past the awaiting status and were not in the
            // previous list. This is not awaited, so it does not hold up the sync.
            if (statusOf(record) != kAwaiting)
                endAlertDetached(idOf(record));
        }
        // A note goes with its order: the service shows what it now holds.
        for (QMap<QString, QString>* notes : {&m_refusalNotes, &m_stepNotes}) {
            for (auto it = notes->begin(); it != notes->end();)
                it = listed.contains(it.key()) ? std::next(it) : notes->erase(it);
        }
        // Set once the list has been fetched and accepted; actionAvailabilityMessage() reads it. A
        // later failure in this sync sets it back to false.
        m_connected = true;

        if (responsible() && m_callbacks.announceOrder) {
            const QList<Json> current = m_orders;
            for (const Json& record : current) {
                const QString id = idOf(record);
                if (statusOf(record) != kAwaiting || m_announced.contains(id))
                    continue;
                // An order is marked as announced only when the callback finished without
                // throwing, so a failed announcement is tried again at the next sync.
                bool announced = false;
                try {
                    auto announcing = m_callbacks.announceOrder(record);
                    co_await std::move(announcing);
                    announced = true;
                } catch (...) {
                }
                // Stands outside the try block, whose catch-all would swallow Gone and let the
                // loop go on with a destroyed object.
                checkAlive(alive);
                if (announced)
                    m_announced.insert(id);
            }
        }

        // While held, the list, notes and alerts are still brought up to date, but nothing is
        // accepted, imported or completed.
        if (!m_held) {
            QList<Json> awaiting;
            for (const Json& record : m_orders) {
                if (statusOf(record) == kAwaiting)
                    awaiting.push_back(record);
            }
            // Accepting comes before importing: an accepted order becomes confirmed in m_orders
            // through replaceOrder(), so the import that follows takes it in during the same sync.
            auto accepting = autoAccept(awaiting);
            co_await std::move(accepting);
            checkAlive(alive);

            auto importing = importConfirmedOrders();
            co_await std::move(importing);
            checkAlive(alive);

            if (responsible()) {
                const QList<Json> current = m_orders;
                // Tells the service about orders closed here that it still holds as active: A7 in
                // the closure set with status ready is moved to completed. A refusal skips to the
                // next order; any other failure ends the sync, and an action already written is
                // sent by a later drain.
                for (const Json& record : current) {
                    const QString id = idOf(record);
                    if (!m_closureSet.contains(id) || !isActiveStatus(statusOf(record))
                        || m_refusedMoves.contains(id + QStringLiteral("\ncompleted")))
                        continue;
                    Json reply;
                    try {
                        auto completing = transition(record, QStringLiteral("completed"));
                        reply = co_await std::move(completing);
                    } catch (const Refused&) {
                        checkAlive(alive);
                        continue;
                    }
                    checkAlive(alive);
                    Json merged = record;
                    mergeInto(merged, reply);
                    replaceOrder(merged);
                }
            }
        }
        // A failed import outranks the notes, and the plain done text appears only when no errors
        // or notes are left.
        if (!m_importErrors.isEmpty())
            m_status = ordersTexts()->onlineOrdersSyncImportWaiting();
        else
            m_status = m_stepNotes.isEmpty() && m_refusalNotes.isEmpty() ? ordersTexts()->onlineOrdersSyncDone() : ordersTexts()->onlineOrdersSyncWithNotice();
    } catch (const Gone&) {
        // Gone has its own handler so that it does not count as a failed sync. The flag is reset
        // only if the object still exists, that is, if it was merely disposed.
        if (*alive)
            m_syncing = false;
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        m_connected = false;
        m_status = ordersTexts()->onlineOrdersSyncFailed();
        // The device's authorization fails every request alike: say so, not "no update".
        if (const auto failure = menuFailureOf(std::current_exception()); failure && failure->httpStatus() == 401)
            m_status = failure->message();
    }
    // Cleared before the follow-up below, because sync() returns at once while it is set.
    // m_syncAfter is cleared before starting too, so one request leads to one extra sync.
    m_syncing = false;
    notify();
    runOnlineDetached(connectSocket(), "OnlineOrders connect");
    if (m_syncAfter && !m_disposed) {
        m_syncAfter = false;
        startSyncDetached();
    }
}

void OnlineOrdersService::replaceOrder(const Json& record)
{
    // Replaces the first order with the same id in place, so the list keeps its order. An id that
    // is not in the list is ignored, not added.
    const QString id = idOf(record);
    for (Json& existing : m_orders) {
        if (idOf(existing) == id) {
            existing = record;
            return;
        }
    }
}

// Returns a copy, which stays valid when a caller suspends and m_orders changes meanwhile.
std::optional<OnlineOrdersService::Json> OnlineOrdersService::findOrder(const QString& id) const
{
    for (const Json& record : m_orders) {
        if (idOf(record) == id)
            return record;
    }
    return std::nullopt;
}

// --- the pending action ---

QCoro::Task<std::optional<QString>> OnlineOrdersService::drain()
{
    // Sends the action file, if there is one, and reports in three ways. No file, a damaged file
    // and a delivered change give nullopt; a change the service turned down gives the text to
    // show; any other failure throws and leaves the file for the next drain.
    auto alive = m_alive;
    QFile file(actionFilePath());
    if (!file.exists())
        co_return std::nullopt;
    QString orderId;
    Json body;
    bool readable = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        file.close();
        // Parsing without exceptions gives a discarded value for bad text. That is not an object,
        // so it falls into the damaged case below.
        const Json action = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (action.is_object()) {
            const auto id = action.find("orderId");
            const auto found = action.find("body");
            if (id != action.end() && id->is_string() && found != action.end() && found->is_object()) {
                orderId = QString::fromStdString(id->get<std::string>());
                body = *found;
                // The id from the file becomes part of the request path, so it has to pass the
                // same test as ids from the service.
                readable = isPlainOrderId(orderId);
            }
        }
    }
    if (!readable) {
        // Otherwise every sync would end here forever; the next sync shows the order as the service has it.
        const QString aside = actionFilePath() + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(actionFilePath(), aside))
            QFile::remove(actionFilePath());
        qWarning().noquote() << "OnlineOrders: a damaged pending action was set aside as" << QFileInfo(aside).fileName();
        co_return std::nullopt;
    }
    std::optional<QString> dropped;
    try {
        // The body goes out exactly as stored, so a resend carries the request id of the first
        // attempt.
        auto sending = m_menu.orderRequest(QStringLiteral("POST"), statusPath(orderId), body);
        co_await std::move(sending);
    } catch (const OnlineMenuException& failure) {
        checkAlive(alive);
        const QString code = failure.code().value_or(QString());
        // With these codes the change no longer fits the order or the receiver, so the file is
        // deleted below and the caller gets a text instead of an exception.
        if (code == QLatin1String("OTHER_RECEIVER_ACTIVE"))
            dropped = ordersTexts()->onlineOrdersDrainOtherReceiver();
        else if (code == QLatin1String("ORDER_VERSION_CONFLICT") || code == QLatin1String("ORDER_TRANSITION_INVALID"))
            dropped = ordersTexts()->onlineOrdersDrainConflict();
        else if (refusedForGood(failure))
            // Kept, it would end every sync before the order list; set aside, the list comes in.
            co_return setAsideRefused(orderId, body, failure);
        else
            throw;
    }
    checkAlive(alive);
    // Removed only after the service has answered. A crash before this line means the change is
    // sent again.
    QFile::remove(actionFilePath());
    if (dropped)
        m_status = *dropped;
    else
        m_refusalNotes.remove(orderId);
    co_return dropped;
}

void OnlineOrdersService::writeAction(const Json& record, const QString& target)
{
    Json body = Json::object();
    // The id is made once per change and saved with it, not made anew for each sending.
    body["requestId"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const auto version = record.find("version");
    // Carries the version this device last saw, or null if the record has none. The service can
    // answer a mismatch with ORDER_VERSION_CONFLICT, which drain() handles.
    body["expectedVersion"] = version != record.end() ? *version : Json(nullptr);
    body["status"] = target.toStdString();
    Json action = Json::object();
    action["orderId"] = idOf(record).toStdString();
    action["body"] = std::move(body);
    // This replaces whatever action file is there, so callers must have drained first.
    writeWhole(actionFilePath(), jsonText(action));
}

QCoro::Task<OnlineOrdersService::Json> OnlineOrdersService::transition(Json record, QString target)
{
    auto alive = m_alive;
    // An undelivered older change has to go first, since writeAction() would overwrite it. If the
    // drain throws, the new change is not written at all.
    auto draining = drain();
    co_await std::move(draining);
    checkAlive(alive);
    writeAction(record, target);
    // The request is built from what the file really holds, so a later drain repeats exactly what
    // was sent here.
    QFile file(actionFilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("online orders: the pending action cannot be read back");
    const QByteArray text = file.readAll();
    file.close();
    const Json action = Json::parse(text.constData(), text.constData() + text.size());
    Json reply;
    try {
        auto sending = m_menu.orderRequest(QStringLiteral("POST"), statusPath(idOf(record)), action.at("body"));
        reply = co_await std::move(sending);
    } catch (const OnlineMenuException& failure) {
        checkAlive(alive);
        // Version and transition conflicts are not refusals for good, so they are thrown on with
        // the file still in place. The next drain sends the change again and drops it if the
        // conflict is reported again.
        if (!refusedForGood(failure))
            throw;
        // Refused lets callers pass over this one order, while other failures stop their work or
        // are recorded as errors.
        throw Refused{setAsideRefused(idOf(record), action.at("body"), failure)};
    }
    checkAlive(alive);
    QFile::remove(actionFilePath());
    m_refusalNotes.remove(idOf(record));
    // The reply is not applied here; callers merge it into their copy of the record and store that
    // with replaceOrder().
    co_return reply;
}

// --- acceptance and import ---

QCoro::Task<> OnlineOrdersService::autoAccept(QList<Json> awaiting)
{
    if (!responsible())
        co_return;
    // A missing flag, or one that is not a boolean, counts as switched off.
    const auto flag = m_settings.find("autoAccept");
    if (flag == m_settings.end() || !flag->is_boolean() || !flag->get<bool>())
        co_return;
    // Without a canAccept callback nothing is accepted automatically, the same rule changeStatus()
    // applies to a confirmation by hand.
    if (!m_callbacks.canAccept || !m_callbacks.canAccept())
        co_return;
    auto alive = m_alive;
    for (const Json& record : awaiting) {
        const QString id = idOf(record);
        // Refused once, it waits for the operator's hand.
        if (m_refusedMoves.contains(id + QLatin1Char('\n') + kConfirmed))
            continue;
        std::exception_ptr failure;
        try {
            auto accepting = transition(record, kConfirmed);
            const Json reply = co_await std::move(accepting);
            checkAlive(alive);
            Json copy = record;
            mergeInto(copy, reply);
            replaceOrder(copy);
            auto ending = endAlert(id);
            co_await std::move(ending);
            checkAlive(alive);
        } catch (const Gone&) {
            throw;
        } catch (const Refused&) {
            checkAlive(alive);
            // A refusal concerns this order alone, so the next one is still tried.
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            checkAlive(alive);
            const auto menuFailure = menuFailureOf(failure);
            // Any other failure is recorded under the order and ends the loop, as an action file
            // may still be waiting. It is not thrown, so the sync goes on to the imports.
            m_importErrors[id] = menuFailure ? menuFailure->message() : ordersTexts()->onlineOrdersAutoAcceptFailed();
            co_return;
        }
    }
}

QCoro::Task<> OnlineOrdersService::importConfirmedOrders()
{
    if (!responsible() || !m_callbacks.importOrder)
        co_return;
    auto alive = m_alive;
    // Ids are collected first because replaceOrder() changes m_orders during the loop. Each order
    // is then looked up again and its status tested anew.
    QStringList ids;
    for (const Json& record : m_orders) {
        if (isActiveStatus(statusOf(record)))
            ids.push_back(idOf(record));
    }
    for (const QString& id : ids) {
        const std::optional<Json> found = findOrder(id);
        if (!found || !isActiveStatus(statusOf(*found)))
            continue;
        // The callback is asked again, not just the set, because an order may have been closed
        // while the sync was waiting for replies.
        if (m_closureSet.contains(id) || (m_callbacks.closedOrderIds && m_callbacks.closedOrderIds().contains(id)))
            continue;
        if (m_callbacks.closedLocally && m_callbacks.closedLocally(id)) {
            // Closed here long ago and never told: told now, as memory's closed orders are.
            m_closureSet.insert(id);
            m_closures.push_back(id);
            writeClosures();
            continue;
        }
        std::exception_ptr failure;
        bool imported = false;
        try {
            // A malformed record throws here and is recorded in m_importErrors under its id; the
            // other orders are still imported.
            OnlineOrderSnapshot snapshot = snapshotOf(*found);
            auto importing = m_callbacks.importOrder(std::move(snapshot));
            co_await std::move(importing);
            checkAlive(alive);
            // A confirmed order is printed and moved to preparing; later statuses are only
            // imported. While an order stays confirmed, each pass calls importOrder and printOrder
            // for it again, so both callbacks have to cope with repeats.
            if (statusOf(*found) == kConfirmed) {
                if (m_callbacks.printOrder) {
                    auto printing = m_callbacks.printOrder(*found);
                    co_await std::move(printing);
                    checkAlive(alive);
                }
                // Marks the point after which a failure concerns only the report to the service.
                // It decides whether the text below goes to m_stepNotes or to m_importErrors.
                imported = true;
                if (!m_refusedMoves.contains(id + QStringLiteral("\npreparing"))) {
                    auto preparing = transition(*found, QStringLiteral("preparing"));
                    const Json reply = co_await std::move(preparing);
                    checkAlive(alive);
                    Json merged = findOrder(id).value_or(*found);
                    mergeInto(merged, reply);
                    replaceOrder(merged);
                }
            }
            m_importErrors.remove(id);
            m_stepNotes.remove(id);
        } catch (const Gone&) {
            throw;
        } catch (const Refused&) {
            // Set aside with its note; the order is in the till and printed.
            checkAlive(alive);
            m_importErrors.remove(id);
            m_stepNotes.remove(id);
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            checkAlive(alive);
            if (imported) {
                // The order is in the till and printed: what failed is telling the service, not the import.
                m_importErrors.remove(id);
                m_stepNotes[id] = ordersTexts()->onlineOrdersPreparingFailed(failureText(failure));
            } else {
                m_importErrors[id] = failureText(failure);
            }
            // With a change still undelivered, the next transition would first have to send that
            // one, so the pass ends here. If importOrder itself failed and left no action file,
            // the loop goes on to the next order.
            if (QFile::exists(actionFilePath()))
                co_return;
        }
    }
}

// Strict about structure and numbers, lenient about texts: a missing name or note becomes empty,
// while a missing customer, item list, quantity or unit price throws JsonReadError. Amounts arrive
// in cents and are divided by 100.0, so 250 becomes 2.5.
OnlineOrderSnapshot OnlineOrdersService::snapshotOf(const Json& record)
{
    if (!record.is_object())
        throw JsonReadError("online order: not an object");
    const auto customer = record.find("customer");
    const auto items = record.find("items");
    if (customer == record.end() || !customer->is_object())
        throw JsonReadError("online order: customer is not an object");
    if (items == record.end() || !items->is_array())
        throw JsonReadError("online order: items is not a list");
    OnlineOrderSnapshot snapshot;
    snapshot.id = idOf(record);
    snapshot.customerName = textOf(*customer, "name");
    // Any modality other than delivery, a missing one included, counts as not being a delivery.
    snapshot.isDelivery = textOf(record, "modality") == QLatin1String("delivery");
    if (const auto address = customer->find("address"); address != customer->end() && address->is_string())
        snapshot.address = QString::fromStdString(address->get<std::string>());
    // A missing or null fee leaves the field at its default, while a fee that is not a number
    // throws.
    if (const auto fee = record.find("deliveryFeeCents"); fee != record.end() && !fee->is_null())
        snapshot.deliveryFee = wholeOf(*fee, "deliveryFeeCents") / 100.0;
    if (const auto payment = record.find("paymentMethod"); payment != record.end() && payment->is_string())
        snapshot.paymentMethod = QString::fromStdString(payment->get<std::string>());
    snapshot.status = statusOf(record);
    for (const Json& item : *items) {
        if (!item.is_object())
            throw JsonReadError("online order: an item is not an object");
        OnlineOrderSnapshotItem line;
        line.productId = textOf(item, "productId");
        // An absent key is passed on as a null value, which wholeOf() rejects, so the quantity is
        // required and not assumed to be one.
        line.quantity = wholeOf(item.contains("quantity") ? item.at("quantity") : Json(), "quantity");
        line.unitPrice = wholeOf(item.contains("unitPriceCents") ? item.at("unitPriceCents") : Json(), "unitPriceCents") / 100.0;
        if (const auto additions = item.find("additions"); additions != item.end() && !additions->is_null()) {
            if (!additions->is_array())
                throw JsonReadError("online order: additions is not a list");
            for (const Json& addition : *additions) {
                if (!addition.is_object())
                    throw JsonReadError("online order: an addition is not an object");
                const QString productId = textOf(addition, "productId");
                line.additions.insert(productId,
                                      wholeOf(addition.contains("quantity") ? addition.at("quantity") : Json(), "quantity"));
                line.additionPrices.insert(
                    productId,
                    wholeOf(addition.contains("unitPriceCents") ? addition.at("unitPriceCents") : Json(), "unitPriceCents") / 100.0);
            }
        }
        line.note = textOf(item, "note");
        const auto pizza = item.find("pizzaSelection");
        // A null pointer stands for an item without the key. Otherwise the pointer refers into the
        // record and is valid only during this call.
        line.pizzaSelection = onlinePizzaSelection(pizza != item.end() ? &*pizza : nullptr);
        snapshot.items.push_back(std::move(line));
    }
    return snapshot;
}

// --- the user's status change ---

QCoro::Task<> OnlineOrdersService::changeStatus(Json record, QString target)
{
    // A change asked for while a sync or another request runs is dropped without a message, so the
    // caller has to ask again.
    if (m_disposed || m_saving || m_syncing)
        co_return;
    const QString id = idOf(record);
    if (!isPlainOrderId(id))
        co_return;
    auto alive = m_alive;
    m_actionMessage.reset();
    // The till has to be able to take the order before a confirmation is sent. This is tested
    // before any file is written, so nothing stays pending.
    if (target == kConfirmed && (!m_callbacks.canAccept || !m_callbacks.canAccept())) {
        m_status = ordersTexts()->onlineOrdersOpenCashFirst();
        m_actionMessage = m_status;
        notify();
        co_return;
    }
    m_saving = true;
    notify();
    try {
        // An older pending change goes first. If the service turns that one down, its text is
        // shown and the new change is neither written nor sent.
        auto first = drain();
        std::optional<QString> message = co_await std::move(first);
        checkAlive(alive);
        if (!message) {
            // The change is saved and then sent by drain(), so without a connection it waits in
            // the file and goes out with a later sync.
            writeAction(record, target);
            auto second = drain();
            message = co_await std::move(second);
            checkAlive(alive);
        }
        if (message) {
            m_status = *message;
            // An order's own refusal is shown on its card (orderNotices), not under every pending card.
            if (std::find(m_refusalNotes.cbegin(), m_refusalNotes.cend(), *message) == m_refusalNotes.cend())
                m_actionMessage = *message;
            m_saving = false;
            notify();
            co_return;
        }
        if (target != kAwaiting)
            endAlertDetached(id);
        m_status = ordersTexts()->onlineOrdersActionConfirmed();
    } catch (const Gone&) {
        if (*alive)
            m_saving = false;
        co_return;
    } catch (const OnlineMenuException& failure) {
        if (!*alive)
            co_return;
        m_status = failure.message();
        m_actionMessage = failure.message();
    } catch (...) {
        if (!*alive)
            co_return;
        // Anything other than a service failure leads here, and a change already written to the
        // action file stays there to be sent later.
        m_status = ordersTexts()->onlineOrdersActionPending();
    }
    // Has to be cleared before sync(), which returns at once while it is set. The sync also brings
    // the new status into m_orders, which this method does not change itself.
    m_saving = false;
    notify();
    auto following = sync();
    co_await std::move(following);
}

// --- what the screens read ---

bool OnlineOrdersService::responsible() const
{
    // An empty device id is excluded first, because textOf() also gives an empty text when the
    // settings name no receiver, and the two would compare as equal.
    return !m_deviceId.isEmpty() && textOf(m_settings, "receiverDeviceId") == m_deviceId;
}

std::optional<QString> OnlineOrdersService::actionAvailabilityMessage() const
{
    // The connection is tested first, because without it the settings that name the receiver may
    // be out of date.
    if (!m_connected)
        return ordersTexts()->onlineOrdersNoConnection();
    if (!responsible())
        return ordersTexts()->onlineOrdersOtherReceiver();
    return std::nullopt;
}

void OnlineOrdersService::setPrintWarning(const QString& orderId, const QString& text)
{
    m_printWarnings[orderId] = text;
}

void OnlineOrdersService::holdLocalChanges(bool held)
{
    // Only the change from held to not held starts a sync; setting the same value again does
    // nothing more.
    const bool released = m_held && !held;
    m_held = held;
    if (!released || m_disposed)
        return;
    // A sync under way when the hold ends ran held; the orders are picked up by the next one.
    if (busy())
        m_syncAfter = true;
    else
        startSyncDetached();
}

// --- the store settings requests ---

QCoro::Task<> OnlineOrdersService::settingsRequest(QString method, QString path, std::optional<Json> body,
                                                   QString success, Failure failure)
{
    // Settings requests share m_saving with status changes, so a call made while anything else
    // runs is ignored without a message.
    if (m_disposed || m_saving || m_syncing)
        co_return;
    auto alive = m_alive;
    m_saving = true;
    notify();
    // An error the failure function has no text for is kept here and rethrown at the end, after
    // m_saving is cleared and the listeners are told, so the caller gets it with the service ready
    // for use again.
    std::exception_ptr passOn;
    try {
        auto sending = m_menu.orderRequest(method, path, std::move(body));
        Json reply = co_await std::move(sending);
        checkAlive(alive);
        // The reply replaces the settings as a whole, so responsible() and the automatic
        // acceptance follow it without waiting for a heartbeat.
        m_settings = std::move(reply);
        m_status = success;
    } catch (const Gone&) {
        if (*alive)
            m_saving = false;
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        const std::exception_ptr error = std::current_exception();
        if (const std::optional<QString> text = failure(error))
            m_status = *text;
        else
            passOn = error;
    }
    m_saving = false;
    notify();
    if (passOn)
        std::rethrow_exception(passOn);
}

QCoro::Task<> OnlineOrdersService::configure(bool enabled, std::optional<int> deliveryFeeCents, bool autoAccept)
{
    Json body = Json::object();
    body["enabled"] = enabled;
    body["autoAccept"] = autoAccept;
    // No fee is sent as an explicit null, which keeps it distinct from a fee of 0.
    body["deliveryFeeCents"] = deliveryFeeCents ? Json(*deliveryFeeCents) : Json(nullptr);
    const QString success = enabled ? ordersTexts()->onlineSettingsReceivingOn() : ordersTexts()->onlineSettingsReceivingPaused();
    // Gives a text for every failure, so configure() does not pass a request error on to its
    // caller. The text is formed when the failure happens, whereas the success text is formed
    // before sending.
    Failure failure = [](std::exception_ptr error) -> std::optional<QString> {
        const auto menuFailure = menuFailureOf(error);
        if (!menuFailure)
            return ordersTexts()->onlineSettingsReceivingFailed();
        if (menuFailure->code() == QStringLiteral("OTHER_RECEIVER_ACTIVE"))
            return ordersTexts()->onlineSettingsOtherReceiverPause();
        return menuFailure->message();
    };
    auto request = settingsRequest(QStringLiteral("PUT"), QStringLiteral("orders/settings"), std::move(body), success,
                                   std::move(failure));
    co_await std::move(request);
}

QCoro::Task<> OnlineOrdersService::saveSchedule(Json schedule)
{
    Failure failure = [](std::exception_ptr error) -> std::optional<QString> {
        const auto menuFailure = menuFailureOf(error);
        // Having no text here makes settingsRequest() rethrow the error, so unlike with
        // configure() the caller has to handle failures that do not come from the menu service.
        if (!menuFailure)
            return std::nullopt;
        const QString code = menuFailure->code().value_or(QString());
        if (code == QLatin1String("SCHEDULE_INVALID") || code == QLatin1String("SCHEDULE_TIME_ZONE_INVALID"))
            return ordersTexts()->onlineSettingsScheduleInvalid();
        return menuFailure->message();
    };
    auto request = settingsRequest(QStringLiteral("PUT"), QStringLiteral("orders/schedule"), std::move(schedule),
                                   ordersTexts()->onlineSettingsScheduleSaved(), std::move(failure));
    co_await std::move(request);
}

QCoro::Task<> OnlineOrdersService::saveDeliveryPricingSettings(QString mode, QString distanceMethod,
                                                               std::optional<int> deliveryFeeCents, int minimumOrderCents,
                                                               std::optional<int> deliveryEstimateMinutes,
                                                               QString originAddress, QList<OnlineDeliveryBand> bands)
{
    Json body = Json::object();
    body["mode"] = mode.toStdString();
    body["distanceMethod"] = distanceMethod.toStdString();
    body["deliveryFeeCents"] = deliveryFeeCents ? Json(*deliveryFeeCents) : Json(nullptr);
    body["minimumOrderCents"] = minimumOrderCents;
    body["deliveryEstimateMinutes"] = deliveryEstimateMinutes ? Json(*deliveryEstimateMinutes) : Json(nullptr);
    body["originAddress"] = originAddress.toStdString();
    Json list = Json::array();
    for (const OnlineDeliveryBand& band : bands) {
        Json entry = Json::object();
        entry["id"] = band.id.toStdString();
        entry["maxDistanceMeters"] = band.maxDistanceMeters;
        entry["feeCents"] = band.feeCents;
        // The sort order is sent as the band states it; the position in the list is not used to
        // work it out.
        entry["sortOrder"] = band.sortOrder;
        list.push_back(std::move(entry));
    }
    body["bands"] = std::move(list);
    const auto texts = ordersTexts();
    // The fixed fee text is the default. Mode distance with driving_route gives the route text,
    // and distance with any other method gives the radius text.
    QString success = texts->onlineSettingsFixedFeeSaved();
    if (mode == QLatin1String("distance"))
        success = distanceMethod == QLatin1String("driving_route") ? texts->onlineSettingsRouteSaved() : texts->onlineSettingsRadiusSaved();
    Failure failure = [](std::exception_ptr error) -> std::optional<QString> {
        const auto menuFailure = menuFailureOf(error);
        if (!menuFailure)
            return ordersTexts()->onlineSettingsDeliveryFailed();
        const QString code = menuFailure->code().value_or(QString());
        if (code == QLatin1String("DELIVERY_MAP_UNAVAILABLE"))
            return ordersTexts()->onlineSettingsAddressUnavailable();
        if (code == QLatin1String("DELIVERY_LOCATION_INVALID") || code == QLatin1String("DELIVERY_ORIGIN_REQUIRED"))
            return ordersTexts()->onlineAddressNotFound();
        if (code == QLatin1String("DELIVERY_BANDS_INVALID"))
            return ordersTexts()->onlineSettingsBandsInvalid();
        if (code == QLatin1String("OTHER_RECEIVER_ACTIVE"))
            return ordersTexts()->onlineSettingsOtherReceiverSave();
        // Service failures with other codes show the service's own message, so every failure of
        // this request ends as a status text and none is rethrown.
        return menuFailure->message();
    };
    auto request = settingsRequest(QStringLiteral("PUT"), QStringLiteral("orders/delivery-pricing-settings"),
                                   std::move(body), success, std::move(failure));
    co_await std::move(request);
}

namespace onlineorders {
// Shared by closing and resuming. Service failures show their own message; for anything else
// nullopt makes settingsRequest() rethrow to the caller.
std::optional<QString> closureFailure(std::exception_ptr error)
{
    const auto menuFailure = menuFailureOf(error);
    if (!menuFailure)
        return std::nullopt;
    return menuFailure->message();
}
} // namespace onlineorders

QCoro::Task<> OnlineOrdersService::closeTemporarily(QString reason, int durationMinutes)
{
    Json body = Json::object();
    // Surrounding whitespace is removed, so a reason made only of spaces is sent as an empty text.
    body["reason"] = reason.trimmed().toStdString();
    body["durationMinutes"] = durationMinutes;
    auto request = settingsRequest(QStringLiteral("PUT"), QStringLiteral("orders/temporary-closure"), std::move(body),
                                   ordersTexts()->onlineSettingsClosedNow(), &closureFailure);
    co_await std::move(request);
}

QCoro::Task<> OnlineOrdersService::resumeTemporarily()
{
    // Uses the same path as closeTemporarily() with DELETE and no body. The reply becomes the new
    // settings, as with the other requests.
    auto request = settingsRequest(QStringLiteral("DELETE"), QStringLiteral("orders/temporary-closure"), std::nullopt,
                                   ordersTexts()->onlineSettingsClosureEnded(), &closureFailure);
    co_await std::move(request);
}

} // namespace mesavo::online
