# Install rules of the programs live beside their targets (apps/, the
# stand-in tool, data/); this file turns an install into one Debian package
# with CPack (scripts/package.sh: cpack -G DEB in a built tree).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zettory)
set(CPACK_PACKAGE_VENDOR Kelvorn)
set(CPACK_PACKAGE_CONTACT "zettory maintainers <maintainers@zettory.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "legt die Nachrichten des Kommunikationsservers im Dokumentenarchiv ab")
set(CPACK_PACKAGE_DESCRIPTION [=[zettory legt die Nachrichten eines Kommunikationsservers (E-Mail, Fax, SMS,
Voice, Video, Audio, Postausgang) im Dokumentenarchiv ab: einzeln, im
Zeitgebermodus aus dem Benachrichtigungsbereich oder als ganze Archivstruktur.
.
Das Paket enthält das Programm zettory, das Einstellungsprogramm zettorycfg,
das Stopp-Programm ztend, das Werkzeug ztstandin für die Stellvertreter der
Server, die deutschen Hilfeseiten, das Programmsymbol und die Desktop-Einträge.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships programs without their debugging sections.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages (Qt 6, GMime, SQLite, libjpeg-turbo) come
# from dpkg-shlibdeps; what the programs only load at run time is named
# here: Qt's platform plug-ins (without them no window opens) are needed;
# the desktop's opener for the help pages and Qt's German texts are
# recommended (without the texts Qt's own buttons and dialogs speak
# English, nothing else changes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")

include(CPack)
