# Helpers shared by every folder of the tree.

set(KELM_WARNINGS -Wall -Wextra)

# kelm_add_library(<area> [DEPS <targets>...])
# One static library per folder: every .cpp of the folder, less the siblings of
# other platforms (*_win.cpp, *_windows.cpp, *_mac.cpp). The library is named
# kelm_<area> with "/" turned into "_" (src/media/reader/mxf -> kelm_media_reader_mxf).
function(kelm_add_library area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name "kelm_${area}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "_(win|windows|mac)\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    # A folder whose first code has not arrived yet still carries its links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # Under Ninja the moc step re-runs only when a file it scanned before changes,
  # so a file added to the folder would never be moc'ed: drop its stamp instead.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KELM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kelm_use_pch(${name})
  set_property(GLOBAL APPEND PROPERTY KELM_LIBRARIES ${name})
endfunction()

function(kelm_use_pch target)
  if(KELM_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kelm_pch.h)
  endif()
endfunction()

# A test is one source file, so it gets no precompiled header of its own: making
# one would cost more than it saves.
# kelm_add_test(<name> SOURCES <files>... [LIBS <targets>...] [LABELS <labels>...] [FIXTURES <fixtures>...])
# Every test runs through tests/support/isolated.sh, which gives it an empty HOME
# and XDG folders, a fixed time zone and locale, and the offscreen Qt platform.
function(kelm_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KELM_WARNINGS})
  target_link_libraries(${name} PRIVATE Qt5::Test kelm_testsupport ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE KELM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             KELM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/isolated.sh $<TARGET_FILE:${name}>)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# kelm_add_tests(LIBS <targets>...): one test per tst_*.cpp of the folder.
function(kelm_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;FIXTURES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    kelm_add_test(${name} SOURCES ${src} LIBS ${ARG_LIBS} FIXTURES ${ARG_FIXTURES})
  endforeach()
endfunction()
