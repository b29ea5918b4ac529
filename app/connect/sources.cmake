# talvion_connect: the connect controller, the connect and recent-connections
# screens, the bars, the tray icon. Builds on the signalling (Peer, REST),
# session (Host), shell (routes, notifications, window), catalogue, shared
# dialogs and the desktop-events client.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_signalling talvion_session talvion_shell talvion_l10n
                      talvion_components talvion_account talvion_control Qt6::Widgets Qt6::Network)
