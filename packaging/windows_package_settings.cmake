# Read by CPack once for each generator of the Windows packages.

# The setup program is named apart from the zip: Parcella-<version>-win32-setup.exe beside
# Parcella-<version>-win32.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()

# Both hold the same programs byte for byte: stripping writes the time into a program's header,
# unless SOURCE_DATE_EPOCH gives it one, so every package of a build gets the build's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PARCELLA_SOURCE_DATE_EPOCH}")
endif()
