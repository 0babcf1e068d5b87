# Installs the build into WORK/prefix, builds the tiny host against it with find_package(Kestrium)
# and runs it and the installed program, each in an environment of its own under WORK.
#
#     cmake -DBUILD_DIR=... -DHOST_SOURCE=... -DWORK=... -DCXX=... [-DCXX_FLAGS=...] -P InstallTest.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nfailed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect pattern)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "Expected the output to match \"${pattern}\":\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file lib/libkestrium.so include/kestrium/Kestrium.h include/kestrium/Export.h
             include/kestrium/settings/SettingsObject.h bin/kestrium share/kestrium/Data/SysConfig.mdb
             lib/cmake/Kestrium/KestriumConfig.cmake lib/cmake/Kestrium/KestriumConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "The install holds no ${file}")
  endif()
endforeach()
# Only the public headers are installed.
file(GLOB_RECURSE private_headers ${prefix}/include/*/Globals.h ${prefix}/include/*/Database.h)
if(private_headers)
  message(FATAL_ERROR "Private headers were installed: ${private_headers}")
endif()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/host -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/host)

# Nothing of the build tree or of the user's folders: the installed library finds its own Data.
file(MAKE_DIRECTORY ${WORK}/env/allusers ${WORK}/env/temp)
set(environment ${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR ALLUSERSPROFILE=${WORK}/env/allusers
    USERPROFILE= TEMP=${WORK}/env/temp KESTRIUM_REGISTRY=${WORK}/env/registry.ini)
run(${environment} ${WORK}/host/tiny-host)
expect("Catalogue ${prefix}/share/kestrium/Data/SysConfig.mdb \\(SQLite\\)")
expect("Validation: [1-9][0-9]* rows")
expect("OutputFormat in catalogue: 1")
expect("Unknown setting refused: -?[1-9]")

run(${environment} ${prefix}/bin/kestrium info)
expect("Catalogue: +${prefix}/share/kestrium/Data/SysConfig.mdb")
