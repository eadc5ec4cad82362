/*
 * Reads named entries out of a ZIP archive held in memory and bounds how much each may inflate to.
 * The constructor opens the archive over the class's own bytes; readFile and readEach then walk
 * the entries, filter them with isRegularFileEntry and pass matches to readCapped, where the data
 * is inflated. Both walks move the one current entry of m_zip, so they must not overlap. Refusals
 * leave as BackupException through refuse.
 */
#include "backup/backup_archive_reader.h"

#include "backup/backup_exception.h"

#include <QBuffer>
#include <algorithm>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace mesavo::backup {

namespace {

[[noreturn]] void refuse(const QString& reason)
{
    throw BackupException(QStringLiteral("invalid_format"), QStringLiteral("Backup completo invalido: ") + reason);
}

QString mib(qint64 bytes) { return QString::number(bytes >> 20) + QStringLiteral(" MiB"); }

// A regular file: not a directory by name or mode, not a symlink (Unix mode in the high external bits).
bool isRegularFileEntry(const QuaZipFileInfo64& info)
{
    if (info.name.endsWith(QLatin1Char('/')))
        return false;
    // The file type sits in the top four bits of the mode: a symlink with mode 0120777 masks to
    // 0120000 and is skipped. Type 0, from tools that store no Unix mode, passes on to the MS-DOS
    // check.
    const quint32 mode = info.externalAttr >> 16;
    const quint32 type = mode & 0170000;
    if (type == 0120000 || type == 0040000)
        return false;
    if (info.externalAttr & 0x10) // MS-DOS directory bit
        return false;
    return true;
}

QByteArray readCapped(QuaZip& zip, const QuaZipFileInfo64& info, qint64 cap)
{
    if (info.isEncrypted())
        refuse(QStringLiteral("entrada criptografada (") + info.name + QStringLiteral(")."));
    const auto compressed = qint64(info.compressedSize);
    const auto declared = qint64(info.uncompressedSize);
    if (declared > cap)
        refuse(info.name + QStringLiteral(" excede o limite de ") + mib(cap) + QLatin1Char('.'));
    // Both limits must be passed: 100 KiB of compressed data may inflate to 20000 KiB (200:1), and
    // 10 KiB to 16 MiB, since the ratio is not looked at below that. The max keeps a compressed
    // size of 0 from making the limit 0.
    auto tooCompressed = [&](qint64 size) {
        return size > caps::kRatioCheckedAbove && size > caps::kMaxRatio * std::max<qint64>(compressed, 1);
    };
    if (tooCompressed(declared))
        refuse(info.name + QStringLiteral(" tem compressao suspeita."));
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("nao foi possivel ler ") + info.name + QStringLiteral(" (erro ") +
               QString::number(file.getZipError()) + QStringLiteral(")."));
    QByteArray out;
    // The declared size is only a hint for the allocation, so a header claiming 1 GiB reserves no
    // more than 64 MiB up front.
    out.reserve(int(std::min<qint64>(declared, 64 << 20)));
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            refuse(QStringLiteral("nao foi possivel ler ") + info.name + QLatin1Char('.'));
        if (n == 0)
            break;
        // Headers can understate the size, so the bytes really inflated are counted too, before
        // the append, and out never grows past cap.
        if (out.size() + n > cap)
            refuse(info.name + QStringLiteral(" excede o limite de ") + mib(cap) + QLatin1Char('.'));
        out.append(chunk, n);
        if (tooCompressed(out.size()))
            refuse(info.name + QStringLiteral(" tem compressao suspeita."));
    }
    // QuaZip reports a checksum mismatch on close, after the entry was read to its end, so the
    // error must be asked for after this call.
    file.close();
    if (file.getZipError() != UNZ_OK)
        refuse(QStringLiteral("dados corrompidos em ") + info.name + QLatin1Char('.'));
    return out;
}

} // namespace

bool isZipBytes(const QByteArray& bytes)
{
    return bytes.size() >= 4 && bytes.at(0) == 0x50 && bytes.at(1) == 0x4B && bytes.at(2) == 0x03 && bytes.at(3) == 0x04;
}

BackupArchiveReader::BackupArchiveReader(const QByteArray& bytes) : m_bytes(bytes)
{
    if (m_bytes.size() > caps::kFile)
        refuse(QStringLiteral("arquivo maior que ") + mib(caps::kFile) + QLatin1Char('.'));
    // The zip reads through the buffer, which points at m_bytes. The members are declared in that
    // order so that they are destroyed in reverse, the zip first.
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_zip = std::make_unique<QuaZip>(m_buffer.get());
    m_zip->setUtf8Enabled(true);
    if (!m_zip->open(QuaZip::mdUnzip))
        refuse(QStringLiteral("arquivo ZIP ilegivel (erro ") + QString::number(m_zip->getZipError()) + QStringLiteral(")."));
}

BackupArchiveReader::~BackupArchiveReader()
{
    if (m_zip && m_zip->isOpen())
        m_zip->close();
}

std::optional<QByteArray> BackupArchiveReader::readFile(const QString& name, qint64 cap)
{
    for (bool more = m_zip->goToFirstFile(); more; more = m_zip->goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!m_zip->getCurrentFileInfo(&info))
            refuse(QStringLiteral("entrada ilegivel."));
        if (info.name != name || !isRegularFileEntry(info))
            continue;
        return readCapped(*m_zip, info, cap);
    }
    return std::nullopt;
}

void BackupArchiveReader::readEach(const QSet<QString>& names, qint64 capEach, qint64 capTotal,
                                   const std::function<void(const QString&, const QByteArray&)>& sink)
{
    QSet<QString> seen;
    qint64 total = 0;
    for (bool more = m_zip->goToFirstFile(); more; more = m_zip->goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!m_zip->getCurrentFileInfo(&info))
            refuse(QStringLiteral("entrada ilegivel."));
        if (!names.contains(info.name) || seen.contains(info.name) || !isRegularFileEntry(info))
            continue;
        seen.insert(info.name);
        // The allowance shrinks as entries are read: with 2030 MiB of a 2048 MiB total used, the
        // next entry may take 18 MiB even where capEach is 50 MiB.
        const QByteArray bytes = readCapped(*m_zip, info, std::min(capEach, capTotal - total));
        total += bytes.size();
        if (total >= capTotal && bytes.size() > 0 && total > capTotal)
            refuse(QStringLiteral("imagens excedem o limite de ") + mib(capTotal) + QLatin1Char('.'));
        // The sink must not call back into this reader: that would move the current entry this
        // walk continues from.
        sink(info.name, bytes);
    }
}

std::optional<QString> safeAssetFileName(const QString& archivePath)
{
    const qsizetype slash = archivePath.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? archivePath : archivePath.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    // Counted in bytes, not characters: 130 letters "ã" make 260 bytes and are refused.
    if (name.toUtf8().size() > 255)
        return std::nullopt;
    return name;
}

} // namespace mesavo::backup
