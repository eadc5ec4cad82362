/*
 * Covers the money field, the currency helpers that read the application state, and the switch
 * that turns animations off. The field tests send real key and mouse events and read back text,
 * cents, caret and selection. The currency test runs a state over a temporary preference file, and
 * the animation test records every value the callback receives.
 */
#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/money_line_edit.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace mesavo::ui {
namespace {

TEST(MoneyLineEdit, DigitsAreCentsWithTheCaretAtTheEnd)
{
    MoneyLineEdit field(QStringLiteral("pt_BR"), QStringLiteral("R$ "));
    field.show();
    field.setFocus();
    struct Step {
        const char* keys;
        const char* shown;
        qint64 cents;
    };
    // The steps type into one field, so the amount builds up: after 123 cents, the digit 4 gives
    // 123 * 10 + 4 = 1234. The letter and the dot typed with it are dropped.
    const Step steps[] = {{"1", "R$ 0,01", 1}, {"2", "R$ 0,12", 12}, {"3", "R$ 1,23", 123}, {"4a.", "R$ 12,34", 1234}};
    for (const auto& step : steps) {
        QTest::keyClicks(&field, QString::fromUtf8(step.keys));
        EXPECT_EQ(field.text(), QString::fromUtf8(step.shown));
        EXPECT_EQ(field.cents(), step.cents);
        EXPECT_EQ(field.cursorPosition(), field.text().size());
    }
    // Erasing the digits one by one ends with an empty field, not "R$ 0,00".
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_TRUE(field.text().isEmpty());
    // A typed zero is an amount, unlike an empty field, so it is shown until erased.
    QTest::keyClicks(&field, QStringLiteral("0"));
    EXPECT_EQ(field.text(), QStringLiteral("R$ 0,00"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_TRUE(field.text().isEmpty());
    // setAmount takes whole currency units, not cents: 37.5 is 3750 cents.
    field.setAmount(37.5);
    EXPECT_EQ(field.text(), QStringLiteral("R$ 37,50"));
    // More digits than a 64-bit integer can hold; the field must report 0 and not a wrapped
    // number.
    field.setText(QStringLiteral("99999999999999999999999"));
    EXPECT_EQ(field.cents(), 0);

    MoneyLineEdit english(QStringLiteral("en_US"), QStringLiteral("USD "));
    english.show();
    english.setFocus();
    // The decimal sign follows the locale passed in, while the prefix is shown just as given.
    QTest::keyClicks(&english, QStringLiteral("150"));
    EXPECT_EQ(english.text(), QStringLiteral("USD 1.50"));
}

TEST(MoneyLineEdit, EnteringSelectsTheWholeText)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new MoneyLineEdit(QStringLiteral("pt_BR"), QStringLiteral("R$ "), &window);
    field->setText(QStringLiteral("R$ 5,00"));
    window.show();
    // Focus moves only within the active window; a click before it is active gives the field none.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Puts the focus elsewhere, so that the next click is one that moves it into the field.
    other->setFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("R$ 5,00"));
    // The press that moved the focus would put the caret back; the selection outlives it, a second click does not.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    EXPECT_TRUE(field->selectedText().isEmpty());
}

TEST(AppCurrency, TheStoreCurrencyInTheInterfaceLocale)
{
    // Declared first and so destroyed last, after the store and the state that use a file inside
    // it.
    mesavo::test::TempDataDir dir;
    mesavo::test::ScopedLocale locale(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    mesavo::test::ScopedCurrency currency(std::nullopt);
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    AppState state(store);
    mesavo::test::waitOrThrow(state.initialize());
    EXPECT_EQ(AppCurrency::localeName(state), QStringLiteral("pt_BR"));
    EXPECT_EQ(AppCurrency::currencyCode(state), QStringLiteral("BRL"));
    // The prefix ends in a non-breaking space, which does not compare equal to an ordinary one.
    EXPECT_EQ(AppCurrency::inputPrefixOf(state), QStringLiteral("R$") + QChar(0x00A0));
    EXPECT_EQ(AppCurrency::formatOf(state).format(12.5), currencyFormatFor(QStringLiteral("pt_BR"), QStringLiteral("BRL")).format(12.5));

    mesavo::test::waitOrThrow(state.setBusinessCurrencyCode(QStringLiteral("EUR")));
    EXPECT_EQ(AppCurrency::currencyCode(state), QStringLiteral("EUR"));
    EXPECT_EQ(AppCurrency::formatOf(state).currencyCode(), QStringLiteral("EUR"));
}

TEST(Animations, TheSwitchJumpsToTheEnd)
{
    animations::setEnabled(false);
    QObject owner;
    QList<double> steps;
    bool done = false;
    // With animations off, run() calls the step once with the end value, then reports completion,
    // all before it returns. There is no animation to hand back, hence the null result.
    EXPECT_EQ(animations::run(&owner, 300, QEasingCurve::OutCubic, 0, 10, [&](double v) { steps.append(v); }, [&] { done = true; }),
              nullptr);
    EXPECT_EQ(steps, QList<double>{10});
    EXPECT_TRUE(done);
    // The switch outlives this test, so it is turned on again for the second half and for whatever
    // runs next.
    animations::setEnabled(true);
    steps.clear();
    done = false;
    EXPECT_NE(animations::run(&owner, 30, QEasingCurve::OutCubic, 0, 10, [&](double v) { steps.append(v); }, [&] { done = true; }),
              nullptr);
    // The steps in between depend on timing; only completion and the last value are fixed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
    EXPECT_EQ(steps.last(), 10);
}

} // namespace
} // namespace mesavo::ui
