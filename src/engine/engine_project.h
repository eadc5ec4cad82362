#pragma once

#include <QString>
#include <string>
#include <vector>

namespace mesavo::engine {

// What the engine is started from. The paths are relative to the folder that holds the executable and
// are kept as given; the engine resolves them when it opens them, so the current directory never matters.
struct EngineProject {
    QString assetsPath;     // the application's bundled files
    QString appLibraryPath; // the compiled application library
    QString entryPoint;     // empty: the library's default entry
    std::vector<std::string> entryArguments; // UTF-8, without the program name

    // The project of a data folder beside the executable: "<data>/assets" and "<data>/app.so".
    static EngineProject fromDataFolder(const QString& dataFolder);
};

// A project path as the engine opens it: absolute paths unchanged, relative ones against baseFolder.
QString resolveProjectPath(const QString& path, const QString& baseFolder);

// The command line as entry arguments: argv without the program name, each as UTF-8. An argument that is not
// valid UTF-8 becomes an empty string in its place, so the others keep their positions.
std::vector<std::string> entryArgumentsFromArgv(int argc, const char* const* argv);

} // namespace mesavo::engine
