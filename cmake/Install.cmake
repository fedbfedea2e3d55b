# What `cmake --install` puts under the prefix: the two programs, and what a desktop
# expects of them (menu entry, AppStream metainfo, MIME types, icons, manual pages,
# completions). The manual page and the completions of orvanta-cli are printed by
# orvanta-cli itself from its option tables, so they cannot drift from --help.
include(GNUInstallDirs)

set(ORVANTA_APP_ID org.orvanta.Orvanta)
set(ORVANTA_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
execute_process(COMMAND date -R -u -d ${ORVANTA_RELEASE_DATE} OUTPUT_VARIABLE ORVANTA_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(data/${ORVANTA_APP_ID}.metainfo.xml.in ${ORVANTA_DOC_BUILD_DIR}/${ORVANTA_APP_ID}.metainfo.xml @ONLY)
configure_file(data/orvanta.1.in ${ORVANTA_DOC_BUILD_DIR}/orvanta.1 @ONLY)
configure_file(data/debian/changelog.in ${ORVANTA_DOC_BUILD_DIR}/changelog @ONLY)

set(cli $<TARGET_FILE:orvanta-cli>)
set(d ${ORVANTA_DOC_BUILD_DIR})
add_custom_command(
  OUTPUT ${d}/orvanta-cli.1 ${d}/orvanta-cli.bash ${d}/_orvanta-cli ${d}/orvanta-cli.fish
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${cli};manual-page" -DOUTPUT=${d}/orvanta-cli.1 -P
          ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${cli};completion;bash" -DOUTPUT=${d}/orvanta-cli.bash -P
          ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${cli};completion;zsh" -DOUTPUT=${d}/_orvanta-cli -P
          ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${cli};completion;fish" -DOUTPUT=${d}/orvanta-cli.fish -P
          ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake
  DEPENDS orvanta-cli
  COMMENT "Printing orvanta-cli's manual page and completions"
  VERBATIM)
# Debian wants compressed manual pages and changelogs, without time stamps (-n).
foreach(name orvanta.1 orvanta-cli.1 changelog)
  add_custom_command(
    OUTPUT ${d}/${name}.gz
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=gzip;-9nc;${d}/${name}" -DOUTPUT=${d}/${name}.gz -P
            ${CMAKE_SOURCE_DIR}/cmake/RunToFile.cmake
    DEPENDS ${d}/${name}
    VERBATIM)
endforeach()
add_custom_target(
  documentation ALL
  DEPENDS ${d}/orvanta.1.gz ${d}/orvanta-cli.1.gz ${d}/changelog.gz ${d}/orvanta-cli.bash ${d}/_orvanta-cli
          ${d}/orvanta-cli.fish)

install(TARGETS orvanta orvanta-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${ORVANTA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${d}/${ORVANTA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/${ORVANTA_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${ORVANTA_APP_ID}.xml)
install(FILES data/icons/${ORVANTA_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS ORVANTA_ICON_SIZES)
  install(FILES ${ORVANTA_ICON_DIR}/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${ORVANTA_APP_ID}.png)
endforeach()
install(FILES ${d}/orvanta.1.gz ${d}/orvanta-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${d}/orvanta-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME orvanta-cli)
install(FILES ${d}/_orvanta-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${d}/orvanta-cli.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES data/debian/copyright ${d}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)
