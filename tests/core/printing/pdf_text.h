#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace mesavo::test {

// What a reader gets out of a PDF: `pdftotext -layout` of it (pages split by form feeds), and its page count.
struct PdfReadBack {
    QString text;
    int pages = 0;
};

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pitch: the width of one character in points; given, columns are read back exactly as laid out.
inline PdfReadBack readPdfFile(const QString& path, double pitch = 0)
{
    PdfReadBack back;
    QStringList args{"-layout", "-enc", "UTF-8"};
    if (pitch > 0)
        args << "-fixed" << QString::number(pitch, 'f', 4);
    back.text = runTool("pdftotext", args << path << "-");
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(runTool("pdfinfo", {path}));
    back.pages = match.hasMatch() ? match.captured(1).toInt() : 0;
    return back;
}

inline PdfReadBack readPdf(const QByteArray& pdf, double pitch = 0)
{
    QTemporaryFile file;
    file.open();
    file.write(pdf);
    file.flush();
    return readPdfFile(file.fileName(), pitch);
}

// Lines without trailing blanks and without the page breaks, for comparing with the receipt text.
inline QStringList normalizedLines(const QString& text)
{
    QStringList lines;
    for (QString line : QString(text).remove(u'\f').split(u'\n'))
        lines << line.remove(QRegularExpression("\\s+$"));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Read back at a fixed pitch, the page margin shows as leading columns; a rule starts at the text's left
// edge, so its indent is the margin's.
inline QStringList withoutMargin(const QStringList& lines)
{
    qsizetype margin = 0;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.size() >= 3 && trimmed == QString(trimmed.size(), u'-')) {
            margin = line.indexOf(u'-');
            break;
        }
    }
    QStringList out;
    for (const QString& line : lines)
        out << (line.left(margin).trimmed().isEmpty() ? line.mid(margin) : line);
    return out;
}

// One text for comparisons whose failures show readable lines.
inline std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

} // namespace mesavo::test
