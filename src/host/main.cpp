#include "app_info/app_version.h"
#include "display_check.h"
#include "engine/engine_project.h"
#include "host_window.h"

#include <QApplication>
#include <QThreadPool>
#include <cstdio>

int main(int argc, char** argv)
{
    // Copied before QApplication takes its own options out of argv.
    std::vector<std::string> arguments = mesavo::engine::entryArgumentsFromArgv(argc, argv);

    QString reason;
    if (!mesavo::host::displayAvailable(argc, argv, &reason)) {
        std::fprintf(stderr, "mesavo_off: %s\n", qPrintable(reason));
        return 1;
    }
    mesavo::host::installStartupFatalGuard();
    QApplication application(argc, argv);
    mesavo::host::removeStartupFatalGuard();
    application.setApplicationVersion(QString::fromLatin1(mesavo::app_info::kProductVersion));

    mesavo::engine::EngineProject project = mesavo::engine::EngineProject::fromDataFolder(QStringLiteral("data"));
    project.entryArguments = std::move(arguments);

    mesavo::host::HostWindow window(project);
    if (!window.create(QStringLiteral("mesavo_off"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "mesavo_off: the main window cannot be created: %s\n", qPrintable(window.error()));
        return 1;
    }
    window.setQuitWhenClosed(true);
    const int code = application.exec();
    // Background work (a PDF, a menu preview, a backup) runs the application library's code and paints with
    // the application's fonts: it ends before the window unloads that library and the application goes.
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
