# Installs the build into WORK/prefix, builds the tiny host and the README's C++ example against it
# with find_package(Kestrium) and runs them and the installed program, each in an environment of
# its own under WORK. The example runs on a catalogue, settings file and isometric directory that
# this script writes.
#
#     cmake -DBUILD_DIR=... -DHOST_SOURCE=... -DWORK=... -DCXX=... [-DCXX_FLAGS=...] -DREADME=...
#           -DBUILD_CATALOGUE=... -DSCHEMA_SQL=... -P InstallTest.cmake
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

function(expect_not pattern)
  if(output MATCHES "${pattern}")
    message(FATAL_ERROR "Expected the output not to match \"${pattern}\":\n${output}")
  endif()
endfunction()

# The README's one C++ block, as it stands.
function(extract_readme_example destination)
  file(READ ${README} readme)
  set(fence "\n```cpp\n")
  string(FIND "${readme}" "${fence}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no C++ example (a block that starts with ```cpp)")
  endif()
  string(LENGTH "${fence}" fence_length)
  math(EXPR start "${start} + ${fence_length}")
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "The C++ example of ${README} has no closing ```")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} example)
  string(FIND "${rest}" "${fence}" another)
  if(NOT another EQUAL -1)
    message(FATAL_ERROR "${README} has more than one C++ example; this test builds one")
  endif()
  file(WRITE ${destination} "${example}\n")
endfunction()

file(REMOVE_RECURSE ${WORK})
extract_readme_example(${WORK}/ReadmeExample.cpp)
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
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=Debug -DREADME_EXAMPLE=${WORK}/ReadmeExample.cpp)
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

# The README's example: an isometric directory "Sample" with the project "Refinery" and its style
# "Standard", registered in an application-data folder of its own; a settings file that places the
# catalogue in a folder of its own, holding a rule for the one setting the example changes.
set(example ${WORK}/example)
file(WRITE ${example}/catalogue.sql "INSERT INTO Validation (AttributeName, DataType, Factor, OptionSwitch, Position, \
MinValue, MaxValue, CanValidate) VALUES ('Drawing.Controls.IsoScale', 'Integer', 1, 0, '', 1, 1000, 1);\n")
file(MAKE_DIRECTORY ${example}/catalogue)
run(${BUILD_CATALOGUE} ${example}/catalogue/SysConfig.mdb ${SCHEMA_SQL} ${example}/catalogue.sql)
file(WRITE ${example}/settings.ini "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\nSysConfigPath=${example}/catalogue\n")
set(iso ${example}/isodir)
file(WRITE ${iso}/ProjectList.xml
     "<TALVORIN-PROJECTLIST><PROJECT Name=\"Refinery\" Directory=\"ref\"><STYLE Name=\"Standard\"/></PROJECT></TALVORIN-PROJECTLIST>")
file(WRITE ${iso}/ref/Refinery_Data.xml
     "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>")
set(style_file ${iso}/ref/Standard/Standard.xml)
file(WRITE ${style_file} "<STYLE StyleState=\"0\" StyleType=\"ISOMETRIC\" ExportBehaviour=\"ALWAYS EXPORT\"><DRAWING>\
<CONTROLS IsoScale=\"100\" Units=\"MM\"/></DRAWING><SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/>\
<INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>")
file(MAKE_DIRECTORY ${example}/appdata)
run(${environment} ${prefix}/bin/kestrium --appdata ${example}/appdata --registry ${example}/settings.ini
    dirs add Sample ${iso})

# Nothing in the environment names these folders: the example chooses them from its arguments.
set(bare_environment ${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR --unset=ALLUSERSPROFILE
    --unset=KESTRIUM_REGISTRY USERPROFILE= TEMP=${WORK}/env/temp)
run(${bare_environment} ${WORK}/host/readme-host ${example}/appdata ${example}/settings.ini)
expect("IsoScale was 100\nSaved Standard with IsoScale 250\n")
# The refused value: its number, source and text, and the style file keeps the value saved before.
expect("Error 0x800455F0 \\(Kestrium.Check\\)\n[^\n]*Drawing.Controls.IsoScale: 0")
file(READ ${style_file} saved)
if(NOT saved MATCHES "IsoScale=\"250\"")
  message(FATAL_ERROR "The example did not save IsoScale 250:\n${saved}")
endif()

# A style that is not there ends the example with the error and status 1.
file(WRITE ${iso}/ProjectList.xml
     "<TALVORIN-PROJECTLIST><PROJECT Name=\"Refinery\" Directory=\"ref\"/></TALVORIN-PROJECTLIST>")
execute_process(COMMAND ${bare_environment} ${WORK}/host/readme-host ${example}/appdata ${example}/settings.ini
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "The example ended with ${result}, not 1, on a missing style:\n${output}")
endif()
expect("Error 0x8004560F \\(Kestrium.Styles\\)")
