# A program in one call:
#
#   parcella_add_program(NAME MAIN main.cpp SOURCES a.cpp ... RESOURCES name.rc)
#
# builds the program's code but its entry point into the library <name>_core (lower case), which
# the tests link too, and the program NAME of its entry point, that library and its resources: on
# Windows a GUI program of the real services, on Linux one of the layer with the layer's entry point.
function(parcella_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 program "" "MAIN" "SOURCES;RESOURCES")
    string(TOLOWER ${name} core)
    set(core ${core}_core)
    add_library(${core} STATIC ${program_SOURCES})
    target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${core} PRIVATE parcella_flags PUBLIC parcella_common)

    add_executable(${name} WIN32 ${program_MAIN})
    target_link_libraries(${name} PRIVATE parcella_flags ${core})
    if(NOT WIN32)
        target_link_libraries(${name} PRIVATE parcella_layer_main)
    endif()
    foreach(rc_file ${program_RESOURCES})
        parcella_add_resources(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${rc_file})
    endforeach()
endfunction()
