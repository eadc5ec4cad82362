// The catalogue's message formatting: every message of every locale with arguments of every kind (texts,
// whole numbers of any size, reals including the non-finite ones, booleans, characters), and the number
// and plural rules under them.

#include "fuzz_support.h"

#include "l10n/app_localizations_index.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/message_arg.h"
#include "l10n/message_format.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace mesavo;

namespace {

const std::vector<std::unique_ptr<AppLocalizations>>& catalogues()
{
    static const auto all = [] {
        std::vector<std::unique_ptr<AppLocalizations>> list;
        for (const AppLocale& locale : supportedAppLocales())
            list.push_back(lookupAppLocalizations(locale));
        return list;
    }();
    return all;
}

const QStringList& localeNames()
{
    static const QStringList names = {QStringLiteral("pt"), QStringLiteral("pt_BR"), QStringLiteral("en"),
                                      QStringLiteral("es"), QStringLiteral("fr"), QString(), QStringLiteral("x")};
    return names;
}

// One argument of the kind the input picks, as the catalogue receives it.
MessageArg argument(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return MessageArg(in.ConsumeIntegral<qint64>());
    case 1:
        return MessageArg(in.ConsumeIntegral<quint64>());
    case 2:
        return MessageArg(std::bit_cast<double>(in.ConsumeIntegral<quint64>()));
    case 3:
        return MessageArg(in.ConsumeBool());
    case 4:
        return MessageArg(QChar(in.ConsumeIntegral<char16_t>()));
    case 5:
        return MessageArg(in.ConsumeIntegral<int>());
    default: {
        const std::string bytes = in.ConsumeRandomLengthString(64);
        return MessageArg(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    }
}

void checkNumberForms(double value, qint64 whole)
{
    const QString real = l10n::formatReal(value);
    if (std::isfinite(value)) {
        // The shortest form reads back as the same number.
        bool ok = false;
        const double back = real.toDouble(&ok);
        if (!ok || back != value)
            mesavo::fuzz::fault("formatReal does not read back", real.toStdString());
        if (!real.contains(u'.') && !real.contains(u'e'))
            mesavo::fuzz::fault("formatReal without a fractional part", real.toStdString());
    }
    const QString integer = l10n::formatInteger(whole);
    if (integer.toLongLong() != whole)
        mesavo::fuzz::fault("formatInteger does not read back", integer.toStdString());
    for (const QString& name : localeNames()) {
        (void)l10n::pluralCategory(name, whole);
        (void)l10n::takesOneForm(name, whole);
    }
}

} // namespace

MESAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto index = l10n::messageIndex();
    const auto& all = catalogues();
    const AppLocalizations& catalogue = *all[in.ConsumeIntegralInRange<size_t>(0, all.size() - 1)];
    checkNumberForms(std::bit_cast<double>(in.ConsumeIntegral<quint64>()), in.ConsumeIntegral<qint64>());
    // A few messages per input, each with as many arguments as it takes.
    for (int round = 0; round < 4 && in.remaining_bytes() > 0; ++round) {
        const l10n::MessageEntry& entry = index[in.ConsumeIntegralInRange<size_t>(0, index.size() - 1)];
        QStringList arguments;
        for (int i = 0; i < entry.argumentCount; ++i)
            arguments << argument(in).text();
        const QString text = entry.text(catalogue, arguments);
        (void)text;
    }
    return 0;
}
