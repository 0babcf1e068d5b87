# Installs the build into WORK/prefix and checks what the package asks of a host and what it holds
# for the library to run: the reading program of Jet files.
#
#     cmake -DBUILD_DIR=... -DWORK=... -P PackageTest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/InstallSupport.cmake)

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(reader ${prefix}/libexec/kestrium/kestrium-jet-reader)
if(NOT EXISTS ${reader})
  message(FATAL_ERROR "The install holds no libexec/kestrium/kestrium-jet-reader")
endif()

# The reading program of Jet files runs where it was installed (its libraries found): started
# without the library, it says what it is for. The library starts it from that file, and holds no
# image of it to run from memory.
execute_process(COMMAND ${reader} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 2)
  message(FATAL_ERROR "${reader} without arguments ended with ${result}, not 2:\n${output}")
endif()
expect("^kestrium-jet-reader: is started by the library")
file(STRINGS ${prefix}/lib/libkestrium.so memory_programs REGEX "memfd_create|kestrium_jet_reader_start")
if(memory_programs)
  message(FATAL_ERROR "The installed library still makes a program of memory: ${memory_programs}")
endif()

# The package asks a host to find exactly the packages whose headers the installed headers include
# (the standard library's and the library's own need none), and the exported target links no other
# package's target. A header of another package is known by this list; one that is not in it fails
# the test until it is added.
set(package_headers "pugixml.hpp=pugixml" "pugiconfig.hpp=pugixml" "sqlite3.h=SQLite3" "mdbtools.h=libmdb"
                    "CLI/CLI.hpp=CLI11")
set(included_packages)
file(GLOB_RECURSE installed_headers ${prefix}/include/*)
foreach(header IN LISTS installed_headers)
  get_filename_component(header_folder ${header} DIRECTORY)
  file(STRINGS ${header} include_lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS include_lines)
    if(line MATCHES "include[ \t]*\"([^\"]+)\"")
      if(NOT EXISTS ${prefix}/include/${CMAKE_MATCH_1} AND NOT EXISTS ${header_folder}/${CMAKE_MATCH_1})
        message(FATAL_ERROR "${header} includes \"${CMAKE_MATCH_1}\", which is not installed")
      endif()
    elseif(line MATCHES "include[ \t]*<([^>]+)>")
      set(included ${CMAKE_MATCH_1})
      # A standard header has neither an extension nor a folder.
      if(NOT included MATCHES "[./]" OR EXISTS ${prefix}/include/${included})
        continue()
      endif()
      set(package)
      foreach(entry IN LISTS package_headers)
        if(entry MATCHES "^(.*)=(.*)$" AND included STREQUAL CMAKE_MATCH_1)
          set(package ${CMAKE_MATCH_2})
        endif()
      endforeach()
      if(NOT package)
        message(FATAL_ERROR "${header} includes <${included}>, of a package this test does not know: add it to "
                            "package_headers, and find the package in KestriumConfig.cmake")
      endif()
      list(APPEND included_packages ${package})
    endif()
  endforeach()
endforeach()
file(READ ${prefix}/lib/cmake/Kestrium/KestriumConfig.cmake config)
string(REGEX MATCHALL "find_(dependency|package)\\([A-Za-z0-9_]+" found_calls "${config}")
set(found_packages)
foreach(call IN LISTS found_calls)
  string(REGEX REPLACE "^.*\\(" "" package "${call}")
  list(APPEND found_packages ${package})
endforeach()
foreach(list included_packages found_packages)
  list(REMOVE_DUPLICATES ${list})
  list(SORT ${list})
endforeach()
if(NOT "${found_packages}" STREQUAL "${included_packages}")
  message(FATAL_ERROR "KestriumConfig.cmake finds the packages \"${found_packages}\", but the installed headers "
                      "include those of \"${included_packages}\"")
endif()
file(GLOB target_files ${prefix}/lib/cmake/Kestrium/KestriumTargets*.cmake)
foreach(target_file IN LISTS target_files)
  file(STRINGS ${target_file} link_lines REGEX "INTERFACE_LINK_LIBRARIES")
  string(REGEX MATCHALL "[A-Za-z0-9_]+::" linked "${link_lines}")
  foreach(namespace IN LISTS linked)
    string(REPLACE "::" "" package ${namespace})
    if(NOT package STREQUAL "Kestrium" AND NOT package IN_LIST found_packages)
      message(FATAL_ERROR "${target_file} links a target of ${package}, which KestriumConfig.cmake does not find:\n"
                          "${link_lines}")
    endif()
  endforeach()
endforeach()
# What the reading program needs at run time is said where a packager looks.
set(output "${config}")
expect("libmdb3")
