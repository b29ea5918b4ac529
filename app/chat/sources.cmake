# talvion_chat: conversations, their delivery queue and the chat dialog.
target_link_libraries(${AREA_TARGET} PUBLIC Qt6::Widgets talvion_l10n)
