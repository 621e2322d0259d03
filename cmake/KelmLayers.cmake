# The layer order of the folders under src/ is the order of the add_subdirectory
# calls in src/CMakeLists.txt: a folder may include and link only itself and the
# folders before it. Used at configure time (cmake/Kelm.cmake) and by
# cmake/CheckLayers.cmake at build time.

# kelm_matching_lines(<out> <file> <regex>): the first group of <regex> in each
# line of <file> that it matches, in order.
function(kelm_matching_lines out file regex)
  file(STRINGS "${file}" lines REGEX "${regex}")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "${regex}.*$" "\\1" item "${line}")
    list(APPEND found "${item}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# kelm_layer_order(<out> <source dir>): the folders of src/CMakeLists.txt, in order.
function(kelm_layer_order out source_dir)
  kelm_matching_lines(order "${source_dir}/src/CMakeLists.txt" "^[ \t]*add_subdirectory[ \t]*\\([ \t]*([^ \t)]+)")
  set(${out} "${order}" PARENT_SCOPE)
endfunction()

# kelm_include_folder(<out> <source dir> <dir of the including file> <" or \<> <header>):
# the folder under src/ whose file the include names, as the compiler finds it:
# a quoted include is looked for beside the including file first, so
# "../session/x.h" and "mxf/x.h" name the folders they lead to; else the
# include is relative to src/. Empty for a header beside the including file or
# outside src/.
function(kelm_include_folder out source_dir file_dir bracket header)
  set(src "${source_dir}/src")
  set(path "${src}/${header}")
  if(bracket STREQUAL "\"" AND (header MATCHES "^\\.\\.?/" OR EXISTS "${file_dir}/${header}"))
    set(path "${file_dir}/${header}")
  endif()
  get_filename_component(path "${path}" ABSOLUTE)
  get_filename_component(dir "${path}" DIRECTORY)
  file(RELATIVE_PATH dir "${src}" "${dir}")
  if(dir MATCHES "^\\.\\.(/|$)")
    set(dir "")
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# kelm_layer_problems(<out> <source dir> <folder>): one "file:line: text" entry
# for every #include in src/<folder>/*.{h,cpp} that names a folder under src/
# which is not <folder> nor one before it, relative includes resolved first.
function(kelm_layer_problems out source_dir folder)
  kelm_layer_order(order "${source_dir}")
  list(FIND order "${folder}" position)
  if(position LESS 0)
    set(${out} "src/${folder}: not in the layer order of src/CMakeLists.txt" PARENT_SCOPE)
    return()
  endif()
  set(allowed "")
  foreach(i RANGE ${position})
    list(GET order ${i} f)
    list(APPEND allowed "${f}")
  endforeach()
  math(EXPR next "${position} + 1")
  set(above "")
  list(LENGTH order count)
  if(next LESS count)
    list(SUBLIST order ${next} -1 above)
  endif()

  set(problems "")
  file(GLOB files "${source_dir}/src/${folder}/*.h" "${source_dir}/src/${folder}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    get_filename_component(file_dir "${file}" DIRECTORY)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*$" "\\1;\\2" parts "${line}")
      list(GET parts 0 bracket)
      list(GET parts 1 header)
      kelm_include_folder(dir "${source_dir}" "${file_dir}" "${bracket}" "${header}")
      if(dir STREQUAL "" OR dir IN_LIST allowed OR NOT IS_DIRECTORY "${source_dir}/src/${dir}")
        continue()
      endif()
      if(dir IN_LIST above)
        set(why "includes \"${header}\": ${dir}/ comes after ${folder}/ in the layer order (src/CMakeLists.txt)")
      else()
        set(why "includes \"${header}\": ${dir}/ is not in the layer order (src/CMakeLists.txt)")
      endif()
      # The line number, found only for a line at fault.
      file(READ "${file}" text)
      string(FIND "${text}" "${line}" offset)
      string(SUBSTRING "${text}" 0 ${offset} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      file(RELATIVE_PATH name "${source_dir}" "${file}")
      list(APPEND problems "${name}:${number}: ${why}")
    endforeach()
  endforeach()
  set(${out} "${problems}" PARENT_SCOPE)
endfunction()
