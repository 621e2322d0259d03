# Writes the identity of this build into one small source file, so that a new
# build is seen as new (the settings migration runs on a changed build id) while
# every other file stays the same for the compiler cache.
#
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<file.cpp> -DBUILD_TIME=<dd/MM/yyyy-hh:mm>
#         -DBUILD_KIND=<kind> [-DBUILD_ID=<id>] -P BuildInfo.cmake
#
# The build id is "yyyyMMdd.hhmmss.<seven hex digits>": the time of the commit
# checked out in SOURCE_DIR (UTC) and its abbreviated hash. A tree without git
# takes BUILD_ID when given, else the build time and seven zeros. The file is
# rewritten only when its text changes.

foreach(var SOURCE_DIR OUTPUT BUILD_TIME BUILD_KIND)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "BuildInfo.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT BUILD_TIME MATCHES "^[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]-[0-9][0-9]:[0-9][0-9]$")
  message(FATAL_ERROR "BuildInfo.cmake: BUILD_TIME '${BUILD_TIME}' is not dd/MM/yyyy-hh:mm")
endif()
if(NOT BUILD_KIND MATCHES "^[A-Za-z0-9_.-]+$")
  message(FATAL_ERROR "BuildInfo.cmake: BUILD_KIND '${BUILD_KIND}' may hold letters, digits, '_', '.' and '-' only")
endif()

set(id "")
if(DEFINED BUILD_ID AND NOT BUILD_ID STREQUAL "")
  set(id "${BUILD_ID}")
else()
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} -C "${SOURCE_DIR}" log -1 --no-show-signature --format=%ct:%h --abbrev=7
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND commit MATCHES "^([0-9]+):([0-9a-f]+)$")
      set(seconds "${CMAKE_MATCH_1}")
      string(SUBSTRING "${CMAKE_MATCH_2}" 0 7 hash)
      # string(TIMESTAMP) reads SOURCE_DATE_EPOCH: point it at the commit.
      set(saved "$ENV{SOURCE_DATE_EPOCH}")
      set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
      string(TIMESTAMP when "%Y%m%d.%H%M%S" UTC)
      set(ENV{SOURCE_DATE_EPOCH} "${saved}")
      set(id "${when}.${hash}")
    endif()
  endif()
  if(id STREQUAL "")
    string(REGEX REPLACE "^(..)/(..)/(....)-(..):(..)$" "\\3\\2\\1.\\4\\500.0000000" id "${BUILD_TIME}")
  endif()
endif()
string(LENGTH "${id}" length)
if(NOT length EQUAL 23 OR NOT id MATCHES "^[0-9]+\\.[0-9]+\\.[0-9a-f]+$" OR NOT id MATCHES "^........\\.......\\.")
  message(FATAL_ERROR "BuildInfo.cmake: build id '${id}' is not yyyyMMdd.hhmmss.<seven hex digits>")
endif()

set(text "// Written by cmake/BuildInfo.cmake: the identity of this build.
#include \"util/buildinfo_p.h\"

const char BuildInfo::Stamp::buildId[] = \"${id}\";
const char BuildInfo::Stamp::buildTime[] = \"${BUILD_TIME}\";
const char BuildInfo::Stamp::buildKind[] = \"${BUILD_KIND}\";
")
set(previous "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
