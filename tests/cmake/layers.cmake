# cmake -DSOURCE_DIR=<tree> -DWORK=<folder> -P layers.cmake
# The include check names each include that points up the layer order, with
# its file and line, and passes a tree whose includes point down; the table of
# ARCHITECTURE.md lists the folders of src/CMakeLists.txt in their order.
cmake_policy(VERSION 3.25)
include(${SOURCE_DIR}/cmake/KelmLayers.cmake)

function(check what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "layers: ${what}")
  endif()
endfunction()

# A small tree: util, media, media/reader, data in that order; extra/ is in no order.
file(REMOVE_RECURSE "${WORK}")
foreach(folder util media media/reader data extra)
  file(MAKE_DIRECTORY "${WORK}/src/${folder}")
endforeach()
file(WRITE "${WORK}/src/CMakeLists.txt" "# Areas in layer order.\nadd_subdirectory(util)\nadd_subdirectory(media)\n"
           "  add_subdirectory( media/reader )\nadd_subdirectory(data)\n")
file(WRITE "${WORK}/src/util/a.cpp" "#include \"util/a.h\"\n#include <QString>\n\n// \"data\"\n#include \"media/b.h\"\n")
file(WRITE "${WORK}/src/util/a.h" "#pragma once\n#include <cstdint>\n")
file(WRITE "${WORK}/src/media/b.h" "#pragma once\n#include \"util/a.h\"\n#include \"libavutil/frame.h\"\n")
file(WRITE "${WORK}/src/media/b.cpp" "#include \"media/b.h\"\n  #  include \"media/reader/r.h\"\n")
file(WRITE "${WORK}/src/media/reader/r.h" "#include \"media/b.h\"\n#include \"util/a.h\"\n#include \"extra/x.h\"\n")
file(WRITE "${WORK}/src/data/d.cpp" "#include \"media/reader/r.h\"\n#include \"data/d.h\"\n#include <util/a.h>\n")
# Includes relative to the including file, as the compiler resolves them first.
file(WRITE "${WORK}/src/util/rel.cpp" "#include \"a.h\"\n#include \"../util/a.h\"\n#include \"./../media/b.h\"\n")
file(WRITE "${WORK}/src/media/rel.cpp" "#include \"b.h\"\n#include \"../util/a.h\"\n#include \"reader/r.h\"\n")
file(WRITE "${WORK}/src/data/rel.cpp" "#include \"../media/reader/r.h\"\n#include \"./d.h\"\n#include \"../../outside.h\"\n")
file(WRITE "${WORK}/src/data/d.h" "#pragma once\n")

kelm_layer_order(order "${WORK}")
list(JOIN order "," order)
check("order is ${order}" order STREQUAL "util,media,media/reader,data")

kelm_layer_problems(problems "${WORK}" util)
list(JOIN problems "|" joined)
check("util: ${joined}" joined STREQUAL "src/util/a.cpp:5: includes \"media/b.h\": media/ comes after util/ in the layer order (src/CMakeLists.txt)|src/util/rel.cpp:3: includes \"./../media/b.h\": media/ comes after util/ in the layer order (src/CMakeLists.txt)")

kelm_layer_problems(problems "${WORK}" media)
list(JOIN problems "|" joined)
check("media: ${joined}" joined STREQUAL "src/media/b.cpp:2: includes \"media/reader/r.h\": media/reader/ comes after media/ in the layer order (src/CMakeLists.txt)|src/media/rel.cpp:3: includes \"reader/r.h\": media/reader/ comes after media/ in the layer order (src/CMakeLists.txt)")

kelm_layer_problems(problems "${WORK}" media/reader)
check("media/reader: ${problems}" problems MATCHES "^src/media/reader/r.h:3: includes \"extra/x.h\": extra/ is not in the layer order")

kelm_layer_problems(problems "${WORK}" data)
check("data: ${problems}" NOT problems)

kelm_layer_problems(problems "${WORK}" extra)
check("extra: ${problems}" problems MATCHES "not in the layer order")

# The check as the build runs it: a failure that names the file and line.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFOLDER=util -DSTAMP=${WORK}/util.stamp
                        -P ${SOURCE_DIR}/cmake/CheckLayers.cmake RESULT_VARIABLE status ERROR_VARIABLE errors)
check("the build check passed an upward include" NOT status EQUAL 0)
check("the build check said: ${errors}" errors MATCHES "src/util/a.cpp:5:")
check("the build check left its stamp" NOT EXISTS "${WORK}/util.stamp")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DFOLDER=data -DSTAMP=${WORK}/data.stamp
                        -P ${SOURCE_DIR}/cmake/CheckLayers.cmake RESULT_VARIABLE status)
check("the build check refused a sound folder" status EQUAL 0 AND EXISTS "${WORK}/data.stamp")

# ARCHITECTURE.md's table: the folders of the real tree, in their order.
kelm_layer_order(order "${SOURCE_DIR}")
kelm_matching_lines(table "${SOURCE_DIR}/ARCHITECTURE.md" "^\\| *[0-9]+ *\\| *`([^`]+)/` *\\|")
list(JOIN order ", " order)
list(JOIN table ", " table)
check("ARCHITECTURE.md's table lists ${table}; src/CMakeLists.txt has ${order}" table STREQUAL order)
message(STATUS "layers: ok")
