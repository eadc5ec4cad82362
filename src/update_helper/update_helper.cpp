/*
 * Replaces an installed program's folder with the contents of a ZIP whose SHA-256 matches the one
 * given. runHelper() checks and unpacks the archive into a staging folder beside the installation,
 * creates the ready file, waits for the program to end and then reads its commit file. With that
 * commit it exchanges the two folders in one step, keeps the old one under a ".previous" name and
 * starts the new program, swapping back if the start fails. Errors during preparation travel as
 * HelperFailure and are caught, logged and copied to the launch log; from the swap on, results are
 * plain booleans with the cause in errno.
 */
#include "update_helper.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mesavo::update_helper {

namespace {

// Writes each line to the log file and to stderr. With an empty path or a file that does not open,
// stderr alone is left and the update goes on.
class HelperLog {
public:
    explicit HelperLog(const QString& path) : m_file(path)
    {
        if (!path.isEmpty())
            m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    void line(const QString& text)
    {
        const QByteArray bytes =
            (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
        if (m_file.isOpen()) {
            m_file.write(bytes);
            // Flushed per line, so the log still shows the last step reached if the helper is
            // killed.
            m_file.flush();
        }
        std::fputs(bytes.constData(), stderr);
    }

private:
    QFile m_file;
};

// The reason of a failure before the ready file, for the program to find in the launch log.
void writeLaunchLog(const QString& path, const QString& reason)
{
    // Truncated, so the file holds just this run's reason.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write((reason + QLatin1Char('\n')).toUtf8());
}

// A type of its own, so runHelper() catches just the failures raised through fail(); other
// exceptions pass on to main. The message is kept as UTF-8 and must be read back as such.
class HelperFailure : public std::runtime_error {
public:
    explicit HelperFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

[[noreturn]] void fail(const QString& message) { throw HelperFailure(message); }

bool parentAlive(qint64 pid)
{
    // Signal 0 sends nothing and tests just whether the process exists. EPERM also means that it
    // exists, but belongs to someone we may not signal.
    if (::kill(pid_t(pid), 0) == 0)
        return true;
    return errno == EPERM;
}

// Until the parent has ended or the deadline passes; true when it ended. A pidfd where the kernel has one,
// else polling.
bool waitForParent(qint64 pid, const QDeadlineTimer& deadline)
{
#ifdef SYS_pidfd_open
    // The descriptor stays tied to this one process even if its number is reused later. It is -1
    // when the call fails, for example because the process has already ended, and the polling
    // below then finds that out.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    const int pidfd = -1;
#endif
    bool ended = false;
    while (!ended) {
        // Waits in steps of at most 200 ms: with 450 ms left they are 200, 200 and 50. An endless
        // deadline reports -1 as its remaining time, which would clamp to 0 and make the loop
        // spin, so it gets a fixed step.
        const int step = deadline.isForever() ? 200 : int(std::clamp<qint64>(deadline.remainingTime(), 0, 200));
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            // A pidfd becomes readable when its process ends. A timeout (0) or an interrupted call
            // (-1) just leads to another round.
            ended = ::poll(&entry, 1, step) > 0;
        } else {
            ended = !parentAlive(pid);
            if (!ended)
                QThread::msleep(step);
        }
        if (!ended && deadline.hasExpired())
            break;
    }
    if (pidfd >= 0)
        ::close(pidfd);
    // One last look, for a parent that ended right after the final step.
    return ended || !parentAlive(pid);
}

// Accepts relative names with forward slashes, so that a name joined to the staging folder cannot
// climb out of it. "data/app.so" passes and "data/../x" fails; whole parts are compared, so "a..b"
// passes.
bool safeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}

// Reads in pieces of 1 MiB, so the archive's size does not matter for memory. The result is
// lower-case hex and the caller compares it exactly, so the expected digest must be lower case
// too. The file is left at its end, which is why unpack() rewinds it.
QString sha256Of(QFile& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0))
        fail(QStringLiteral("arquivo ilegível"));
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        // An empty read before the end is an error; without this check the loop would never
        // finish.
        if (chunk.isEmpty())
            fail(QStringLiteral("arquivo ilegível"));
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

void removeTree(const QString& path)
{
    // Tested first, so that a link is removed and not the folder it points to; exists() follows
    // links and would also miss a broken one.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else if (QFileInfo::exists(path))
        QDir(path).removeRecursively();
}

// Unpacks the archive from the already open file into the staging folder, refusing anything hostile.
void unpack(QFile& archiveFile, const QString& staging, const ArchiveLimits& limits, HelperLog& log)
{
    if (!archiveFile.seek(0))
        fail(QStringLiteral("arquivo ilegível"));
    QuaZip zip(&archiveFile);
    if (!zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("o arquivo não é um ZIP legível (%1)").arg(zip.getZipError()));
    const int count = zip.getEntriesCount();
    if (count > limits.maxEntries)
        fail(QStringLiteral("o arquivo tem %1 entradas (máximo %2)").arg(count).arg(limits.maxEntries));
    QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    // A shorter list would mean entries that the checks below never see.
    if (entries.size() != count)
        fail(QStringLiteral("índice do arquivo ilegível"));
    // This first pass checks the whole index before anything is written, so a refused name, type
    // or announced size leaves no staging folder behind.
    QSet<QString> seen;
    qint64 announced = 0;
    for (const auto& entry : entries) {
        QString name = entry.name;
        const bool isDir = name.endsWith(QLatin1Char('/'));
        // Without the slash, "data/" and "data" count as the same name and the second one is
        // refused.
        if (isDir)
            name.chop(1);
        if (!safeEntryName(name))
            fail(QStringLiteral("nome recusado no arquivo: %1").arg(entry.name));
        if (seen.contains(name))
            fail(QStringLiteral("nome repetido no arquivo: %1").arg(name));
        seen.insert(name);
        // The upper 16 bits hold the Unix mode: 0x81ED0000 gives 0x81ED, octal 100755, a regular
        // file with rights 755. A type of 0 means that none was recorded and is accepted; links
        // and devices are refused.
        const quint32 mode = entry.externalAttr >> 16;
        const quint32 type = mode & S_IFMT;
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            fail(QStringLiteral("entrada que não é arquivo nem pasta: %1").arg(name));
        announced += qint64(entry.uncompressedSize);
        if (announced > limits.maxUnpackedBytes)
            fail(QStringLiteral("o conteúdo passa de %1 bytes").arg(limits.maxUnpackedBytes));
    }
    if (!QDir().mkpath(staging))
        fail(QStringLiteral("não foi possível criar %1").arg(staging));
    qint64 written = 0;
    QuaZipFile entryFile(&zip);
    for (const auto& entry : entries) {
        const bool isDir = entry.name.endsWith(QLatin1Char('/'));
        QString name = entry.name;
        if (isDir)
            name.chop(1);
        const QString target = staging + QLatin1Char('/') + name;
        const quint32 mode = entry.externalAttr >> 16;
        if (isDir || (mode & S_IFMT) == S_IFDIR) {
            if (!QDir().mkpath(target))
                fail(QStringLiteral("não foi possível criar %1").arg(target));
            continue;
        }
        // An archive need not list its folders, so the parents of each file are made here.
        if (!QDir().mkpath(QFileInfo(target).path()))
            fail(QStringLiteral("não foi possível criar %1").arg(QFileInfo(target).path()));
        if (!zip.setCurrentFile(entry.name))
            fail(QStringLiteral("entrada ilegível: %1").arg(name));
        if (!entryFile.open(QIODevice::ReadOnly))
            fail(QStringLiteral("entrada ilegível: %1").arg(name));
        QFile out(target);
        // Never through a link or over something already there.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()
            || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            fail(QStringLiteral("não foi possível gravar %1").arg(target));
        while (!entryFile.atEnd()) {
            const QByteArray chunk = entryFile.read(1 << 20);
            if (chunk.isEmpty() && entryFile.getZipError() != 0)
                fail(QStringLiteral("entrada ilegível: %1").arg(name));
            written += chunk.size();
            // The sizes in the index may lie; the bytes really unpacked count.
            if (written > limits.maxUnpackedBytes)
                fail(QStringLiteral("o conteúdo passa de %1 bytes").arg(limits.maxUnpackedBytes));
            if (out.write(chunk) != chunk.size())
                fail(QStringLiteral("não foi possível gravar %1").arg(target));
            // An empty read without an error would otherwise repeat for as long as atEnd() stays
            // false.
            if (chunk.isEmpty())
                break;
        }
        entryFile.close();
        // The entry's checksum is compared on closing, after all of it was read, so damaged
        // content shows up only here.
        if (entryFile.getZipError() != 0)
            fail(QStringLiteral("entrada danificada: %1").arg(name));
        out.close();
        // Only the owner's executable bit of the entry survives.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        // The file ends up with rights 755 when the owner's bit is set and 644 otherwise, whatever
        // the entry says for group and others.
        if (mode & S_IXUSR)
            permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(target, permissions);
    }
    zip.close();
    log.line(QStringLiteral("arquivo desempacotado: %1 entradas, %2 bytes").arg(entries.size()).arg(written));
}

// Swaps the two names in one step, so the installation path is never missing in between. Both
// folders must exist on the same file system, which is why staging lies beside the installation.
// On failure errno holds the cause, and the caller must read it before another call changes it.
bool exchangeFolders(const QString& a, const QString& b)
{
    const QByteArray pa = QFile::encodeName(a);
    const QByteArray pb = QFile::encodeName(b);
#ifdef SYS_renameat2
    return ::syscall(SYS_renameat2, AT_FDCWD, pa.constData(), AT_FDCWD, pb.constData(), 2 /* RENAME_EXCHANGE */) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}

// True means that the process was launched, not that it kept running. The program's own folder
// becomes its working directory.
bool startProgram(const QString& folder, HelperLog& log)
{
    const QString program = folder + QStringLiteral("/mesavo_off");
    qint64 pid = 0;
    if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {}, folder, &pid)) {
        log.line(QStringLiteral("não foi possível iniciar %1").arg(program));
        return false;
    }
    log.line(QStringLiteral("iniciado %1 (pid %2)").arg(program).arg(pid));
    return true;
}

// Takes the part of the ready file's name that sets this run apart. For the archive "app.zip" and
// the ready file "app.zip.42.ready" it gives "42". A name without that prefix or ending keeps the
// part concerned, and if nothing is left the helper's process id is used.
QString tokenOf(const HelperArguments& arguments)
{
    QString name = QFileInfo(arguments.readyFile).fileName();
    const QString prefix = QFileInfo(arguments.archive).fileName() + QLatin1Char('.');
    if (name.startsWith(prefix))
        name = name.mid(prefix.size());
    if (name.endsWith(QLatin1String(".ready")))
        name.chop(6);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name.isEmpty() ? QString::number(QCoreApplication::applicationPid()) : name;
}

} // namespace

// Reads strict pairs of name and value; a repeated name overwrites the earlier value. Errors here
// are plain runtime errors, because the log paths may not be known yet, and main turns them into
// exit code 2.
HelperArguments parseArguments(const QStringList& arguments)
{
    HelperArguments parsed;
    const std::pair<const char*, QString*> texts[] = {
        {"--archive", &parsed.archive},       {"--sha256", &parsed.sha256},         {"--ready-file", &parsed.readyFile},
        {"--commit-file", &parsed.commitFile}, {"--install-dir", &parsed.installDir}, {"--log", &parsed.log},
        {"--launch-log", &parsed.launchLog},
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            throw std::runtime_error("argumento sem valor: " + name.toStdString());
        const QString& value = arguments[++i];
        bool known = false;
        if (name == QLatin1String("--parent-pid")) {
            // The conversion sets known, so a value that is not a number is refused just like an
            // unknown name.
            parsed.parentPid = value.toLongLong(&known);
        } else {
            for (const auto& [key, target] : texts)
                if (name == QLatin1String(key)) {
                    *target = value;
                    known = true;
                }
        }
        if (!known)
            throw std::runtime_error("argumento inválido: " + name.toStdString());
    }
    // An empty value counts as missing, and so does a process id of 0 or less.
    if (parsed.parentPid <= 0 || parsed.archive.isEmpty() || parsed.sha256.isEmpty() || parsed.readyFile.isEmpty()
        || parsed.commitFile.isEmpty() || parsed.installDir.isEmpty() || parsed.log.isEmpty() || parsed.launchLog.isEmpty())
        throw std::runtime_error("argumentos incompletos");
    return parsed;
}

// Returns 0 when the new program was started, and also when the installation was left alone for
// lack of a commit. It returns 1 when the preparation, the swap or the start failed, even if the
// old version is running again.
int runHelper(const HelperArguments& arguments, std::chrono::milliseconds commitWindow)
{
    // The window starts before the hashing and unpacking: if they take two of ten minutes, the
    // program has eight left to commit.
    const QDeadlineTimer window(commitWindow);
    HelperLog log(arguments.log);
    // Cleaning drops a trailing slash, so "/opt/x/" gives the neighbour "/opt/x.previous" and not
    // a folder inside the installation.
    const QString install = QDir::cleanPath(QFileInfo(arguments.installDir).absoluteFilePath());
    const QString staging = install + QStringLiteral(".staging-") + tokenOf(arguments);
    const QString previous = install + QStringLiteral(".previous");
    log.line(QStringLiteral("atualização de %1 com %2").arg(install, arguments.archive));
    try {
        if (!QFileInfo(install).isDir())
            fail(QStringLiteral("pasta de instalação inexistente: %1").arg(install));
        QFile archive(arguments.archive);
        if (!archive.open(QIODevice::ReadOnly))
            fail(QStringLiteral("não foi possível abrir %1").arg(arguments.archive));
        // Hashed and unpacked from this one open file, so what was checked is what is unpacked.
        if (sha256Of(archive) != arguments.sha256)
            fail(QStringLiteral("o arquivo não confere com a assinatura de integridade"));
        // Leftovers under the same token have to go first, since unpack() refuses to write over
        // existing files.
        removeTree(staging);
        try {
            unpack(archive, staging, ArchiveLimits{}, log);
            for (const char* required : {"mesavo_off", "data/app.so"})
                if (!QFileInfo(staging + QLatin1Char('/') + QLatin1String(required)).isFile())
                    fail(QStringLiteral("o arquivo não traz %1").arg(QLatin1String(required)));
        } catch (...) {
            removeTree(staging);
            throw;
        }
        // Created last in the preparation: its presence says that the archive matched and is fully
        // unpacked.
        QFile ready(arguments.readyFile);
        if (!ready.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            removeTree(staging);
            fail(QStringLiteral("não foi possível criar o arquivo de prontidão"));
        }
        ready.close();
        log.line(QStringLiteral("pronto; aguardando o fim do programa (pid %1)").arg(arguments.parentPid));
    } catch (const HelperFailure& e) {
        const QString reason = QString::fromUtf8(e.what());
        log.line(QStringLiteral("falha: ") + reason);
        writeLaunchLog(arguments.launchLog, reason);
        return 1;
    }

    const bool ended = waitForParent(arguments.parentPid, window);
    if (!ended) {
        // The window passed with the program still open: proceed only when it committed meanwhile.
        if (!QFileInfo::exists(arguments.commitFile)) {
            log.line(QStringLiteral("sem autorização dentro do prazo; instalação intacta"));
            removeTree(staging);
            return 0;
        }
        log.line(QStringLiteral("autorizado; aguardando o programa terminar"));
        // Even with a commit the folders are not swapped while the program is still running.
        waitForParent(arguments.parentPid, QDeadlineTimer(QDeadlineTimer::Forever));
    }
    // Read only now: a commit the program took back before it ended never installs.
    QFile commit(arguments.commitFile);
    // The content must be exactly these seven bytes; a missing file, an empty one or a trailing
    // line break counts as no commit.
    const bool authorised = commit.open(QIODevice::ReadOnly) && commit.readAll() == "install";
    commit.close();
    if (!authorised) {
        log.line(QStringLiteral("o programa terminou sem autorizar; instalação intacta"));
        removeTree(staging);
        return 0;
    }
    // Removed before the swap, so a commit serves for one installation.
    QFile::remove(arguments.commitFile);
    if (!exchangeFolders(staging, install)) {
        log.line(QStringLiteral("troca das pastas falhou: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        removeTree(staging);
        // The program has already ended and its folder is unchanged, so the old version is started
        // again.
        startProgram(install, log);
        return 1;
    }
    log.line(QStringLiteral("pastas trocadas"));
    // staging now holds the old installation.
    removeTree(previous);
    // An older ".previous" folder was removed just above because the rename does not replace an
    // existing one.
    const bool kept = QDir().rename(staging, previous);
    // Remembers where the old installation really lies, as the way back below needs that path
    // whether or not the rename worked.
    const QString old = kept ? previous : staging;
    if (!kept)
        log.line(QStringLiteral("a instalação anterior ficou em %1").arg(staging));
    if (startProgram(install, log))
        return 0;
    // The same exchange in reverse: the old version returns to its place and the one that did not
    // start ends up under the other name.
    if (exchangeFolders(old, install)) {
        log.line(QStringLiteral("nova versão não iniciou; instalação anterior restaurada"));
        startProgram(install, log);
    } else {
        log.line(QStringLiteral("nova versão não iniciou e a anterior não pôde voltar: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return 1;
}

} // namespace mesavo::update_helper
