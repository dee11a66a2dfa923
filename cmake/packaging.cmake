# Packaging with CPack. Windows: one zip per build (Parcella-<version>-win32.zip from the i686
# build, -win64.zip from the x64 one) holding the three programs, stripped, and the German read-me
# LIESMICH.txt. The settings are made per target, so a package of another target keeps its own.

if(WIN32)
    # Packing takes the programs as the build left them; it never starts a build of the tests.
    set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
    # UTF-8 with a byte order mark and CRLF line ends: Notepad on every Windows shows the umlauts
    # and the lines as they are, whatever the system's code page.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/LIESMICH.txt.in ${PROJECT_BINARY_DIR}/LIESMICH.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS Cleaver Mender Steward RUNTIME DESTINATION .)
    install(FILES ${PROJECT_BINARY_DIR}/LIESMICH.txt DESTINATION .)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME Parcella)
    set(CPACK_PACKAGE_VENDOR "KORVENHALL Software")
    set(PARCELLA_PACKAGE_FILE_NAME Parcella-${PROJECT_VERSION}-${PARCELLA_WINDOWS_RELEASE})
    set(CPACK_PACKAGE_FILE_NAME ${PARCELLA_PACKAGE_FILE_NAME})
    set(CPACK_STRIP_FILES TRUE)
endif()

if(CPACK_GENERATOR)
    include(CPack)
endif()
