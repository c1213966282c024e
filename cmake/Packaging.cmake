# A Debian package of the editor: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "tactiko")
set(CPACK_PACKAGE_VENDOR "Tactiko")
set(CPACK_PACKAGE_VERSION "2.5a")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor of the computer player's AI files of Total Annihilation")
set(CPACK_PACKAGE_CONTACT "Tactiko developers <tactiko@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tactiko developers <tactiko@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6svg6 (>= 6.4), qt6-qpa-plugins, zlib1g, libc6, libstdc++6")
set(CPACK_GENERATOR "DEB")
include(CPack)
