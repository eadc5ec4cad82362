/*
 * Turns reals into whole cents by way of an exact decimal: decimalOf reads a double's shortest
 * text, multiply and add combine such values in 128-bit integers, and roundToCents or
 * quotientCents rounds once at the end. Sums of products carry a long double alongside, which
 * takes over when an exact step would pass 10^38. Dividing an amount by a count and splitting it
 * stay in integers throughout. The free functions at the end judge a real by the cents it reads
 * as, except normalizeMoney, which compares the real itself.
 */
#include "models/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace mesavo {

namespace {

using Wide = __int128;

// Just under the qint64 maximum of about 9.223 × 10^18, and exact even in a plain double, so a
// clamped value converts back without overflow.
constexpr qint64 kCentsLimit = 9'200'000'000'000'000'000LL;
constexpr int kMaxPower = 38; // 10^38 still fits in a signed 128-bit integer

// Callers keep n between 0 and kMaxPower, as 10^39 would overflow.
Wide power10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// mantissa × 10^exponent: the exact value of a real's shortest decimal text, and sums and products of them.
struct Decimal {
    Wide mantissa = 0;
    int exponent = 0;
};

// The clamp has to come before the cast: converting a real outside the qint64 range is undefined.
qint64 clampCents(long double cents)
{
    return static_cast<qint64>(std::clamp<long double>(cents, -kCentsLimit, kCentsLimit));
}

// None for what is no finite number.
std::optional<Decimal> decimalOf(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value); // shortest text that reads back
    const char* p = text;
    const char* end = written.ptr;
    bool negative = false;
    if (p != end && *p == '-') {
        negative = true;
        ++p;
    }
    Decimal d;
    bool seenPoint = false;
    // Digits on both sides of the point go into one integer, and each one after the point lowers
    // the exponent: 12.475 becomes 12475 with exponent -3.
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '.') {
            seenPoint = true;
            continue;
        }
        d.mantissa = d.mantissa * 10 + (*p - '0');
        if (seenPoint)
            --d.exponent;
    }
    if (p != end && *p == 'e') {
        ++p;
        // std::from_chars accepts a minus sign but no plus, so the plus of "1e+22" is stepped
        // over; otherwise e would stay 0.
        if (p != end && *p == '+')
            ++p;
        int e = 0;
        std::from_chars(p, end, e);
        d.exponent += e;
    }
    if (negative)
        d.mantissa = -d.mantissa;
    return d;
}

Wide magnitude(Wide v) { return v < 0 ? -v : v; }

std::optional<Decimal> multiply(const Decimal& x, const Decimal& y)
{
    // Answered first because the limit below divides by y's mantissa.
    if (x.mantissa == 0 || y.mantissa == 0)
        return Decimal{0, 0};
    // Checking by division keeps the test itself from overflowing; a product that passes is at
    // most 10^38.
    const Wide limit = power10(kMaxPower) / magnitude(y.mantissa);
    if (magnitude(x.mantissa) > limit)
        return std::nullopt;
    return Decimal{x.mantissa * y.mantissa, x.exponent + y.exponent};
}

std::optional<Decimal> add(const Decimal& x, const Decimal& y)
{
    // A zero gives way whatever its exponent. Without this, the starting sum of 0 plus 1e-40 would
    // need a shift of 40 and be refused.
    if (x.mantissa == 0)
        return y;
    if (y.mantissa == 0)
        return x;
    // Both terms are brought to the lower exponent, which loses no digit: 12.5 + 0.25 is 125 and
    // 25 with exponents -1 and -2, so 1250 + 25 = 1275 with exponent -2.
    const Decimal& high = x.exponent >= y.exponent ? x : y;
    const Decimal& low = x.exponent >= y.exponent ? y : x;
    const int shift = high.exponent - low.exponent;
    if (shift > kMaxPower)
        return std::nullopt;
    const Wide scale = power10(shift);
    if (magnitude(high.mantissa) > power10(kMaxPower) / scale)
        return std::nullopt;
    const Wide scaled = high.mantissa * scale;
    const Wide sum = scaled + low.mantissa;
    if (magnitude(sum) > power10(kMaxPower))
        return std::nullopt;
    return Decimal{sum, low.exponent};
}

// Cents of the exact value, halves away from zero.
qint64 roundToCents(const Decimal& d)
{
    // For 12475 with exponent -3 the shift is 1: 12475 / 10 gives 1247, remainder 5, and the half
    // goes up to 1248 cents.
    const int shift = -2 - d.exponent; // digits to drop
    const bool negative = d.mantissa < 0;
    Wide m = magnitude(d.mantissa);
    if (shift <= 0) {
        // Any nonzero mantissa times 10^20 is past the limit, so it saturates without computing
        // the power.
        if (-shift > 19)
            return m == 0 ? 0 : (negative ? -kCentsLimit : kCentsLimit);
        const Wide up = power10(-shift);
        const Wide cents = m > Wide(kCentsLimit) / up ? Wide(kCentsLimit) : m * up;
        return static_cast<qint64>(negative ? -cents : cents);
    }
    // Mantissas are at most 10^38, so dropping 39 digits or more leaves a tenth of a cent at best.
    if (shift > kMaxPower)
        return 0;
    const Wide p = power10(shift);
    Wide q = m / p;
    const Wide r = m % p;
    // Written without doubling r, since 2 × r could leave the 128-bit range when p is 10^38.
    if (r >= p - r)
        ++q;
    q = std::min(q, Wide(kCentsLimit));
    return static_cast<qint64>(negative ? -q : q);
}

// The exact Σ a × b, and the same in long double for sums beyond the exact range, far past any real amount.
// Terms with a factor that is no finite number count nothing.
struct ExactSum {
    std::optional<Decimal> exact;
    long double approx = 0;
};

template <typename Terms>
ExactSum exactSumOfProducts(const Terms& terms)
{
    // Starts at an exact zero, so an empty list, or one whose terms are all skipped, sums to 0.
    ExactSum out{Decimal{}, 0};
    for (const Money::Term& t : terms) {
        const auto a = decimalOf(t.a);
        const auto b = decimalOf(t.b);
        if (!a || !b)
            continue;
        out.approx += static_cast<long double>(t.a) * t.b;
        // Once one step leaves the exact range the exact sum stays none, and only the approximate
        // one goes on.
        if (!out.exact)
            continue;
        const auto product = multiply(*a, *b);
        out.exact = product ? add(*out.exact, *product) : std::nullopt;
    }
    return out;
}

template <typename Terms>
Money sumOfProducts(const Terms& terms)
{
    const ExactSum sum = exactSumOfProducts(terms);
    if (sum.exact)
        return Money::fromCents(roundToCents(*sum.exact));
    return Money::fromCents(clampCents(std::round(sum.approx * 100)));
}

// num ÷ den in cents, halves away from zero; none when it leaves the exact range.
std::optional<qint64> quotientCents(const Decimal& num, const Decimal& den)
{
    if (den.mantissa <= 0)
        return std::nullopt;
    Wide top = magnitude(num.mantissa);
    Wide bottom = den.mantissa;
    // Example: 0.35 at 49.90 over 0.35 is 17465 (exponent -3) over 35 (exponent -2), so the shift
    // is -3 + 2 + 2 = 1 and 174650 / 35 = 4990 cents.
    const int shift = num.exponent + 2 - den.exponent; // cents: × 100
    if (std::abs(shift) > kMaxPower)
        return std::nullopt;
    const Wide scale = power10(std::abs(shift));
    // A negative shift enlarges the divisor instead of cutting the numerator, so nothing is lost
    // before the one rounding.
    Wide& scaled = shift >= 0 ? top : bottom;
    if (scaled > power10(kMaxPower) / scale)
        return std::nullopt;
    scaled *= scale;
    Wide q = top / bottom;
    const Wide r = top % bottom;
    if (r >= bottom - r)
        ++q;
    q = std::min(q, Wide(kCentsLimit));
    return static_cast<qint64>(num.mantissa < 0 ? -q : q);
}

} // namespace

Money Money::fromReal(double value)
{
    // Most reals read here are already whole cents: within a hair of one, it is that cent whatever its
    // decimal text, since a half cent lies far off.
    if (std::fabs(value) < 1e12) {
        const double scaled = value * 100;
        const double nearest = std::nearbyint(scaled);
        if (std::fabs(scaled - nearest) < 1e-6)
            return Money::fromCents(static_cast<qint64>(nearest));
    }
    // Infinity and NaN fail the bound above and arrive here too; the sum skips their term and the
    // result is 0.
    return product(value, 1);
}

Money Money::productSum(std::initializer_list<Term> terms) { return sumOfProducts(terms); }

Money Money::productSum(const QList<Term>& terms) { return sumOfProducts(terms); }

Money Money::quotient(const QList<Term>& terms, const QList<double>& divisors)
{
    QList<Term> divisorTerms;
    divisorTerms.reserve(divisors.size());
    // A factor of 1 lets the divisors go through the same exact summation as the terms.
    for (const double d : divisors)
        divisorTerms.append({d, 1});
    const ExactSum num = exactSumOfProducts(terms);
    const ExactSum den = exactSumOfProducts(divisorTerms);
    // The negated form also stops a NaN, which a plain `<= 0` would let through.
    if (!(den.approx > 0))
        return Money();
    if (num.exact && den.exact)
        if (const auto cents = quotientCents(*num.exact, *den.exact))
            return Money::fromCents(*cents);
    return Money::fromCents(clampCents(std::round(num.approx / den.approx * 100)));
}

Money Money::percent(double percent) const
{
    // cents × percent / 10000 in reais: the term's second factor carries the scale exactly.
    const auto p = decimalOf(percent);
    if (!p)
        return Money();
    // Exponent -4 is two places for cents and two for the percent: 10% of 123.45 is 12345 × 10 =
    // 123450, read as 12.3450, which rounds to 12.35.
    const auto product = multiply(Decimal{m_cents, -4}, *p);
    if (!product)
        return Money::fromCents(clampCents(std::round(static_cast<long double>(m_cents) * percent / 100)));
    return Money::fromCents(roundToCents(*product));
}

Money Money::dividedBy(qint64 count) const
{
    if (count < 1)
        return Money();
    const qint64 whole = m_cents / count;
    const qint64 rest = m_cents % count; // same sign as the amount
    const qint64 magnitude = rest < 0 ? -rest : rest;
    // Integer division truncates towards zero, so rounding moves away from it: -10 cents over 4
    // gives -2, rest -2, and then -3. With no rest the test fails, as count is at least 1.
    if (magnitude >= count - magnitude)
        return Money(whole + (m_cents < 0 ? -1 : 1));
    return Money(whole);
}

QList<Money> Money::split(int parts) const
{
    QList<Money> shares;
    if (parts < 1)
        return shares;
    const qint64 whole = m_cents / parts;
    // Smaller in size than `parts`, so the loop uses it up at one cent a share: -100 cents in
    // three gives -34, -33, -33.
    qint64 left = m_cents - whole * parts; // same sign as the amount
    shares.reserve(parts);
    for (int i = 0; i < parts; ++i) {
        qint64 share = whole;
        if (left > 0) {
            ++share;
            --left;
        } else if (left < 0) {
            --share;
            ++left;
        }
        shares.append(Money(share));
    }
    return shares;
}

QList<Money> Money::splitByWeights(const QList<Money>& weights) const
{
    QList<Money> shares(weights.size());
    if (weights.isEmpty())
        return shares;
    // 128 bits hold both the sum of the weights and the product of two qint64 amounts formed
    // below.
    Wide total = 0;
    for (Money w : weights)
        total += w.m_cents > 0 ? w.m_cents : 0;
    if (total == 0) {
        shares[0] = *this;
        return shares;
    }
    const bool negative = m_cents < 0;
    // Shares are computed on the size and given the sign afterwards, so a negative amount splits
    // like its positive counterpart.
    const Wide whole = magnitude(m_cents);
    Wide given = 0;
    for (int i = 0; i < weights.size(); ++i) {
        const Wide w = weights[i].m_cents > 0 ? weights[i].m_cents : 0;
        const Wide share = whole * w / total; // floor: the rest is handed out below
        shares[i] = Money(static_cast<qint64>(negative ? -share : share));
        given += share;
    }
    // Each positive weight lost less than a cent to the floor, so one pass hands out the rest: 100
    // cents over weights 0, 1, 1, 1 gives 0, 34, 33, 33.
    for (int i = 0; i < weights.size() && given < whole; ++i) {
        if (weights[i].m_cents <= 0)
            continue;
        shares[i] += Money(negative ? -1 : 1);
        ++given;
    }
    return shares;
}

// Differs from countedMoney between one cent and one and a half: 0.0149 passes here unchanged, but
// there reads as one cent and gives 0.
double normalizeMoney(double value)
{
    if (value != value) // NaN
        return value;
    if (value <= 0)
        return 0;
    return value <= kMoneyEpsilon ? 0 : value;
}

qint64 moneyCents(double value) { return Money::fromReal(value).cents(); }

bool exceedsOneCent(double value)
{
    // Must precede the conversion, which would turn infinity into 0 cents.
    if (!std::isfinite(value))
        return value > 0;
    return moneyCents(value) > 1;
}

double countedMoney(double value)
{
    if (value != value) // NaN
        return value;
    // The cents only decide; the amount comes back unrounded, so 0.015, which reads as two cents,
    // stays 0.015.
    return exceedsOneCent(value) ? value : 0;
}

} // namespace mesavo
