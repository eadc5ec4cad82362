/*
 * Answers the notification channel's calls by driving the desktop's notification service, and
 * reports clicks and dismissals back over the same channel. Calls that show or remove toasts or
 * register an identity are queued and run one at a time; each operation must call its done
 * callback once, or the queue stops. Shown toasts are kept in m_toasts under the id the service
 * gave them, where later removals and incoming signals find them. Each entry remembers its server
 * and is dropped when that server loses the bus name.
 */
#include "toast_plugin/windows_notification_plugin.h"

#include "engine/messenger.h"
#include "toast_plugin/desktop_entry.h"
#include "toast_plugin/notification_server.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QWidget>
#include <stdexcept>

namespace mesavo::toast {

namespace {

// A failure of the desktop's facilities (bus, notification service, files), answered as "winrt_error".
class PlatformFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error codes the caller sees: the first for a bad toast document, a failed service call or a
// failed file write, the second for missing arguments.
const QString kWinrtError = QStringLiteral("winrt_error");
const QString kException = QStringLiteral("exception");

// Arguments other than a map read as an empty map, so every key is then absent.
QVariantMap argumentsOf(const QVariant& arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap)
        return arguments.toMap();
    return {};
}

// An absent key and a value of another type both read as nothing; a number is not converted. An
// empty string still counts as present, which matters for "launch".
std::optional<QString> optionalString(const QVariantMap& arguments, const QString& key)
{
    const auto it = arguments.constFind(key);
    if (it == arguments.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

QString stringArgument(const QVariantMap& arguments, const QString& key)
{
    return optionalString(arguments, key).value_or(QString());
}

// Falls back from the message to the error name to a fixed sentence, so the text is never empty. A
// normal reply that lacks its arguments has neither of the first two and gets the sentence.
QString failureText(const QDBusMessage& reply)
{
    QString text = reply.errorMessage().trimmed();
    if (text.isEmpty())
        text = reply.errorName();
    if (text.isEmpty())
        text = QStringLiteral("The notification service gave no answer.");
    return text;
}

// A failed call also delivers a message, only of another type, so check this before reading the
// arguments.
bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Bodies go to a server that reads markup: customer names must reach it as text.
QString escapeBodyMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Going character by character keeps the ampersands inserted here from being escaped a second
    // time.
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

void WindowsNotificationPlugin::registerWithRegistrar(engine::PluginRegistrar* registrar)
{
    registerWithRegistrar(registrar, Options{});
}

void WindowsNotificationPlugin::registerWithRegistrar(engine::PluginRegistrar* registrar, Options options)
{
    // Checked here because the constructor reads the registrar's messenger at once.
    if (!registrar)
        return;
    registrar->addPlugin(std::make_unique<WindowsNotificationPlugin>(registrar, std::move(options)));
}

// Members are initialised in the order of their declaration, whatever the order here. m_server
// reads m_options, so m_options has to be declared before it.
WindowsNotificationPlugin::WindowsNotificationPlugin(engine::PluginRegistrar* registrar, Options options)
    : m_registrar(registrar), m_channel(registrar->messenger(), QString::fromLatin1(kChannel)),
      m_options(std::move(options)), m_server(new NotificationServer(m_options.connection, this))
{
    m_channel.setMethodCallHandler(
        [this](const engine::MethodCall& call, engine::MethodResult result) { handleMethodCall(call, std::move(result)); });
    connect(m_server, &NotificationServer::actionInvoked, this, &WindowsNotificationPlugin::onActionInvoked);
    connect(m_server, &NotificationServer::notificationClosed, this, &WindowsNotificationPlugin::onNotificationClosed);
    connect(m_server, &NotificationServer::ownerChanged, this,
            [this](const QString& oldOwner, const QString&) { onOwnerChanged(oldOwner); });
}

WindowsNotificationPlugin::~WindowsNotificationPlugin()
{
    // The handler holds a bare pointer to this object, so it is replaced while the object still
    // exists.
    m_channel.setMethodCallHandler({});
}

void WindowsNotificationPlugin::handleMethodCall(const engine::MethodCall& call, engine::MethodResult result)
{
    const QVariantMap arguments = argumentsOf(call.arguments);
    const QString& method = call.method;
    if (method == QLatin1String("init")) {
        // The window is looked up when it is needed; nothing else to prepare.
        result.success();
    } else if (method == QLatin1String("show_toast")) {
        // The arguments and the result are captured by value, since the operation may run long
        // after this call has returned.
        enqueue([this, arguments, result](Done done) { showToast(arguments, result, std::move(done)); });
    } else if (method == QLatin1String("clear_history")) {
        enqueue([this, arguments, result](Done done) { clearHistory(arguments, result, std::move(done)); });
    } else if (method == QLatin1String("remove_notification")) {
        enqueue([this, arguments, result](Done done) { removeNotification(arguments, result, std::move(done)); });
    } else if (method == QLatin1String("remove_group")) {
        enqueue([this, arguments, result](Done done) { removeGroup(arguments, result, std::move(done)); });
    } else if (method == QLatin1String("register_aumid")) {
        // Registration finishes without waiting for a reply, but it is queued all the same, so
        // that a show_toast sent after it finds the identity in place.
        enqueue([this, arguments, result](Done done) {
            registerAumid(arguments, result);
            done();
        });
    } else if (method == QLatin1String("bring_to_front")) {
        // Not queued, so the window comes up even while earlier toast calls are still waiting for
        // the service.
        bringToFront();
        result.success();
    } else {
        result.notImplemented();
    }
}

// Runs operations strictly one after another. If two show_toast calls carry the same tag, the
// second may start only once the first has stored its id; otherwise it would find nothing to
// replace and a second notification would appear.
void WindowsNotificationPlugin::enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    if (!m_running)
        runNext();
}

void WindowsNotificationPlugin::runNext()
{
    if (m_queue.empty()) {
        // The flag is cleared only when the queue is empty. It stays set between done() and the
        // queued runNext, so a call arriving in between is appended and keeps its place.
        m_running = false;
        return;
    }
    m_running = true;
    Operation operation = std::move(m_queue.front());
    m_queue.pop_front();
    // done() may come at once or from a later reply; either way the next call starts from the event loop.
    operation([this]() { QMetaObject::invokeMethod(this, [this]() { runNext(); }, Qt::QueuedConnection); });
}

// Parses first, so a bad document is answered without contacting the service. The capabilities are
// fetched before the first toast and then reused until the service changes owner.
void WindowsNotificationPlugin::showToast(const QVariantMap& arguments, engine::MethodResult result, Done done)
{
    QString error;
    const auto content = parseToastDocument(stringArgument(arguments, QStringLiteral("template")), &error);
    if (!content) {
        result.error(kWinrtError, error);
        done();
        return;
    }
    if (m_capabilities) {
        notify(arguments, *content, result, std::move(done));
        return;
    }
    m_server->getCapabilities([this, arguments, content = *content, result, done](const QDBusMessage& reply) {
        // If the query fails, m_capabilities stays unset: this toast is still sent, and the next
        // one asks again.
        if (succeeded(reply) && !reply.arguments().isEmpty())
            m_capabilities = reply.arguments().constFirst().toStringList();
        notify(arguments, content, result, done);
    });
}

void WindowsNotificationPlugin::notify(const QVariantMap& arguments, const ToastContent& content,
                                       engine::MethodResult result, Done done)
{
    const QString tag = stringArgument(arguments, QStringLiteral("tag"));
    const QString payload = stringArgument(arguments, QStringLiteral("payload"));
    const auto launch = optionalString(arguments, QStringLiteral("launch"));
    const QString group = optionalString(arguments, QStringLiteral("group")).value_or(QString());
    const QString identity = optionalString(arguments, QStringLiteral("application_id")).value_or(QString());

    NotificationServer::Request request;
    // A registered identity supplies its display name, icon and desktop entry. An unregistered one
    // is shown as it stands, with an entry id derived from it, and without any identity the
    // program's own name is used and no entry is hinted.
    const auto registered = m_identities.constFind(identity);
    if (registered != m_identities.constEnd()) {
        request.appName = registered->displayName;
        request.appIcon = registered->iconPath.value_or(QString());
        request.hints.insert(QStringLiteral("desktop-entry"), registered->desktopId);
    } else if (!identity.isEmpty()) {
        request.appName = identity;
        request.hints.insert(QStringLiteral("desktop-entry"), desktopEntryId(identity));
    } else {
        request.appName = QCoreApplication::applicationName();
    }
    request.summary = content.summary;
    // Escaping is only for servers that announce body markup; others would show the escapes
    // literally.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    request.body = markup ? escapeBodyMarkup(content.body) : content.body;
    QStringList actionArguments;
    // The list alternates keys and labels. "default" is the key for a click on the notification
    // itself, and each button's key is its position in actionArguments: two buttons get "0" and
    // "1", which onActionInvoked turns back into their arguments.
    request.actions << QStringLiteral("default") << QString();
    for (const auto& action : content.actions) {
        request.actions << QString::number(actionArguments.size()) << action.label;
        actionArguments << action.arguments;
    }
    if (content.silent)
        request.hints.insert(QStringLiteral("suppress-sound"), true);
    // The notification specification defines this hint as a byte, hence the uchar, and 2 as its
    // critical level.
    if (content.urgent)
        request.hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
    if (content.imagePath)
        request.hints.insert(QStringLiteral("image-path"), *content.imagePath);
    // In milliseconds; -1 leaves the time to the server.
    request.expireTimeout = content.longDuration ? 25000 : -1;
    // Zero asks for a new notification. A tagged toast takes the id of the one still shown under
    // the same identity, group and tag, so that the server replaces it in place.
    const uint replaces = tag.isEmpty() ? 0 : findToast(identity, group, tag).value_or(0);
    request.replacesId = replaces;

    ShownToast toast;
    toast.identity = identity;
    toast.group = group;
    toast.tag = tag;
    toast.payload = payload;
    // A "launch" argument takes precedence over the document's own, even when it is empty.
    toast.launch = launch.value_or(content.launch);
    toast.actionArguments = actionArguments;
    m_server->notify(request, [this, toast, replaces, result, done](const QDBusMessage& reply) mutable {
        // On failure the entry of a toast that was to be replaced stays as it was.
        if (!succeeded(reply) || reply.arguments().isEmpty()) {
            result.error(kWinrtError, failureText(reply));
            done();
            return;
        }
        const uint id = reply.arguments().constFirst().toUInt();
        // The service may assign a new id despite the request. If 7 was to be replaced and the
        // reply says 9, entry 7 goes, so that the tag leads to one toast only; with the same id,
        // the assignment below overwrites the entry.
        if (replaces != 0 && replaces != id)
            m_toasts.erase(replaces);
        // A reply carries the unique bus name of the server that sent it, in the same form as the
        // signals, so the handlers can compare the two.
        toast.server = reply.service();
        m_toasts[id] = toast;
        result.success();
        done();
    });
}

// Closes the toasts one by one, each reply starting the next call with the ids that are left, and
// an empty list ends the chain with success. With reportFailures the first failure ends it with an
// error and the remaining ids are not tried; without it, failures are passed over.
void WindowsNotificationPlugin::closeToasts(std::vector<uint> ids, bool reportFailures, engine::MethodResult result,
                                            Done done)
{
    if (ids.empty()) {
        result.success();
        done();
        return;
    }
    const uint id = ids.front();
    ids.erase(ids.begin());
    // Marked before the request goes out, so lookups skip the toast and a new one with its tag
    // does not try to replace it. The entry itself stays, because the close signal still needs its
    // payload.
    if (auto it = m_toasts.find(id); it != m_toasts.end())
        it->second.removed = true;
    m_server->closeNotification(id, [this, id, ids, reportFailures, result, done](const QDBusMessage& reply) {
        if (!succeeded(reply)) {
            // The service does not have it (any more): nothing of it is left to hear about.
            m_toasts.erase(id);
            if (reportFailures) {
                result.error(kWinrtError, failureText(reply));
                done();
                return;
            }
        }
        closeToasts(ids, reportFailures, result, done);
    });
}

void WindowsNotificationPlugin::removeNotification(const QVariantMap& arguments, engine::MethodResult result, Done done)
{
    const QString tag = stringArgument(arguments, QStringLiteral("tag"));
    const QString group = stringArgument(arguments, QStringLiteral("group"));
    std::vector<uint> ids;
    // Only a lookup with a group takes application_id into account. In both cases a toast that is
    // not found counts as success, since closeToasts answers an empty list that way.
    if (!group.isEmpty()) {
        const QString identity = optionalString(arguments, QStringLiteral("application_id")).value_or(QString());
        if (const auto id = findToast(identity, group, tag))
            ids.push_back(*id);
        closeToasts(ids, true, result, std::move(done));
        return;
    }
    // By tag alone: the program's own toasts outside any group; failures do not matter to the caller.
    if (const auto id = findToast(QString(), QString(), tag))
        ids.push_back(*id);
    closeToasts(ids, false, result, std::move(done));
}

void WindowsNotificationPlugin::removeGroup(const QVariantMap& arguments, engine::MethodResult result, Done done)
{
    const QString group = stringArgument(arguments, QStringLiteral("group"));
    const QString identity = optionalString(arguments, QStringLiteral("application_id")).value_or(QString());
    std::vector<uint> ids;
    // The ids are gathered up front because closing them spans several replies, during which
    // m_toasts can change. A missing group reads as empty and selects the identity's toasts
    // outside any group.
    for (const auto& [id, toast] : m_toasts) {
        if (!toast.removed && toast.identity == identity && toast.group == group)
            ids.push_back(id);
    }
    closeToasts(ids, true, result, std::move(done));
}

void WindowsNotificationPlugin::clearHistory(const QVariantMap& arguments, engine::MethodResult result, Done done)
{
    const QString identity = optionalString(arguments, QStringLiteral("application_id")).value_or(QString());
    std::vector<uint> ids;
    // Covers the identity's toasts in every group. Without an application_id this means the toasts
    // shown without one, not those of all identities.
    for (const auto& [id, toast] : m_toasts) {
        if (!toast.removed && toast.identity == identity)
            ids.push_back(id);
    }
    closeToasts(ids, true, result, std::move(done));
}

void WindowsNotificationPlugin::registerAumid(const QVariantMap& arguments, engine::MethodResult result)
{
    const QString aumid = stringArgument(arguments, QStringLiteral("aumid"));
    const QString displayName = stringArgument(arguments, QStringLiteral("display_name"));
    if (aumid.isEmpty() || displayName.isEmpty()) {
        result.error(kException, QStringLiteral("aumid and display_name are required"));
        return;
    }
    DesktopEntry entry;
    entry.applicationId = aumid;
    entry.displayName = displayName;
    // An empty option falls back to the running program here, and to the user's own applications
    // folder below.
    entry.executablePath = m_options.executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                              : m_options.executablePath;
    entry.iconPath = optionalString(arguments, QStringLiteral("icon_path"));
    const QString folder = m_options.applicationsFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications")
        : m_options.applicationsFolder;
    QString error;
    if (!writeDesktopEntry(folder, entry, nullptr, &error)) {
        result.error(kWinrtError, error);
        return;
    }
    // Stored only after the file is written, so a failed write changes no identity. The id comes
    // from the same function that names the file, which keeps the hint sent with a toast in line
    // with it. Registering again replaces the name and icon.
    m_identities.insert(aumid, Identity{displayName, entry.iconPath, desktopEntryId(aumid)});
    result.success();
}

void WindowsNotificationPlugin::bringToFront()
{
    QWidget* view = m_registrar ? m_registrar->view() : nullptr;
    QWidget* window = view ? view->window() : nullptr;
    // Without a view there is nothing to raise, and the caller is still answered with success.
    if (!window)
        return;
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

std::optional<uint> WindowsNotificationPlugin::findToast(const QString& identity, const QString& group,
                                                         const QString& tag) const
{
    // Untagged toasts are stored with an empty tag, so without this check an empty tag would match
    // one of them.
    if (tag.isEmpty())
        return std::nullopt;
    for (const auto& [id, toast] : m_toasts) {
        if (!toast.removed && toast.identity == identity && toast.group == group && toast.tag == tag)
            return id;
    }
    return std::nullopt;
}

void WindowsNotificationPlugin::onActionInvoked(uint id, const QString& actionKey, const QString& sender)
{
    // Signals can concern notifications of other programs, and a new server may hand out an id
    // that an earlier one used. So the id must be known here and the sender must be the server
    // that issued it.
    const auto it = m_toasts.find(id);
    if (it == m_toasts.end() || it->second.server != sender)
        return;
    ShownToast& toast = it->second;
    QString activationArguments = toast.launch;
    // A key that is no valid index is passed on as it came. With the arguments "open" and
    // "snooze", key "1" gives "snooze" and key "5" gives "5".
    if (actionKey != QLatin1String("default")) {
        bool ok = false;
        const int index = actionKey.toInt(&ok);
        activationArguments = ok && index >= 0 && index < toast.actionArguments.size() ? toast.actionArguments.at(index)
                                                                                        : actionKey;
    }
    // The entry is kept after a click, so further actions on the same toast are still reported;
    // the close signal removes it.
    toast.activated = true;
    QVariantMap event;
    event.insert(QStringLiteral("payload"), toast.payload);
    event.insert(QStringLiteral("arguments"), activationArguments);
    event.insert(QStringLiteral("user_input"), QVariantMap());
    sendEvent(QStringLiteral("activated"), std::move(event));
}

void WindowsNotificationPlugin::onNotificationClosed(uint id, uint reason, const QString& sender)
{
    const auto it = m_toasts.find(id);
    if (it == m_toasts.end() || it->second.server != sender)
        return;
    // Copied, because erasing the entry would leave a reference dangling and the payload is needed
    // below.
    const ShownToast toast = it->second;
    m_toasts.erase(it);
    // Servers close a notification after one of its actions: that is not a dismissal.
    if (toast.activated)
        return;
    QString method;
    // Reason 3 means closed on request, so toasts taken down through closeToasts are reported as
    // dismissed by the app.
    switch (reason) {
    case 2: method = QStringLiteral("dismissedByUser"); break;
    case 3: method = QStringLiteral("dismissedByApp"); break;
    default: method = QStringLiteral("dismissedByTimeout"); break; // 1 (expired) and anything unknown
    }
    QVariantMap event;
    event.insert(QStringLiteral("payload"), toast.payload);
    sendEvent(method, std::move(event));
}

void WindowsNotificationPlugin::onOwnerChanged(const QString& oldOwner)
{
    // What the old owner showed is gone with it, and a new owner may read markup differently.
    m_capabilities.reset();
    // With no old owner the service has only just appeared, so there is no departed server whose
    // toasts need dropping.
    if (oldOwner.isEmpty())
        return;
    // The iterator advances by itself only when an entry is kept, since erase already returns the
    // next one. No dismissal is reported for the dropped toasts.
    for (auto it = m_toasts.begin(); it != m_toasts.end();) {
        if (it->second.server == oldOwner)
            it = m_toasts.erase(it);
        else
            ++it;
    }
}

// Activations and dismissals both leave through here, and nothing waits for an answer to them.
void WindowsNotificationPlugin::sendEvent(const QString& method, QVariantMap arguments)
{
    m_channel.invokeMethod(method, std::move(arguments));
}

} // namespace mesavo::toast
