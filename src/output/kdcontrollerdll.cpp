#include "output/kdcontrollerdll.h"

#include "output/vendorlibrary.h"
#include "platform/cuttervendorabi.h"

namespace {
constexpr short CallFailed = -1;
} // namespace

KDControllerDll::KDControllerDll(const QString &libraryPath)
    : m_library(libraryPath)
{
    if (!loadVendorLibrary(m_library, &m_loadError))
        return;
    const auto create = entry<decltype(&KDController_Create)>("KDController_Create");
    if (create)
        m_card = create();
}

KDControllerDll::~KDControllerDll()
{
    if (m_card) {
        if (const auto destroy = entry<decltype(&KDController_Destroy)>("KDController_Destroy"))
            destroy(m_card);
    }
    if (m_library.isLoaded())
        m_library.unload();
}

template<typename Function> Function KDControllerDll::entry(const char *name) const
{
    if (!m_library.isLoaded())
        return nullptr;
    return reinterpret_cast<Function>(const_cast<QLibrary &>(m_library).resolve(name));
}

short KDControllerDll::OpenCard(quint16 a, quint16 b, const char *name)
{
    const auto call = entry<decltype(&KDController_OpenCard)>("KDController_OpenCard");
    return call && m_card ? call(m_card, a, b, name) : CallFailed;
}

bool KDControllerDll::IsBusy(bool &busy)
{
    const auto call = entry<decltype(&KDController_IsBusy)>("KDController_IsBusy");
    return call && m_card ? call(m_card, &busy) : false;
}

short KDControllerDll::CloseCard()
{
    const auto call = entry<decltype(&KDController_CloseCard)>("KDController_CloseCard");
    return call && m_card ? call(m_card) : CallFailed;
}

void KDControllerDll::SetWorkStartPosition(int position)
{
    const auto call
        = entry<decltype(&KDController_SetWorkStartPosition)>("KDController_SetWorkStartPosition");
    if (call && m_card)
        call(m_card, position);
}

short KDControllerDll::SetFeedParam(quint32 mode, bool enable, double length)
{
    const auto call = entry<decltype(&KDController_SetFeedParam)>("KDController_SetFeedParam");
    return call && m_card ? call(m_card, mode, enable, length) : CallFailed;
}

short KDControllerDll::SetSegmentitionParam(bool enable, double frame, double overlap)
{
    const auto call
        = entry<decltype(&KDController_SetSegmentitionParam)>("KDController_SetSegmentitionParam");
    return call && m_card ? call(m_card, enable, frame, overlap) : CallFailed;
}

short KDControllerDll::GetLineData(const char *data, quint32 length)
{
    const auto call = entry<decltype(&KDController_GetLineData)>("KDController_GetLineData");
    return call && m_card ? call(m_card, data, length) : CallFailed;
}

short KDControllerDll::StartProcess()
{
    const auto call = entry<decltype(&KDController_StartProcess)>("KDController_StartProcess");
    return call && m_card ? call(m_card) : CallFailed;
}
