#include "engine/app_loader.h"

#include "engine/app_entry.h"

#include <QLibrary>
#include <vector>

namespace mesavo::engine {

bool loadApplication(const QString& libraryPath, QWidget* content, const QStringList& arguments, QString* error)
{
    // Kept loaded for the life of the process: the application's code runs until the event loop ends.
    auto* library = new QLibrary(libraryPath);
    auto entry = reinterpret_cast<MesavoAppEntryFn>(library->resolve(MESAVO_APP_ENTRY_SYMBOL));
    if (!entry) {
        if (error)
            *error = library->errorString();
        delete library;
        return false;
    }
    std::vector<QByteArray> utf8;
    utf8.reserve(arguments.size());
    for (const QString& arg : arguments)
        utf8.push_back(arg.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& arg : utf8)
        argv.push_back(arg.constData());
    entry(content, static_cast<int>(argv.size()), argv.data());
    return true;
}

} // namespace mesavo::engine
