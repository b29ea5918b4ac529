# The signalling area builds on the session (Host) and account (records) areas.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_session talvion_account)
