#pragma once

#include "shell/ports/desktop_ports.h"

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QPdfDocument;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// A PDF report shown in full, with its print and share actions. The report is A4, and a print sends the
// same bytes whatever page size is picked, so there is no page-size choice.
class CashPreviewPage : public QWidget {
    Q_OBJECT
public:
    using PrintAction = std::function<QCoro::Task<>(const QByteArray&)>;
    CashPreviewPage(QByteArray pdf, const AppLocalizations& l10n, DesktopServices services, PrintAction print,
                    QWidget* parent = nullptr);
    int pageCount() const;

    QCoro::Task<> share();

private:
    QByteArray m_pdf;
    const AppLocalizations& m_l10n;
    DesktopServices m_services;
    PrintAction m_print;
    QPdfDocument* m_document;
};

} // namespace mesavo::ui
