#pragma once

#include <optional>

#include <sys/types.h>

// Tells the owner's connections from other users' on a service that listens
// on the local machine, so that other local users can neither use it nor hold
// the owner's places: a connection is admitted only when the socket at its
// far end belongs to the owner.
//
// The far end is looked up in the kernel's socket table (sock_diag) by the
// connection's exact addresses and ports, both ends. While the accepted
// socket is open, no other connection can have those four, so the socket
// found is this connection's far end and no other; its user is the one that
// made it, which no other user can change. A far end that is gone, not on
// this machine, or held by no process (closed, waiting out its time) is not
// the owner's.
class PeerOwner
{
public:
    // The owner: the user this process runs as, unless given.
    PeerOwner();
    explicit PeerOwner(uid_t owner);

    uid_t owner() const { return m_owner; }
    // Whether the connected TCP socket descriptor's far end belongs to the owner.
    bool admits(int descriptor) const;

    // The user of the socket at the far end of a connected TCP socket
    // descriptor, when that socket is on this machine and a process holds it.
    static std::optional<uid_t> userOfPeer(int descriptor);

private:
    uid_t m_owner;
};
