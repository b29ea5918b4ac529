# The catalogue: translations/*.ts (Qt Linguist, ID-based) are compiled to .qm
# at build time and embedded as resources under :/i18n/.
file(GLOB l10n_ts_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/l10n/translations/*.ts)
set(l10n_qm_dir ${CMAKE_CURRENT_BINARY_DIR}/l10n_qm)
foreach(ts ${l10n_ts_files})
  set_source_files_properties(${ts} PROPERTIES OUTPUT_LOCATION ${l10n_qm_dir})
endforeach()
qt6_add_lrelease(${AREA_TARGET} TS_FILES ${l10n_ts_files} OPTIONS -idbased -silent
                 QM_FILES_OUTPUT_VARIABLE l10n_qm_files)
set(l10n_qrc ${CMAKE_CURRENT_BINARY_DIR}/talvion_l10n.qrc)
set(l10n_qrc_body "<RCC>\n  <qresource prefix=\"/i18n\">\n")
foreach(qm ${l10n_qm_files})
  get_filename_component(qm_name ${qm} NAME)
  string(APPEND l10n_qrc_body "    <file alias=\"${qm_name}\">${qm}</file>\n")
endforeach()
string(APPEND l10n_qrc_body "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${l10n_qrc} CONTENT "${l10n_qrc_body}")
qt6_add_resources(l10n_rcc_sources ${l10n_qrc} OPTIONS -name talvion_l10n)
target_sources(${AREA_TARGET} PRIVATE ${l10n_rcc_sources})
