/*
 * Finds out whether a display can be reached by opening a connection and closing it again, before
 * Qt tries the same. displayAvailable walks the candidate platforms in order and stops at the
 * first that answers; the xcb and Wayland client libraries are loaded at run time, so this code
 * does not link to them. The startup guard is separate: it puts a message handler in front of the
 * current one and turns a fatal message into a plain exit. Its install and remove calls belong in
 * pairs, because they share g_previousHandler.
 */
#include "display_check.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace mesavo::host {

namespace {

// The platform list as Qt reads it: "-platform NAME" on the command line, else QT_QPA_PLATFORM, else the
// desktop session's kind.
QList<QByteArray> platformCandidates(int argc, char** argv)
{
    QByteArray platformList;
    // Stops one short of the end because the option needs a name after it. When the option is
    // repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platformList = argv[i + 1];
    }
    if (platformList.isEmpty())
        platformList = qgetenv("QT_QPA_PLATFORM");
    if (platformList.isEmpty()) {
        // Either sign is enough for a Wayland session. xcb stays as the second candidate, for a
        // session that also offers an X server.
        const bool wayland = !qgetenv("WAYLAND_DISPLAY").isEmpty() || qgetenv("XDG_SESSION_TYPE") == "wayland";
        platformList = wayland ? QByteArray("wayland;xcb") : QByteArray("xcb");
    }
    QList<QByteArray> candidates;
    for (const QByteArray& entry : platformList.split(';')) {
        // Keeps the name and drops the options: "xcb:a;wayland" gives "xcb" and "wayland".
        const QByteArray name = entry.split(':').value(0).trimmed(); // "xcb:option=…"
        if (!name.isEmpty())
            candidates << name;
    }
    return candidates;
}

bool x11Reachable()
{
    void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false; // the xcb plug-in cannot run without it either
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    // The local function types pass the connection as a plain pointer, so no xcb header is needed.
    auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    bool reachable = false;
    if (connect && hasError && disconnect) {
        int screen = 0;
        void* connection = connect(nullptr, &screen);
        // xcb_connect returns an object even when it fails, so a pointer alone proves nothing; the
        // error state decides.
        reachable = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection); // also frees a connection in error
    }
    dlclose(library);
    return reachable;
}

bool waylandReachable()
{
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(library, "wl_display_connect"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "wl_display_disconnect"));
    bool reachable = false;
    if (connect && disconnect) {
        // Here a null pointer is the failure, unlike with xcb. The null argument selects the
        // display named by the environment, or the default one.
        if (void* display = connect(nullptr)) {
            reachable = true;
            disconnect(display);
        }
    }
    dlclose(library);
    return reachable;
}

// The handler that the guard covers while it is installed; null at other times.
QtMessageHandler g_previousHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    // Qt aborts once the handler returns from a fatal message, so the process has to end in here.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "mesavo_off: the main window cannot be created\n");
        std::fflush(stderr);
        // Skips exit handlers and static destructors, which would otherwise run with Qt half
        // started. It need not flush streams either, hence the fflush before it.
        std::_Exit(1);
    }
}

} // namespace

bool displayAvailable(int argc, char** argv, QString* reason)
{
    const QList<QByteArray> candidates = platformCandidates(argc, argv);
    for (const QByteArray& name : candidates) {
        if (name == "xcb") {
            if (x11Reachable())
                return true;
        } else if (name.startsWith("wayland")) {
            // The prefix also takes in variants such as "wayland-egl".
            if (waylandReachable())
                return true;
        } else {
            return true;
        }
    }
    // Written only on failure, with the names that were tried, such as "wayland, xcb".
    if (reason) {
        QByteArray names;
        for (const QByteArray& name : candidates)
            names += (names.isEmpty() ? "" : ", ") + name;
        *reason = QStringLiteral("no display is available for the window (platform %1)").arg(QString::fromLatin1(names));
    }
    return false;
}

void installStartupFatalGuard()
{
    g_previousHandler = qInstallMessageHandler(startupMessageHandler);
}

void removeStartupFatalGuard()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}

} // namespace mesavo::host
