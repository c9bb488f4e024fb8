# The install step: `cmake --install <build folder>` installs the viewer
# under the standard prefix (/usr/local) unless CMAKE_INSTALL_PREFIX or
# `--prefix` says otherwise; `make run` installs it for the user who runs it
# with `--prefix ~/.local`:
#   <prefix>/bin/farlink-viewer
#   <prefix>/share/farlink/languages/<code>.json         language tables
#   <prefix>/share/farlink/languages/console/<code>.json the console's tables
#   <prefix>/share/applications/farlink-viewer.desktop   the link handler
# The viewer finds its language tables relative to its own path
# (VuLanguage::languagesFolder), so "bin" and "share" are fixed here.
#
# The desktop entry declares the viewer the handler of "noxasvp://" links
# (x-scheme-handler/noxasvp); the desktop then starts
# "farlink-viewer <link>", and the link arrives in argv. When the install
# goes straight to its place (no DESTDIR, as when a package is being built),
# the step also registers the handler:
#   - update-desktop-database refreshes the folder's MIME cache, so that
#     the entry's MimeType line takes effect for every user of that folder;
#   - for an install into the user's own home, `xdg-mime default` makes the
#     viewer the user's choice for the scheme, over any earlier handler. A
#     system-wide install leaves each user's choice alone.
# Either tool may be missing (xdg-utils, desktop-file-utils); the step then
# says what to run and goes on.

install(TARGETS farlink-viewer RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/languages/ DESTINATION share/farlink/languages
        FILES_MATCHING PATTERN "*.json")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/qlico.bundle DESTINATION share/farlink)

install(CODE "set(FARLINK_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/desktop/farlink-viewer.desktop.in\")
set(FARLINK_DESKTOP_STAGED \"${PROJECT_BINARY_DIR}/install/farlink-viewer.desktop\")")
install(CODE [[
  # The prefix is known only now (`cmake --install --prefix` may change it).
  # In an Exec value a quoted argument escapes " ` $ and \ with a backslash,
  # and the entry's string syntax then doubles every backslash.
  set(_program "${CMAKE_INSTALL_PREFIX}/bin/farlink-viewer")
  string(REPLACE "\\" "\\\\" _program "${_program}")
  foreach(_special "\"" "`" "$")
    string(REPLACE "${_special}" "\\${_special}" _program "${_program}")
  endforeach()
  string(REPLACE "\\" "\\\\" _program "${_program}")
  set(FARLINK_VIEWER_EXEC "\"${_program}\"")
  configure_file("${FARLINK_DESKTOP_TEMPLATE}" "${FARLINK_DESKTOP_STAGED}" @ONLY)
  set(_applications "${CMAKE_INSTALL_PREFIX}/share/applications")
  file(INSTALL DESTINATION "${_applications}" TYPE FILE FILES "${FARLINK_DESKTOP_STAGED}")

  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install (DESTDIR): the noxasvp link handler is registered when the package is installed")
  else()
    find_program(_update_database update-desktop-database)
    if(_update_database)
      execute_process(COMMAND "${_update_database}" "${_applications}" RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(WARNING "update-desktop-database ${_applications} failed (${_result})")
      endif()
    else()
      message(STATUS "update-desktop-database not found (desktop-file-utils): run it on ${_applications}")
    endif()

    set(_home "$ENV{HOME}")
    cmake_path(IS_PREFIX _home "${CMAKE_INSTALL_PREFIX}" NORMALIZE _for_user)
    if(NOT _home STREQUAL "" AND _for_user)
      find_program(_xdg_mime xdg-mime)
      if(_xdg_mime)
        execute_process(COMMAND "${_xdg_mime}" default farlink-viewer.desktop x-scheme-handler/noxasvp
                        RESULT_VARIABLE _result)
        if(_result EQUAL 0)
          message(STATUS "Registered farlink-viewer.desktop as the handler of noxasvp links")
        else()
          message(WARNING "xdg-mime could not register the noxasvp link handler (${_result})")
        endif()
      else()
        message(STATUS "xdg-mime not found (xdg-utils): run "
                       "`xdg-mime default farlink-viewer.desktop x-scheme-handler/noxasvp`")
      endif()
    endif()
  endif()
]])
