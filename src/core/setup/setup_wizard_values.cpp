#include "setup/setup_wizard_values.h"

#include "state/store/preference_store.h"

#include <QLocale>
#include <climits>
#include <stdexcept>
#include <cmath>

namespace mesavo::setup {

namespace {

std::optional<qint64> wizardWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

WizardStoredTexts readWizardTexts(const PreferenceStore& store)
{
    WizardStoredTexts texts;
    texts.storeName = store.getString(wizardkeys::storeName).value_or(kDefaultStoreName);
    texts.storePhone = store.getString(wizardkeys::storePhone).value_or(QString());
    texts.storeAddress = store.getString(wizardkeys::storeAddress).value_or(QString());
    texts.receiptWidth = QString::number(store.getInt(wizardkeys::receiptWidth).value_or(kDefaultReceiptWidth));
    texts.serverPort = QString::number(store.getInt(wizardkeys::serverPort).value_or(kDefaultServerPort));
    return texts;
}

void addWizardPreferences(PreferenceBatch& batch, const WizardFieldTexts& fields)
{
    batch.setString(wizardkeys::storeName, storeNameToSave(fields.storeName));
    batch.setString(wizardkeys::storePhone, fields.storePhone.trimmed());
    batch.setString(wizardkeys::storeAddress, fields.storeAddress.trimmed());
    if (fields.printerAddress)
        batch.setString(wizardkeys::printerAddress, *fields.printerAddress);
    else
        batch.remove(wizardkeys::printerAddress);
    batch.setInt(wizardkeys::receiptWidth, receiptWidthToSave(fields.receiptWidth));
    batch.setInt(wizardkeys::serverPort, serverPortToSave(fields.serverPort));
}

QString storeNameToSave(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? kDefaultStoreName : trimmed;
}

int receiptWidthToSave(const QString& text)
{
    const auto value = wizardWholeNumber(text);
    if (!value || *value < 1 || *value > 200)
        return kDefaultReceiptWidth;
    return int(*value);
}

int serverPortToSave(const QString& text)
{
    const auto value = wizardWholeNumber(text);
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return kDefaultServerPort;
    return int(*value);
}

double parsePercent(const QString& text)
{
    QString normalised = text.trimmed();
    normalised.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(normalised, &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}

QString formatPercent(double percent, bool emptyForZero)
{
    if (emptyForZero && percent == 0)
        return QString();
    // Shortest text that reads back as the same number.
    return QLocale::c().toString(percent, 'g', QLocale::FloatingPointShortest);
}

PerTypeTexts perTypeTexts(const QHash<GenericOrderType, double>& byType)
{
    return {formatPercent(byType.value(GenericOrderType::mesa, 0)), formatPercent(byType.value(GenericOrderType::balcao, 0)),
            formatPercent(byType.value(GenericOrderType::delivery, 0))};
}

ServiceFeeUpdate serviceFeeUpdate(ServiceFeeMode mode, double globalPercent, const PerTypeTexts& perType)
{
    ServiceFeeUpdate update;
    update.mode = mode;
    switch (mode) {
    case ServiceFeeMode::none:
        break;
    case ServiceFeeMode::global:
        update.globalPercent = globalPercent;
        break;
    case ServiceFeeMode::porTipo: {
        QHash<GenericOrderType, double> map;
        map.insert(GenericOrderType::mesa, parsePercent(perType.table));
        map.insert(GenericOrderType::balcao, parsePercent(perType.counter));
        map.insert(GenericOrderType::delivery, parsePercent(perType.delivery));
        update.byType = map;
        break;
    }
    }
    return update;
}

QString retentionLabel(const QString& formatted, int hours)
{
    const int at = formatted.indexOf(QString::number(hours));
    QString label = at < 0 ? formatted : formatted.left(at);
    while (!label.isEmpty() && label.back().isSpace())
        label.chop(1);
    return label;
}

PrinterScanOutcome scanPrinters(PrinterPermissionService& permissions, BluetoothPrinterClient* client)
{
    PrinterScanOutcome outcome;
    try {
        // The answer does not change what follows.
        permissions.ensureScanPermissions();
        if (!client)
            throw std::runtime_error("no Bluetooth printer client");
        if (client->isBluetoothOn() == false) {
            outcome.bluetoothOff = true;
            outcome.message = ScanMessage::bluetoothOff;
            return outcome;
        }
        outcome.devices = client->bondedDevices();
        if (outcome.devices.isEmpty())
            outcome.message = ScanMessage::noPairedFound;
    } catch (...) {
        outcome = PrinterScanOutcome{};
        outcome.message = ScanMessage::fetchFailed;
    }
    return outcome;
}

QString deviceTitle(const BluetoothDevice& device)
{
    return device.name.isEmpty() ? device.address : device.name;
}

std::optional<QString> deviceSubtitle(const BluetoothDevice& device)
{
    if (device.name.isEmpty() || device.address.isEmpty())
        return std::nullopt;
    return device.address;
}

} // namespace mesavo::setup
