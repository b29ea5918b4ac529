# talvion_session: Host, Session, the webrtcbin peer-connection layer, capture, SDP, statistics.
target_link_libraries(${AREA_TARGET} PUBLIC talvion_account talvion_control talvion_signalling Qt6::Gui Qt6::DBus X11::X11 X11::Xrandr)
