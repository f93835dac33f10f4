#include "common/placement/bandfill.h"

#include <algorithm>
#include <limits>

namespace Orvix::Placement::Strip {

namespace {

// Bands across the film: fine enough that the smallest piece spans several, coarse enough that
// a piece is placed in time linear in the film width.
constexpr cInt kMostBands = 4096;
constexpr cInt kFewestBands = 512;
constexpr cInt kBandsPerSmallestPiece = 8;

cInt ceilDiv(cInt a, cInt b)
{
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

cInt floorDiv(cInt a, cInt b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

BandFill::BandFill(const Problem &problem)
    : m_problem(problem)
{
    cInt smallest = problem.width;
    for (const ShapeType &type : problem.types)
        for (const Variant &v : type.variants)
            smallest = std::min(smallest, std::max<cInt>(v.height, 1));
    const cInt fine = ceilDiv(problem.width, kMostBands);
    const cInt coarse = ceilDiv(problem.width, kFewestBands);
    m_band = std::max<cInt>(1, std::max(fine, std::min(coarse, smallest / kBandsPerSmallestPiece)));
    m_bandCount = int(problem.width / m_band); // and a last band of the rest, if any

    m_profiles.resize(problem.types.size());
    for (size_t t = 0; t < problem.types.size(); ++t)
        for (const Variant &v : problem.types[t].variants)
            m_profiles[t].push_back(profileOf(v.path, v.height));
}

BandFill::Profile BandFill::profileOf(const Path &path, cInt height) const
{
    Profile profile;
    const int bands = int(std::max<cInt>(1, ceilDiv(height, m_band)));
    profile.left.assign(size_t(bands), std::numeric_limits<cInt>::max());
    profile.right.assign(size_t(bands), std::numeric_limits<cInt>::min());
    // The outline within a band is bounded by the pieces of its edges that lie in the band, so
    // their ends give the span (rounded outward, exactly).
    const auto cover = [&](int band, cInt left, cInt right) {
        if (band < 0 || band >= bands)
            return;
        profile.left[size_t(band)] = std::min(profile.left[size_t(band)], left);
        profile.right[size_t(band)] = std::max(profile.right[size_t(band)], right);
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const IntPoint &a = path[i];
        const IntPoint &b = path[(i + 1) % path.size()];
        const IntPoint &low = a.Y <= b.Y ? a : b;
        const IntPoint &high = a.Y <= b.Y ? b : a;
        const int first = int(floorDiv(low.Y, m_band));
        const int last = int(std::min<cInt>(floorDiv(high.Y, m_band), bands - 1));
        for (int band = first; band <= last; ++band) {
            if (high.Y == low.Y) {
                cover(band, std::min(a.X, b.X), std::max(a.X, b.X));
                continue;
            }
            for (const cInt y : { std::max(low.Y, cInt(band) * m_band),
                                  std::min(high.Y, cInt(band + 1) * m_band) }) {
                const __int128 num = __int128(y - low.Y) * (high.X - low.X);
                const __int128 den = high.Y - low.Y;
                __int128 down = num / den;
                if (num % den != 0 && num < 0)
                    --down;
                const __int128 up = num % den != 0 ? down + 1 : down;
                cover(band, low.X + cInt(down), low.X + cInt(up));
            }
        }
    }
    return profile;
}

void BandFill::takeObstacles()
{
    // An obstacle lies at any height: its outline is cut into the bands where it lies.
    for (int i = m_problem.movable; i < int(m_problem.pieces.size()); ++i) {
        const StripPiece &piece = m_problem.pieces[size_t(i)];
        const Variant &v = m_problem.types[size_t(piece.type)].variants.front();
        const int first = int(floorDiv(piece.y, m_band));
        const cInt shift = piece.y - cInt(first) * m_band;
        Path moved = v.path;
        for (IntPoint &p : moved) {
            p.X += piece.x;
            p.Y += shift;
        }
        Profile profile = profileOf(moved, v.height + shift);
        const int room = int(m_taken.size()) - first;
        if (room <= 0)
            continue;
        if (int(profile.left.size()) > room) {
            profile.left.resize(size_t(room));
            profile.right.resize(size_t(room));
        }
        take(profile, first, 0);
    }
}

cInt BandFill::leastX(const Profile &profile, int start, cInt bound) const
{
    // Push x past every taken span that one of the piece's spans would cut into, until none
    // does; each push passes a span's end, so this ends.
    const int bands = int(profile.left.size());
    cInt x = 0;
    bool pushed = true;
    while (pushed && x < bound) {
        pushed = false;
        for (int r = 0; r < bands && x < bound; ++r) {
            const cInt left = profile.left[size_t(r)], right = profile.right[size_t(r)];
            if (left > right)
                continue;
            const std::vector<Span> &taken = m_taken[size_t(start + r)];
            // The first span that ends after the piece's span begins; touching is allowed.
            const auto next
                = std::upper_bound(taken.begin(), taken.end(), x + left,
                                   [](cInt from, const Span &span) { return from < span.to; });
            if (next == taken.end() || next->from >= x + right)
                continue;
            // Past the gaps too narrow for this span at once.
            auto before = next;
            for (auto after = before + 1;
                 after != taken.end() && after->from - before->to < right - left; ++after)
                before = after;
            x = before->to - left;
            pushed = true;
        }
    }
    return x;
}

void BandFill::take(const Profile &profile, int start, cInt x)
{
    for (size_t r = 0; r < profile.left.size(); ++r) {
        if (profile.left[r] > profile.right[r])
            continue;
        std::vector<Span> &taken = m_taken[size_t(start) + r];
        Span span { x + profile.left[r], x + profile.right[r] };
        // Merge with the spans it touches, so that the list stays apart and in order.
        auto first = std::lower_bound(taken.begin(), taken.end(), span.from,
                                      [](const Span &s, cInt from) { return s.to < from; });
        auto last = first;
        while (last != taken.end() && last->from <= span.to) {
            span.from = std::min(span.from, last->from);
            span.to = std::max(span.to, last->to);
            ++last;
        }
        first = taken.erase(first, last);
        taken.insert(first, span);
    }
}

bool BandFill::pack(const std::vector<int> &order, const std::vector<int> &variants,
                    bool chooseTurns, Layout &out, const std::atomic<bool> &stop)
{
    m_taken.assign(size_t(m_bandCount) + 1, {});
    takeObstacles();
    out.placed = fixedPlacements(m_problem);
    out.placed.reserve(out.placed.size() + order.size());
    out.turnsChosen = chooseTurns;
    for (const int piece : order) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const int type = m_problem.pieces[size_t(piece)].type;
        const auto &typeVariants = m_problem.types[size_t(type)].variants;
        Placed best;
        best.piece = piece;
        cInt bestEnd = std::numeric_limits<cInt>::max();
        int bestStart = 0;
        const int first = chooseTurns ? 0 : variants[size_t(piece)];
        const int last = chooseTurns ? int(typeVariants.size()) - 1 : first;
        for (int v = first; v <= last; ++v) {
            const Variant &variant = typeVariants[size_t(v)];
            const Profile &profile = m_profiles[size_t(type)][size_t(v)];
            // Every band the piece covers lies on the film: start * band + height <= width.
            const int lastStart = int((m_problem.width - variant.height) / m_band);
            for (int start = 0; start <= lastStart; ++start) {
                const cInt bound = bestEnd == std::numeric_limits<cInt>::max()
                    ? bestEnd
                    : bestEnd - variant.width;
                const cInt x = leastX(profile, start, bound);
                if (x < bound) {
                    bestEnd = x + variant.width;
                    best.variant = v;
                    best.x = x;
                    best.y = cInt(start) * m_band;
                    bestStart = start;
                }
            }
        }
        if (bestEnd == std::numeric_limits<cInt>::max())
            return false;
        take(m_profiles[size_t(type)][size_t(best.variant)], bestStart, best.x);
        out.placed.push_back(best);
    }
    measure(m_problem, out);
    return true;
}

} // namespace Orvix::Placement::Strip
