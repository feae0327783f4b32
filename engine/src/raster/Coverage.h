#pragma once
// Triangles' coverage, exactly as pixman adds it to an a8 mask, worked out a
// row at a time (see coverTriangles).

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "raster/PixelMath.h"

namespace engine::raster {

/// The coverage of `tris` over a w x h box at offset (xOff, yOff), exactly
/// as pixman_add_triangles adds it to a clear a8 mask, handed out a row at a
/// time: `sink.row(y)` gives the w bytes row y's coverage goes into, and
/// `sink.done(y)` is told once they are there. Rows that nothing covers are
/// not handed out. Its steps:
/// each triangle split into pixman's two trapezoids, their edges walked with
/// pixman's own edge functions over its sample grid of 15 rows by 17
/// columns a pixel, and every sample row's span adding its samples to the
/// pixels it crosses, saturating at 255. Pixman walks one trapezoid at a
/// time down the whole mask, adding each span's partial pixels and its run
/// of whole ones; a radial wipe's fan of long slices spent most of its
/// frame there. Here the mask is walked row by row, every edge over the row
/// adding what it starts or ends as two differences to one row of sums held
/// in cache, which is then summed once a pixel into the mask; the edges two
/// slices of a fan share cancel out and are never walked.
template <class RowSink>
void coverTriangles(int w, int h, int xOff, int yOff, std::span<const pixman_triangle_t> tris, RowSink&& sink) {
    // The a8 sample grid (pixman's for 8 bits a pixel).
    constexpr int kBpp = 8;
    constexpr int kColumns = 17;  // samples across a pixel
    constexpr std::int32_t kStepSmall = pixman_fixed_1 / 15, kStepBig = pixman_fixed_1 - 14 * kStepSmall;
    constexpr std::int32_t kFirstRow = kStepBig / 2, kLastRow = kFirstRow + 14 * kStepSmall;
    constexpr std::int32_t kColumnStep = pixman_fixed_1 / kColumns;
    constexpr std::int32_t kFirstColumn = (pixman_fixed_1 - (kColumns - 1) * kColumnStep) / 2;
    // Samples of a pixel left of x (pixman's RENDER_SAMPLES_X).
    const auto samplesLeftOf = [](pixman_fixed_t x) { return ((x & 0xffff) + kFirstColumn) / kColumnStep; };
    if (w <= 0 || h <= 0) return;
    // Pixman takes the offsets as 16-bit values.
    const int xo = static_cast<std::int16_t>(xOff), yo = yOff;

    // A trapezoid being walked: its edges at sample row y, down to its last row b.
    struct Walk {
        pixman_edge_t l, r;
        pixman_fixed_t y, b;
    };
    thread_local std::vector<Walk> walks;
    walks.clear();
    // A trapezoid's span on a sample row adds, to each pixel, its samples
    // right of the left edge less those right of the right edge: summed over
    // trapezoids, that is a sum over edges, and an edge two neighbours share
    // (every inner edge of a fan) adds and takes away the same samples.
    // Pixman adds nothing where a span's ends have crossed, so only the
    // trapezoids whose edges never come within a few 1/65536 of each other
    // on a sample row go by their edges (the rest are walked whole, above):
    // their edges are pieces of lines, each with the rows it is on and +1
    // (a left edge) or -1, and a line's pieces from all trapezoids are
    // walked as one, over the rows where their sum is not zero.
    struct LinePiece {
        std::array<pixman_fixed_t, 4> line;  // upper end, then lower (as pixman orders them)
        pixman_fixed_t t, b;
        int sign;
    };
    thread_local std::vector<LinePiece> pieces;
    pieces.clear();
    const auto lineKey = [](const pixman_line_fixed_t& l) {
        const bool upFirst = l.p1.y < l.p2.y || (l.p1.y == l.p2.y && l.p1.x <= l.p2.x);
        const pixman_point_fixed_t &a = upFirst ? l.p1 : l.p2, &c = upFirst ? l.p2 : l.p1;
        return std::array<pixman_fixed_t, 4>{a.y, a.x, c.y, c.x};
    };
    // The line's x at y (both in the mask's 16.16), exactly enough for a margin of a few units.
    const auto lineX = [&](const pixman_line_fixed_t& l, pixman_fixed_t y) {
        const double y1 = double(l.p1.y) + 65536.0 * yo, y2 = double(l.p2.y) + 65536.0 * yo;
        const double x1 = double(l.p1.x) + 65536.0 * xo, x2 = double(l.p2.x) + 65536.0 * xo;
        return x1 + (double(y) - y1) * (x2 - x1) / (y2 - y1);
    };
    // Pixman's edges are within one unit of the true lines: a gap of four
    // leaves room for that on both and for the rounding of lineX.
    constexpr double kLooseGap = 4.0;
    const auto trapezoid = [&](const pixman_trapezoid_t& trap) {
        if (trap.left.p1.y == trap.left.p2.y || trap.right.p1.y == trap.right.p2.y || trap.bottom <= trap.top) return;
        pixman_fixed_t t = trap.top + pixman_int_to_fixed(yo);
        if (t < 0) t = 0;
        t = pixman_sample_ceil_y(t, kBpp);
        pixman_fixed_t b = trap.bottom + pixman_int_to_fixed(yo);
        if (pixman_fixed_to_int(b) >= h) b = pixman_int_to_fixed(h) - 1;
        b = pixman_sample_floor_y(b, kBpp);
        if (b < t) return;
        // The gap between the edges is linear in y: its least is at an end.
        const double gap =
            std::min(lineX(trap.right, t) - lineX(trap.left, t), lineX(trap.right, b) - lineX(trap.left, b));
        if (gap >= kLooseGap) {
            pieces.push_back({lineKey(trap.left), t, b, +1});
            pieces.push_back({lineKey(trap.right), t, b, -1});
            return;
        }
        Walk walk;
        walk.y = t;
        walk.b = b;
        pixman_line_fixed_edge_init(&walk.l, kBpp, t, &trap.left, xo, yo);
        pixman_line_fixed_edge_init(&walk.r, kBpp, t, &trap.right, xo, yo);
        walks.push_back(walk);
    };
    for (const pixman_triangle_t& tri : tris) {
        // Pixman's split: the top corner (the leftmost of equals), then its
        // left and right neighbours by the turn they make.
        const pixman_point_fixed_t *top = &tri.p1, *left = &tri.p2, *right = &tri.p3;
        const auto greaterY = [](const pixman_point_fixed_t* a, const pixman_point_fixed_t* c) {
            return a->y == c->y ? a->x > c->x : a->y > c->y;
        };
        if (greaterY(top, left)) std::swap(top, left);
        if (greaterY(top, right)) std::swap(top, right);
        const std::int64_t ax = std::int64_t(right->x) - top->x, ay = std::int64_t(right->y) - top->y;
        const std::int64_t bx = std::int64_t(left->x) - top->x, by = std::int64_t(left->y) - top->y;
        if (by * ax - ay * bx < 0) std::swap(left, right);
        pixman_trapezoid_t first{};
        first.top = top->y;
        first.left = {*top, *left};
        first.right = {*top, *right};
        first.bottom = right->y < left->y ? right->y : left->y;
        pixman_trapezoid_t second = first;
        if (right->y < left->y) {
            second.top = right->y;
            second.bottom = left->y;
            second.right = {*right, *left};
        } else {
            second.top = left->y;
            second.bottom = right->y;
            second.left = {*left, *right};
        }
        trapezoid(first);
        trapezoid(second);
    }
    // The sample rows after and before y.
    const auto nextRow = [&](pixman_fixed_t y) {
        return pixman_fixed_frac(y) == kLastRow ? y + kStepBig : y + kStepSmall;
    };
    const auto previousRow = [&](pixman_fixed_t y) {
        return pixman_fixed_frac(y) == kFirstRow ? y - kStepBig : y - kStepSmall;
    };
    // A line walked over sample rows y to b, adding its samples `times` over.
    struct EdgeRun {
        pixman_edge_t e;
        pixman_fixed_t y, b;
        int times;
    };
    thread_local std::vector<EdgeRun> runs;
    runs.clear();
    std::sort(pieces.begin(), pieces.end(), [](const LinePiece& a, const LinePiece& c) { return a.line < c.line; });
    thread_local std::vector<std::pair<pixman_fixed_t, int>> changes;
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t j = i;
        changes.clear();
        for (; j < pieces.size() && pieces[j].line == pieces[i].line; ++j) {
            changes.emplace_back(pieces[j].t, pieces[j].sign);
            changes.emplace_back(nextRow(pieces[j].b), -pieces[j].sign);
        }
        std::sort(changes.begin(), changes.end());
        const std::array<pixman_fixed_t, 4>& k = pieces[i].line;
        const pixman_line_fixed_t line{{k[1], k[0]}, {k[3], k[2]}};
        int times = 0;
        for (std::size_t c = 0; c < changes.size();) {
            const pixman_fixed_t from = changes[c].first;
            for (; c < changes.size() && changes[c].first == from; ++c) times += changes[c].second;
            if (times != 0 && c < changes.size()) {
                EdgeRun run;
                run.y = from;
                run.b = previousRow(changes[c].first);
                run.times = times;
                pixman_line_fixed_edge_init(&run.e, kBpp, from, &line, xo, yo);
                runs.push_back(run);
            }
        }
        i = j;
    }
    if (walks.empty() && runs.empty()) return;
    std::sort(walks.begin(), walks.end(), [](const Walk& a, const Walk& c) { return a.y < c.y; });
    std::sort(runs.begin(), runs.end(), [](const EdgeRun& a, const EdgeRun& c) { return a.y < c.y; });

    // Pixman's step of an edge to the next sample row, without its branch:
    // whether the error carries is a coin toss on a sloped edge, and the
    // missed guesses cost more than the rest of the sample row.
    // `big`: the step across the gap between a pixel's last sample row and
    // the next pixel's first.
    const auto step = [](pixman_edge_t& e, bool big) {
        e.x += big ? e.stepx_big : e.stepx_small;
        e.e += big ? e.dx_big : e.dx_small;
        const std::int32_t carry = -std::int32_t(e.e > 0);
        e.e -= e.dy & carry;
        e.x += e.signdx & carry;
    };
    // A trapezoid's or an edge run's sample rows within the current pixel
    // row, from y on, as pixman steps them: `add` takes each row's samples,
    // `advance(big)` steps the edges to the next row. True once row b is done.
    const auto sampleRows = [&](pixman_fixed_t& y, pixman_fixed_t b, auto&& add, auto&& advance) {
        for (;;) {
            add();
            if (y == b) return true;
            const bool big = pixman_fixed_frac(y) == kLastRow;
            advance(big);
            y += big ? kStepBig : kStepSmall;
            if (big) return false;
        }
    };
    // Walks each active item (`walked` says whether it is done) and drops those done.
    const auto walkActive = [](std::vector<std::size_t>& list, auto&& walked) {
        for (std::size_t k = 0; k < list.size();) {
            if (walked(list[k])) {
                list[k] = list.back();
                list.pop_back();
            } else {
                ++k;
            }
        }
    };
    // A pixel takes at most 255 from each trapezoid over it, and a
    // difference at most twice that: 32 bits hold millions of them. The
    // sums run from pixel -1, where an edge left of the mask puts what it
    // adds to every pixel, to pixel w, past the last, where an edge right of
    // it puts what it adds to none.
    thread_local std::vector<std::int32_t> sums;
    sums.assign(static_cast<std::size_t>(w) + 2, 0);
    thread_local std::vector<std::size_t> active, activeRuns;
    active.clear();
    activeRuns.clear();
    std::size_t next = 0, nextRun = 0;
    const int firstY = std::min(walks.empty() ? h : pixman_fixed_to_int(walks.front().y),
                                runs.empty() ? h : pixman_fixed_to_int(runs.front().y));
    for (int y = std::max(firstY, 0); y < h; ++y) {
        while (next < walks.size() && pixman_fixed_to_int(walks[next].y) == y) active.push_back(next++);
        while (nextRun < runs.size() && pixman_fixed_to_int(runs[nextRun].y) == y) activeRuns.push_back(nextRun++);
        if (active.empty() && activeRuns.empty()) {
            if (next == walks.size() && nextRun == runs.size()) break;
            continue;
        }
        std::int32_t* row = sums.data() + 1;
        walkActive(activeRuns, [&](std::size_t i) {
            EdgeRun& run = runs[i];
            return sampleRows(
                run.y, run.b,
                [&] {
                    const int xi = pixman_fixed_to_int(run.e.x), xs = samplesLeftOf(run.e.x);
                    row[std::clamp(xi, -1, w)] += run.times * (kColumns - xs);
                    row[std::clamp(xi + 1, -1, w)] += run.times * xs;
                },
                [&](bool big) { step(run.e, big); });
        });
        walkActive(active, [&](std::size_t i) {
            Walk& walk = walks[i];
            return sampleRows(
                walk.y, walk.b,
                [&] {
                    pixman_fixed_t lx = walk.l.x, rx = walk.r.x;
                    if (lx < 0) lx = 0;
                    // Beyond the right edge: the last pixel, wholly covered.
                    if (pixman_fixed_to_int(rx) >= w) rx = pixman_int_to_fixed(w) - 1;
                    if (rx <= lx) return;
                    const int lxi = pixman_fixed_to_int(lx), rxi = pixman_fixed_to_int(rx);
                    const int lxs = samplesLeftOf(lx), rxs = samplesLeftOf(rx);
                    // The samples from lx to rx as differences: pixel lxi takes
                    // those right of lx, the ones up to rxi all, rxi those left of rx.
                    row[lxi] += kColumns - lxs;
                    row[lxi + 1] += lxs;
                    row[rxi] += rxs - kColumns;
                    row[rxi + 1] -= rxs;
                },
                [&](bool big) {
                    step(walk.l, big);
                    step(walk.r, big);
                });
        });
        std::uint8_t* out = sink.row(y);
        std::int32_t total = row[-1];
        row[-1] = 0;
        for (int x = 0; x < w;) {
#ifdef __SSE2__
            // Sixteen pixels where no edge adds or takes anything (inside a
            // fan's slice, or outside it) take the same `total`.
            if (x + 16 <= w && total >= 0) {
                const auto at = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + k)); };
                const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(4)), _mm_or_si128(at(8), at(12)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                     _mm_set1_epi8(static_cast<char>(std::min<std::int32_t>(255, total))));
                    x += 16;
                    continue;
                }
            }
#endif
            total += row[x];
            row[x] = 0;
            out[x] = static_cast<std::uint8_t>(std::min<std::int32_t>(255, total));
            ++x;
        }
        row[w] = 0;
        sink.done(y);
    }
}

}  // namespace engine::raster
