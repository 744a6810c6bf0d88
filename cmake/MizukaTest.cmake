# The one way to register a test, so that every test is named and labelled alike:
#
#   mizuka_add_test(<subject> <name>
#       [SOURCES <file>... [PROGRAM <target>] [LIBRARIES <library>...]]
#       [COMMAND <argument>... | PYTHON <script> [<argument>...]]
#       [LABELS <label>...] [ENVIRONMENT <VAR=value>...] [TIMEOUT <seconds>]
#       [SKIP_RETURN_CODE <code>] [RUN_SERIAL])
#
# The test is named <subject>.<name> and labelled <subject> and LABELS; the subjects and
# labels are listed in docs/ARCHITECTURE.md (Tests).
#
# SOURCES builds a test program, PROGRAM (tst_<name> unless given) linked with LIBRARIES;
# the test runs it unless COMMAND says what to run instead. PYTHON runs a script (relative
# to the current source folder) with the system's python3, which has the D-Bus and GI
# modules the journeys need, and writes no byte-code beside the sources.

find_program(MIZUKA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MIZUKA_PYTHON)
    find_program(MIZUKA_PYTHON python3)
endif()

function(mizuka_add_test subject name)
    cmake_parse_arguments(PARSE_ARGV 2 arg "RUN_SERIAL"
        "PROGRAM;TIMEOUT;SKIP_RETURN_CODE"
        "SOURCES;LIBRARIES;COMMAND;PYTHON;LABELS;ENVIRONMENT")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "mizuka_add_test(${subject} ${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    set(test ${subject}.${name})

    if(arg_SOURCES)
        if(NOT arg_PROGRAM)
            set(arg_PROGRAM tst_${name})
        endif()
        add_executable(${arg_PROGRAM} ${arg_SOURCES})
        if(TARGET Qt6::Core)
            set_target_properties(${arg_PROGRAM} PROPERTIES AUTOMOC ON)
        endif()
        target_link_libraries(${arg_PROGRAM} PRIVATE ${arg_LIBRARIES})
    endif()

    if(arg_PYTHON)
        if(NOT MIZUKA_PYTHON)
            message(FATAL_ERROR "${test} needs python3")
        endif()
        list(POP_FRONT arg_PYTHON script)
        cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
        set(command ${MIZUKA_PYTHON} ${script} ${arg_PYTHON})
        list(APPEND arg_ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
    elseif(arg_COMMAND)
        set(command ${arg_COMMAND})
    elseif(arg_SOURCES)
        set(command ${arg_PROGRAM})
    else()
        message(FATAL_ERROR "mizuka_add_test(${subject} ${name}): SOURCES, COMMAND or PYTHON needed")
    endif()
    add_test(NAME ${test} COMMAND ${command})

    set(labels ${subject} ${arg_LABELS})
    set_tests_properties(${test} PROPERTIES LABELS "${labels}")
    if(arg_ENVIRONMENT)
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    foreach(property TIMEOUT SKIP_RETURN_CODE)
        if(DEFINED arg_${property})
            set_tests_properties(${test} PROPERTIES ${property} ${arg_${property}})
        endif()
    endforeach()
    if(arg_RUN_SERIAL)
        set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()
