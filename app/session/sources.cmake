# talvion_session: Host, Session, the webrtcbin peer-connection layer, capture, SDP, statistics.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_account talvion_control talvion_signalling Qt6::Gui Qt6::DBus X11::X11 X11::Xrandr)
# File transfer and chat ride on the session's channels (host_routes.cpp).
target_link_libraries(${AREA_TARGET} PUBLIC talvion_transfer talvion_chat)
