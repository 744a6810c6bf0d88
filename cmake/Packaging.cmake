# The Debian package: `cpack -G DEB` in the build folder writes mizuka_VERSION_ARCH.deb with
# what `cmake --install` puts under /usr, the program stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mizuka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mizuka")
set(MIZUKA_PACKAGE_MAINTAINER "Mizuka developers <mizuka@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${MIZUKA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "puts your address, name and contact details on the clipboard with one click")
# The extended description, one line of the package's control file per line here.
set(CPACK_PACKAGE_DESCRIPTION
"Mizuka is a small bar of buttons for people who type the same personal data
into web forms again and again. It keeps one person's address and name in
full-width kanji, hiragana furigana and half-width katakana, telephone
numbers, e-mail address, home page and company details, and copies any single
item with one click. It also reads a password file kept by hand and copies a
site's login ID or password. Its files are code page 932 text, as on Windows.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links come from dpkg-shlibdeps; these it needs without linking them:
# Japanese glyphs, the opener of the picture button, and native Wayland (under XWayland
# the compositor drops the secret mark of the password copy).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, xdg-utils, qt6-wayland")
include(CPack)
