#pragma once

#include "shell/ports/desktop_ports.h"

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QBuffer;
class QComboBox;
class QPdfDocument;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// A PDF report shown in full, with its print and share actions and the choice of A4 or Letter paper: a
// choice lays the report out again on that paper, and print and share then take those bytes.
class CashPreviewPage : public QWidget {
    Q_OBJECT
public:
    using PrintAction = std::function<QCoro::Task<>(const QByteArray&)>;
    // The report laid out on the paper picked; none: no paper choice is offered.
    using Rebuild = std::function<QCoro::Task<QByteArray>(PdfPageFormat)>;
    CashPreviewPage(QByteArray pdf, const AppLocalizations& l10n, DesktopServices services, PrintAction print,
                    Rebuild rebuild = {}, QWidget* parent = nullptr);
    int pageCount() const;
    const QByteArray& pdf() const { return m_pdf; }
    PdfPageFormat pageFormat() const { return m_format; }
    bool rebuilding() const { return m_rebuilding; }

    QCoro::Task<> share();
    QCoro::Task<> choosePageFormat(PdfPageFormat format);

private:
    void showDocument();

    QByteArray m_pdf;
    const AppLocalizations& m_l10n;
    DesktopServices m_services;
    PrintAction m_print;
    Rebuild m_rebuild;
    PdfPageFormat m_format = PdfPageFormat::a4;
    bool m_rebuilding = false;
    quint64 m_generation = 0;
    QPdfDocument* m_document;
    QBuffer* m_buffer = nullptr;
    QComboBox* m_formats = nullptr;
};

} // namespace mesavo::ui
