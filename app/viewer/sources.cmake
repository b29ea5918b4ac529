target_link_libraries(${AREA_TARGET} PUBLIC talvion_control talvion_account talvion_session talvion_signalling
                      talvion_connect talvion_shell talvion_l10n talvion_chat talvion_transfer)
