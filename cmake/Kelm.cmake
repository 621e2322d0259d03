# Helpers shared by every folder of the tree.

set(KELM_WARNINGS -Wall -Wextra)

include(${CMAKE_CURRENT_LIST_DIR}/KelmLayers.cmake)
kelm_layer_order(KELM_LAYERS ${PROJECT_SOURCE_DIR})

# kelm_check_layers(<target> <area>): links to a kelm_* library of a later folder
# stop the configuration; includes of a later folder stop the build (checked
# again whenever a source of the folder changes).
function(kelm_check_layers target area)
  if(NOT area IN_LIST KELM_LAYERS)
    message(FATAL_ERROR "src/${area} is not in the layer order: add it to src/CMakeLists.txt")
  endif()
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^kelm_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "src/${area} links ${dep}, which is not a folder before it in src/CMakeLists.txt")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${area}/*.cpp ${PROJECT_SOURCE_DIR}/src/${area}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layers.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DFOLDER=${area} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/src/CMakeLists.txt ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
            ${PROJECT_SOURCE_DIR}/cmake/KelmLayers.cmake
    COMMENT "Checking the includes of src/${area} against the layer order"
    VERBATIM)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    add_custom_target(${target}_layers ALL DEPENDS ${stamp})
  else()
    add_custom_target(${target}_layers DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layers)
  endif()
endfunction()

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
    kelm_check_layers(${name} ${area} ${ARG_DEPS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  kelm_check_layers(${name} ${area} ${ARG_DEPS})
  kelm_refresh_autogen(${name} "${sources}")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KELM_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kelm_use_pch(${name})
  kelm_use_unity(${name})
  set_property(GLOBAL APPEND PROPERTY KELM_LIBRARIES ${name})
endfunction()

# Under Ninja the moc step re-runs only when a file it scanned before changes,
# so a file added to a target would never be moc'ed: drop its stamp instead.
function(kelm_refresh_autogen target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# A library compiles as a few large units instead of one per file: most of a
# file's compile time is the headers it shares with its neighbours. Files of a
# folder therefore keep their file-local names apart (one anonymous namespace
# per folder, in effect); a file that cannot is left out with
# set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
#
# The code moc writes for the target's headers joins the units too: on its own
# it is one more compile per library that parses the library's headers again.
# A source of the target's own includes the moc step's list, and the list is
# not compiled by itself.
function(kelm_use_unity target)
  if(KELM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELM_UNIT_SIZE})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
      set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// Generated: the moc output of ${target}, compiled in one of its units.\n#include \"${mocs}\"\n")
      target_sources(${target} PRIVATE ${source})
      set_source_files_properties(${source} PROPERTIES SKIP_AUTOMOC ON)
      set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Inside a unit, a file's private class that holds a type of the file's
      # anonymous namespace draws a warning meant for headers.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Every library reuses one precompiled header, built once for the tree: the
# libraries differ only in the Qt modules they link, whose QT_*_LIB definitions
# the header does not read, and a compiler takes a header built with fewer
# definitions than the code that uses it.
function(kelm_use_pch target)
  if(NOT KELM_PCH)
    return()
  endif()
  if(NOT TARGET kelm_pch)
    set(source ${PROJECT_BINARY_DIR}/kelm_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the libraries' precompiled header.\n")
    add_library(kelm_pch OBJECT ${source})
    target_compile_options(kelm_pch PRIVATE ${KELM_WARNINGS})
    target_link_libraries(kelm_pch PRIVATE Qt5::Core)
    set_target_properties(kelm_pch PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_precompile_headers(kelm_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kelm_pch.h)
    kelm_pch_checksum(kelm_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM kelm_pch)
  add_dependencies(${target} kelm_pch_sum)
  # A header the compiler cannot use is a warning, not a silent parse of it all.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# kelm_test_environment(<test>): what every test finds in its environment. The
# local sites the tests seed share the demo clips' files through a cache of the
# build's (they depend only on how they are made; see tools/standin/demoproject.cpp).
function(kelm_test_environment test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
               "KELM_STANDIN_MEDIA_CACHE=${PROJECT_BINARY_DIR}/standin-media-cache")
endfunction()

# kelm_add_test(<name> SOURCES <files>... [LIBS <targets>...] [LABELS <labels>...] [FIXTURES <fixtures>...])
# A test program of its own, for a test that cannot share a folder's program.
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
  kelm_test_environment(${name})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# The precompiled header every folder's test program reuses: the Qt Test and
# Qt headers each test includes, parsed once for the whole tree.
function(kelm_tests_pch)
  if(TARGET kelm_tests_pch OR NOT KELM_PCH)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/kelm_tests_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the tests' precompiled header.\n")
  add_library(kelm_tests_pch OBJECT ${source})
  kelm_test_settings(kelm_tests_pch "" kelm_util)
  set_target_properties(kelm_tests_pch PROPERTIES AUTOMOC OFF AUTORCC OFF)
  target_precompile_headers(kelm_tests_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/kelm_tests_pch.h)
  kelm_pch_checksum(kelm_tests_pch)
endfunction()

# kelm_pch_checksum(<pch target>): <target>_sum writes the checksum of the
# target's precompiled header beside it (<header>.sum), and every target that
# reuses the header depends on it. With CCACHE_PCH_EXTSUM (scripts/build.sh),
# ccache hashes that small file instead of reading the whole header (about
# 80 MB) for each compile: most of what a cold cache costs a compile.
function(kelm_pch_checksum target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.pch)
  else()
    set(pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.gch)
  endif()
  add_custom_command(OUTPUT ${pch}.sum
                     COMMAND ${CMAKE_COMMAND} -DPCH=${pch} -P ${PROJECT_SOURCE_DIR}/cmake/pchsum.cmake
                     DEPENDS ${pch} ${PROJECT_SOURCE_DIR}/cmake/pchsum.cmake
                     COMMENT "Checksum of ${target}'s precompiled header" VERBATIM)
  add_custom_target(${target}_sum DEPENDS ${pch}.sum)
  add_dependencies(${target}_sum ${target})
endfunction()

# The compile settings of test code; the shared precompiled header is valid
# only for code compiled with the same ones.
function(kelm_test_settings target definitions)
  target_compile_options(${target} PRIVATE ${KELM_WARNINGS} -Winvalid-pch)
  # The tests' own code drives the libraries and waits on them: it gains
  # nothing worth its compile time from the optimiser. Measured on a test unit,
  # -O1 costs a fifth more processor time than -O0 and -O2 a third more again
  # (most of the difference is the compiler's memory, in system time). The
  # libraries the tests exercise keep the build type's level.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test file is the main file of its wrapper in all but name: a test class
    # may hold members of types from the file's anonymous namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${target} PRIVATE Qt5::Test kelm_testsupport ${ARGN})
  target_compile_definitions(${target} PRIVATE KELM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             KELM_BINARY_DIR="${PROJECT_BINARY_DIR}" ${definitions})
endfunction()

# kelm_add_tests([LIBS <targets>...] [FIXTURES <fixtures>...] [RESOURCE_LOCK <locks>...]
#                [LABELS <labels>...] [DEFINITIONS <definitions>...] [DEPENDS <targets>...]
#                [ALONE <files>...])
# One CTest test per tst_*.cpp of the folder, named after the file. The folder's
# tests are linked into one program, tests_<folder> ("/" as "_"), which runs the
# test named by its first argument: each file's main() is renamed to
# <test>_main, and a generated runner picks one by name. So the folder's tests
# share one link, one moc step and the tree's precompiled test header.
# File-level helpers of a test must therefore be static or in an anonymous
# namespace. With KELM_UNITY, the files are also compiled a few at a time, each
# in a namespace of its own (see kelm_test_units); ALONE names files that must
# be compiled on their own. DEFINITIONS are compile definitions of the folder's
# program; DEPENDS are targets built before it (a program the tests start); the
# rest are properties of every test of the folder.
function(kelm_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;FIXTURES;RESOURCE_LOCK;LABELS;DEFINITIONS;DEPENDS;ALONE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  if(NOT tests)
    return()
  endif()
  list(SORT tests)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" program "tests_${folder}")

  set(alone "")
  foreach(file IN LISTS ARG_ALONE)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND alone ${file})
  endforeach()
  set(sources "")
  set(declarations "")
  set(entries "")
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    # The test file itself is scanned by moc, and compiled through a generated file.
    list(APPEND sources ${src})
    set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
    string(APPEND declarations "int ${name}_main(int, char **);\n")
    string(APPEND entries "    {\"${name}\", ${name}_main},\n")

    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/isolated.sh $<TARGET_FILE:${program}> ${name})
    kelm_test_environment(${name})
    foreach(property LABELS FIXTURES RESOURCE_LOCK)
      set(key ${property})
      if(property STREQUAL "FIXTURES")
        set(key FIXTURES_REQUIRED)
      endif()
      if(ARG_${property})
        set_tests_properties(${name} PROPERTIES ${key} "${ARG_${property}}")
      endif()
    endforeach()
  endforeach()
  kelm_test_units(units "${tests}" "${alone}")
  list(APPEND sources ${units})

  set(runner ${CMAKE_CURRENT_BINARY_DIR}/${program}_runner.cpp)
  file(CONFIGURE OUTPUT ${runner} @ONLY CONTENT [=[
// Generated: runs the test of @program@ named by the first argument.
#include <cstdio>
#include <cstring>

namespace TestSupport {
void setProgramTest(const char *name);
}

@declarations@
namespace {
struct Entry
{
    const char *name;
    int (*run)(int, char **);
};
const Entry entries[] = {
@entries@};
} // namespace

int main(int argc, char **argv)
{
    for (const Entry &entry : entries) {
        if (argc >= 2 && std::strcmp(argv[1], entry.name) == 0) {
            TestSupport::setProgramTest(entry.name);
            // The test sees its own name as the program name, and its arguments.
            return entry.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]\nthe tests:\n", argv[0]);
    for (const Entry &entry : entries)
        std::fprintf(stderr, "  %s\n", entry.name);
    return 2;
}
]=])
  add_executable(${program} ${sources} ${runner})
  kelm_test_settings(${program} "${ARG_DEFINITIONS}" ${ARG_LIBS})
  kelm_refresh_autogen(${program} "${sources}")
  set_source_files_properties(${runner} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_AUTOGEN ON)
  set_source_files_properties(${units} PROPERTIES SKIP_AUTOGEN ON)
  # Each test file includes its own moc output: the program's moc unit is empty
  # and need not load the precompiled header.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(KELM_PCH)
    kelm_tests_pch()
    target_precompile_headers(${program} REUSE_FROM kelm_tests_pch)
    add_dependencies(${program} kelm_tests_pch_sum)
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${program} ${ARG_DEPENDS})
  endif()
endfunction()

# kelm_test_units(<out> <tests> <alone>): the generated files that compile the
# tests of a folder, in <out>. A test file is compiled inside a namespace of its
# own, kelm_<test>, so that the anonymous namespaces, using-directives, helper
# names and main() of one file never meet another's; its macros are undefined
# after it. The headers it includes come first, outside every namespace (each
# is included again inside the namespace, where its include guard makes that a
# no-op); quoted ones are resolved against the test's own folder, as the
# compiler would. A file that must be compiled on its own is compiled through a
# wrapper that only renames its main(): one named in <alone>, and one whose
# declarations must stand in the global namespace or in a named one of their
# own, or whose includes depend on conditions (Q_DECLARE_METATYPE, an explicit
# specialization, a named namespace opened at file scope such as QTest or the
# namespace of a type given an operator, a name of the file called as
# "::name", a #if, an included source file).
# With KELM_UNITY the other files go KELM_TEST_UNIT_SIZE to a unit, else one to
# a unit. Each test file is a configure dependency: the hoisted includes follow
# its edits.
function(kelm_test_units out tests alone)
  set(size 1)
  if(KELM_UNITY)
    set(size ${KELM_TEST_UNIT_SIZE})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" program "tests_${folder}")
  set(units "")
  set(batch "")
  set(count 0)
  set(index 0)
  set(directive "^[ \t]*#[ \t]*")
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(dir ${src} DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} lines REGEX
         "${directive}(include|define|if)|^[ \t]*extern[ \t]+\"C\".*{|^}|Q_DECLARE_METATYPE|^[ \t]*namespace[ \t]+[A-Za-z_]|^[ \t]*template[ \t]*<[ \t]*>")
    set(own_unit TRUE)
    if(src IN_LIST alone)
      set(own_unit FALSE)
    endif()
    set(hoisted "")
    set(macros "")
    set(in_c FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "${directive}include[ \t]*([<\"])([^>\"]+)[>\"]")
        set(bracket ${CMAKE_MATCH_1})
        set(header ${CMAKE_MATCH_2})
        if(header MATCHES "\\.moc$|(^|/)moc_")
          continue()
        endif()
        if(header MATCHES "\\.(c|cc|cpp|cxx)$")
          set(own_unit FALSE) # a source has no include guard
        endif()
        if(bracket STREQUAL "\"" AND EXISTS ${dir}/${header})
          get_filename_component(header ${dir}/${header} ABSOLUTE)
        endif()
        if(bracket STREQUAL "<")
          set(text "#include <${header}>")
        else()
          set(text "#include \"${header}\"")
        endif()
        if(in_c)
          set(text "extern \"C\" {\n${text}\n}")
        endif()
        list(APPEND hoisted "${text}")
      elseif(line MATCHES "${directive}define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND macros ${CMAKE_MATCH_1})
      elseif(line MATCHES "^[ \t]*extern")
        set(in_c TRUE)
      elseif(line MATCHES "^}")
        set(in_c FALSE)
      elseif(line MATCHES "${directive}if|Q_DECLARE_METATYPE|template[ \t]*<")
        set(own_unit FALSE)
      elseif(line MATCHES "namespace[ \t]+[A-Za-z_][A-Za-z0-9_:]*[ \t]*({.*)?$")
        # A named namespace opened at file scope (an alias is no reason).
        set(own_unit FALSE)
      endif()
    endforeach()

    # A name of the file called from the global namespace ("::helper()") is
    # not there once the file is inside a namespace.
    file(STRINGS ${src} qualified REGEX "(^|[^A-Za-z0-9_>):])::[A-Za-z_]")
    foreach(line IN LISTS qualified)
      string(REGEX MATCHALL "(^|[^A-Za-z0-9_>):])::[A-Za-z_][A-Za-z0-9_]*" names "${line}")
      foreach(global IN LISTS names)
        string(REGEX REPLACE "^.*::" "" global "${global}")
        file(STRINGS ${src} defined REGEX "^[A-Za-z_].*[ \t*&]${global}[ \t]*[(=;{[]")
        if(defined)
          set(own_unit FALSE)
        endif()
      endforeach()
    endforeach()

    if(NOT own_unit)
      set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/${name}_entry.cpp)
      file(CONFIGURE OUTPUT ${wrapper} CONTENT
           "// Generated: ${name} inside ${program}, its main() renamed.\n#define main ${name}_main\n#include \"${src}\"\n")
      list(APPEND units ${wrapper})
      continue()
    endif()
    list(APPEND batch ${name})
    set(head_${name} ${hoisted})
    set(macros_${name} ${macros})
    set(src_${name} ${src})
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      kelm_write_test_unit(unit ${program} ${index} "${batch}")
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(batch)
    kelm_write_test_unit(unit ${program} ${index} "${batch}")
    list(APPEND units ${unit})
  endif()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Writes one unit of kelm_test_units (whose head_, macros_ and src_ variables
# of each test it sees) and names it in <out>.
function(kelm_write_test_unit out program index names)
  set(head "")
  set(body "")
  set(seen "")
  foreach(name IN LISTS names)
    foreach(line IN LISTS head_${name})
      if(NOT line IN_LIST seen)
        list(APPEND seen "${line}")
        string(APPEND head "${line}\n")
      endif()
    endforeach()
    string(APPEND body "\n#define main ${name}_main\nnamespace kelm_${name} {\n#include \"${src_${name}}\"\n}\n#undef main\n")
    foreach(macro IN LISTS macros_${name})
      string(APPEND body "#undef ${macro}\n")
    endforeach()
    string(APPEND body "int ${name}_main(int argc, char **argv)\n{\n    return kelm_${name}::${name}_main(argc, argv);\n}\n")
  endforeach()
  string(REPLACE ";" ", " list "${names}")
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${program}_unit${index}.cpp)
  file(CONFIGURE OUTPUT ${unit} @ONLY CONTENT [=[
// Generated: @list@ of @program@, each in a namespace of its own.
#include <QtTest/QtTest>
@head@
// QTEST_MAIN declares two of Qt's own variables where it stands: declare them
// here, outside the tests' namespaces, and nowhere else.
#ifdef QTEST_ADD_GPU_BLACKLIST_SUPPORT_DEFS
QTEST_ADD_GPU_BLACKLIST_SUPPORT_DEFS
#undef QTEST_ADD_GPU_BLACKLIST_SUPPORT_DEFS
#define QTEST_ADD_GPU_BLACKLIST_SUPPORT_DEFS
#endif
@body@]=])
  set(${out} ${unit} PARENT_SCOPE)
endfunction()

# moc follows every #include it can find, and with the system's folders on its
# path each run reads the C++ library's headers too, most of a run's time, for
# nothing: what moc learns from headers (classes, registered metatypes, macros)
# is in Qt's headers and the tree's own. Every target's moc therefore runs
# through a wrapper that passes on only the include folders of Qt, the tree and
# its build; its output is the same. The tests' classes declare test functions
# and signals and slots whose argument types moc needs no Qt header for (what
# Qt's headers teach it is which argument types it registers by itself), so
# their moc reads no Qt header either: each run takes a few milliseconds instead
# of a third of a second, and its output is the same for every test file.
# Called once all targets exist.
function(kelm_moc_wrapper wrapper moc dirs)
  set(patterns "")
  foreach(dir IN LISTS dirs)
    # As moc is given them: no "//", no "/" at the end.
    cmake_path(SET dir NORMALIZE "${dir}")
    string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
    list(APPEND patterns "-I'${dir}'" "-I'${dir}'/*")
  endforeach()
  list(JOIN patterns "|" patterns)
  file(CONFIGURE OUTPUT ${wrapper}.in @ONLY CONTENT [=[
#!/bin/sh
# Generated: moc with only these include folders: @dirs@.
for arg do
  shift
  case $arg in
    @patterns@) set -- "$@" "$arg" ;;
    -I*) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec '@moc@' "$@"
]=])
  file(COPY_FILE ${wrapper}.in ${wrapper} ONLY_IF_DIFFERENT)
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endfunction()

function(kelm_lean_moc)
  if(NOT TARGET Qt5::moc)
    return()
  endif()
  get_target_property(moc Qt5::moc IMPORTED_LOCATION)
  get_target_property(qt_dirs Qt5::Core INTERFACE_INCLUDE_DIRECTORIES)
  set(tree_dirs ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set(wrapper ${PROJECT_BINARY_DIR}/kelm-moc)
  set(tests_wrapper ${PROJECT_BINARY_DIR}/kelm-moc-tests)
  kelm_moc_wrapper(${wrapper} ${moc} "${qt_dirs};${tree_dirs}")
  kelm_moc_wrapper(${tests_wrapper} ${moc} "${tree_dirs}")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(target_wrapper ${wrapper})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
    if(relative MATCHES "^tests(/|$)")
      set(target_wrapper ${tests_wrapper})
    endif()
    foreach(target IN LISTS targets)
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${target_wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
