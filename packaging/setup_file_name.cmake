# Read by CPack once for each generator of the Windows packages: the setup program is named apart
# from the zip, Parcella-<version>-win32-setup.exe beside Parcella-<version>-win32.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
