/*
 * Parses the command line, runs the update and returns its exit code; an exception that gets this
 * far is printed to stderr and gives 2.
 */
#include "update_helper.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        const auto arguments = mesavo::update_helper::parseArguments(app.arguments().mid(1));
        // How long the program has to commit; the tests shorten it.
        qint64 windowMs = qEnvironmentVariableIntValue("MESAVO_UPDATE_HELPER_COMMIT_WINDOW_MS");
        // Unset or non-numeric reads as 0 and becomes ten minutes, 600000 ms.
        if (windowMs <= 0)
            windowMs = 10 * 60 * 1000;
        return mesavo::update_helper::runHelper(arguments, std::chrono::milliseconds(windowMs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mesavo_update_helper: %s\n", e.what());
        return 2;
    }
}
