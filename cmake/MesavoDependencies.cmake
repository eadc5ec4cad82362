# Every dependency comes from Debian packages; nothing is downloaded at build time.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Sql WebSockets Concurrent Test)
# The cash report's preview and the choice of a printer for its PDF (qt6-pdf-dev, qt6-base-dev).
find_package(Qt6 6.4 REQUIRED COMPONENTS Pdf PdfWidgets PrintSupport)
# The bar charts of the report screens (qt6-charts-dev).
find_package(Qt6 6.4 REQUIRED COMPONENTS Charts)
# The new-order chime (qt6-multimedia-dev).
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Qt6Keychain REQUIRED)
# Backup archives (libquazip1-qt6-dev) and the cloud drive's sign-in (qt6-networkauth-dev).
find_package(QuaZip-Qt6 REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS NetworkAuth)
find_package(Cups REQUIRED)
# The store's bulk writes bind straight to the connection Qt's driver opened (libsqlite3-dev; the same
# library the driver links).
find_package(SQLite3 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(MESAVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
set(CMAKE_AUTOMOC ON)
