/*
 * Builds receipts and gets them to a printer. A job lists the system printers, picks a queue,
 * wraps the body in the header and footer made from the stored preferences, then submits raw text
 * or a PDF depending on that queue. Platform calls run in lambdas given to runOffThread, while
 * preferences are read and written between the awaits. Standard exceptions raised during a job end
 * up in the returned attempt. The Bluetooth methods are a separate path built around one saved
 * address, and printReceipt does not use them.
 */
#include "printing/print_runtime_service.h"

#include "printing/print_formatter.h"
#include "printing/receipt_pdf_renderer.h"
#include "printing/receipt_raw_text.h"
#include "state/async_support.h"
#include "state/store/preference_keys.h"

#include <QDebug>
#include <chrono>

namespace mesavo {

namespace {

const QString kWidthKey = QStringLiteral("cupom_largura");

// The fallback covers an absent key only. A stored blank stays empty, so a store name saved as
// spaces leaves its header line out instead of printing the fallback.
QString trimmedText(const PreferenceStore& store, const QString& key, const QString& fallback = {})
{
    return store.getString(key).value_or(fallback).trimmed();
}

bool flag(const PreferenceStore& store, const QString& key, bool fallback) { return store.getBool(key).value_or(fallback); }

} // namespace

PrintRuntimeService::PrintRuntimeService(PreferenceStore& store, std::shared_ptr<PrinterPlatform> printers,
                                         std::shared_ptr<BluetoothPrinterClient> bluetooth)
    : m_store(store), m_printers(std::move(printers)), m_bluetooth(std::move(bluetooth))
{
}

std::optional<QString> PrintRuntimeService::receiptPrinterId() const
{
    const std::optional<QString> stored = m_store.getString(prefkeys::desktopWindowsPrinterUrl);
    if (!stored || stored->trimmed().isEmpty())
        return std::nullopt;
    // Trimming serves only the blank test above; the id goes out exactly as stored.
    return stored;
}

int PrintRuntimeService::getPaperWidth() const { return int(m_store.getInt(kWidthKey).value_or(30)); }

QCoro::Task<QStringList> PrintRuntimeService::availablePrinterIds()
{
    // The lambda owns a share of the platform, so the worker can finish even if this service is
    // gone by then.
    auto platform = m_printers;
    auto list = [platform] {
        QStringList ids;
        try {
            for (const SystemPrinter& p : platform->printers())
                ids << p.id;
        } catch (const std::exception& e) {
            // A failed listing is only logged and gives an empty list, which callers cannot tell
            // from no printers installed. Use availablePrinters where that difference matters.
            qWarning() << "Printer list failed:" << e.what();
        }
        return ids;
    };
    auto task = runOffThread(list);
    co_return co_await task;
}

QCoro::Task<QList<SystemPrinter>> PrintRuntimeService::availablePrinters()
{
    // The worker hands its failure back as a value, and the exception is thrown after the await.
    // An exception with an empty message still sets the optional, so it is not mistaken for
    // success.
    struct Listed {
        QList<SystemPrinter> printers;
        std::optional<QString> error;
    };
    auto platform = m_printers;
    auto list = [platform] {
        Listed out;
        try {
            out.printers = platform->printers();
        } catch (const std::exception& e) {
            out.error = QString::fromUtf8(e.what());
        } catch (...) {
            out.error = QStringLiteral("falha ao listar as impressoras");
        }
        return out;
    };
    auto task = runOffThread(list);
    const Listed listed = co_await task;
    if (listed.error)
        throw PrinterListError(listed.error->toStdString());
    co_return listed.printers;
}

QString PrintRuntimeService::buildHeader(int width) const
{
    // Switching the header off also removes the rule that separates it from the body.
    if (!flag(m_store, QStringLiteral("loja_header_enabled"), true))
        return {};
    QStringList lines;
    lines << trimmedText(m_store, prefkeys::storeName, QStringLiteral("MESAVO")).toUpper()
          << trimmedText(m_store, QStringLiteral("loja_end1")) << trimmedText(m_store, QStringLiteral("loja_end2"));
    const QString phone = trimmedText(m_store, QStringLiteral("loja_fone"));
    if (!phone.isEmpty())
        lines << QStringLiteral("Tel: ") + phone;
    const QString cnpj = trimmedText(m_store, QStringLiteral("loja_cnpj"));
    // The CNPJ needs both its switch and a text, whereas phone and IE appear as soon as they have
    // a text.
    if (flag(m_store, QStringLiteral("loja_cnpj_enabled"), true) && !cnpj.isEmpty())
        lines << QStringLiteral("CNPJ: ") + cnpj;
    const QString ie = trimmedText(m_store, QStringLiteral("loja_ie"));
    if (!ie.isEmpty())
        lines << QStringLiteral("IE: ") + ie;
    if (flag(m_store, QStringLiteral("loja_legal_enabled"), false))
        lines << trimmedText(m_store, QStringLiteral("loja_legal_text"));
    QString header;
    // Blank address or legal lines are dropped here, so they leave no gaps. The rule follows even
    // when no line was left.
    for (const QString& line : lines)
        if (!line.isEmpty())
            header += PrintFormatter::center(line, width) + u'\n';
    return header + PrintFormatter::rule(width);
}

QString PrintRuntimeService::buildFooter(int width)
{
    if (!flag(m_store, QStringLiteral("loja_footer_enabled"), false))
        return {};
    QStringList phrases;
    for (const char* key : {"loja_footer1", "loja_footer2", "loja_footer3"}) {
        const QString phrase = trimmedText(m_store, QString::fromLatin1(key));
        if (!phrase.isEmpty())
            phrases << phrase;
    }
    if (phrases.isEmpty())
        return {};
    // The index counts the non-blank phrases, not the preference slots. If it was stored as 2 and
    // one of three phrases is then blanked, two remain and it restarts at 0.
    qint64 index = m_store.getInt(QStringLiteral("loja_footer_idx")).value_or(0);
    if (index < 0 || index >= phrases.size())
        index = 0;
    // The index moves on when the footer is composed, before the job is submitted, so each call
    // uses up a turn. With three phrases and index 2, the third is printed and (2 + 1) % 3 = 0 is
    // stored. With rotation off, the phrase at the stored index keeps printing.
    if (flag(m_store, QStringLiteral("loja_footer_rotate"), true) && phrases.size() >= 2)
        m_store.setInt(QStringLiteral("loja_footer_idx"), (index + 1) % phrases.size());
    return PrintFormatter::rule(width) + PrintFormatter::center(phrases[index], width) + u'\n' + u'\n';
}

QString PrintRuntimeService::composeReceipt(const QString& body, int width)
{
    QString text = buildHeader(width) + body;
    // Keeps the footer from continuing the body's last line; an empty body gets a line break too.
    if (!body.endsWith(u'\n'))
        text += u'\n';
    return text + buildFooter(width);
}

QCoro::Task<bool> PrintRuntimeService::imprimirCupom(QString body, std::optional<QString> printerId)
{
    auto task = printReceipt(std::move(body), std::move(printerId));
    const ReceiptPrintAttempt attempt = co_await task;
    co_return attempt.printed;
}

// The service must stay alive until the text is composed, because the store is read after the
// first await. Past the second await only locals are used.
QCoro::Task<ReceiptPrintAttempt> PrintRuntimeService::printReceipt(QString body, std::optional<QString> printerId)
{
    ReceiptPrintAttempt attempt;
    try {
        auto platform = m_printers;
        auto list = [platform] { return platform->printers(); };
        auto listing = runOffThread(list);
        const QList<SystemPrinter> printers = co_await listing;
        // A job's own printer, then the one chosen for receipts; gone ones are passed over.
        const SystemPrinter* chosen = choosePrinter(printers, QList<std::optional<QString>>{printerId, receiptPrinterId()});
        if (!chosen) {
            attempt.error = QStringLiteral("No printer installed");
            co_return attempt;
        }
        // chosen points into the printers list held in this frame, so the worker gets copies of
        // the id and the raw flag instead of the pointer.
        attempt.printerId = chosen->id;
        const int width = getPaperWidth();
        const QString text = composeReceipt(body, width);
        const QString queue = chosen->id;
        const bool raw = chosen->raw;
        const PrinterModel model = storedPrinterModel(m_store);
        // Everything is captured by value. An exception while rendering or submitting becomes a
        // refused submission with job 0, so it takes the same route as a refusal by the queue.
        auto submit = [platform, text, width, queue, raw, model] {
            try {
                if (raw)
                    return platform->submitRaw(queue, kReceiptJobName, rawReceiptBytes(text, model));
                const QByteArray pdf = ReceiptPdfRenderer::render(text, width, kReceiptJobName);
                return platform->submitPdf(queue, kReceiptJobName, pdf);
            } catch (const std::exception& e) {
                return PrintSubmission{false, 0, QString::fromUtf8(e.what())};
            }
        };
        auto submitting = runOffThread(submit);
        const PrintSubmission submission = co_await submitting;
        attempt.printed = submission.accepted;
        attempt.jobId = submission.jobId;
        attempt.error = submission.error;
        if (!submission.accepted)
            qWarning() << "Receipt refused by" << queue << ":" << submission.error;
    } catch (const std::exception& e) {
        // Reached when listing, choosing or composing throws. The printer id may already be set,
        // so it does not prove that anything was submitted.
        attempt.printed = false;
        attempt.error = QString::fromUtf8(e.what());
        qWarning() << "Receipt not printed:" << e.what();
    }
    co_return attempt;
}

bool PrintRuntimeService::ensureConnected()
{
    try {
        // An open connection ends the check before the saved address is read.
        if (m_bluetooth->isConnected())
            return true;
        const std::optional<QString> saved = getSavedAddress();
        if (!saved || saved->isEmpty())
            return false;
        // The address must match exactly. A saved device that is no longer bonded gives false.
        for (const BluetoothDevice& device : m_bluetooth->bondedDevices())
            if (device.address == *saved)
                return conectar(device);
    } catch (const std::exception& e) {
        qWarning() << "Bluetooth printer check failed:" << e.what();
    }
    return false;
}

bool PrintRuntimeService::conectar(const BluetoothDevice& device)
{
    try {
        // An open connection counts as success whichever device was passed. Otherwise success
        // means that connectTo did not throw.
        if (m_bluetooth->isConnected())
            return true;
        m_bluetooth->connectTo(device);
        return true;
    } catch (const std::exception& e) {
        qWarning() << "Bluetooth printer connection failed:" << e.what();
        return false;
    }
}

QList<BluetoothDevice> PrintRuntimeService::listarDispositivos()
{
    try {
        return m_bluetooth->bondedDevices();
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<QString> PrintRuntimeService::getSavedAddress() const { return m_store.getString(prefkeys::printerAddr); }

void PrintRuntimeService::saveAddress(const QString& address) { m_store.setString(prefkeys::printerAddr, address); }

QCoro::Task<> PrintRuntimeService::disconnectSoft()
{
    try {
        if (!m_bluetooth->isConnected())
            co_return;
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        // Asked again because the connection may have ended during the pause, which suspends this
        // coroutine without blocking the thread.
        if (m_bluetooth->isConnected())
            m_bluetooth->disconnect();
    } catch (...) {
    }
}

} // namespace mesavo
