/*
 * Builds the PDF report of a cash session. buildPdfReport reads the shop's details on the calling
 * side, then a worker loads the font and logo, lets document lay out a list of blocks and renders
 * them to bytes. Failures on the worker travel back as text and are thrown to the awaiting caller
 * as PdfCashReportError. Orders and sold items arrive as loosely typed maps, so small helpers turn
 * their values into text and numbers with fixed fallbacks, while a value of the wrong kind where a
 * list belongs stops the report.
 */
#include "printing/pdf_cash_report_builder_service.h"

#include "l10n/message_format.h"
#include "models/cash_session_summary.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "models/currency_format.h"
#include "models/money.h"
#include "models/order_labels.h"
#include "printing/print_formatter.h"
#include "reports/export/export_formats.h"
#include "state/store/preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <mutex>
#include <qcoro/qcorofuture.h>

namespace mesavo {

namespace {

using namespace mesavo::pdf;

// The box border and the divider hold the same grey under two names, so either can change without
// the other.
const QColor kPdfCashBoxBorder(0xBD, 0xBD, 0xBD);
const QColor kPdfCashLabelGrey(0x61, 0x61, 0x61);
const QColor kPdfCashPanel(0xEE, 0xEE, 0xEE);
const QColor kPdfCashGreen(0x4C, 0xAF, 0x50);
const QColor kPdfCashRed(0xF4, 0x43, 0x36);
const QColor kPdfCashLegacyOrange(0xEF, 0x6C, 0x00);
const QColor kPdfCashPendingOrange(0xFF, 0x98, 0x00);
const QColor kPdfCashDivider(0xBD, 0xBD, 0xBD);

// The three base styles of the report. Variants such as centred, right-aligned or coloured text
// are copies of these, so they keep the font family.
struct PdfCashStyles {
    TextStyle title;
    TextStyle body;
    TextStyle section;
};

PdfCashStyles pdfCashStyles(const QString& family)
{
    PdfCashStyles s;
    s.title.size = 13;
    s.title.bold = true;
    s.body.size = 9;
    s.section.size = 10;
    s.section.bold = true;
    // The family goes into all three styles at once. It may be empty, which is what loadPdfFont
    // returns when it could not register the font.
    for (TextStyle* style : {&s.title, &s.body, &s.section})
        style->family = family;
    return s;
}

// Works on its own copy, so colouring one row leaves the shared style as it was.
TextStyle pdfCashColoured(TextStyle style, std::optional<QColor> colour)
{
    if (colour)
        style.color = *colour;
    return style;
}

BlockPtr pdfCashMoneyRow(const QString& label, double amount, const TextStyle& style,
                         std::optional<QColor> colour = std::nullopt)
{
    // The colour is applied before the right-aligned copy is made, so label and amount share it.
    const TextStyle s = pdfCashColoured(style, colour);
    TextStyle right = s;
    right.align = Qt::AlignRight;
    return row({RowItem::flex(text(label, s)), RowItem::natural(text(PrintFormatter::formatCurrencyBr(amount), right))}, 8);
}

BlockPtr pdfCashMetricBox(const QString& label, const QString& value, const PdfCashStyles& styles)
{
    // Both styles start from body and change only size, weight and colour: a small grey label of
    // size 8 above a value of size 11.
    TextStyle labelStyle = styles.body;
    labelStyle.size = 8;
    labelStyle.bold = true;
    labelStyle.color = kPdfCashLabelGrey;
    TextStyle valueStyle = styles.body;
    valueStyle.size = 11;
    valueStyle.bold = true;
    BoxStyle frame;
    frame.padding = Insets::all(8);
    frame.border = kPdfCashBoxBorder;
    frame.borderWidth = 1;
    frame.radius = 4;
    return box(column({text(label, labelStyle), spacer(4), text(value, valueStyle)}), frame);
}

// Dividers of a given total height, as the panel's rules are sized.
BlockPtr pdfCashDivider(double height) { return divider(1, kPdfCashDivider, std::max(0.0, (height - 1) / 2)); }

// An absent, invalid or null entry counts as an empty list, so an order without payments or items
// still prints.
QVariantList pdfCashList(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || !it->isValid() || it->isNull())
        return {};
    if (it->typeId() == QMetaType::QVariantList || it->typeId() == QMetaType::QStringList)
        return it->toList();
    // Other list-like types are converted too. Texts, maps and byte arrays are ruled out by name,
    // so that they reach the error below even if a conversion to a list exists for them.
    if (it->canConvert<QVariantList>() && it->typeId() != QMetaType::QString && it->typeId() != QMetaType::QVariantMap
        && it->typeId() != QMetaType::QByteArray) {
        return it->toList();
    }
    // Thrown while the document is being laid out, so one malformed order ends the whole report,
    // not just its own section.
    throw PdfCashReportError(QStringLiteral("\"%1\" de um pedido nao e uma lista").arg(key).toStdString());
}

// Replaces the map's own order with a fixed one that does not depend on the locale: "Z" comes
// before "a", and accented letters come after "z".
QStringList sortedMethodNames(const OrderedMap<QString, double>& totals)
{
    QStringList names;
    for (const auto& [name, amount] : totals)
        names.append(name);
    std::sort(names.begin(), names.end()); // code units
    return names;
}

// Matches the exact lower-case names. Anything else, such as "Mesa", an absent value or a number,
// falls back to balcao.
GenericOrderType pdfCashOrderType(const QVariant& value)
{
    const QString name = value.typeId() == QMetaType::QString ? value.toString() : QString();
    if (name == QLatin1String("mesa"))
        return GenericOrderType::mesa;
    if (name == QLatin1String("delivery"))
        return GenericOrderType::delivery;
    return GenericOrderType::balcao;
}

// Pads 7 to "07" and leaves longer numbers whole, so 123 stays "123".
QString pdfCashTwoDigits(int v) { return QString::number(v).rightJustified(2, u'0'); }

} // namespace

// Goes by the stored type, not by what could be converted: the text "12.5" and a bool are not
// numbers here. pdfReportNumber turns such values into 0, so a caller that must tell a real 0 from
// a missing value has to ask this first.
bool pdfReportIsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

double pdfReportNumber(const QVariant& value) { return pdfReportIsNumber(value) ? value.toDouble() : 0; }

// An invalid or null value gives an empty text, so an absent field prints as blank instead of as a
// word or a zero.
QString pdfReportPlainText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return l10n::formatReal(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    // Unsigned types have their own branch because a value above the signed 64-bit range would
    // turn negative through toLongLong.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Texts pass through unchanged; a type that has no text form, such as a map, ends up empty.
    default:
        return value.toString();
    }
}

// An empty folder means "data" beside the executable. The font is looked up in its "fonts" folder
// and the bundled logos in its "logo" folder.
PdfCashReportBuilderService::PdfCashReportBuilderService(const PreferenceStore& store, QString assetFolder)
    : m_store(store)
    , m_assetFolder(assetFolder.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"))
                                          : std::move(assetFolder))
{
}

PdfCashReportStore PdfCashReportBuilderService::readStore() const
{
    // A missing key and a value of spaces both end up as an empty text, which document takes as a
    // sign to leave the line out.
    const auto trimmed = [this](const char* key) {
        return m_store.getString(QString::fromLatin1(key)).value_or(QString()).trimmed();
    };
    PdfCashReportStore out;
    // Only a stored name is assigned. Without one, the name keeps the default that
    // PdfCashReportStore gives it.
    if (const auto name = m_store.getString(QStringLiteral("loja_nome")))
        out.name = name->trimmed();
    out.phone = trimmed("loja_fone");
    out.address = trimmed("loja_end1");
    out.cnpj = trimmed("loja_cnpj");
    // A blank path leaves logoPath unset, so loadLogoImage goes straight to the bundled logos.
    const QString logo = trimmed("loja_logo_path");
    if (!logo.isEmpty())
        out.logoPath = logo;
    return out;
}

std::optional<QImage> PdfCashReportBuilderService::loadLogoImage(const std::optional<QString>& logoPath,
                                                                 const QString& assetFolder)
{
    // The logo is optional: an exception on the way ends as no logo, and the report is still built
    // without it.
    try {
        // Only a path that is empty or whose file does not exist falls through to the bundled
        // images.
        if (logoPath && !logoPath->isEmpty() && QFileInfo::exists(*logoPath))
            return reports::exports::loadLogoFile(*logoPath); // a file that does not read gives no logo at all
        const QDir logos(QDir(assetFolder).filePath(QStringLiteral("logo")));
        // Tried in this order, so the larger image wins and the smaller one serves when the first
        // does not load.
        for (const char* name : {"Mesavo_logo_1024x1024.png", "Mesavo_logo_512x512.png"}) {
            if (auto image = reports::exports::loadLogoFile(logos.filePath(QString::fromLatin1(name))))
                return image;
        }
    } catch (...) {
    }
    return std::nullopt;
}

QString PdfCashReportBuilderService::loadPdfFont(const QString& assetFolder)
{
    static std::mutex mutex;
    static QHash<QString, QString> families; // per file, registered once
    const QString path = QDir(assetFolder).filePath(QStringLiteral("fonts/Roboto-Regular.ttf"));
    // Held through the registration as well as the lookup, so two reports built at once cannot
    // both register the same file.
    const std::lock_guard lock(mutex);
    if (const auto it = families.constFind(path); it != families.constEnd())
        return *it;
    QString family;
    const QFileInfo info(path);
    if (info.isFile()) {
        const int id = QFontDatabase::addApplicationFont(path);
        // addApplicationFont returns -1 on failure, which leaves the names empty and the family
        // unset.
        const QStringList names = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!names.isEmpty())
            family = names.first();
    }
    // A failure is remembered too, as an empty family: a font file put in place later is not
    // picked up until the program restarts.
    families.insert(path, family);
    return family;
}

// Takes the shop, logo, font and time as arguments and reads neither the preferences nor the
// clock, so it can run on the worker. Only the texts come from elsewhere, through the system
// locale. Blocks are appended in reading order.
pdf::Document PdfCashReportBuilderService::document(const PdfCashReportInput& input, const PdfCashReportStore& store,
                                                    const std::optional<QImage>& logo, const QString& fontFamily,
                                                    const LocalDateTime& now)
{
    const std::shared_ptr<const AppLocalizations> l10n = catalogue::systemLocale();
    const PrintFormatter formatter(l10n);
    const PdfCashStyles st = pdfCashStyles(fontFamily);
    // The explicit return type yields a finished QString even where "+" builds a lazy expression
    // that refers to its operands.
    const auto labelled = [](const QString& message) -> QString { return message + QLatin1Char(':'); };

    // Summed once, for both the expected cash and the panel's own lines. A movement that is not a
    // supply counts as a withdrawal.
    double supplies = 0;
    double withdrawals = 0;
    for (const CashMovement& m : input.movements)
        addMoney(m.type == CashMovementType::supply ? supplies : withdrawals, m.amount);

    Document doc;
    doc.title = l10n->uiCashReportDetailed();
    // Any format other than letter gives A4.
    doc.page = input.pageFormat == PdfPageFormat::letter ? PageSize::letter() : PageSize::a4();
    doc.margins = Insets::all(20);
    QList<BlockPtr>& blocks = doc.blocks;

    // Header.
    QList<BlockPtr> header;
    // The height check keeps the division for the width from dividing by zero.
    if (logo && !logo->isNull() && logo->height() > 0) {
        const double height = 40;
        // Keeps the proportions: an image of 300 by 200 gives 40 * 300 / 200 = 60 wide. Starting
        // with the double avoids an integer division.
        const double width = height * logo->width() / logo->height();
        // Centred between two flexible gaps: the paginator lays a column's children out one by one.
        header.append(row({RowItem::flex(hspace(0)), RowItem::natural(image(*logo, width, height)),
                           RowItem::flex(hspace(0))}));
    }
    TextStyle centredTitle = st.title;
    centredTitle.align = Qt::AlignHCenter;
    TextStyle centredBody = st.body;
    centredBody.align = Qt::AlignHCenter;
    // The name line is added even when empty, unlike the address, phone and CNPJ, which appear
    // only when set.
    header.append(text(store.name.toUpper(), centredTitle));
    if (!store.address.isEmpty())
        header.append(text(store.address, centredBody));
    if (!store.phone.isEmpty())
        header.append(text(l10n->uiTel(store.phone), centredBody));
    if (!store.cnpj.isEmpty())
        header.append(text(l10n->uiCNPJ(store.cnpj), centredBody));
    blocks.append(column(header, 0, CrossAlign::center));
    blocks.append(spacer(6));
    blocks.append(divider(1, kPdfCashDivider));

    TextStyle rightBody = st.body;
    rightBody.align = Qt::AlignRight;
    blocks.append(row({RowItem::flex(text(l10n->uiCashReportDetailed(), st.section)),
                       RowItem::natural(text(l10n->uiSessao3(input.sessionLabel), rightBody))},
                      8, CrossAlign::center));
    blocks.append(spacer(10));

    // Headline figures.
    blocks.append(row({RowItem::flex(pdfCashMetricBox(l10n->uiVendidoMetric(), PrintFormatter::formatCurrencyBr(input.totalSold), st)),
                       RowItem::flex(pdfCashMetricBox(l10n->uiRecebido(), PrintFormatter::formatCurrencyBr(input.totalReceived), st)),
                       RowItem::flex(pdfCashMetricBox(l10n->uiPendencias(), PrintFormatter::formatCurrencyBr(input.totalPending), st))},
                      8, CrossAlign::stretch));
    blocks.append(spacer(12));

    // Sorted once and used twice, so the panel and the table further down list the methods in the
    // same order.
    const QStringList methods = sortedMethodNames(input.totalsByPaymentMethod);

    // The conference, one panel.
    if (input.initialAmount) {
        // Without an opening amount the whole panel is left out, and the movements and the closing
        // note go with it. An amount of 0 is still present and prints the panel.
        const CashConferenceData conference =
            buildCashConferenceData(input.countedClosingAmount, input.cashReceived, *input.initialAmount,
                                    input.totalReceived, supplies, withdrawals, input.oldClosing);
        QList<BlockPtr> rows;
        rows << text(l10n->uiCONFERENCIACAIXA(), st.section) << spacer(4);
        rows << pdfCashMoneyRow(labelled(l10n->initialCashAmount()), *input.initialAmount, st.body)
             << pdfCashMoneyRow(labelled(l10n->uiVendidoMetric()), input.totalSold, st.body)
             << pdfCashMoneyRow(labelled(l10n->uiTotalReceivedAllMethods()), input.totalReceived, st.body);
        if (!methods.isEmpty()) {
            rows << spacer(4);
            // The leading spaces set the methods off as parts of the total received in the line
            // above.
            for (const QString& name : methods)
                rows << pdfCashMoneyRow(QStringLiteral("  ") + name + u':', input.totalsByPaymentMethod.value(name), st.body);
        }
        rows << pdfCashMoneyRow(labelled(l10n->uiCashReceived()), input.cashReceived, st.body);
        // One movement of either kind brings both lines, so a session with only supplies also
        // shows withdrawals of 0.
        if (!input.movements.isEmpty()) {
            rows << pdfCashMoneyRow(labelled(l10n->cashSupplies()), supplies, st.body)
                 << pdfCashMoneyRow(labelled(l10n->cashWithdrawals()), withdrawals, st.body);
        }
        if (input.totalPending > 0)
            rows << pdfCashMoneyRow(labelled(l10n->uiPendencias()), input.totalPending, st.body);
        rows << pdfCashDivider(8)
             << pdfCashMoneyRow(labelled(l10n->uiExpectedCashInRegister()), conference.expectedCashAmount, st.section);
        // Without a counted amount there is nothing to compare, so the declared cash and the
        // difference are both left out. A difference of exactly 0 is shown in green; only a
        // shortfall is red.
        if (conference.countedCashAmount) {
            rows << pdfCashMoneyRow(labelled(l10n->uiDeclaredCashInRegister()), *conference.countedCashAmount, st.body)
                 << pdfCashMoneyRow(labelled(l10n->cashDifference()), conference.difference, st.section,
                                    conference.difference >= 0 ? kPdfCashGreen : kPdfCashRed);
        }
        if (conference.legacyClosingAdjusted) {
            rows << spacer(4)
                 << text(l10n->uiSessaoAntigaAjustadaConferenciaBaseadaDinheiro(),
                         pdfCashColoured(st.body, kPdfCashLegacyOrange));
        }
        if (!input.movements.isEmpty()) {
            rows << pdfCashDivider(12) << text(l10n->cashMovementsTitle(), st.section) << spacer(4);
            // Amounts are printed as recorded, without a minus for withdrawals; the word in the
            // label tells the two kinds apart.
            for (const CashMovement& m : input.movements) {
                QString label = PrintFormatter::timeText(m.createdAt) + u' '
                    + (m.type == CashMovementType::supply ? l10n->cashSupply() : l10n->cashWithdrawal());
                // Trimmed first, so a note of spaces does not leave a dangling " - " behind the
                // label.
                const QString note = m.note.value_or(QString()).trimmed();
                if (!note.isEmpty())
                    label += QStringLiteral(" - ") + note;
                rows << pdfCashMoneyRow(label, m.amount, st.body) << spacer(3);
            }
        }
        // An absent note and one of spaces both leave out the divider and heading as well as the
        // text.
        const QString closingNote = input.closingNote.value_or(QString()).trimmed();
        if (!closingNote.isEmpty()) {
            rows << pdfCashDivider(12) << text(labelled(l10n->cashClosingNote()), st.section) << spacer(3)
                 << text(closingNote, st.body);
        }
        BoxStyle panel;
        panel.background = kPdfCashPanel;
        panel.radius = 4;
        panel.padding = Insets::all(8);
        blocks.append(keptPanel(rows, panel));
        blocks.append(spacer(12));
    }

    // Shared by the two tables below. It takes its lists by value and moves them into the spec,
    // and it refers to st, so it must not be kept beyond this call.
    const auto plainTable = [&](QStringList headers, QList<QStringList> rows, QList<double> weights) {
        TableSpec spec;
        spec.headers = std::move(headers);
        spec.rows = std::move(rows);
        spec.weights = std::move(weights);
        spec.fontSize = st.body.size;
        spec.headerFontSize = st.section.size;
        spec.cellPadding = 4;
        spec.headerBackground = Qt::transparent;
        return table(std::move(spec));
    };

    // Stands outside the panel, so the receipts by method are printed even when there is no
    // opening amount.
    if (!methods.isEmpty()) {
        blocks << text(l10n->uiRecebimentosMetodo(), st.section) << spacer(4);
        QList<QStringList> rows;
        for (const QString& name : methods)
            rows.append({name, PrintFormatter::formatCurrencyBr(input.totalsByPaymentMethod.value(name))});
        blocks << plainTable({l10n->uiMethod(), l10n->uiValue()}, rows, {}) << spacer(12);
    }

    if (!input.soldItems.isEmpty()) {
        blocks << text(l10n->uiItensVendidos(), st.section) << spacer(4);
        QList<QStringList> rows;
        for (const QVariantMap& item : input.soldItems) {
            const QVariant total = item.value(QStringLiteral("total"));
            // Asked before the conversion, which would turn a missing total into 0: such a cell
            // stays blank instead of claiming a zero amount.
            const bool numeric = pdfReportIsNumber(total);
            rows.append({pdfReportPlainText(item.value(QStringLiteral("name"))),
                         pdfReportPlainText(item.value(QStringLiteral("quantity"))),
                         numeric ? PrintFormatter::formatCurrencyBr(pdfReportNumber(total)) : QString()});
        }
        blocks << plainTable({l10n->uiItem(), l10n->quantity(), l10n->total()}, rows, {3, 1, 1.2}) << spacer(12);
    }

    if (!input.detailedOrders.isEmpty()) {
        blocks << text(l10n->uiPedidosDetalhados(), st.section) << spacer(6);
        for (const QVariantMap& order : input.detailedOrders) {
            // Both lists are read before any block of this order is appended, so a wrong type is
            // found at the start.
            const QVariantList payments = pdfCashList(order, QStringLiteral("payments"));
            const QVariantList items = pdfCashList(order, QStringLiteral("items"));
            QString created;
            // Gives day and month with the time, such as "07/03 14:05". A date that is missing or
            // does not parse leaves the right side of the heading empty.
            if (const auto at = LocalDateTime::parse(pdfReportPlainText(order.value(QStringLiteral("createdAt"))))) {
                created = pdfCashTwoDigits(at->day()) + u'/' + pdfCashTwoDigits(at->month()) + u' ' + pdfCashTwoDigits(at->hour()) + u':'
                    + pdfCashTwoDigits(at->minute());
            }
            // For these amounts a missing or non-numeric value counts as 0, which also hides the
            // optional fee and discount lines.
            const double itemsTotal = pdfReportNumber(order.value(QStringLiteral("itemsTotal")));
            const double serviceFee = pdfReportNumber(order.value(QStringLiteral("serviceFeeValue")));
            const double deliveryFee = pdfReportNumber(order.value(QStringLiteral("deliveryFee")));
            const double discount = pdfReportNumber(order.value(QStringLiteral("discountValue")));
            // A stored grandTotal wins whenever the key exists, even if its value is null and so
            // counts as 0. Otherwise it is computed: items 100, service 10, delivery 5 and
            // discount 15 give 100.
            const double grandTotal = order.contains(QStringLiteral("grandTotal"))
                ? pdfReportNumber(order.value(QStringLiteral("grandTotal")))
                : itemsTotal + serviceFee + deliveryFee - discount;
            const double receivable = pdfReportNumber(order.value(QStringLiteral("receivableTotal")));
            const QVariant numberValue = order.value(QStringLiteral("orderNumber"));
            // Stays absent when the order has no numeric number, so friendlyOrderLabel can tell
            // that from number 0. A fraction is cut off.
            std::optional<int> number;
            if (pdfReportIsNumber(numberValue))
                number = static_cast<int>(pdfReportNumber(numberValue));
            const QString label = pdfReportPlainText(order.value(QStringLiteral("label")));
            const GenericOrderType type = pdfCashOrderType(order.value(QStringLiteral("type")));

            blocks << row({RowItem::flex(text(friendlyOrderLabel(*l10n, label, number, type), st.section)),
                           RowItem::natural(text(created, rightBody))},
                          8, CrossAlign::center)
                   << spacer(4);
            for (const QVariant& itemValue : items) {
                // An entry that is not a map becomes an empty one and prints as a row without a
                // name and with an amount of 0.
                const QVariantMap item = itemValue.toMap();
                const QVariant quantityLabel = item.value(QStringLiteral("quantityLabel"));
                // A label that is present wins over the plain quantity, even when its text is
                // empty.
                const QString quantity = quantityLabel.isValid() && !quantityLabel.isNull()
                    ? pdfReportPlainText(quantityLabel)
                    : pdfReportPlainText(item.value(QStringLiteral("quantity")));
                blocks << row({RowItem::flex(text(pdfReportPlainText(item.value(QStringLiteral("name"))), st.body)),
                               RowItem::natural(text(quantity + QStringLiteral(" - ")
                                                         + PrintFormatter::formatCurrencyBr(
                                                             pdfReportNumber(item.value(QStringLiteral("total")))),
                                                     rightBody))},
                              8);
            }
            // The subtotal is always shown, and so is the total; the lines between them depend on
            // the amounts.
            blocks << spacer(4) << pdfCashMoneyRow(labelled(l10n->subtotal()), itemsTotal, st.body);
            // The line depends on the fee's amount, not its percentage, so a stored percentage
            // with a fee of 0 prints nothing.
            if (serviceFee > 0) {
                blocks << pdfCashMoneyRow(
                    labelled(l10n->serviceFeePercent(serviceFeePercentNumber(pdfReportNumber(order.value(QStringLiteral("serviceFeePercent"))),
                                                                             localeDecimalSeparator(l10n->localeName())))),
                    serviceFee, st.body);
            }
            if (deliveryFee > 0)
                blocks << pdfCashMoneyRow(labelled(l10n->uiEntrega()), deliveryFee, st.body);
            // The discount is held as a positive number and negated only for display, so 15 prints
            // as minus 15, in keeping with its subtraction in the computed total.
            if (discount > 0)
                blocks << pdfCashMoneyRow(labelled(l10n->discount()), -discount, st.body);
            blocks << pdfCashMoneyRow(labelled(l10n->total()), grandTotal, st.section);
            if (!payments.isEmpty()) {
                blocks << spacer(4);
                for (const QVariant& paymentValue : payments) {
                    const QVariantMap payment = paymentValue.toMap();
                    const QVariant method = payment.value(QStringLiteral("method"));
                    // An absent method reaches the formatter as no value, distinct from a method
                    // stored as an empty text.
                    const std::optional<QString> methodText = method.isValid() && !method.isNull()
                        ? std::optional<QString>(pdfReportPlainText(method))
                        : std::nullopt;
                    blocks << pdfCashMoneyRow(formatter.paymentMethodName(methodText),
                                              pdfReportNumber(payment.value(QStringLiteral("amount"))), st.body);
                }
            }
            // Only an amount still owed gets this line, so a settled order ends with its total or
            // its payments.
            if (receivable > 0)
                blocks << pdfCashMoneyRow(labelled(l10n->uiPendente()), receivable, st.section, kPdfCashPendingOrange);
            // Closes each order, the last one included, so the footer's own divider follows
            // directly after it.
            blocks << spacer(6) << divider(1, kPdfCashDivider) << spacer(6);
        }
    }

    // Day, month, hour and minute are padded and the year is not, as in "07/03/2025 14:05".
    const QString stamp = pdfCashTwoDigits(now.day()) + u'/' + pdfCashTwoDigits(now.month()) + u'/' + QString::number(now.year())
        + u' ' + pdfCashTwoDigits(now.hour()) + u':' + pdfCashTwoDigits(now.minute());
    blocks << divider(1, kPdfCashDivider) << text(l10n->uiGeradoDateFormat(stamp), st.body);
    return doc;
}

QCoro::Task<QByteArray> PdfCashReportBuilderService::buildPdfReport(PdfCashReportInput input) const
{
    // The store is read here; nothing of it reaches the worker.
    const PdfCashReportStore store = readStore();
    // Copied into a local so that the worker's lambda does not need this object, which might be
    // gone before the rendering ends.
    const QString assets = m_assetFolder;
    // Taken before the work is queued, so the footer shows when the report was asked for, however
    // long the worker takes.
    const LocalDateTime now = Clock::now();
    // What the worker hands back: an empty error text means success, and otherwise bytes are not
    // to be used.
    struct Rendered {
        QByteArray bytes;
        QString error;
    };
    // Everything is captured by value, and input is moved in, so it must not be read after this
    // point. The font comes first because document needs the family's name to build its styles.
    QFuture<Rendered> future = QtConcurrent::run([input = std::move(input), store, assets, now]() {
        Rendered out;
        try {
            const QString family = loadPdfFont(assets);
            const std::optional<QImage> logo = loadLogoImage(store.logoPath, assets);
            out.bytes = pdf::renderPdf(document(input, store, logo, family, now));
            // A renderer that returns no bytes without throwing is treated as a failure, so the
            // caller does not receive an empty file.
            if (out.bytes.isEmpty())
                out.error = QStringLiteral("o PDF ficou vazio");
        } catch (const std::exception& e) {
            // Read as UTF-8 to match the toStdString conversions used where these errors are
            // thrown, so accented text comes through intact.
            out.error = QString::fromUtf8(e.what());
        } catch (...) {
            out.error = QStringLiteral("falha ao gerar o PDF");
        }
        return out;
    });
    const Rendered rendered = co_await future;
    // Thrown only after the co_await, so it reaches whoever awaits the task. Whatever the worker
    // caught arrives as this one type, with just the message kept.
    if (!rendered.error.isEmpty())
        throw PdfCashReportError(rendered.error.toStdString());
    co_return rendered.bytes;
}

} // namespace mesavo
