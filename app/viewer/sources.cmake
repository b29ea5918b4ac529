target_link_libraries(${AREA_TARGET} PUBLIC talvion_control talvion_account)
