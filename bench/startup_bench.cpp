// The program's start on a data folder: process start to the first painted orders board, the peak resident
// memory (VmHWM) up to that board and the resident memory (VmRSS) once it shows. It starts the real program
// (mesavo_off beside this benchmark unless --program= names another) with MESAVO_EXIT_ON_BOARD_PAINT, under a
// scratch HOME whose data folder holds a copy of the folder's store, offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
//   startup_bench [--program=<mesavo_off>] [--runs=N] <name>=<folder> ...
//
// Each folder is one written by `reports_bench --write-data=<folder> [--closed-orders=N]`. Per folder: N first
// starts, each on a fresh copy of the store, and N second starts on the copy the first start left. Medians.
//
// Figures (Release, clang 16, offscreen, 8 cores shared with other builds at a load of about 9, medians of 3;
// "before": conversions of local time through the C library per value, "now": through the zone table):
//
//   folder (reports_bench)        start    to board before   to board now   VmHWM      VmRSS at the board
//   --closed-orders=1000          first          1,113 ms       1,054 ms     169.5 MB   169.5 MB
//                                 second         1,011 ms       1,000 ms     158.1 MB   158.1 MB
//   the year (100,000 + 30 open)  first         26,281 ms       8,174 ms   2,208.5 MB 2,208.5 MB
//                                 second        13,349 ms       4,569 ms   1,455.0 MB 1,455.0 MB
//   --closed-orders=0 (30 open)   second                 -        904 ms     148.5 MB   148.5 MB
//
// Every start is a first start on a folder without an index of the stored orders; the first start on a fresh
// copy also runs the one-time price migration, which reads every order once more. The year's second start is
// 4.6 times the 1,000-order one (13.2 before) and holds 9.2 times its memory. Memory is the same either way.
// Under a real X server (Xvfb) the year's second start took 4,199 ms.
//
// Once memory holds only the working set (same build type, a load of 7 to 9, medians of 3):
//
//   folder                        start    to board        VmHWM      VmRSS at the board
//   --closed-orders=1000          first    1,872-1,964 ms  161.8 MB   161.8 MB
//                                 second   1,500-1,581 ms  149.7 MB   149.7 MB
//   the year (100,000 + 30 open)  first    13.6-14.4 s     1,508 MB     586 MB   (the index built)
//                                 second   1,706-2,042 ms  150.6 MB   150.6 MB   (1.14-1.29x the 1,000)
//
// With the index built a page of orders at a time at the first start (15 cores, a load of 2, medians of 3;
// the 1,000 orders' first start at a load of 1, medians of 5):
//
//   folder                        start    to board        VmHWM      VmRSS at the board
//   --closed-orders=1000          first      649 ms        106.8 MB   106.8 MB
//                                 second     448 ms         90.9 MB    90.9 MB
//   the year (100,000 + 30 open)  first     16.8 s         199.8 MB   199.8 MB   (1,684 MB built at once)
//                                 second     493 ms         91.9 MB    91.9 MB   (1.10x the 1,000)
//
// With the rows of its pages bound straight to the connection (15 cores, a load of 1 to 2, medians of 3):
//
//   --closed-orders=1000          first      618 ms        105.6 MB   105.6 MB
//                                 second     447 ms         90.8 MB    90.8 MB
//   the year (100,000 + 30 open)  first     11.3 s         196.3 MB   196.3 MB
//                                 second     526 ms         91.6 MB    91.6 MB   (1.18x the 1,000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Start {
    double wallMs = 0;    // from just before the process was started to its line, as seen here
    double programMs = 0; // the program's own count from its process start (clock-tick resolution)
    double hwmKb = 0;
    double rssKb = 0;
};

// "board painted: 1234 ms after the process started, VmHWM 123 kB, VmRSS 120 kB"
std::optional<Start> parseLine(const QByteArray& line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    const qsizetype ms = words.indexOf("ms");
    const qsizetype hwm = words.indexOf("VmHWM");
    const qsizetype rss = words.indexOf("VmRSS");
    if (!line.startsWith("board painted:") || ms < 1 || hwm < 0 || rss < 0 || rss + 1 >= words.size())
        return std::nullopt;
    Start s;
    s.programMs = words[ms - 1].toDouble();
    s.hwmKb = words[hwm + 1].toDouble();
    s.rssKb = words[rss + 1].toDouble();
    return s;
}

QString dataFolderOf(const QString& home) { return QDir(home).filePath(QStringLiteral(".local/share/mesavo_off")); }

bool copyStore(const QString& folder, const QString& home)
{
    const QString target = dataFolderOf(home);
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    return QFile::copy(QDir(folder).filePath(QStringLiteral("preferences.sqlite")),
                       QDir(target).filePath(QStringLiteral("preferences.sqlite")));
}

std::optional<Start> startOnce(const QString& program, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral(".cache")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MESAVO_EXIT_ON_BOARD_PAINT"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    process.setStandardErrorFile(QDir(home).filePath(QStringLiteral("program.log")), QIODevice::Append);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(30000)) {
        std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(program), qPrintable(process.errorString()));
        return std::nullopt;
    }
    std::optional<Start> seen;
    QByteArray pending;
    while (!seen && process.state() == QProcess::Running && clock.elapsed() < 600000) {
        process.waitForReadyRead(100);
        pending += process.readAllStandardOutput();
        for (qsizetype end; !seen && (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            seen = parseLine(pending.left(end));
            if (seen)
                seen->wallMs = double(clock.nsecsElapsed()) / 1e6;
        }
    }
    // Whatever the program still does on its way out (a save the start began) ends before the next start.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!seen) {
        QFile log(QDir(home).filePath(QStringLiteral("program.log")));
        const QByteArray tail = log.open(QIODevice::ReadOnly) ? log.readAll().right(4000) : QByteArray();
        std::fprintf(stderr, "no board line from the program (exit %d); the end of its log:\n%s\n", process.exitCode(),
                     tail.constData());
    }
    return seen;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void print(const char* name, const char* kind, const std::vector<Start>& starts)
{
    std::vector<double> wall, own, hwm, rss;
    for (const Start& s : starts) {
        wall.push_back(s.wallMs);
        own.push_back(s.programMs);
        hwm.push_back(s.hwmKb);
        rss.push_back(s.rssKb);
    }
    std::printf("%-10s %-7s %3zu  %9.0f ms  %9.0f ms  %8.1f MB  %8.1f MB\n", name, kind, starts.size(), median(wall),
                median(own), median(hwm) / 1024, median(rss) / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mesavo_off"));
    int runs = 3;
    std::vector<std::pair<QString, QString>> folders;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("--program=")))
            program = arg.mid(10);
        else if (arg.startsWith(QStringLiteral("--runs=")))
            runs = std::max(1, arg.mid(7).toInt());
        else if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0)
            folders.emplace_back(arg.left(eq), arg.mid(eq + 1));
    }
    if (folders.empty()) {
        std::fprintf(stderr, "usage: startup_bench [--program=<mesavo_off>] [--runs=N] <name>=<data folder> ...\n");
        return 2;
    }
    std::printf("%-10s %-7s %3s  %12s  %12s  %11s  %11s\n", "folder", "start", "n", "to board", "own count", "VmHWM",
                "VmRSS");
    for (const auto& [name, folder] : folders) {
        QTemporaryDir home;
        std::vector<Start> first, second;
        for (int r = 0; r < runs; ++r) {
            if (!copyStore(folder, home.path())) {
                std::fprintf(stderr, "no store in %s\n", qPrintable(folder));
                return 1;
            }
            if (const auto s = startOnce(program, home.path()))
                first.push_back(*s);
        }
        for (int r = 0; r < runs; ++r)
            if (const auto s = startOnce(program, home.path()))
                second.push_back(*s);
        if (first.empty() || second.empty())
            return 1;
        const QByteArray label = name.toUtf8();
        print(label.constData(), "first", first);
        print(label.constData(), "second", second);
    }
    return 0;
}
