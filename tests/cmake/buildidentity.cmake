# cmake -DSCRIPT=<cmake/BuildInfo.cmake> -DWORK=<folder> -P buildidentity.cmake
# The build id follows the commit: each commit of a tree gives its own id, made
# of the commit's time and hash; a tree without git, or a build that passes an
# id, gets a well-formed id all the same; bad values stop the build.

find_program(GIT git REQUIRED)
file(REMOVE_RECURSE "${WORK}")
# WORK may lie inside a checkout (the build folder): git must not look above it.
set(ENV{GIT_CEILING_DIRECTORIES} "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tree" "${WORK}/plain")

function(check what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "build identity: ${what}")
  endif()
endfunction()

# Runs the generator; sets id, time and kind in the caller, or result to its failure.
function(generate tree)
  set(out "${WORK}/stamp.cpp")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DOUTPUT=${out} ${ARGN} -P ${SCRIPT}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  set(result "${status}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
  if(status EQUAL 0)
    file(READ "${out}" text)
    string(REGEX MATCH "buildId\\[\\] = \"([^\"]*)\"" m "${text}")
    set(id "${CMAKE_MATCH_1}" PARENT_SCOPE)
    string(REGEX MATCH "buildTime\\[\\] = \"([^\"]*)\"" m "${text}")
    set(time "${CMAKE_MATCH_1}" PARENT_SCOPE)
    string(REGEX MATCH "buildKind\\[\\] = \"([^\"]*)\"" m "${text}")
    set(kind "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endif()
endfunction()

function(commit when)
  file(APPEND "${WORK}/tree/file.txt" "${when}\n")
  set(ENV{GIT_AUTHOR_DATE} "${when}")
  set(ENV{GIT_COMMITTER_DATE} "${when}")
  execute_process(COMMAND ${GIT} -C ${WORK}/tree add file.txt COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${GIT} -C ${WORK}/tree -c user.name=Builder -c user.email=builder@example.com
                          -c commit.gpgsign=false commit -q -m "${when}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${GIT} -C ${WORK}/tree rev-parse --short=7 HEAD OUTPUT_VARIABLE hash
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(hash "${hash}" PARENT_SCOPE)
endfunction()

set(args -DBUILD_TIME=05/06/2024-07:08 -DBUILD_KIND=release)
execute_process(COMMAND ${GIT} init -q ${WORK}/tree COMMAND_ERROR_IS_FATAL ANY)

commit("2024-03-01T10:20:30Z")
set(first "${hash}")
generate(${WORK}/tree ${args})
check("first commit: ${errors}" result EQUAL 0)
check("id of the first commit is ${id}" id STREQUAL "20240301.102030.${first}")
check("time is ${time}" time STREQUAL "05/06/2024-07:08")
check("kind is ${kind}" kind STREQUAL "release")

commit("2024-03-02T11:00:00Z")
generate(${WORK}/tree ${args})
check("id of the second commit is ${id}" id STREQUAL "20240302.110000.${hash}")
check("two commits share an id" NOT hash STREQUAL first)

# A tree without git: the build time and zeros.
generate(${WORK}/plain ${args})
check("plain tree: ${errors}" result EQUAL 0)
check("id of a plain tree is ${id}" id STREQUAL "20240605.070800.0000000")

# Values the build passes win.
generate(${WORK}/tree ${args} -DBUILD_ID=20250101.000000.abcdef0)
check("passed id gives ${id}" id STREQUAL "20250101.000000.abcdef0")

# Bad values stop the build.
foreach(bad "-DBUILD_ID=20250101.000000.65vi442" "-DBUILD_ID=2025.1" "-DBUILD_TIME=2024-06-05 07:08"
            "-DBUILD_KIND=a kind")
  generate(${WORK}/tree ${args} "${bad}")
  check("${bad} was taken" NOT result EQUAL 0)
endforeach()
message(STATUS "build identity: ok")
