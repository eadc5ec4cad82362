#pragma once

// What every fuzz target shares: one Qt application for the whole run, the event loop drained after each
// input, and the check that aborts on a fault so that libFuzzer keeps the input.

#include "models/json_read.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLocale>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>

namespace mesavo::fuzz {

// App is QCoreApplication, or QGuiApplication for targets that paint (printouts).
template <typename App = QCoreApplication>
void initialize(int* argc, char*** argv)
{
    // Texts are chosen and numbers formatted as in the tests: pinned, never the machine's locale.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    static int qtArgc = 1;
    static char name[] = "fuzz";
    static char* qtArgv[] = {name, nullptr};
    static auto* app = new App(qtArgc, qtArgv); // lives for the whole process
    (void)app;
    (void)argc;
    (void)argv;
    // The readers trace what they skip; a million lines a minute only slow the run down.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
}

// Runs what the input started (posted calls, zero timers, deferred deletes) until nothing is left.
inline void drain(int rounds = 8)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

[[noreturn]] inline void fault(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "FAULT: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The input as the text a frame or a stored value would carry: decoded from UTF-8 as Qt does it.
inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline std::string dump(const Json& value) { return json::compact(value); }

} // namespace mesavo::fuzz

#define MESAVO_FUZZ_INIT                                                                                     \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                             \
    {                                                                                                        \
        mesavo::fuzz::initialize(argc, argv);                                                                \
        return 0;                                                                                            \
    }
