# Installs the build folder BUILD_DIR twice below WORK and checks what the
# install step leaves: a user install into a home of its own, where the
# "noxasvp" link handler is registered, and a staged install (DESTDIR) into
# a prefix that needs quoting, where nothing is registered.
#   cmake -DBUILD_DIR=... -DWORK=... -P InstallTest.cmake

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

function(expect_contains file text)
  file(READ "${file}" content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    fail("${file} lacks\n  ${text}\nit holds:\n${content}")
  endif()
endfunction()

function(install_to prefix)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    fail("the install into ${prefix} failed (${result}):\n${output}")
  endif()
  set(install_output "${output}" PARENT_SCOPE)
endfunction()

function(check_desktop_entry file)
  find_program(validate desktop-file-validate)
  if(validate)
    execute_process(COMMAND "${validate}" "${file}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
      fail("desktop-file-validate refuses ${file}:\n${output}")
    endif()
  endif()
  expect_contains("${file}" "MimeType=x-scheme-handler/noxasvp;\n")
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
set(ENV{XDG_CONFIG_HOME} "${home}/.config")
set(ENV{XDG_DATA_HOME} "${home}/.local/share")
set(ENV{XDG_DATA_DIRS} "${home}/.local/share")
unset(ENV{DESTDIR})
unset(ENV{XDG_CURRENT_DESKTOP})
unset(ENV{DESKTOP_SESSION})

# The user's own install.
set(prefix "${home}/.local")
install_to("${prefix}")
if(NOT EXISTS "${prefix}/bin/farlink-viewer")
  fail("no ${prefix}/bin/farlink-viewer")
endif()
foreach(code en pt es de it fr)
  if(NOT EXISTS "${prefix}/share/farlink/languages/${code}.json")
    fail("no language table ${code}.json under ${prefix}/share/farlink/languages")
  endif()
endforeach()
set(entry "${prefix}/share/applications/farlink-viewer.desktop")
check_desktop_entry("${entry}")
expect_contains("${entry}" "Exec=\"${prefix}/bin/farlink-viewer\" %u\n")

find_program(update_database update-desktop-database)
if(update_database)
  expect_contains("${prefix}/share/applications/mimeinfo.cache" "x-scheme-handler/noxasvp=farlink-viewer.desktop;")
endif()
find_program(xdg_mime xdg-mime)
if(xdg_mime)
  execute_process(COMMAND "${xdg_mime}" query default x-scheme-handler/noxasvp OUTPUT_VARIABLE handler
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT handler STREQUAL "farlink-viewer.desktop")
    fail("xdg-mime names \"${handler}\" as the noxasvp handler")
  endif()
endif()

# A staged install for a package, into a prefix with a blank and a "$".
file(REMOVE "${home}/.config/mimeapps.list")
set(ENV{DESTDIR} "${WORK}/stage")
set(prefix "/opt/far link$x")
install_to("${prefix}")
set(entry "${WORK}/stage${prefix}/share/applications/farlink-viewer.desktop")
check_desktop_entry("${entry}")
expect_contains("${entry}" "Exec=\"/opt/far link\\\\$x/bin/farlink-viewer\" %u\n")
if(EXISTS "${home}/.config/mimeapps.list" OR EXISTS "${WORK}/stage${prefix}/share/applications/mimeinfo.cache")
  fail("a staged install registered the link handler")
endif()

file(REMOVE_RECURSE "${WORK}")
