#pragma once

#include "common/corvane/src/service/abstractrequestimpl.h"

#include <boost/system/error_code.hpp>

#include <chrono>
#include <memory>

namespace Corvane {

// The TCP transport. Every call blocks the caller's thread until its result is
// known; each socket operation has a deadline after which the socket is closed.
// One frame is read per exchange. The protocol has no request ids, so a connection on which a
// frame came that nobody asked for, or a reply came too late, is left: the next exchange
// connects anew (the greeting included) before it sends. A reply that cannot be read whole
// (refused length, failed read) closes the connection.
// A connect reads the greeting within the connect deadline, and a failed one says plainly what
// happened: nothing listening, no such server, no answer, no greeting.
class TcpRequestImpl : public AbstractRequestImpl
{
    Q_OBJECT
public:
    explicit TcpRequestImpl(QObject *parent = nullptr);
    ~TcpRequestImpl() override;

    bool isConnected() const override;
    QByteArray connect(const char *host, const char *port) override;
    QByteArray close() override;
    // Every read and write has the operation deadline, or timeoutMs when that is shorter.
    QByteArray exchange(const QList<QByteArray> &frames, int timeoutMs) override;
    void abort() override;

    // Deadlines and the reply size limit; the defaults are 30 s, 6 s and 64 MiB.
    void setOperationDeadline(std::chrono::milliseconds deadline);
    void setConnectDeadline(std::chrono::milliseconds deadline);
    std::chrono::milliseconds connectDeadline() const override;
    void setMaxReplyLength(quint32 bytes);

    // The text of the error a failed or aborted connect or exchange reports, without the marker.
    static QByteArray abortedText();
    // The same for a peer that did not answer within the deadline: a read, a write or a whole
    // exchange that took too long. Connects keep abortedText whatever their cause.
    static QByteArray timedOutText();
    // The same for a peer that closed the connection.
    static QByteArray closedText();

protected:
    virtual QByteArray readReply();

private:
    QByteArray readFrameFromSocket(bool *failed);
    // Whether the next request must go on a new connection, and the connect that makes it.
    bool needsFreshConnection() const;
    QByteArray reconnect();
    // The text of a failed connect (with its "connect:" prefix) to where (host:port).
    QByteArray connectFailure(const QByteArray &where, const boost::system::error_code &ec,
                              bool greeting) const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Corvane
