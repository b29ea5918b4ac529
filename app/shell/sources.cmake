# The shell shows the catalogue's texts and the drawings of assets/.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_l10n)
file(GLOB shell_asset_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/images/*.png ${CMAKE_SOURCE_DIR}/assets/images/*.jpg
  ${CMAKE_SOURCE_DIR}/assets/images/*.gif ${CMAKE_SOURCE_DIR}/assets/images/*.svg
  ${CMAKE_SOURCE_DIR}/assets/icons/*.png ${CMAKE_SOURCE_DIR}/assets/icons/*.svg)
set(shell_qrc ${CMAKE_CURRENT_BINARY_DIR}/talvion_assets.qrc)
set(shell_qrc_body "<RCC>\n  <qresource prefix=\"/\">\n")
foreach(f ${shell_asset_files})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
  string(APPEND shell_qrc_body "    <file alias=\"${rel}\">${f}</file>\n")
endforeach()
string(APPEND shell_qrc_body "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${shell_qrc} CONTENT "${shell_qrc_body}")
qt6_add_resources(shell_rcc_sources ${shell_qrc} OPTIONS -name talvion_assets)
target_sources(${AREA_TARGET} PRIVATE ${shell_rcc_sources})
