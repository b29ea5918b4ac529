#include "session/host.h"

#if __has_include("signalling/peer.h")
#define TALVION_HAVE_PEER 0   // wired once the Peer API is settled
#endif

// The signalling area provides the Peer-backed link; until it is built in, a
// Host made from a Peer has no link and sends nothing.
std::unique_ptr<HostPeerLink> makePeerLink(Peer *)
{
    return nullptr;
}
