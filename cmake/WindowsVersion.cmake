# Who made a Windows program and what it is, for its version resource and the installer's.
set(ZELMARK_COMPANY "Tarvik")
set(ZELMARK_PRODUCT "Zelmark Updater")
set(ZELMARK_COPYRIGHT "Copyright 2026 Tarvik")
set(ZELMARK_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

#   zelmark_version_resource(TARGET "What the program is")
function(zelmark_version_resource target description)
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/versioninfo.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
endfunction()
