/*
 * Checks how an engine project is described and what happens when it cannot be loaded. Paths stay
 * relative until they are resolved against a folder, and program arguments are passed on without
 * the program name.
 */
#include "engine/engine.h"
#include "engine/engine_project.h"

#include <gtest/gtest.h>

using namespace mesavo::engine;

TEST(EngineProject, PathsAreRelativeToTheDataFolder)
{
    const EngineProject project = EngineProject::fromDataFolder(QStringLiteral("data"));
    EXPECT_EQ(project.appLibraryPath, QStringLiteral("data/app.so"));
    EXPECT_EQ(project.assetsPath, QStringLiteral("data/assets"));
    EXPECT_TRUE(project.entryPoint.isEmpty());
    // A relative path is joined to the given folder; an absolute one, as below, is returned
    // unchanged.
    EXPECT_EQ(resolveProjectPath(QStringLiteral("data/app.so"), QStringLiteral("/opt/mesavo")), QStringLiteral("/opt/mesavo/data/app.so"));
    EXPECT_EQ(resolveProjectPath(QStringLiteral("/lib/x.so"), QStringLiteral("/opt/mesavo")), QStringLiteral("/lib/x.so"));
}

TEST(EngineProject, EntryArgumentsDropTheProgramNameAndKeepPositions)
{
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"mesavo_off"}, {}},
        {{"mesavo_off", "--flag", "two words"}, {"--flag", "two words"}},
        {{"mesavo_off", "Jo\xc3\xa3o"}, {"Jo\xc3\xa3o"}},
        // Not text: a lone byte, an overlong slash, an encoded surrogate. Each becomes an empty string.
        {{"mesavo_off", "a", "\xff", "b"}, {"a", "", "b"}},
        {{"mesavo_off", "\xc0\xaf"}, {""}},
        {{"mesavo_off", "\xed\xa0\x80", "ok"}, {"", "ok"}},
    };
    for (const Case& c : cases) {
        // The count includes the program name: four entries with "\xff" third give three
        // arguments, and the empty one keeps "b" at index 2.
        EXPECT_EQ(entryArgumentsFromArgv(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
            << c.argv.size() << " arguments";
    }
}

TEST(Engine, AMissingApplicationLibraryMeansNoEngine)
{
    EngineProject project = EngineProject::fromDataFolder(QStringLiteral("no-such-folder"));
    ViewController controller(100, 100, project);
    // Construction does not throw, so callers have to check engine() for null and find the reason
    // in error().
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_FALSE(controller.error().isEmpty());
}
