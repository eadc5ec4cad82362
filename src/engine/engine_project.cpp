/*
 * Describes where the application's files lie and converts the command line into entry arguments,
 * without touching the disk.
 */
#include "engine/engine_project.h"

#include <QDir>
#include <QStringDecoder>

namespace mesavo::engine {

EngineProject EngineProject::fromDataFolder(const QString& dataFolder)
{
    EngineProject project;
    project.assetsPath = dataFolder + QStringLiteral("/assets");
    project.appLibraryPath = dataFolder + QStringLiteral("/app.so");
    return project;
}

QString resolveProjectPath(const QString& path, const QString& baseFolder)
{
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(baseFolder).filePath(path));
}

std::vector<std::string> entryArgumentsFromArgv(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv; ++i) {
        // A null element is read as an empty argument.
        const QByteArrayView bytes(argv[i] ? argv[i] : "");
        // A new decoder for each argument keeps one bad text from affecting the next: "a", invalid
        // bytes, "b" become "a", "", "b".
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        arguments.push_back(decoder.hasError() ? std::string() : text.toStdString());
    }
    return arguments;
}

} // namespace mesavo::engine
