# talvion_transfer: file-transfer protocol, file browser, downloads-window link.
target_link_libraries(${AREA_TARGET} PUBLIC Qt6::Widgets Qt6::Network ZLIB::ZLIB)
target_link_libraries(${AREA_TARGET} PUBLIC talvion_l10n)
