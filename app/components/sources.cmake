# talvion_components: shared dialogs (password prompt) with the catalogue's
# texts and the shell's notifications.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_l10n talvion_shell)
