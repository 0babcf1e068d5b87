# Writes, from a build's compile_commands.json, one shell command per source of the project that
# checks that source alone: the build's own command (compiler, include paths, definitions, options)
# with -fsyntax-only in place of the object file, the precompiled header left out, and each source
# of a unity file taken apart. A source that compiles only beside another (a header it does not
# include, but its unity neighbour or the precompiled header does) then fails here.
#
#     cmake -DBUILD_DIR=DIR -DSOURCE_DIR=DIR -DOUTPUT=FILE -P scripts/SourcesAlone.cmake
#
# Each line of OUTPUT is "SOURCE<TAB>COMMAND", the command to be run by a shell in BUILD_DIR's
# folder of that command; a source compiled by several targets is checked once.
cmake_minimum_required(VERSION 3.24)

file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(lines "")
set(seen "")
foreach(index RANGE ${last})
  string(JSON directory GET "${commands}" ${index} directory)
  string(JSON command GET "${commands}" ${index} command)
  string(JSON file GET "${commands}" ${index} file)
  # The sources of a unity file are the files it includes.
  set(sources "${file}")
  if(file MATCHES "/Unity/unity_[^/]*\\.cxx$")
    file(STRINGS "${file}" included REGEX "^#include \"")
    list(TRANSFORM included REPLACE "^#include \"(.*)\"$" "\\1")
    set(sources ${included})
  endif()
  # The precompiled header, as g++ and clang are given it, and the object file go.
  string(REGEX REPLACE " -Winvalid-pch" "" command "${command}")
  string(REGEX REPLACE " -include [^ ]*cmake_pch[^ ]*" "" command "${command}")
  string(REGEX REPLACE " -Xclang -include-pch -Xclang [^ ]*" "" command "${command}")
  string(REGEX REPLACE " -Xclang -include -Xclang [^ ]*cmake_pch[^ ]*" "" command "${command}")
  string(REGEX REPLACE " -fpch-instantiate-templates" "" command "${command}")
  string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
  string(FIND "${command}" " -c " compile REVERSE)
  if(compile LESS 0)
    message(FATAL_ERROR "No \" -c \" in the command of ${file}: ${command}")
  endif()
  string(SUBSTRING "${command}" 0 ${compile} command)
  foreach(source IN LISTS sources)
    # Only the project's own sources: not the build's generated ones (the precompiled headers'
    # programs).
    cmake_path(IS_PREFIX SOURCE_DIR "${source}" NORMALIZE inside)
    cmake_path(IS_PREFIX BUILD_DIR "${source}" NORMALIZE generated)
    if(NOT inside OR generated OR source IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${source}")
    string(APPEND lines "${source}\tcd '${directory}' && ${command} -fsyntax-only '${source}'\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${lines}")
