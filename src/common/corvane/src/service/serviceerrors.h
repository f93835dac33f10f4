#pragma once

#include <boost/exception/exception.hpp>

#include <QString>

#include <stdexcept>

// An error the program survives; the service client throws it only for a
// malformed server address.
class NonFatalError : public virtual boost::exception, public std::logic_error
{
public:
    explicit NonFatalError(const QString &message)
        : std::logic_error(message.toUtf8().toStdString())
    {
    }
};

class AssertionError : public NonFatalError
{
public:
    using NonFatalError::NonFatalError;
};
