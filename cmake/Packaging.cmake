# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of the editor (cpack -G DEB in the build folder); on Windows a
# zip of the folder that runs as it is unzipped (cpack -G ZIP).
set(CPACK_PACKAGE_NAME "tactiko")
set(CPACK_PACKAGE_VENDOR "Tactiko")
set(CPACK_PACKAGE_VERSION "2.5a")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor of the computer player's AI files of Total Annihilation")
set(CPACK_PACKAGE_CONTACT "Tactiko developers <tactiko@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tactiko developers <tactiko@example.org>")
# An editor of a game's files, not a game: Debian keeps "games" for games themselves.
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tactiko loads the units of Total Annihilation out of the game's archives and
lets a player tune, for every unit, how strongly the computer player favours
it and how many of it the computer player may build at each difficulty. It
writes the AI text file that the game reads, keeps named profiles, exchanges
them as files and reads AI files back in.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins, zlib1g, libc6, libstdc++6")
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "tactiko-${CPACK_PACKAGE_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR "DEB")
endif()
include(CPack)
