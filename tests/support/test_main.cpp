#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <clocale>
#include <cstdlib>
#include <string>

#ifdef MESAVO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
// Printouts are painted with fonts, which needs a GUI application (offscreen); nothing opens a window.
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    // The C library keeps the locale the suites are run under (CI runs them under C and under pt_BR.UTF-8):
    // nothing the program writes or reads may change with it. The application object would set it from the
    // pinned variables below.
    const char* machine = std::setlocale(LC_ALL, "");
    const std::string machineLocale = machine ? machine : "C";

    // Whatever a test forgets, the program's own data folders point into a scratch folder, and Qt's system
    // locale is a known one.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    // The program's own update telemetry records nothing here; its tests build enabled instances.
    qputenv("MESAVO_TEST_HARNESS", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
    std::setlocale(LC_ALL, machineLocale.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A preview or a PDF still rendering in the pool paints with the application's fonts: let it end while
    // the application object still exists.
    QThreadPool::globalInstance()->waitForDone();
    // What the last test left for the next turn (a deferred delete, a wait that ended with its object) gets the
    // turns the program's own loop would give it; else it is still allocated when the leak check runs.
    for (int turn = 0; turn < 8; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return result;
}
