# Desktop integration, installed under the AppStream id (RESISTOR_APP_ID,
# CMakeLists.txt) so that the software centre can match the metadata, the
# desktop entry and the icon.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resistor.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    RENAME ${RESISTOR_APP_ID}.desktop)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resistor.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
    RENAME ${RESISTOR_APP_ID}.png)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/resistor.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME ${RESISTOR_APP_ID}.metainfo.xml)
