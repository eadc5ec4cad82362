#include "cash/cash_preview_page.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

CashPreviewPage::CashPreviewPage(QByteArray pdf, const AppLocalizations& l10n, DesktopServices services,
                                 PrintAction print, QWidget* parent)
    : QWidget(parent), m_pdf(std::move(pdf)), m_l10n(l10n), m_services(std::move(services)), m_print(std::move(print)),
      m_document(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("cash-preview-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    auto* printButton = new QPushButton(makeIcon(MaterialIcon::print, theme::primary, 18), l10n.print(), this);
    printButton->setObjectName(QStringLiteral("cash-preview-print"));
    printButton->setProperty(variant::property, variant::outlined);
    auto* shareButton = new QPushButton(makeIcon(MaterialIcon::share, Qt::white, 18), QStringLiteral("Compartilhar"), this);
    shareButton->setObjectName(QStringLiteral("cash-preview-share"));
    shareButton->setProperty(variant::property, variant::filled);
    actions->addWidget(printButton);
    actions->addWidget(shareButton);
    column->addLayout(actions);

    auto* buffer = new QBuffer(&m_pdf, this);
    buffer->open(QIODevice::ReadOnly);
    m_document->load(buffer);
    auto* view = new QPdfView(this);
    view->setObjectName(QStringLiteral("cash-preview-view"));
    view->setDocument(m_document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    column->addWidget(view, 1);

    connect(printButton, &QPushButton::clicked, this, [this] {
        if (m_print)
            startDetached(m_print(m_pdf), "[CashPreviewPage]");
    });
    connect(shareButton, &QPushButton::clicked, this, [this] { startDetached(share(), "[CashPreviewPage]"); });
}

int CashPreviewPage::pageCount() const { return m_document->pageCount(); }

QCoro::Task<> CashPreviewPage::share()
{
    QPointer<CashPreviewPage> self(this);
    auto documents = m_services.cashDocuments ? m_services.cashDocuments : DesktopServices::nulls().cashDocuments;
    const QString fileName =
        QStringLiteral("relatorio_caixa_") + QString::number(Clock::currentEpochMilliseconds()) + QStringLiteral(".pdf");
    try {
        co_await documents->sharePdf(this, m_pdf, fileName);
    } catch (...) {
        const QString text = currentErrorText(std::current_exception());
        if (self)
            showSnackbar(this, SnackbarRequest(m_l10n.uiErroExportar(text)).withTone(SnackbarTone::red));
    }
}

} // namespace mesavo::ui
