# The signalling area builds on the session (Host), account (records), l10n
# (notification texts) and shell (notifications) areas.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_session talvion_account talvion_l10n talvion_shell)
