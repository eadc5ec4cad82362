#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mesavo {

struct BluetoothDevice {
    QString name;
    QString address;
    bool operator==(const BluetoothDevice&) const = default;
};

// The thermal printer over Bluetooth, shared by every job of the process.
class BluetoothPrinterClient {
public:
    virtual ~BluetoothPrinterClient() = default;
    virtual bool isConnected() = 0;
    virtual QList<BluetoothDevice> bondedDevices() = 0;
    // Throws on a failed attempt.
    virtual void connectTo(const BluetoothDevice& device) = 0;
    virtual void disconnect() = 0;
    // Whether Bluetooth is switched on; none when the platform cannot tell (taken as on).
    virtual std::optional<bool> isBluetoothOn() { return std::nullopt; }
    virtual void openBluetoothSettings() {}
};

// This desktop prints through the system's printers: no Bluetooth, no devices, never connected.
class NullBluetoothPrinterClient : public BluetoothPrinterClient {
public:
    bool isConnected() override { return false; }
    QList<BluetoothDevice> bondedDevices() override { return {}; }
    void connectTo(const BluetoothDevice&) override {}
    void disconnect() override {}
    std::optional<bool> isBluetoothOn() override { return std::nullopt; }
    void openBluetoothSettings() override {}
};

// Asked before a device scan. A desktop needs no permission for it: always granted.
class PrinterPermissionService {
public:
    virtual ~PrinterPermissionService() = default;
    virtual bool ensureScanPermissions() { return true; }
};

} // namespace mesavo
