# cmake -DSOURCE_DIR=<tree> -DFOLDER=<folder under src> [-DSTAMP=<file>] -P CheckLayers.cmake
# Fails, naming each file and line, when a source of src/<FOLDER> includes a
# header of a folder that comes after it in src/CMakeLists.txt. Touches STAMP
# when all is well, so the build runs the check again only when a source changes.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/KelmLayers.cmake)
kelm_layer_problems(problems "${SOURCE_DIR}" "${FOLDER}")
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "An include points up the layers:\n${text}\n")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
