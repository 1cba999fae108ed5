# Precompiled headers: the standard library, OpenCV, nlohmann-json and Qt
# headers that nearly every file of a target includes, parsed once per target
# instead of once per file. Measured on this project's files with GCC 12 at
# -O2: 15 to 30 % less time per file; the header itself takes 5 to 12 s per
# target, so only the targets with many files get one.
#
# zeku_precompile_headers(target KIND...) with the kinds the target uses:
#   base     every target (the standard library, JSON, QtCore)
#   opencv   targets that link OpenCV
#   widgets  targets that link Qt Widgets
#   gtest    test programs
#
# On by default for native GCC builds. The Windows cross build leaves it off,
# so that a file that forgot an include still fails there as it would
# without. Clang (the fuzzing tree) leaves it off too: its precompiled header
# differs from one clone to the next, so ccache would miss every file that
# uses it in a fresh clone (measured: the same header from two clones
# differed in bytes under clang, and was identical under GCC).
option(ZEKU_PCH "Precompile the common headers of the targets with many files" ON)
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZEKU_PCH OFF)
endif()

set(ZEKU_PCH_BASE
  <algorithm> <array> <atomic> <chrono> <filesystem> <fstream> <functional> <iostream>
  <map> <memory> <mutex> <optional> <sstream> <string> <thread> <vector>
  <nlohmann/json.hpp>
  <QByteArray> <QObject> <QString> <QStringList>)
set(ZEKU_PCH_OPENCV <opencv2/core.hpp> <opencv2/imgproc.hpp>)
set(ZEKU_PCH_WIDGETS <QtWidgets>)
set(ZEKU_PCH_GTEST <gtest/gtest.h>)

function(zeku_precompile_headers target)
  if(NOT ZEKU_PCH)
    return()
  endif()
  set(headers)
  foreach(kind ${ARGN})
    string(TOUPPER "${kind}" kind)
    list(APPEND headers ${ZEKU_PCH_${kind}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
