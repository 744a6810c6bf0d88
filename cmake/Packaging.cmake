# The Debian package: `cpack -G DEB` in the build folder writes
# mizuka_VERSION-REVISION_ARCH.deb with what `cmake --install` puts under /usr, the program
# stripped, and the Debian changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mizuka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MIZUKA_PACKAGE_REVISION})
set(MIZUKA_PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# The release day as Debian's changelogs give it (RFC 2822).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d ${MIZUKA_RELEASE_DATE}
                OUTPUT_VARIABLE MIZUKA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_PACKAGE_VENDOR "Mizuka Developers")
# The project, not a person, maintains the package.
set(MIZUKA_PACKAGE_MAINTAINER "Mizuka Developers <developers@mizuka.jp>")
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
set(CPACK_PACKAGING_INSTALL_PREFIX ${MIZUKA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links come from dpkg-shlibdeps; these it needs without linking them:
# Japanese glyphs, the opener of the picture button, and native Wayland (under XWayland
# the compositor drops the secret mark of the password copy).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, xdg-utils, qt6-wayland")
# The toolkit's own texts (the edits' context menu, the standard buttons) in the user's
# language; without them they are English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

# The copyright file in Debian's machine-readable format: the MIT licence of LICENSE, and
# the licences of the libraries the program links. Installed by any install, as the
# licence asks.
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/mizuka)
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE mit_text)
# The title and the copyright line are fields of their own; the text is indented by one
# space, an empty line written as " .".
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" mit_text "${mit_text}")
string(REGEX REPLACE "\n+$" "" mit_text "${mit_text}")
string(REPLACE "\n\n" "\n.\n" mit_text "${mit_text}")
string(REPLACE "\n" "\n " MIZUKA_MIT_LICENSE " ${mit_text}")
configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in ${packaging_dir}/copyright @ONLY)
install(FILES ${packaging_dir}/copyright DESTINATION ${doc_dir})

# The Debian changelog, made from the version and compressed as Debian's tools expect, and
# lintian's overrides with the reason for each: only the package carries them.
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.Debian.in ${packaging_dir}/changelog.Debian
               @ONLY)
find_program(MIZUKA_GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${packaging_dir}/changelog.Debian.gz
    COMMAND ${MIZUKA_GZIP} -9 -n -f -k ${packaging_dir}/changelog.Debian
    DEPENDS ${packaging_dir}/changelog.Debian
    COMMENT "Compressing the Debian changelog")
add_custom_target(mizuka_changelog ALL DEPENDS ${packaging_dir}/changelog.Debian.gz)
# Built with the program, so that a build of the program alone can be packaged.
add_dependencies(mizuka mizuka_changelog)
# CPack runs this while it stages the package's files (DESTDIR set to the staging folder).
file(GENERATE OUTPUT ${packaging_dir}/install_debian.cmake CONTENT
"file(INSTALL \"${packaging_dir}/changelog.Debian.gz\"
     DESTINATION \"${CPACK_PACKAGING_INSTALL_PREFIX}/${doc_dir}\"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL \"${PROJECT_SOURCE_DIR}/data/lintian-overrides\"
     DESTINATION \"${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides\"
     RENAME mizuka
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")
# The browser fill, for every user of the machine: the host's manifests where each browser
# reads them on Linux (made at build time, data/CMakeLists.txt), and the extension where
# Debian's Chromium loads system extensions (/etc/chromium.d/extensions loads each folder in
# /usr/share/chromium/extensions). The manifests in /etc are configuration files of the
# package, which dpkg keeps when the administrator changed them.
set(host_manifest_dir ${packaging_dir}/host-manifests)
set(MIZUKA_SYSTEM_MANIFESTS
    chromium /etc/chromium/native-messaging-hosts
    chromium /etc/opt/chrome/native-messaging-hosts
    firefox /usr/lib/mozilla/native-messaging-hosts)
set(manifest_installs "")
set(conffiles "")
while(MIZUKA_SYSTEM_MANIFESTS)
    list(POP_FRONT MIZUKA_SYSTEM_MANIFESTS family folder)
    string(APPEND manifest_installs "file(INSTALL \"${host_manifest_dir}/${family}.json\"
     DESTINATION \"${folder}\" RENAME jp.mizuka.host.json
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")
    if(folder MATCHES "^/etc/")
        string(APPEND conffiles "${folder}/jp.mizuka.host.json\n")
    endif()
endwhile()
file(WRITE ${packaging_dir}/conffiles "${conffiles}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_dir}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(GENERATE OUTPUT ${packaging_dir}/install_browser.cmake CONTENT
"${manifest_installs}file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/share/chromium/extensions\")
file(CREATE_LINK ../../mizuka/browser-extension
     \"\$ENV{DESTDIR}/usr/share/chromium/extensions/mizuka\" SYMBOLIC)
")
set(CPACK_INSTALL_SCRIPTS ${packaging_dir}/install_debian.cmake ${packaging_dir}/install_browser.cmake)
include(CPack)
