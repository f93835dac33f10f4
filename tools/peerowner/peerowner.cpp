#include "peerowner.h"

#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How long the kernel is given to answer; it answers at once.
constexpr int kAnswerMs = 1000;

class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// One end of a connection as the kernel's socket table names it.
struct End
{
    __be16 port = 0;
    __be32 address[4] = {};
};

bool endOf(const sockaddr_storage &address, End &end)
{
    if (address.ss_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address, sizeof v4);
        end.port = v4.sin_port;
        end.address[0] = v4.sin_addr.s_addr;
        return true;
    }
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof v6);
        end.port = v6.sin6_port;
        static_assert(sizeof end.address == sizeof v6.sin6_addr, "an IPv6 address fills the id");
        std::memcpy(end.address, &v6.sin6_addr, sizeof end.address);
        return true;
    }
    return false;
}

bool sameEnds(const inet_diag_sockid &id, const End &local, const End &remote)
{
    return id.idiag_sport == local.port && id.idiag_dport == remote.port
        && std::memcmp(id.idiag_src, local.address, sizeof local.address) == 0
        && std::memcmp(id.idiag_dst, remote.address, sizeof remote.address) == 0;
}

} // namespace

PeerOwner::PeerOwner()
    : m_owner(::geteuid())
{
}

PeerOwner::PeerOwner(uid_t owner)
    : m_owner(owner)
{
}

bool PeerOwner::admits(int descriptor) const
{
    const std::optional<uid_t> user = userOfPeer(descriptor);
    return user && *user == m_owner;
}

std::optional<uid_t> PeerOwner::userOfPeer(int descriptor)
{
    sockaddr_storage ours {};
    sockaddr_storage theirs {};
    socklen_t oursSize = sizeof ours;
    socklen_t theirsSize = sizeof theirs;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&ours), &oursSize) != 0
        || ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&theirs), &theirsSize) != 0
        || ours.ss_family != theirs.ss_family)
        return std::nullopt;
    // The far end's socket: its own address is our peer's, its peer ours.
    End farLocal;
    End farRemote;
    if (!endOf(theirs, farLocal) || !endOf(ours, farRemote))
        return std::nullopt;

    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST; // one socket, found by its ends, not a listing
    ask.request.sdiag_family = __u8(theirs.ss_family);
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    ask.request.id.idiag_sport = farLocal.port;
    ask.request.id.idiag_dport = farRemote.port;
    std::memcpy(ask.request.id.idiag_src, farLocal.address, sizeof farLocal.address);
    std::memcpy(ask.request.id.idiag_dst, farRemote.address, sizeof farRemote.address);
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    const Descriptor kernel(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (kernel.get() < 0)
        return std::nullopt;
    const timeval wait { kAnswerMs / 1000, (kAnswerMs % 1000) * 1000 };
    ::setsockopt(kernel.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_nl to {};
    to.nl_family = AF_NETLINK;
    if (::sendto(kernel.get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to)
        != ssize_t(sizeof ask))
        return std::nullopt;

    alignas(nlmsghdr) char answer[8192];
    const ssize_t size = ::recv(kernel.get(), answer, sizeof answer, 0);
    if (size <= 0)
        return std::nullopt;
    int left = int(size);
    for (auto *message = reinterpret_cast<nlmsghdr *>(answer); NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
        // An error message is the kernel saying no such socket lives.
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY
            || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return std::nullopt;
        const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(message));
        // A socket no process holds (closed, or waiting out its time) has no inode.
        if (!sameEnds(found->id, farLocal, farRemote) || found->idiag_inode == 0)
            return std::nullopt;
        return uid_t(found->idiag_uid);
    }
    return std::nullopt;
}
