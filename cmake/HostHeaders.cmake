# The cross build's header-only libraries (CLI11, nlohmann/json) are Debian's, found through their
# CMake packages (cmake/mingw-w64-x86_64.cmake points at them). Their headers lie in /usr/include
# beside the Linux system's own, which a Windows compiler must never take for its C library's: so
# that folder is searched after all of the compiler's own (-idirafter), and it gives the
# libraries' folders (CLI/, nlohmann/) and nothing that mingw-w64 has itself.
function(zelmark_use_host_headers)
    foreach(target IN LISTS ARGN)
        get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
        list(REMOVE_DUPLICATES folders)
        set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "")
        foreach(folder IN LISTS folders)
            set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
                         "SHELL:-idirafter ${folder}")
        endforeach()
    endforeach()
endfunction()
