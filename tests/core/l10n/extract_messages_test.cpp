/*
 * Runs extract_messages.py as a separate process on small inputs in a temporary folder and checks
 * the JSON it writes. A test first writes tables.md and added.json, at times corrected.json too,
 * then runs the script and reads the results from the data subfolder. Running it again in the same
 * folder shows what survives from the earlier output. An exit code other than 0 is how the script
 * refuses its input.
 */
#include "l10n/catalogue_sources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Message tables in markdown, as the script reads them, with a section it must leave alone.
const char* kTables = R"(# Records
- `notAMessage`: "outside the message tables"

# Messages alpha to delta
**Data model**
- `alpha`: "Olá \"mundo\""; pt_BR "Oi \"mundo\""
- `beta` (2 arguments: text, integer): "{1} tem {2}"; en "{1} has {2}"; es "{1} tiene {2}"; fr "{1} a {2}"
- `charlie` (1 argument: integer, plural): one "Há 1 item", other "Há {1} itens" in Portuguese; en one "1 item", other "{1} items"; es one "1 ítem", other "{1} ítems"; fr one "1 article", other "{1} articles". A note.
- `delta`: "Linha 1\nLinha 2 \\n fim" (a note in brackets)
**Left to the implementer**
- The wording of `echo`.
)";

// The entry for "alpha" overlaps the tables on purpose: its pt text must lose to the one there,
// while its en text fills a gap. "echo" exists here alone and has no es or fr text.
const char* kAdded = R"({
  "//": "hand-kept entries",
  "echo": {"role": "a key the tables lack", "texts": {"pt": "Eco", "en": "Echo"}},
  "alpha": {"texts": {"pt": "ignored: the tables win", "en": "Hello \"world\""}}
})";

// GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
// removed with the fixture.
class ExtractMessages : public ::testing::Test {
protected:
    void write(const QString& name, const QByteArray& content)
    {
        // The file is closed when it goes out of scope, so the content is written out before the
        // script starts.
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The exit code; corrections come from corrected.json of the test's folder (none when it is absent).
    int runScript()
    {
        QProcess process;
        process.start(QStringLiteral(MESAVO_PYTHON3),
                      {QStringLiteral(MESAVO_L10N_TOOLS_DIR "/extract_messages.py"), QStringLiteral("--data"),
                       m_dir.filePath("data"), QStringLiteral("--added"), m_dir.filePath("added.json"),
                       QStringLiteral("--corrected"), m_dir.filePath("corrected.json"), m_dir.filePath("tables.md")});
        // The exit code means something only once the process has finished, so a script that can't
        // start or runs over 30 seconds is recorded as a failure here.
        EXPECT_TRUE(process.waitForFinished(30000));
        m_errors = process.readAllStandardError();
        return process.exitCode();
    }
    // For runs that must succeed. A failed assertion leaves only this helper, and the calling test
    // goes on.
    void run() { ASSERT_EQ(runScript(), 0) << m_errors.toStdString(); }
    nlohmann::ordered_json read(const QString& name)
    {
        QFile file(m_dir.filePath("data/" + name));
        // ASSERT can't be used in a function that returns a value. If the file is missing, parsing
        // the empty content throws and ends the test.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return nlohmann::ordered_json::parse(file.readAll().toStdString());
    }
    // Plays the translator: one key is set in a file the script wrote, and the other entries and
    // their order are kept.
    void edit(const QString& name, const std::string& key, const std::string& text)
    {
        auto json = read(name);
        json[key] = text;
        write("data/" + name, QByteArray::fromStdString(json.dump(2)));
    }

    QTemporaryDir m_dir;
    QByteArray m_errors;
};

} // namespace

TEST_F(ExtractMessages, ReadsTheTablesAndKeepsTextsWrittenLater)
{
    write("tables.md", kTables);
    write("added.json", kAdded);
    run();

    const auto meta = read("keys.json");
    std::vector<std::string> keys;
    for (const auto& [key, value] : meta.items())
        keys.push_back(key);
    // The list also shows what is left out: neither "notAMessage", which stands outside the
    // message tables, nor the "//" note becomes a key.
    EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "beta", "charlie", "delta", "echo"}));
    EXPECT_EQ(meta["beta"]["arguments"], nlohmann::json::parse(R"(["text", "integer"])"));
    EXPECT_EQ(meta["charlie"]["plural"], true);
    EXPECT_EQ(meta["echo"]["role"], "a key the tables lack");

    auto pt = read("pt.json");
    EXPECT_EQ(pt["alpha"], "Olá \"mundo\"");
    EXPECT_EQ(pt["delta"], "Linha 1\nLinha 2 \\\\n fim"); // \n breaks the line, a doubled backslash stays
    // The words before the number are split off as the lead: "Há 1 item" and "Há {1} itens" share
    // "Há ", which leaves "1 item" and "{1} itens".
    EXPECT_EQ(pt["charlie"], nlohmann::json::parse(R"({"lead": "Há ", "one": "1 item", "other": "{1} itens"})"));
    // Brazilian holds just its own texts, so keys without one are absent, whereas gaps in en and
    // fr are written as null.
    EXPECT_EQ(read("pt_BR.json"), nlohmann::json::parse(R"({"alpha": "Oi \"mundo\""})"));
    auto en = read("en.json");
    EXPECT_EQ(en["alpha"], "Hello \"world\"");
    EXPECT_EQ(en["beta"], "{1} has {2}");
    EXPECT_TRUE(en["delta"].is_null());
    EXPECT_TRUE(read("fr.json")["echo"].is_null());

    // A translator fills a gap; the tables change; the script runs again.
    edit("en.json", "delta", "Line 1\nLine 2");
    edit("fr.json", "echo", "Écho");
    QByteArray changed(kTables);
    changed.replace("{1} tem {2}", "{1} possui {2}");
    write("tables.md", changed);
    run();

    // Both were parsed before the second run and must be read again to see its output.
    pt = read("pt.json");
    en = read("en.json");
    EXPECT_EQ(pt["beta"], "{1} possui {2}");
    EXPECT_EQ(en["delta"], "Line 1\nLine 2");
    EXPECT_EQ(read("fr.json")["echo"], "Écho");
    EXPECT_EQ(pt["echo"], "Eco");
}

// A table text wrong for its language stays corrected when the script runs again; Portuguese is never
// corrected that way.
TEST_F(ExtractMessages, CorrectionsWinOverTheTablesInEnglishSpanishAndFrench)
{
    write("tables.md", kTables);
    write("added.json", kAdded);
    write("corrected.json", R"({"//": "corrections", "beta": {"fr": "{1} possède {2}"}})");
    run();
    EXPECT_EQ(read("fr.json")["beta"], "{1} possède {2}");
    EXPECT_EQ(read("en.json")["beta"], "{1} has {2}");
    EXPECT_EQ(read("pt.json")["beta"], "{1} tem {2}");

    // This replaces the earlier corrections. The refused run must also leave pt.json as the last
    // good run wrote it.
    write("corrected.json", R"({"beta": {"pt": "{1} possui {2}"}})");
    EXPECT_NE(runScript(), 0);
    EXPECT_EQ(read("pt.json")["beta"], "{1} tem {2}");
}

// The code passes a number already formatted (a percent in the language's separator): the added entry's kinds
// replace the tables', and stay when the script runs again.
TEST_F(ExtractMessages, AnAddedEntryReplacesTheArgumentKindsOfTheTables)
{
    write("tables.md", kTables);
    write("added.json", R"({"beta": {"arguments": ["text", "text"]}})");
    run();
    // The second run finds the output of the first already in place, and the replaced kinds must
    // not fall back to those of the tables.
    run();
    EXPECT_EQ(read("keys.json")["beta"]["arguments"], nlohmann::json::parse(R"(["text", "text"])"));
    EXPECT_EQ(read("pt.json")["beta"], "{1} tem {2}");
}

TEST_F(ExtractMessages, RefusesATableWhoseKeysAreOutOfOrder)
{
    write("tables.md", "# Messages b to a\n- `b`: \"B\"\n- `a`: \"A\"\n");
    write("added.json", "{}");
    // Started by hand because this command leaves out the corrections option that runScript()
    // passes.
    QProcess process;
    process.start(QStringLiteral(MESAVO_PYTHON3),
                  {QStringLiteral(MESAVO_L10N_TOOLS_DIR "/extract_messages.py"), QStringLiteral("--data"),
                   m_dir.filePath("data"), QStringLiteral("--added"), m_dir.filePath("added.json"),
                   m_dir.filePath("tables.md")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_NE(process.exitCode(), 0);
    // The refusal has to come before anything is written, so not even the output folder may exist.
    EXPECT_FALSE(QDir(m_dir.filePath("data")).exists());
}
