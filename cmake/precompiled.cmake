# Precompiled headers: the library and system headers most sources of a target parse, made once per
# target (or once for all tests) instead of once per source. Only headers from outside the project
# go in, so a change to our own headers never rebuilds them. CHRONAR_PRECOMPILE=OFF builds without.
option(CHRONAR_PRECOMPILE "Precompile the common library headers" ON)

if(CHRONAR_PRECOMPILE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Without the headers' times in it, a precompiled header made again from the same headers is the
  # same file, and the compiler cache hits.
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

set(CHRONAR_PCH_STD <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <string>
                    <string_view> <utility> <vector>)
set(CHRONAR_PCH_CORE ${CHRONAR_PCH_STD} <nlohmann/json.hpp> <QtCore/QObject> <QtCore/QString>
                     <QtCore/QTimer> <QtCore/QPointer> <QCoro/QCoroTask>)
set(CHRONAR_PCH_WIDGETS ${CHRONAR_PCH_CORE} <QtWidgets/QWidget> <QtWidgets/QBoxLayout> <QtWidgets/QLabel>
                        <QtWidgets/QAbstractButton> <QtGui/QPainter> <QtGui/QPainterPath>
                        <QtGui/QMouseEvent>)

# chronar_precompile(<target> CORE|WIDGETS [EXTRA <header>...])
function(chronar_precompile target level)
  if(NOT CHRONAR_PRECOMPILE)
    return()
  endif()
  cmake_parse_arguments(P "" "" "EXTRA" ${ARGN})
  target_precompile_headers(${target} PRIVATE ${CHRONAR_PCH_${level}} ${P_EXTRA})
endfunction()

# chronar_reuse_precompiled(<target> <from>): the headers precompiled for <from>, which must be
# compiled with the same options.
function(chronar_reuse_precompiled target from)
  if(CHRONAR_PRECOMPILE)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
