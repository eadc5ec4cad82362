/*
 * Gives each stored setting and collection one named constant, so that code which writes a key and
 * code which reads it share a single spelling. The constants carry the key text only, not the type
 * of the value: the store compares that on a typed read and raises PreferenceTypeError on a
 * mismatch, so writers and readers of a key must agree on it. Being inline, they are the same
 * objects in every source that includes them.
 */
#pragma once

#include <QString>

// The preference keys of the state layer. Their names and value forms are stored data: never rename.
namespace mesavo::prefkeys {

// Global settings.
inline const QString enableStockControl = QStringLiteral("enable_stock_control");
inline const QString allowNegativeStock = QStringLiteral("allow_negative_stock");
inline const QString minNegativeStock = QStringLiteral("min_negative_stock");
inline const QString minNegativeWeightStock = QStringLiteral("min_negative_weight_stock");
inline const QString allowDeleteOpenOrders = QStringLiteral("allow_delete_open_orders");
inline const QString allowDeleteClosedOrders = QStringLiteral("allow_delete_closed_orders");
inline const QString hideCashScreen = QStringLiteral("hide_cash_screen");
// The stored text ends in _h, unlike the constant, so a search of the database must use the text
// on the right.
inline const QString closedOrdersRetentionHours = QStringLiteral("closed_orders_retention_h");
// The eight keys above match the fields of GlobalsData; the completion time travels beside that
// struct as an optional argument of its own.
inline const QString setupWizardCompletedAt = QStringLiteral("setup_wizard_completed_at_v1");
inline const QString serviceFeeConfig = QStringLiteral("service_fee_config_v1");
inline const QString priceHistory = QStringLiteral("price_history_v1");
inline const QString waiterPaymentsEnabled = QStringLiteral("waiter_payments_enabled_v1");
inline const QString appLocaleCode = QStringLiteral("app_locale_code");
inline const QString businessCurrencyCode = QStringLiteral("business_currency_code");
inline const QString priceMigrationDone = QStringLiteral("price_migration_done_v1");
inline const QString garcomName = QStringLiteral("garcom_name_v1");
// Rows carry loja_nome, which shares no word with the constant; changing it to match would leave
// the stored value unread.
inline const QString storeName = QStringLiteral("loja_nome");

// Catalog and legacy forms.
inline const QString productStockMap = QStringLiteral("product_stock_map");
inline const QString productsFull = QStringLiteral("products_full_v1");
inline const QString categoryOrderMap = QStringLiteral("category_order_map");
inline const QString categoriesFull = QStringLiteral("categories_full_v1");
inline const QString tables = QStringLiteral("tables_v1");
inline const QString legacyOrders = QStringLiteral("orders_v1");

// Collections.
inline const QString genericOrders = QStringLiteral("generic_orders_v1");
inline const QString genericOrderItems = QStringLiteral("generic_order_items_v1");
inline const QString cashSessions = QStringLiteral("cash_sessions_v1");
inline const QString paymentMethods = QStringLiteral("payment_methods_v1");
inline const QString customers = QStringLiteral("customers_v1");
inline const QString deliveryCouriers = QStringLiteral("delivery_couriers_v1");
inline const QString waiterCommissionMembers = QStringLiteral("waiter_commission_members_v1");
inline const QString productionSectors = QStringLiteral("production_sectors_v1");
inline const QString productionSectorPrinters = QStringLiteral("production_sector_printers_v1");
inline const QString productionDefaultPrinter = QStringLiteral("production_default_printer_v1");
inline const QString desktopWindowsPrinterUrl = QStringLiteral("desktop_windows_printer_url_v1");
inline const QString printerAddr = QStringLiteral("printer_addr");

// Mode, marks and numbering.
inline const QString appMode = QStringLiteral("app_mode_v1");
inline const QString deviceId = QStringLiteral("device_id_v1");
// The suffix is part of the key, so texts that differ only in _v1 and _v2 address two unrelated
// rows.
inline const QString pendingGarcomUpdates = QStringLiteral("pending_garcom_updates_v2");
inline const QString orderNumberSequences = QStringLiteral("order_number_sequences_v1");

} // namespace mesavo::prefkeys
