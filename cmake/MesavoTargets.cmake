# Shared compile settings and precompiled headers for the project's targets.

function(mesavo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # In a batch a source is an included file, so GCC takes its local types for a header's.
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()

# Core-only precompiled header: Qt Core, JSON and the standard library pieces used everywhere.
set(MESAVO_PCH_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QLocale> <QtCore/QDebug> <QtCore/QHash> <QtCore/QList>
  <nlohmann/json.hpp>
  <memory> <optional> <vector> <string> <functional> <map> <algorithm> <cmath> <stdexcept>)
set(MESAVO_PCH_WIDGETS ${MESAVO_PCH_CORE} <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QBoxLayout>
  <QtWidgets/QPushButton> <QtWidgets/QApplication>)

function(mesavo_pch target kind)
  if(kind STREQUAL "widgets")
    target_precompile_headers(${target} PRIVATE ${MESAVO_PCH_WIDGETS})
  else()
    target_precompile_headers(${target} PRIVATE ${MESAVO_PCH_CORE})
  endif()
endfunction()
