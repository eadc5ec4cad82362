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

inline PdfReadBack readPdfFile(const QString& path)
{
    PdfReadBack back;
    back.text = runTool("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(runTool("pdfinfo", {path}));
    back.pages = match.hasMatch() ? match.captured(1).toInt() : 0;
    return back;
}

inline PdfReadBack readPdf(const QByteArray& pdf)
{
    QTemporaryFile file;
    file.open();
    file.write(pdf);
    file.flush();
    return readPdfFile(file.fileName());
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

} // namespace mesavo::test
