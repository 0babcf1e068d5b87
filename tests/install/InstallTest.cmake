# Installs the build into WORK/prefix, builds the tiny host and the README's host (its
# CMakeLists.txt and source as the README gives them) against it with find_package(Kestrium), and
# runs them and the installed program, each in an environment of its own under WORK. The README's
# host runs on a catalogue, settings file and isometric directory that this script writes, and
# without arguments on the application-data folder the installed program would take; the tiny host
# and the installed program also on a Jet file (JET_FIXTURE), as a site's catalogue.
#
# The README's examples run on the sample that its lines for an installed copy set up.
#
#     cmake -DBUILD_DIR=... -DHOST_SOURCE=... -DWORK=... -DCXX=... [-DCXX_FLAGS=...] -DREADME=...
#           -DBUILD_CATALOGUE=... -DSCHEMA_SQL=... [-DJET_FIXTURE=...] -P InstallTest.cmake
include(${CMAKE_CURRENT_LIST_DIR}/InstallSupport.cmake)

# The README's one block of the given language (```cpp, ```cmake), as it stands, into `destination`.
function(extract_readme_block language destination)
  file(READ ${README} readme)
  set(fence "\n```${language}\n")
  string(FIND "${readme}" "${fence}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no ${language} block (one that starts with ```${language})")
  endif()
  string(LENGTH "${fence}" fence_length)
  math(EXPR start "${start} + ${fence_length}")
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "The ${language} block of ${README} has no closing ```")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} block)
  string(FIND "${rest}" "${fence}" another)
  if(NOT another EQUAL -1)
    message(FATAL_ERROR "${README} has more than one ${language} block; this test builds one host")
  endif()
  file(WRITE ${destination} "${block}\n")
endfunction()

file(REMOVE_RECURSE ${WORK})
# The README's host: its CMakeLists.txt and its source, exactly as the README gives them.
set(readme_host ${WORK}/my-host)
extract_readme_block(cmake ${readme_host}/CMakeLists.txt)
extract_readme_block(cpp ${readme_host}/my-host.cpp)
file(READ ${readme_host}/CMakeLists.txt output)
expect("find_package\\(Kestrium 0.1 REQUIRED\\)")
expect("target_link_libraries\\(my-host PRIVATE Kestrium::kestrium\\)")
# The language level comes from the library alone.
expect_not("CXX_STANDARD|cxx_std_|-std=")
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(reader ${prefix}/libexec/kestrium/kestrium-jet-reader)
foreach(file lib/libkestrium.so include/kestrium/Kestrium.h include/kestrium/Export.h
             include/kestrium/settings/SettingsObject.h bin/kestrium share/kestrium/Data/SysConfig.mdb
             lib/cmake/Kestrium/KestriumConfig.cmake lib/cmake/Kestrium/KestriumConfigVersion.cmake
             libexec/kestrium/kestrium-jet-reader)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "The install holds no ${file}")
  endif()
endforeach()
# Only the public headers are installed.
file(GLOB_RECURSE private_headers ${prefix}/include/*/Globals.h ${prefix}/include/*/Database.h)
if(private_headers)
  message(FATAL_ERROR "Private headers were installed: ${private_headers}")
endif()

# Both hosts are configured as a user would: the prefix and the compiler, and the sanitizers'
# flags when the library was built with them (nothing that sets a language level).
foreach(host ${HOST_SOURCE} ${readme_host})
  get_filename_component(name ${host} NAME)
  run(${CMAKE_COMMAND} -S ${host} -B ${WORK}/build-${name} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
      "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
  run(${CMAKE_COMMAND} --build ${WORK}/build-${name})
endforeach()
get_filename_component(tiny_host_build ${HOST_SOURCE} NAME)
set(tiny_host ${WORK}/build-${tiny_host_build}/tiny-host)
set(my_host ${WORK}/build-my-host/my-host)

# Nothing of the build tree or of the user's folders: the installed library finds its own Data.
file(MAKE_DIRECTORY ${WORK}/env/allusers ${WORK}/env/temp)
set(environment ${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR ALLUSERSPROFILE=${WORK}/env/allusers
    USERPROFILE= TEMP=${WORK}/env/temp KESTRIUM_REGISTRY=${WORK}/env/registry.ini)
run(${environment} ${tiny_host})
expect("Catalogue ${prefix}/share/kestrium/Data/SysConfig.mdb \\(SQLite\\)")
expect("Validation: [1-9][0-9]* rows")
expect("OutputFormat in catalogue: 1")
expect("Unknown setting refused: -?[1-9]")

run(${environment} ${prefix}/bin/kestrium info)
expect("Catalogue: +${prefix}/share/kestrium/Data/SysConfig.mdb")

# The README's three lines that set the sample up from the installed copy alone, then every example
# of the README on it, as written, from a fresh folder: each exits with 0 and warns of nothing (an
# export of a style whose output folders the copy lacked would leave entries out of its file list).
get_filename_component(source_dir ${README} DIRECTORY)
# The installed copy holds each sample style's output folders, empty, which a copy of it keeps.
file(GLOB sample_styles LIST_DIRECTORIES true ${prefix}/share/kestrium/Data/isodir/*/*)
set(output_folders_checked 0)
foreach(style_folder ${sample_styles})
  get_filename_component(style_name ${style_folder} NAME)
  if(EXISTS ${style_folder}/${style_name}.xml)
    foreach(output Messages Reports Drawings)
      if(NOT IS_DIRECTORY ${style_folder}/${output})
        message(FATAL_ERROR "The installed sample style ${style_folder} has no ${output} folder")
      endif()
      math(EXPR output_folders_checked "${output_folders_checked} + 1")
    endforeach()
  endif()
endforeach()
if(output_folders_checked EQUAL 0)
  message(FATAL_ERROR "The installed copy holds no sample style under ${prefix}/share/kestrium/Data/isodir")
endif()
run(${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR --unset=ALLUSERSPROFILE --unset=XDG_DATA_HOME
    KESTRIUM_REGISTRY=${WORK}/env/registry.ini TEMP=${WORK}/env/temp
    bash ${source_dir}/scripts/check-readme-examples.sh --installed ${prefix})
expect("ok +alias kestrium=")
expect_not("FAILED")

# A site's catalogue in the older format (a Jet file that holds other tables than a catalogue's),
# read by the installed reading program from a working folder of its own: the start-up reads the
# file whole and then names the table it lacks.
if(JET_FIXTURE)
  set(site ${WORK}/jet-site)
  file(MAKE_DIRECTORY ${site} ${WORK}/elsewhere)
  file(COPY_FILE ${JET_FIXTURE} ${site}/SysConfig.mdb)
  file(WRITE ${WORK}/env/jet-site.ini "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\nSysConfigPath=${site}\n")
  set(jet_environment ${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR ALLUSERSPROFILE=${WORK}/env/allusers
      USERPROFILE= TEMP=${WORK}/env/temp KESTRIUM_REGISTRY=${WORK}/env/jet-site.ini)
  foreach(case "tiny-host;2;${tiny_host}" "kestrium;1;${prefix}/bin/kestrium;info")
    list(POP_FRONT case name status)
    execute_process(COMMAND ${jet_environment} ${case} WORKING_DIRECTORY ${WORK}/elsewhere
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL status)
      message(FATAL_ERROR "${name} on a Jet file ended with ${result}, not ${status}:\n${output}")
    endif()
    expect("no such table: Validation")
    # Without its reading program the installed copy says which file it looked for.
    file(RENAME ${reader} ${reader}.away)
    execute_process(COMMAND ${jet_environment} ${case} WORKING_DIRECTORY ${WORK}/elsewhere
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    file(RENAME ${reader}.away ${reader})
    if(NOT result EQUAL status)
      message(FATAL_ERROR "${name} without its reading program ended with ${result}, not ${status}:\n${output}")
    endif()
    expect("${site}/+SysConfig.mdb cannot be read: its reading program kestrium-jet-reader is not installed: there is no file at ${reader}")
  endforeach()
endif()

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
    --unset=KESTRIUM_REGISTRY --unset=XDG_DATA_HOME HOME=${WORK}/env/home USERPROFILE= TEMP=${WORK}/env/temp)
run(${bare_environment} ${my_host} ${example}/appdata ${example}/settings.ini)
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
execute_process(COMMAND ${bare_environment} ${my_host} ${example}/appdata ${example}/settings.ini
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "The example ended with ${result}, not 1, on a missing style:\n${output}")
endif()
expect("Error 0x8004560F \\(Kestrium.Styles\\)")

# Without an application-data folder the example takes the one the installed program takes by
# default: $ALLUSERSPROFILE, which finds the directory registered there ...
file(WRITE ${iso}/ProjectList.xml
     "<TALVORIN-PROJECTLIST><PROJECT Name=\"Refinery\" Directory=\"ref\"><STYLE Name=\"Standard\"/></PROJECT></TALVORIN-PROJECTLIST>")
run(${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR --unset=XDG_DATA_HOME ALLUSERSPROFILE=${example}/appdata
    KESTRIUM_REGISTRY=${example}/settings.ini HOME=${WORK}/env/home USERPROFILE= TEMP=${WORK}/env/temp ${my_host})
expect("IsoScale was 250\nSaved Standard with IsoScale 250\n")
# ... else $XDG_DATA_HOME, else ~/.local/share, made when missing. No directory is registered
# there, so the example ends with the error; the empty directory list that the start-up made is
# taken away again, and nothing is written into the installed copy.
foreach(case "XDG_DATA_HOME=${WORK}/no-args/xdg;${WORK}/no-args/xdg"
             "--unset=XDG_DATA_HOME;${WORK}/no-args/home/.local/share")
  list(GET case 0 setting)
  list(GET case 1 base)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KESTRIUM_COMPONENT_DIR --unset=ALLUSERSPROFILE ${setting}
                          KESTRIUM_REGISTRY=${example}/settings.ini HOME=${WORK}/no-args/home USERPROFILE=
                          TEMP=${WORK}/env/temp ${my_host}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 1)
    message(FATAL_ERROR "The example without arguments (${setting}) ended with ${result}, not 1:\n${output}")
  endif()
  expect("^Error 0x")
  if(NOT IS_DIRECTORY ${base})
    message(FATAL_ERROR "The example without arguments (${setting}) did not settle in ${base}")
  endif()
  file(GLOB left_behind ${base}/* ${prefix}/share/kestrium/Application*)
  if(left_behind)
    message(FATAL_ERROR "The example without arguments (${setting}) left behind: ${left_behind}")
  endif()
  file(REMOVE_RECURSE ${WORK}/no-args)
endforeach()
