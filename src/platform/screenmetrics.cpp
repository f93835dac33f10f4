/*
 * Measures the primary screen's pixel density on each request, unless a scoped guard has put other
 * metrics in its place.
 */
#include "platform/screenmetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

const ScreenMetrics *ScreenMetrics::s_override = nullptr;

ScreenMetrics::~ScreenMetrics() = default;

double ScreenMetrics::pixelsPerMmFor(int pixelHeight, double heightMm)
{
    constexpr double fallback = 96.0 / 25.4;
    // NaN fails the comparison, so the negation catches it too; infinity needs its own test, as it
    // would give a density of 0.
    if (pixelHeight <= 0 || !(heightMm > 0.0) || !std::isfinite(heightMm))
        return fallback;
    // For example, 1080 pixels over 270 mm give 4.0.
    return pixelHeight / heightMm;
}

const ScreenMetrics &ScreenMetrics::current()
{
    if (s_override)
        return *s_override;
    static PrimaryScreenMetrics primary;
    return primary;
}

ScreenMetrics::Override::Override(const ScreenMetrics &metrics)
    : m_previous(s_override)
{
    s_override = &metrics;
}

ScreenMetrics::Override::~Override()
{
    s_override = m_previous;
}

double PrimaryScreenMetrics::pixelsPerMm() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return pixelsPerMmFor(0, 0.0);
    return pixelsPerMmFor(screen->geometry().height(), screen->physicalSize().height());
}
