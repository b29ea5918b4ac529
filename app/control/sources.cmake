# talvion_control: message parser, key conversion, desktop-events client.
target_link_libraries(${AREA_TARGET} PUBLIC Qt6::Gui)
