# The packages: on Windows the zip for Windows users (the installer is packaging/windows's NSIS
# script), on Linux the Debian package and the RPM package, both with everything the install rules
# put in place. Archive times come from SOURCE_DATE_EPOCH (cmake/Reproducible.cmake), so the same
# commit gives the same packages.
if(WIN32)
    # The zip holds the staging folder that packaging/windows fills, under a folder of the zip's
    # name.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME zelmark-updater)
    set(CPACK_PACKAGE_VENDOR Tarvik)
    set(CPACK_PACKAGE_FILE_NAME "${ZELMARK_WINDOWS_PACKAGE_NAME}")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_INSTALL_CMAKE_PROJECTS "")
    set(CPACK_INSTALLED_DIRECTORIES "${ZELMARK_WINDOWS_STAGING};.")
    set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
    set(CPACK_PROJECT_CONFIG_FILE "${ZELMARK_CPACK_PROJECT_CONFIG}")
    include(CPack)
    return()
endif()

# Installation and the Debian package.
install(FILES packaging/zelmark-updater.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/dk.tarvik.ZelmarkUpdater.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/60-zelmark.rules DESTINATION lib/udev/rules.d)

# Manual pages and the changelog go compressed as Debian wants them: gzip at its best, and without
# the file's name and time in the header, so that the same sources give the same package.
find_program(ZELMARK_GZIP gzip REQUIRED)
set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/zelmark-updater")
set(compressed)
foreach(page zelmark-updater.1 zelmark-updater-demo.1 zelmark-flash.1 changelog)
    if(page STREQUAL "changelog")
        set(source "${PROJECT_SOURCE_DIR}/packaging/changelog")
    else()
        set(source "${PROJECT_SOURCE_DIR}/packaging/man/${page}")
    endif()
    set(output "${CMAKE_BINARY_DIR}/packaging/${page}.gz")
    add_custom_command(OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
        COMMAND "${ZELMARK_GZIP}" -9n -c "${source}" > "${output}"
        DEPENDS "${source}"
        COMMENT "Compressing ${page}")
    list(APPEND compressed "${output}")
endforeach()
add_custom_target(zelmark-package-docs ALL DEPENDS ${compressed})
install(FILES "${CMAKE_BINARY_DIR}/packaging/zelmark-updater.1.gz"
              "${CMAKE_BINARY_DIR}/packaging/zelmark-updater-demo.1.gz"
              "${CMAKE_BINARY_DIR}/packaging/zelmark-flash.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright packaging/README "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION ${doc_dir})

# Both packages let udev read the rule again after install and removal.
foreach(script postinst postrm)
    configure_file(packaging/udev-reload.sh "${CMAKE_BINARY_DIR}/packaging/scripts/${script}"
                   COPYONLY)
endforeach()

set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME zelmark-updater)
set(CPACK_PACKAGE_VENDOR Tarvik)
set(CPACK_PACKAGE_CONTACT "Tarvik support <support@tarvik.dk>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Firmware updater for the Tarvik Zelmark lap timer")
# Lines of the extended description stay within 80 columns (lintian).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zelmark Updater replaces the firmware of a Zelmark lap timer over its USB\n"
    "cable: a six-step wizard window (zelmark-updater), a command-line tool for\n"
    "benches and scripts (zelmark-flash) and a demo on a built-in virtual device\n"
    "(zelmark-updater-demo).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries the programs link: Qt's platform plugins, which draw the window, and the
# font the window is laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/packaging/scripts/postinst"
                                      "${CMAKE_BINARY_DIR}/packaging/scripts/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The RPM package, for Fedora, openSUSE and their relatives: built on Debian, it needs the
# libraries it links by their sonames (rpm finds them), never a package name of one system. It
# owns its own files and folders only; the shared ones belong to the system's own packages.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_URL "https://www.tarvik.dk")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/man /usr/share/man/man1
    /usr/lib/udev /usr/lib/udev/rules.d /usr/share/icons /usr/share/icons/hicolor)
foreach(size 32 48 64 128)
    list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
         /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE "${CMAKE_BINARY_DIR}/packaging/scripts/postinst")
set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE "${CMAKE_BINARY_DIR}/packaging/scripts/postrm")
# The same bytes from every build of a commit: build time and file times from
# SOURCE_DATE_EPOCH, a fixed build host, and no build-id links that would belong to no one.
string(CONCAT CPACK_RPM_SPEC_MORE_DEFINE
    "%define use_source_date_epoch_as_buildtime 1\n"
    "%define clamp_mtime_to_source_date_epoch 1\n"
    "%define _buildhost reproducible\n"
    "%define _build_id_links none\n"
    "%define packager ${CPACK_PACKAGE_CONTACT}")
# A cross build's packages are for its target's architecture: Debian's name for it, rpm's, the
# target's strip for both, and dpkg-shlibdeps looking among the target's libraries.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
    string(APPEND CPACK_RPM_SPEC_MORE_DEFINE
        "\n%define __strip ${CMAKE_STRIP}\n%define __objdump ${CMAKE_OBJDUMP}")
    file(APPEND "${ZELMARK_CPACK_PROJECT_CONFIG}" "set(ENV{DEB_HOST_ARCH} arm64)\n")
endif()
set(CPACK_PROJECT_CONFIG_FILE "${ZELMARK_CPACK_PROJECT_CONFIG}")
include(CPack)
