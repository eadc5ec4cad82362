/*
 * Checks the helpers that read JSON members by key, from strict ones that throw JsonReadError to
 * lenient ones that give a fallback or none. It also covers the writing side, with money as reals
 * and objects built key by key, and a parser that keeps chosen top-level members. The tests parse
 * short texts, compare values or dumps, and share no state.
 */
#include "models/json_read.h"

#include <gtest/gtest.h>

using namespace mesavo;

namespace {
Json parse(const char* text) { return Json::parse(text); }
}

TEST(JsonRead, IntegersAndRealsStayApart)
{
    // The value of "u" is 2^64 - 1, which fits an unsigned 64-bit integer; a plain cast to signed
    // would turn it into -1 and not fail.
    const Json j = parse(R"({"i": 3, "r": 3.0, "t": "3", "u": 18446744073709551615})");
    EXPECT_EQ(json::requireInteger(j, "i"), 3);
    EXPECT_THROW(json::requireInteger(j, "r"), JsonReadError);
    EXPECT_THROW(json::requireInteger(j, "t"), JsonReadError);
    EXPECT_THROW(json::requireInteger(j, "u"), JsonReadError); // beyond 64-bit signed
    // The fallback is taken although 3.0 has an exact integer value: the JSON type decides, not
    // the number.
    EXPECT_EQ(json::integerOr(j, "r", -1), -1);
    EXPECT_DOUBLE_EQ(json::numberOr(j, "i", -1), 3.0);
    EXPECT_DOUBLE_EQ(json::numberOr(j, "t", -1), -1.0);
    EXPECT_EQ(json::truncatedInteger(parse(R"({"n": 7.9})"), "n"), 7);
    // Truncation goes toward zero, so -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(json::truncatedInteger(parse(R"({"n": -7.9})"), "n"), -7);
    EXPECT_EQ(json::truncatedInteger(parse(R"({"n": "7"})"), "n"), std::nullopt);
}

TEST(JsonRead, OptionalTextIsStrictAboutOtherTypes)
{
    const Json j = parse(R"({"t": "a", "n": null, "x": 1})");
    EXPECT_EQ(json::optionalText(j, "t"), QStringLiteral("a"));
    EXPECT_EQ(json::optionalText(j, "n"), std::nullopt);
    // A missing key counts the same as null; a value of another type throws.
    EXPECT_EQ(json::optionalText(j, "missing"), std::nullopt);
    EXPECT_THROW(json::optionalText(j, "x"), JsonReadError);
    EXPECT_EQ(json::textOr(j, "n", QStringLiteral("d")), QStringLiteral("d"));
}

TEST(JsonRead, TextFormPrintsValuesAsLooseReadersDo)
{
    const Json j = parse(R"({"i": 12, "r": 12.0, "h": 12.5, "b": true, "a": [1], "s": "é"})");
    EXPECT_EQ(json::textForm(json::find(j, "i")), QStringLiteral("12"));
    // The real keeps its ".0", so 12 and 12.0 stay distinct as text.
    EXPECT_EQ(json::textForm(json::find(j, "r")), QStringLiteral("12.0"));
    EXPECT_EQ(json::textForm(json::find(j, "h")), QStringLiteral("12.5"));
    EXPECT_EQ(json::textForm(json::find(j, "b")), QStringLiteral("true"));
    EXPECT_EQ(json::textForm(json::find(j, "a")), QStringLiteral("[1]"));
    EXPECT_EQ(json::textForm(json::find(j, "s")), QString::fromUtf8("é"));
    EXPECT_EQ(json::textForm(json::find(j, "missing")), std::nullopt);
}

TEST(JsonRead, MoneyIsAlwaysWrittenAsAReal)
{
    Json j = Json::object();
    j["m"] = json::real(10);
    j["i"] = 10;
    EXPECT_EQ(j.dump(), R"({"m":10.0,"i":10})");
}

TEST(JsonRead, ArraysStrictAndLenient)
{
    const Json j = parse(R"({"a": ["x", 1, "y"], "o": {}, "n": null})");
    // The 1 is skipped without an error: strictArray checks the container, not its elements.
    EXPECT_EQ(json::textElements(json::strictArray(j, "a")), (QStringList{"x", "y"}));
    EXPECT_EQ(json::strictArray(j, "n"), nullptr);
    EXPECT_THROW(json::strictArray(j, "o"), JsonReadError);
    EXPECT_EQ(json::lenientArray(j, "o"), nullptr);
}

TEST(JsonRead, ObjectBuilderWritesWhatAssigningKeyByKeyWrites)
{
    // A repeated key keeps its first place and takes its last value: "b" stays in front with 3,
    // and "a" follows with 5.
    const std::vector<std::pair<std::string, int>> entries{{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}};
    Json assigned = Json::object();
    json::ObjectBuilder built;
    for (const auto& [key, value] : entries) {
        assigned[key] = value;
        built.set(key, value);
    }
    const Json result = built.take();
    EXPECT_EQ(result.dump(), assigned.dump());
    EXPECT_EQ(result.dump(), R"({"b":3,"a":5,"c":4})");
    EXPECT_EQ(result.at("a"), 5); // lookups still work on the built object
    // take leaves the builder empty, so a second call gives an empty object.
    EXPECT_EQ(built.take().dump(), "{}");
}

TEST(JsonRead, ParseKeepingBuildsOnlyTheNamedTopLevelMembers)
{
    // Nested members of the same name are kept with their parent: only the top level is filtered.
    const auto kept = json::parseKeeping(R"({"type":"t","order":{"summary":1,"items":[1,2]},"summary":{"id":"o1","type":"x"}})",
                                         {"type", "summary"});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->dump(), R"({"type":"t","summary":{"id":"o1","type":"x"}})");

    // The last text has its stray comma inside "order", a member that would be dropped, so skipped
    // parts must still be valid JSON. An array or a bare string at the root is refused too.
    struct Case {
        const char* text;
    } refused[] = {{R"({"type":"t","order":{)"}, {R"([{"type":"t"}])"}, {"\"type\""}, {""}, {R"({"type":"t","order":[1,}]})"}};
    for (const Case& c : refused)
        EXPECT_FALSE(json::parseKeeping(c.text, {"type"}).has_value()) << c.text;
}
