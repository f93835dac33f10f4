#pragma once

// How many device pixels the primary screen shows per millimetre. The canvas
// measures its zoom against this, so that zoom 1.0 shows a design millimetre
// as a millimetre on the glass.
class ScreenMetrics
{
public:
    virtual ~ScreenMetrics();

    virtual double pixelsPerMm() const = 0;

    // Pixels per millimetre from a screen's pixel height and physical height;
    // 96 dpi when the physical height is unknown (0, as on offscreen and
    // virtual X servers) or the pixel height is not positive.
    static double pixelsPerMmFor(int pixelHeight, double heightMm);

    // The metrics in use: the primary screen's unless a test installed others.
    static const ScreenMetrics &current();

    // Installs metrics for the lifetime of the guard and restores the previous ones after.
    class Override
    {
    public:
        explicit Override(const ScreenMetrics &metrics);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        const ScreenMetrics *m_previous;
    };

private:
    static const ScreenMetrics *s_override;
};

// The primary screen's geometry height over its physical height.
class PrimaryScreenMetrics : public ScreenMetrics
{
public:
    double pixelsPerMm() const override;
};

// A fixed factor, for tests and benchmarks that need exact zoom figures.
class FixedScreenMetrics : public ScreenMetrics
{
public:
    explicit FixedScreenMetrics(double pixelsPerMm)
        : m_pixelsPerMm(pixelsPerMm)
    {
    }
    double pixelsPerMm() const override { return m_pixelsPerMm; }

private:
    double m_pixelsPerMm;
};
