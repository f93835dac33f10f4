#pragma once

#include <QLibrary>
#include <QString>

#include <cstdint>

struct KDController;

// The controller card of the vendor's library, one card per object. The
// library is loaded when the object is made and unloaded when it goes; every
// call on a library that did not load, or that lacks the call, fails (short
// calls give -1, IsBusy false).
class KDControllerDll
{
public:
    explicit KDControllerDll(const QString &libraryPath);
    ~KDControllerDll();
    KDControllerDll(const KDControllerDll &) = delete;
    KDControllerDll &operator=(const KDControllerDll &) = delete;

    // True when the library loaded and made a card.
    bool isLoaded() const { return m_card != nullptr; }
    // Why the library did not load; empty when it did.
    QString loadError() const { return m_loadError; }

    short OpenCard(quint16 a, quint16 b, const char *name);
    bool IsBusy(bool &busy);
    short CloseCard();
    void SetWorkStartPosition(int position);
    short SetFeedParam(quint32 mode, bool enable, double length);
    short SetSegmentitionParam(bool enable, double frame, double overlap);
    short GetLineData(const char *data, quint32 length);
    short StartProcess();

private:
    template<typename Function> Function entry(const char *name) const;

    QLibrary m_library;
    QString m_loadError;
    KDController *m_card = nullptr;
};
