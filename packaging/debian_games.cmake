# Run by CPack once the package's files are staged: the Debian package puts its programs in
# games, as Debian does with games, where a source install has bin.
set(prefix ${CPACK_TEMPORARY_DIRECTORY}/game${CPACK_PACKAGING_INSTALL_PREFIX})
file(RENAME ${prefix}/bin ${prefix}/games)
