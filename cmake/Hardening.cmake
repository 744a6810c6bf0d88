# The compiler and linker flags Debian builds its packages with, from dpkg-buildflags with
# every hardening feature: fortified string and memory functions, the stack protector and
# stack clash protection, read-only relocations bound at start-up, control-flow protection,
# format-string errors. The executable is position independent (PIE) in any case.
# Optimisation and debug information stay with the build type; a Debug build takes no
# fortification (it needs optimisation), and the sanitizer and fuzz builds none at all.
option(MIZUKA_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

find_program(MIZUKA_DPKG_BUILDFLAGS dpkg-buildflags)
if(MIZUKA_HARDENING AND MIZUKA_DPKG_BUILDFLAGS AND NOT MIZUKA_SANITIZE
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(hardening_compile "")
    set(hardening_link "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run in the source folder: the file-prefix map makes paths in the program relative
        # to it, as in a package built from its source tree.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
                    ${MIZUKA_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE flags
            OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
        if(kind STREQUAL "LDFLAGS")
            list(APPEND hardening_link ${flags})
        else()
            list(APPEND hardening_compile ${flags})
        endif()
    endforeach()
    add_compile_options(${hardening_compile})
    add_link_options(${hardening_link})
    message(STATUS "Hardening flags: ${hardening_compile} ${hardening_link}")
endif()
