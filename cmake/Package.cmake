# `cpack -G DEB` (scripts/package.sh): a Debian package of what cmake/Install.cmake
# installs, its library dependencies read from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "Orvanta developers")
set(CPACK_PACKAGE_CONTACT "Orvanta developers <dev@orvanta.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "density spectral arrays from frontal EEG recordings")
# CPack puts the summary on the first line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvanta reads the EDF or BDF files of one case and turns a frontal EEG\n"
    "channel into a density spectral array: a scrolling spectrogram of 2.5 s\n"
    "epochs in decibels with a 20-minute history. It writes still images,\n"
    "animated displays with a sonified sound track, 3D terrains and their STL\n"
    "meshes, and CSV tables of the matrix, the samples, per-epoch trends and\n"
    "the EDF+ annotations, from a window and from the command line.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANTA_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no binary names them: Qt's platform plugins (xcb for the
# window, offscreen for the command line), the plot font, and ffmpeg for MP4.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, ffmpeg")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
