/*
 * Checks the pure text helpers for an order item: joining picked quick notes with typed text,
 * toggling quick notes in a list, and turning weights into text and back.
 */
#include "items/line_note.h"
#include "items/weight_text.h"

#include <gtest/gtest.h>

namespace mesavo::items_test::note {

TEST(ItemLineNote, BuildsTheFinalNote)
{
    const struct {
        QStringList chosen;
        const char* typed;
        // Chosen notes come first, then the typed parts that are neither blank nor a repeat of a
        // chosen note in any case. With nothing chosen, repeats and spacing stay as typed, so
        // "a;b" gains no space.
        const char* note;
    } cases[] = {
        {{"Sem cebola", "Bem passado"}, "sem cebola; pouco sal;  ; Bem passado", "Sem cebola; Bem passado; pouco sal"},
        {{"Sem gelo"}, "SEM GELO", "Sem gelo"},
        {{}, "limão; limão", "limão; limão"},
        {{}, "a;b", "a;b"},
        {{}, " ;  ; ", ""},
        {{}, "", ""},
        {{"Sem sal"}, "", "Sem sal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildFinalNote(c.chosen, QString::fromUtf8(c.typed)), QString::fromUtf8(c.note)) << c.typed;
}

TEST(ItemLineNote, QuickNotesToggleTrimmed)
{
    QStringList chosen;
    toggleQuickNote(chosen, QStringLiteral("  Sem cebola "));
    toggleQuickNote(chosen, QStringLiteral("Bem passado"));
    EXPECT_EQ(chosen, (QStringList{"Sem cebola", "Bem passado"}));
    // Notes are compared trimmed, so this call removes the entry added from "  Sem cebola "
    // instead of adding a second one.
    toggleQuickNote(chosen, QStringLiteral(" Sem cebola"));
    EXPECT_EQ(chosen, QStringList{"Bem passado"});
}

TEST(ItemWeightText, ReadsCommaAndPointAndRefusesTheRest)
{
    const struct {
        const char* text;
        // The upper limit of 1000000 is itself accepted; zero, negative and non-finite values give
        // no weight.
        std::optional<double> weight;
    } cases[] = {
        {"1,5", 1.5}, {"1.5", 1.5}, {"0,250", 0.25}, {"1000000", 1000000.0},
        {"0", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"1000000,001", std::nullopt}, {"1e300", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weight_text::read(QString::fromUtf8(c.text)), c.weight) << c.text;
    EXPECT_EQ(weight_text::write(0.25), QStringLiteral("0,250"));
    EXPECT_EQ(weight_text::write(0.5), QStringLiteral("0,500"));
    EXPECT_EQ(weight_text::write(1), QStringLiteral("1,000"));
}

} // namespace mesavo::items_test::note
