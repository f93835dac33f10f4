#pragma once

#include "common/corvane/src/service/abstractrequestimpl.h"

#include <chrono>
#include <memory>

namespace Corvane {

// The TCP transport. Every call blocks the caller's thread until its result is
// known; each socket operation has a deadline after which the socket is closed.
// One frame is read per exchange; frames the peer sent after it, unasked, are dropped before the
// next request is sent, so that every reply is read as the answer to its own request. A reply
// that cannot be read whole (refused length, failed read) closes the connection.
class TcpRequestImpl : public AbstractRequestImpl
{
    Q_OBJECT
public:
    explicit TcpRequestImpl(QObject *parent = nullptr);
    ~TcpRequestImpl() override;

    bool isConnected() const override;
    QByteArray connect(const char *host, const char *port) override;
    QByteArray close() override;
    // The timeout argument is not used: every read and write has the operation deadline.
    QByteArray exchange(const QList<QByteArray> &frames, int timeoutMs) override;
    void abort() override;

    // Deadlines and the reply size limit; the defaults are 30 s, 6 s and 64 MiB.
    void setOperationDeadline(std::chrono::milliseconds deadline);
    void setConnectDeadline(std::chrono::milliseconds deadline);
    void setMaxReplyLength(quint32 bytes);

    // The text of the error a failed or aborted connect or exchange reports, without the marker.
    static QByteArray abortedText();
    // The same for a peer that did not answer within the deadline: a read, a write or a whole
    // exchange that took too long. Connects keep abortedText whatever their cause.
    static QByteArray timedOutText();

protected:
    virtual QByteArray readReply();

private:
    void dropUnaskedFrames();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Corvane
