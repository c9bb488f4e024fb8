# Third-party libraries, all from Debian packages (scripts/install-deps).

find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# Unicode character classes (digits, spaces, letters of every script).
find_package(ICU REQUIRED COMPONENTS uc)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus Network)
find_package(Qt6Keychain REQUIRED)
# The embedded web window of the session survey (qt6-webengine-dev).
find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
# The console readies its main window for the web engine's page views,
# which draw through a Qt Quick widget (qt6-declarative-dev).
find_package(Qt6 REQUIRED COMPONENTS QuickWidgets)
# Microphone, speaker and the device lists of voice calls
# (qt6-multimedia-dev).
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
# Printing the documents the remote computer sends: the printers and the
# print dialog (Qt PrintSupport), PDF pages (qt6-pdf-dev).
find_package(Qt6 REQUIRED COMPONENTS PrintSupport Pdf)
# JPEG-coded screen blocks (libturbojpeg0-dev ships a pkg-config file only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TurboJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# Keyboard layouts and dead-key composing (libxkbcommon-dev); the keyboard
# grab of control mode on X11 (libx11-dev); posting input on X11
# (libxtst-dev).
pkg_check_modules(XKBCommon REQUIRED IMPORTED_TARGET xkbcommon)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTest REQUIRED IMPORTED_TARGET xtst)
# Session recording: H.264 in MPEG-4, PNG previews and the pixel conversion
# to the encoder's format (FFmpeg's libraries; ship pkg-config files only).
pkg_check_modules(FFmpeg REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# The console's self-update unpacks zip archives (libarchive-dev).
pkg_check_modules(LibArchive REQUIRED IMPORTED_TARGET libarchive)
# The speech codec of voice calls (libopus-dev).
pkg_check_modules(Opus REQUIRED IMPORTED_TARGET opus)

# PAM (libpam0g-dev) ships no CMake package either.
find_path(PAM_INCLUDE_DIR security/pam_appl.h REQUIRED)
find_library(PAM_LIBRARY pam REQUIRED)
add_library(PAM::PAM UNKNOWN IMPORTED)
set_target_properties(PAM::PAM PROPERTIES IMPORTED_LOCATION ${PAM_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${PAM_INCLUDE_DIR})

# Standalone Asio is header-only and ships no CMake package.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(farlink_asio INTERFACE)
target_include_directories(farlink_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(farlink_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(farlink_asio INTERFACE Threads::Threads)

if(FARLINK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(FARLINK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
