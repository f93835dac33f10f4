#pragma once

#include "common/corvane/src/service/abstractrequestimpl.h"

#include <memory>

// A request object owning one transport; type 1 is the TCP transport, any
// other type has none and fails every exchange.
class SymRequest : public QObject
{
    Q_OBJECT
public:
    explicit SymRequest(int type, QObject *parent = nullptr);
    ~SymRequest() override;

    bool isConnected() const;
    QByteArray connect(const char *host, const char *port);
    QByteArray close();
    QByteArray exchange(const QList<QByteArray> &frames, int timeoutMs);
    // Any thread: see AbstractRequestImpl::abort.
    void abort();
    AbstractRequestImpl *requestImpl() const { return m_impl.get(); }

private:
    std::unique_ptr<AbstractRequestImpl> m_impl;
};
