#include "engine/app_loader.h"
#include "toast_plugin/toastbridge_plugin.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);

    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("mesavo_off"));
    window.setGeometry(10, 10, 1280, 720);
    auto* content = new QWidget(&window);
    window.setCentralWidget(content);

    mesavo::toast::registerToastBridgePlugin();
    const QString library = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
    QString error;
    if (!mesavo::engine::loadApplication(library, content, arguments, &error)) {
        std::fprintf(stderr, "Failed to load the application: %s\n", qPrintable(error));
        return 1;
    }
    window.show();
    return application.exec();
}
