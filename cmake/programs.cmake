# A program in one call:
#
#   parcella_add_program(NAME MAIN main.cpp SOURCES a.cpp ... RESOURCES name.rc [ICON name.ico])
#
# builds the program's code but its entry point into the library <name>_core (lower case), which
# the tests link too, and the program NAME of its entry point, that library and its resources: on
# Windows a GUI program of the real services, on Linux one of the layer with the layer's entry point.
# The program is installed into the program folder: the zip's one folder on Windows, bin/ on Linux,
# where ICON, the program's icon as its .rc names it, also goes into the icon theme as
# parcella-<name> (lower case), in PNG pictures of 16, 32 and 48 pixels.
if(WIN32)
    set(PARCELLA_PROGRAM_FOLDER .)
else()
    set(PARCELLA_PROGRAM_FOLDER ${CMAKE_INSTALL_BINDIR})
endif()

function(parcella_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 program "" "MAIN;ICON" "SOURCES;RESOURCES")
    string(TOLOWER ${name} lower_name)
    set(core ${lower_name}_core)
    add_library(${core} STATIC ${program_SOURCES})
    target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${core} PRIVATE parcella_flags PUBLIC parcella_common)

    add_executable(${name} WIN32 ${program_MAIN})
    target_link_libraries(${name} PRIVATE parcella_flags ${core})
    if(NOT WIN32)
        parcella_layer_entry(${name})
    endif()
    foreach(rc_file ${program_RESOURCES})
        parcella_add_resources(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${rc_file})
    endforeach()
    install(TARGETS ${name} RUNTIME DESTINATION ${PARCELLA_PROGRAM_FOLDER})

    if(program_ICON AND NOT WIN32)
        # The .ico that parcella_add_resources builds, drawn by the layer's own icon code.
        set(ico ${CMAKE_CURRENT_BINARY_DIR}/resources_${name}/${program_ICON})
        set(pictures)
        foreach(size 16 32 48)
            set(picture ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/parcella-${lower_name}.png)
            add_custom_command(OUTPUT ${picture}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
                COMMAND icon_to_png ${ico} ${size} ${picture}
                DEPENDS ${ico} icon_to_png
                COMMENT "Drawing the ${size} pixel icon of ${name}")
            install(FILES ${picture} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
            list(APPEND pictures ${picture})
        endforeach()
        add_custom_target(${lower_name}_icons ALL DEPENDS ${pictures})
        add_dependencies(${lower_name}_icons ${name})
    endif()
endfunction()

# A tool beside the programs in one call:
#
#   parcella_add_tool(NAME SOURCES a.cpp ... [LINKS target ...] [RESOURCES file.rc ...] [WIN32] [FOLDER dir])
#
# builds NAME with the project's flags, linked with LINKS and carrying the dialogs and icons of the
# .rc files: a GUI program with WIN32, into FOLDER of the build (the programs' bin/ unless given).
function(parcella_add_tool name)
    cmake_parse_arguments(PARSE_ARGV 1 tool "WIN32" "FOLDER" "SOURCES;LINKS;RESOURCES")
    if(tool_WIN32)
        add_executable(${name} WIN32 ${tool_SOURCES})
    else()
        add_executable(${name} ${tool_SOURCES})
    endif()
    target_link_libraries(${name} PRIVATE parcella_flags ${tool_LINKS})
    if(tool_FOLDER)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${tool_FOLDER})
    endif()
    foreach(rc_file ${tool_RESOURCES})
        parcella_add_resources(${name} ${rc_file})
    endforeach()
endfunction()
