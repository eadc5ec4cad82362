/*
 * Turns amounts, dates, names and logo files into the text and images that exports use. Dates are
 * put together digit by digit from the fields of LocalDateTime, so they do not follow the
 * interface language, while money and percentages take their format from the localization
 * preferences. Logo loading answers a refused file with an empty optional, so a document can still
 * be made without a picture.
 */
#include "reports/export/export_formats.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "models/localization_preferences.h"
#include "state/store/preference_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace mesavo::reports::exports {

namespace {
// Pads to two digits with zeros, 5 -> "05"; a wider number is kept whole.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
constexpr int kDecodeLimitMegabytes = 128;
} // namespace

QString money(double amount)
{
    return LocalizationPreferences::currentCurrencyFormat(AppLocale::system()).formatPlain(amount);
}

QString percent(double value)
{
    return formatPercent(value, 1, LocalizationPreferences::decimalSeparator());
}

QString formatDate(const LocalDateTime& t)
{
    return two(t.day()) + u'/' + two(t.month()) + u'/' + QString::number(t.year());
}

QString formatDateTime(const LocalDateTime& t) { return formatDate(t) + u' ' + formatTime(t); }

QString formatTime(const LocalDateTime& t) { return two(t.hour()) + u':' + two(t.minute()); }

QString compactDate(const LocalDateTime& t)
{
    return QString::number(t.year()).rightJustified(4, u'0') + two(t.month()) + two(t.day());
}

QString shortDate(const LocalDateTime& t)
{
    return QString::number(t.day()) + u'/' + QString::number(t.month()) + u'/' + QString::number(t.year());
}

QString generatedLine(const AppLocalizations& l10n, const LocalDateTime& now)
{
    return l10n.uiGeradoMesavo(QString::number(now.day()), QString::number(now.month()), QString::number(now.year()));
}

QString safeWaiterName(const QString& name)
{
    // Lower case first, so capitals survive the a-z test: "José da Silva" becomes "josé da silva",
    // then "jos_da_silva", since the é and the space form one run.
    const QString lower = name.toLower();
    QString out;
    bool inRun = false;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            out.append(c);
            inRun = false;
        } else if (!inRun) {
            out.append(u'_');
            inRun = true;
        }
    }
    // Runs collapse to one "_", so removing one character at each end is enough; a name of symbols
    // alone ends up empty and takes the fallback.
    if (out.startsWith(u'_'))
        out.remove(0, 1);
    if (out.endsWith(u'_'))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("sem_identificacao") : out;
}

QString periodFileName(const QString& baseName, const DateRange& period, const QString& extension)
{
    const auto iso = [](const LocalDateTime& t) -> QString {
        return QString::number(t.year()).rightJustified(4, u'0') + u'-' + two(t.month()) + u'-' + two(t.day());
    };
    const QString first = iso(period.start);
    const QString last = iso(period.end);
    // The days are compared as text, so a start and an end at different hours of one day still
    // count as one day.
    return baseName + u'_' + first + (last == first ? QString() : QString(u'_' + last)) + extension;
}

std::optional<QImage> loadLogoFile(const QString& path)
{
    // Never read a device, a pipe or a huge file whole: a regular file within the limit, or nothing.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() > kMaxLogoBytes)
        return std::nullopt;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the limit is asked for, so a file that grew after the size test is still
    // noticed and refused.
    QByteArray bytes = file.read(kMaxLogoBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxLogoBytes)
        return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is shared by the whole process: it is set when absent (0) or above 128 MB, and a
    // stricter one already in place is kept.
    if (QImageReader::allocationLimit() <= 0 || QImageReader::allocationLimit() > kDecodeLimitMegabytes)
        QImageReader::setAllocationLimit(kDecodeLimitMegabytes);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> loadCompanyLogo(const PreferenceStore& store)
{
    try {
        const std::optional<QString> path = store.getString(QStringLiteral("loja_logo_path"));
        if (!path || path->trimmed().isEmpty())
            return std::nullopt;
        return loadLogoFile(path->trimmed());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QImage> loadMesavoLogo()
{
    return loadLogoFile(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/logo/Mesavo_logo_512x512.png")));
}

} // namespace mesavo::reports::exports
