#pragma once

// Links the transfer area into the application at start: the downloads
// window link (created with the connect controller, opened from the connect
// screen and the tray, told to close when the application quits) and the
// sources that name the other party of a transfer.
void registerTransferSeams();
