/*
 * Shows a finished PDF with print and share buttons and, when a rebuild callback is given, a
 * choice of page format. m_pdf is the shared state: viewer, print and share all work from these
 * bytes, and a format change replaces them before the document is loaded again. Rebuilding and
 * sharing are coroutines that can outlive the page, so they hold a guarded pointer and test it
 * before touching the page after a wait.
 */
#include "cash/cash_preview_page.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "models/clock.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

CashPreviewPage::CashPreviewPage(QByteArray pdf, const AppLocalizations& l10n, DesktopServices services,
                                 PrintAction print, Rebuild rebuild, QWidget* parent)
    : QWidget(parent), m_pdf(std::move(pdf)), m_l10n(l10n), m_services(std::move(services)), m_print(std::move(print)),
      m_rebuild(std::move(rebuild)), m_document(new QPdfDocument(this))
{
    setObjectName(QStringLiteral("cash-preview-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* actions = new QHBoxLayout();
    // The format box exists only with a callback. choosePageFormat returns early without one, so
    // its error path can use m_formats unchecked.
    if (m_rebuild) {
        auto* label = new QLabel(l10n.pdfPageFormatLabel(), this);
        label->setTextFormat(Qt::PlainText);
        actions->addWidget(label);
        auto* formats = m_formats = new QComboBox(this);
        formats->setObjectName(QStringLiteral("cash-preview-page-format"));
        formats->addItem(l10n.pdfPageFormatA4(), int(PdfPageFormat::a4));
        formats->addItem(l10n.pdfPageFormatLetter(), int(PdfPageFormat::letter));
        // activated fires when the user chooses, not on setCurrentIndex, so putting the box back
        // after a failure starts no further rebuild.
        connect(formats, &QComboBox::activated, this, [this, formats](int index) {
            const auto format = PdfPageFormat(formats->itemData(index).toInt());
            startDetached(choosePageFormat(format), "[CashPreviewPage]");
        });
        actions->addWidget(formats);
    }
    actions->addStretch(1);
    auto* printButton = new QPushButton(makeIcon(MaterialIcon::print, theme::primary, 18), l10n.print(), this);
    printButton->setObjectName(QStringLiteral("cash-preview-print"));
    printButton->setProperty(variant::property, variant::outlined);
    auto* shareButton = new QPushButton(makeIcon(MaterialIcon::share, Qt::white, 18), m_l10n.share(), this);
    shareButton->setObjectName(QStringLiteral("cash-preview-share"));
    shareButton->setProperty(variant::property, variant::filled);
    actions->addWidget(printButton);
    actions->addWidget(shareButton);
    column->addLayout(actions);

    showDocument();
    auto* view = new QPdfView(this);
    view->setObjectName(QStringLiteral("cash-preview-view"));
    view->setDocument(m_document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    column->addWidget(view, 1);

    // m_pdf is read at the click, so after a format change the new bytes are printed. Without a
    // print action the click does nothing.
    connect(printButton, &QPushButton::clicked, this, [this] {
        if (m_print)
            startDetached(m_print(m_pdf), "[CashPreviewPage]");
    });
    connect(shareButton, &QPushButton::clicked, this, [this] { startDetached(share(), "[CashPreviewPage]"); });
}

int CashPreviewPage::pageCount() const { return m_document->pageCount(); }

void CashPreviewPage::showDocument()
{
    // The document reads the bytes through the buffer; the old one goes only once the new one is loaded.
    QBuffer* old = m_buffer;
    m_buffer = new QBuffer(this);
    // The buffer has its own byte array, so assigning m_pdf later does not change what the loaded
    // document is reading.
    m_buffer->setData(m_pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    delete old;
}

QCoro::Task<> CashPreviewPage::choosePageFormat(PdfPageFormat format)
{
    if (!m_rebuild || format == m_format)
        co_return;
    QPointer<CashPreviewPage> self(this);
    // Each rebuild takes a new number. If letter is chosen twice while A4 is shown, the counter
    // goes, say, from 0 to 1 to 2; the first result then finds 1 against 2 and is dropped.
    const quint64 generation = ++m_generation;
    m_rebuilding = true;
    try {
        auto building = m_rebuild(format);
        QByteArray bytes = co_await std::move(building);
        // self is tested first, because reading m_generation of a destroyed page would touch freed
        // memory.
        if (!self || generation != m_generation)
            co_return; // gone, or a later choice wins
        // Bytes and format change together, after the wait has succeeded, so a failed rebuild
        // leaves the old pair in place.
        m_pdf = std::move(bytes);
        m_format = format;
        showDocument();
    } catch (...) {
        const QString text = currentErrorText(std::current_exception());
        if (self && generation == m_generation) {
            // The choice shown stays the paper of the bytes shown.
            m_formats->setCurrentIndex(m_formats->findData(int(m_format)));
            showSnackbar(this, SnackbarRequest(m_l10n.uiFalhaImprimirViaPDF() + QStringLiteral(" ") + text).withTone(SnackbarTone::red));
        }
    }
    // An overtaken rebuild leaves the flag alone; the newest one clears it, on success and on
    // failure.
    if (self && generation == m_generation)
        m_rebuilding = false;
}

QCoro::Task<> CashPreviewPage::share()
{
    QPointer<CashPreviewPage> self(this);
    auto documents = m_services.cashDocuments ? m_services.cashDocuments : DesktopServices::nulls().cashDocuments;
    // The time in milliseconds tells the exports apart, as in relatorio_caixa_1700000000000.pdf.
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
