#pragma once

#include <QList>
#include <QtGlobal>
#include <compare>
#include <initializer_list>

namespace mesavo {

// An amount of money in whole cents. All money arithmetic is done in it; reals only cross in stored and wire
// forms. A real enters as the decimal it reads as (its shortest decimal text), so 12.475 is twelve reais and
// 47.5 cents, not the binary value just below it; rounding is to the cent, halves away from zero.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // The real rounded to cents; 0 for what is no finite number.
    static Money fromReal(double value);

    // One factor pair of an exact decimal sum of products.
    struct Term {
        double a = 0;
        double b = 1;
    };
    // a × b, exactly in decimal, rounded once.
    static Money product(double a, double b) { return productSum({Term{a, b}}); }
    // Σ a × b, exactly in decimal, rounded once at the end (a line: its price × quantity plus its additions).
    static Money productSum(std::initializer_list<Term> terms);
    static Money productSum(const QList<Term>& terms);
    // Σ a × b ÷ Σ divisors, exactly in decimal, rounded once: an average price, the amounts charged over the
    // quantities sold, with no line's rounding in it (0.35 kg at 49.90 averages 49.90, not 17.47 ÷ 0.35).
    // 0 when the divisors do not add up to more than zero.
    static Money quotient(const QList<Term>& terms, const QList<double>& divisors);

    // This amount × percent / 100, rounded once (a service fee, a discount typed as a percent).
    Money percent(double percent) const;
    // This amount over `count`, rounded once, halves away from zero (an average ticket); 0 for no count.
    Money dividedBy(qint64 count) const;

    // Into `parts` shares of whole cents that add up to this amount, the left-over cents to the first shares
    // (115.41 in two: 57.71 and 57.70). Fewer than one part gives no shares.
    QList<Money> split(int parts) const;
    // Into shares in proportion to the weights (their sum is the whole), the left-over cents to the first
    // shares with a weight; with no positive weight, all of it to the first share.
    QList<Money> splitByWeights(const QList<Money>& weights) const;

    constexpr qint64 cents() const { return m_cents; }
    double toReal() const { return double(m_cents) / 100.0; }
    constexpr bool isZero() const { return m_cents == 0; }
    // The money rules' "above 0.01": more than one cent.
    constexpr bool exceedsOneCent() const { return m_cents > 1; }
    constexpr Money atLeastZero() const { return Money(m_cents > 0 ? m_cents : 0); }

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money& operator+=(Money o) { m_cents += o.m_cents; return *this; }
    constexpr Money& operator-=(Money o) { m_cents -= o.m_cents; return *this; }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr Money operator*(Money a, qint64 n) { return Money(a.m_cents * n); }
    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// Adds an amount to a running total that a record keeps as a real (a report's figure), in cents, so a sum of
// many amounts reads as the sum of what each one shows.
inline void addMoney(double& total, double amount) { total = (Money::fromReal(total) + Money::fromReal(amount)).toReal(); }

// The money clamp: negatives and zero give 0, then any value not above 0.01 gives 0; nothing is rounded.
// A value that is no number (NaN) passes through unchanged, so callers that must decide on it test
// std::isfinite themselves.
double normalizeMoney(double value);

// The tolerance below which an amount counts as nothing.
inline constexpr double kMoneyEpsilon = 0.01;

// Whole cents of an amount, as Money::fromReal reads it; 0 for what is no finite number.
// The one rounding of money: the rules compare on it too.
qint64 moneyCents(double value);

// The money rules' "above 0.01", judged on the cents the amount reads as: sums of cents leave binary
// remainders (100 - 99.99 is 0.0100000000000051), which must count as the one cent they show.
// Infinity is above, NaN is not.
bool exceedsOneCent(double value);

// What the rules count of an amount: the amount itself when it exceeds one cent, else 0; NaN passes through.
double countedMoney(double value);

} // namespace mesavo
