# The same commit gives the same programs and downloads, byte for byte, whatever folder it is
# built in and whenever: no build path in the programs, no link time in the Windows programs, and
# every time stamp in the packages taken from SOURCE_DATE_EPOCH: the environment's, else the last
# commit's time (ZELMARK_SOURCE_DATE_EPOCH).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ZELMARK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                        OUTPUT_VARIABLE ZELMARK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET)
    endif()
    if(NOT ZELMARK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        set(ZELMARK_SOURCE_DATE_EPOCH 0)
    endif()
endif()

target_compile_options(zelmark_options INTERFACE
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
if(WIN32)
    target_link_options(zelmark_options INTERFACE LINKER:--no-insert-timestamp)
endif()

# cpack reads SOURCE_DATE_EPOCH for the times in the archives it writes.
set(ZELMARK_CPACK_PROJECT_CONFIG "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")
file(WRITE "${ZELMARK_CPACK_PROJECT_CONFIG}"
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "    set(ENV{SOURCE_DATE_EPOCH} ${ZELMARK_SOURCE_DATE_EPOCH})\n"
     "endif()\n")
