#include "engine/Texture2D.h"

#include <pixman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "engine/BackgroundWork.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace engine {

/// A picture file's bytes on their way to pixels. The engine thread and at
/// most one worker share it; whoever comes first decodes, the other waits
/// (the engine thread) or leaves (the worker).
struct Texture2D::PendingDecode {
    enum class State { Waiting, Running, Done };

    /// Why a decode gave no picture.
    enum class Failure { None, Unreadable, NotPng };

    std::mutex mutex;
    std::condition_variable done;
    State state = State::Waiting;
    std::vector<std::uint8_t> bytes;
    // A picture loaded from its header alone: the file to read when the
    // pixels are wanted (empty while `bytes` holds the file).
    std::string path;
    Image image;  // empty when the data failed to decode
    Failure failure = Failure::None;

    /// Decodes if nobody has started yet; true when this call did the work.
    bool decodeIfWaiting() {
        {
            std::lock_guard lock(mutex);
            if (state != State::Waiting) return false;
            state = State::Running;
        }
        // No log from here: a worker must not write to the log, and the
        // engine thread logs once it takes the result.
        Failure failed = Failure::None;
        Image decoded;
        if (!path.empty()) {
            // Read only now: the file may have gone or changed since its
            // header was read; the engine thread says so when it takes this.
            if (const auto read = FileSystem::readFileQuietly(path))
                decoded = decodeQuietly(*read);
            else
                failed = Failure::Unreadable;
        } else {
            decoded = decodeQuietly(bytes);
        }
        if (failed == Failure::None && decoded.empty()) failed = Failure::NotPng;
        {
            std::lock_guard lock(mutex);
            image = std::move(decoded);
            failure = failed;
            bytes = {};
            state = State::Done;
        }
        done.notify_all();
        return true;
    }

    static Image decodeQuietly(std::span<const std::uint8_t> data);
};

// --- constants ----------------------------------------------------------------

namespace {
/// Largest side of a texture in pixels (a render target or picture beyond
/// it is a mistake, and its memory would be absurd).
constexpr int kMaxTextureSide = 16384;

// --- internal functions ---------------------------------------------------------

pixman_image_t* wrapPixels(std::uint32_t* pixels, int width, int height) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels, width * 4);
}

bool validSize(int width, int height) {
    // The upper limit also keeps later arithmetic in range: 16384 x 16384 is 268435456 pixels,
    // which fits an int.
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide;
}

/// (c t + 127) / 255 for one channel. For every x = c t + 127 of 8-bit c
/// and t (at most 65152), x / 255 is (x + 1 + (x >> 8)) >> 8: adds and
/// shifts, which every SIMD unit has (WebAssembly has no high-half multiply
/// for the usual reciprocal).
inline unsigned tintChannel(unsigned c, unsigned t) {
    const unsigned x = c * t + 127u;
    return (x + 1u + (x >> 8)) >> 8;
}

std::uint32_t tintPixel(std::uint32_t p, unsigned tr, unsigned tg, unsigned tb) {
    return (p & 0xff000000u) | (tintChannel((p >> 16) & 0xffu, tr) << 16) | (tintChannel((p >> 8) & 0xffu, tg) << 8) |
           tintChannel(p & 0xffu, tb);
}

/// The longest run of opaque texels in a row of `width`, [first, end)
/// (empty when there is none).
Texture2D::InkSpan longestOpaqueRun(const std::uint32_t* row, int width) {
    Texture2D::InkSpan best{};
    int x = 0;
    while (x < width) {
        while (x < width && row[x] < 0xff000000u) ++x;
        const int first = x;
        while (x < width && row[x] >= 0xff000000u) ++x;
        if (x - first > best.end - best.first) best = {first, x};
    }
    return best;
}
}  // namespace

// --- public functions -------------------------------------------------------------

namespace {
std::atomic<bool> g_decodeAhead{true};
}

Image Texture2D::PendingDecode::decodeQuietly(std::span<const std::uint8_t> data) {
    return Image::fromPngQuietly(data);
}

void Texture2D::setDecodeAhead(bool on) { g_decodeAhead.store(on, std::memory_order_relaxed); }

bool Texture2D::decodeAhead() { return g_decodeAhead.load(std::memory_order_relaxed); }

Texture2D* Texture2D::createWithFile(const std::string& nameOrPath) {
    // A picture that is not decoded ahead is often never decoded at all (a
    // headless run composites only its shots): its header and end chunk are
    // enough to size it, and the rest is read only if its pixels are wanted.
    if (!decodeAhead() && !nameOrPath.empty()) {
        const auto ends = FileSystem::readAssetEnds(nameOrPath, Image::kPngHeadBytes, Image::kPngTailBytes);
        const auto size = ends ? Image::pngEnds(ends->head, ends->tail) : std::nullopt;
        if (size && validSize(size->first, size->second)) {
            auto pending = std::make_shared<PendingDecode>();
            pending->path = FileSystem::fullPath(nameOrPath);
            return waitingForPixels(nameOrPath, size->first, size->second, std::move(pending));
        }
        // Anything else is read whole below, which refuses it or finds it a
        // picture after all, with the log lines it always had.
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (!nameOrPath.empty()) bytes = FileSystem::readAsset(nameOrPath);
    const auto size = bytes ? Image::pngSize(*bytes) : std::nullopt;
    if (!bytes || !size || !validSize(size->first, size->second) || !Image::pngLooksWhole(*bytes)) {
        // Missing, damaged or refused: decoding at once gives the same
        // picture, or the same single log line and nullptr, as it always has.
        Image image = Image::fromFile(nameOrPath);
        if (image.empty()) return nullptr;
        return createWithImage(std::move(image), nameOrPath);
    }
    auto pending = std::make_shared<PendingDecode>();
    pending->bytes = std::move(*bytes);
    Texture2D* t = waitingForPixels(nameOrPath, size->first, size->second, std::move(pending));
    if (decodeAhead()) t->decodeSoon();
    return t;
}

Texture2D* Texture2D::waitingForPixels(const std::string& name, int width, int height,
                                       std::shared_ptr<PendingDecode> pending) {
    auto* t = new Texture2D();
    t->m_fileName = name;
    t->m_width = width;
    t->m_height = height;
    t->m_version = nextVersion();
    t->m_pending = std::move(pending);
    return autoreleased(t);
}

Texture2D* Texture2D::createWithImage(const Image& image, const std::string& fileName) {
    return createWithImage(Image(image), fileName);
}

Texture2D* Texture2D::createWithImage(Image&& image, const std::string& fileName) {
    if (image.empty()) return nullptr;
    auto* t = new Texture2D();
    t->m_fileName = fileName;
    const int w = image.width();
    const int h = image.height();
    return autoreleasedIfInit(t, t->initWithPixels(image.releasePixels(), w, h));
}

void Texture2D::decodeSoon() const {
    if (!m_pending || m_decodePosted) return;
    m_decodePosted = true;
    // The worker holds the decode only weakly: a texture dropped before its
    // turn costs nothing.
    std::weak_ptr<PendingDecode> weak = m_pending;
    const bool posted = BackgroundWork::post([weak] {
        if (const auto job = weak.lock()) job->decodeIfWaiting();
    });
    // Without workers (a browser build without threads) the picture is
    // decoded now, while its scene is being built, rather than in the first
    // frame that shows it, which may be a touch's.
    if (!posted) ensurePixels();
}

void Texture2D::finishDecode() const {
    const std::shared_ptr<PendingDecode> job = std::move(m_pending);
    m_pending.reset();
    if (!job->decodeIfWaiting()) {
        std::unique_lock lock(job->mutex);
        job->done.wait(lock, [&] { return job->state == PendingDecode::State::Done; });
    }
    Image image;
    PendingDecode::Failure failure = PendingDecode::Failure::None;
    {
        std::lock_guard lock(job->mutex);
        image = std::move(job->image);
        failure = job->failure;
    }
    auto* self = const_cast<Texture2D*>(this);  // pixels arriving late are still this texture's own
    const int w = m_width;
    const int h = m_height;
    const bool valid = image.width() == w && image.height() == h;
    const std::string key = "Image:" + m_fileName;
    const std::string quoted = "\"" + m_fileName + "\"";
    if (failure == PendingDecode::Failure::Unreadable)
        logOnce(key, "Image: cannot read picture " + quoted + " any more; it stays transparent");
    else if (!valid && !image.empty())
        logOnce(key, "Image: picture " + quoted + " changed since it was loaded (" + std::to_string(image.width()) +
                         " x " + std::to_string(image.height()) + " pixels, was " + std::to_string(w) + " x " +
                         std::to_string(h) + "); it stays transparent");
    else if (!valid)
        logOnce(key, "Image: picture " + quoted + " is not a valid PNG");
    // The size was checked when the header was read, so only a lack of
    // memory for pixman's view can refuse the pixels; the texture then
    // draws nothing, as one that failed to load.
    if (!self->initWithPixels(
            valid ? image.releasePixels() : std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h), 0u), w, h))
        logOnce("Texture2D:" + m_fileName, "Texture2D: no room for the pixels of \"" + m_fileName + "\"");
}

Texture2D* Texture2D::createWithPixels(std::span<const std::uint32_t> pixels, int width, int height) {
    // The sides are checked first, so a negative one never reaches the unsigned product.
    if (!validSize(width, height) ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        log("Texture2D: %zu pixels do not make a %dx%d texture", pixels.size(), width, height);
        return nullptr;
    }
    auto* t = new Texture2D();
    return autoreleasedIfInit(
        t, t->initWithPixels(std::vector<std::uint32_t>(pixels.begin(), pixels.end()), width, height));
}

Texture2D* Texture2D::createEmpty(int width, int height, PixelFormat format) {
    if (!validSize(width, height)) {
        log("Texture2D: cannot make an empty %dx%d texture", width, height);
        return nullptr;
    }
    auto* t = new Texture2D();
    t->m_format = format;
    const std::uint32_t fill = (format == PixelFormat::RGB888 || format == PixelFormat::RGB565) ? 0xff000000u : 0u;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    auto memory = PixelMemory::zeroed(count);
    // Zeroed memory is mapped in only where first written. A run that draws
    // its frames (pictures decoded ahead) writes it all now, while the scene
    // is built, and not in the touch that first draws into the canvas (the
    // share's tap took a millisecond more for it); a headless run that draws
    // nothing never touches it.
    if (memory && (fill != 0u || decodeAhead())) std::fill(memory->data(), memory->data() + count, fill);
    if (!memory || !t->initWithMemory(std::move(*memory), width, height)) {
        delete t;
        return nullptr;
    }
    t->m_known = {true, fill, 0, 0, 0, 0};
    return autoreleased(t);
}

std::uint64_t Texture2D::nextVersion() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Texture2D::~Texture2D() {
    // A decode still running on a worker finishes into a state nobody
    // reads any more; it holds nothing of ours.
    m_pending.reset();
    dropTintedCopies();
    if (m_image) pixman_image_unref(m_image);
}

bool Texture2D::initWithPixels(std::vector<std::uint32_t> pixels, int width, int height) {
    return initWithMemory(PixelMemory(std::move(pixels)), width, height);
}

bool Texture2D::initWithMemory(PixelMemory pixels, int width, int height) {
    if (!validSize(width, height) || pixels.size() != static_cast<std::size_t>(width) * height) return false;
    pixman_image_t* image = wrapPixels(pixels.data(), width, height);
    if (!image) return false;
    dropTintedCopies();
    if (m_image) pixman_image_unref(m_image);
    // The pixman image points into the memory's buffer; moving the memory
    // keeps the buffer where it is.
    m_pixels = std::move(pixels);
    m_image = image;
    m_width = width;
    m_height = height;
    m_known = {};
    m_version = nextVersion();
    return true;
}

Texture2D::PixelMemory::PixelMemory(std::vector<std::uint32_t> pixels)
    : m_vector(std::move(pixels)), m_data(m_vector.data()), m_size(m_vector.size()) {}

std::optional<Texture2D::PixelMemory> Texture2D::PixelMemory::zeroed(std::size_t count) {
    auto* data = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
    if (!data) return std::nullopt;
    PixelMemory memory;
    memory.m_data = data;
    memory.m_size = count;
    return memory;
}

Texture2D::PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : m_vector(std::move(other.m_vector)), m_data(other.m_data), m_size(other.m_size) {
    other.m_vector.clear();
    other.m_data = nullptr;
    other.m_size = 0;
}

Texture2D::PixelMemory& Texture2D::PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this == &other) return *this;
    if (m_vector.empty()) std::free(m_data);
    m_vector = std::move(other.m_vector);
    m_data = other.m_data;
    m_size = other.m_size;
    other.m_vector.clear();
    other.m_data = nullptr;
    other.m_size = 0;
    return *this;
}

Texture2D::PixelMemory::~PixelMemory() {
    if (m_vector.empty()) std::free(m_data);
}

bool Texture2D::hasAlpha() const { return m_format == PixelFormat::RGBA8888 || m_format == PixelFormat::RGBA4444; }

const std::vector<Texture2D::InkSpan>* Texture2D::inkBands() const {
    ensurePixels();
    const int bands = (m_height + kInkBandRows - 1) / kInkBandRows;
    if (m_known.valid && m_known.colour == 0u) {
        // A cleared canvas: clear all over but for the box drawn into since.
        const KnownFill& k = m_known;
        m_ink.assign(static_cast<std::size_t>(bands), InkSpan{});
        if (k.x1 > k.x0 && k.y1 > k.y0)
            for (int b = k.y0 / kInkBandRows; b <= (k.y1 - 1) / kInkBandRows; ++b)
                m_ink[static_cast<std::size_t>(b)] = {k.x0, k.x1};
        m_inkVersion = ~std::uint64_t(0);  // made afresh each time: the box grows without a new version
        return &m_ink;
    }
    // A render target is drawn into frame after frame (a transition's grab,
    // drawn twice a frame by the page turn): only its known fill says.
    if (m_drawnInto) return nullptr;
    if (m_inkVersion != m_version) {
        m_inkVersion = m_version;
        m_inkKnown = false;
        m_ink.clear();
        return nullptr;  // asked once: a picture drawn into every frame is not worth a scan
    }
    if (m_inkKnown) return &m_ink;
    m_ink.assign(static_cast<std::size_t>(bands), InkSpan{});
    m_solid.assign(static_cast<std::size_t>(bands), InkSpan{});
    const std::uint32_t* px = m_pixels.data();
    const auto width = static_cast<std::size_t>(m_width);
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* row = px + static_cast<std::size_t>(y) * width;
        const auto band = static_cast<std::size_t>(y / kInkBandRows);
        // The band's opaque span: the row's longest opaque run, narrowed to
        // what the band's rows so far have in common.
        const InkSpan run = longestOpaqueRun(row, m_width);
        InkSpan& solid = m_solid[band];
        if (y % kInkBandRows == 0)
            solid = run;
        else
            solid = {std::max(solid.first, run.first), std::min(solid.end, run.end)};
        InkSpan& span = m_ink[band];
        int first = 0;
        while (first < m_width && row[first] == 0u) ++first;
        if (first == m_width) continue;
        int end = m_width;
        while (row[end - 1] == 0u) --end;
        if (span.end <= span.first) {
            span = {first, end};
        } else {
            span.first = std::min(span.first, first);
            span.end = std::max(span.end, end);
        }
    }
    m_inkKnown = true;
    return &m_ink;
}

const std::vector<Texture2D::InkSpan>* Texture2D::solidBands() const {
    return !m_pending && !m_drawnInto && m_inkKnown && m_inkVersion == m_version ? &m_solid : nullptr;
}

bool Texture2D::isOpaque() const {
    ensurePixels();
    if (m_opaqueVersion == m_version) return m_opaque;
    // A block at a time, so the test vectorises and a translucent picture
    // stops early.
    constexpr std::size_t kBlock = 256;
    const std::uint32_t* p = m_pixels.data();
    const std::size_t n = m_pixels.size();
    bool opaque = n > 0;
    for (std::size_t at = 0; at < n && opaque; at += kBlock) {
        std::uint32_t all = 0xffffffffu;
        for (std::size_t i = at, end = std::min(n, at + kBlock); i < end; ++i) all &= p[i];
        opaque = (all >> 24) == 0xffu;
    }
    m_opaque = opaque;
    m_opaqueVersion = m_version;
    return opaque;
}

std::uint32_t Texture2D::pixel(int x, int y) const {
    ensurePixels();
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

std::uint32_t* Texture2D::mutableData() {
    ensurePixels();
    pixelsChanged();
    return m_pixels.data();
}

void Texture2D::pixelsChanged() {
    m_known = {};  // written who knows where
    m_version = nextVersion();
    dropTintedCopies();
}

void Texture2D::noteDrawn(int x0, int y0, int x1, int y1) {
    m_drawnInto = true;
    if (!m_known.valid) return;
    x0 = std::clamp(x0, 0, m_width);
    x1 = std::clamp(x1, 0, m_width);
    y0 = std::clamp(y0, 0, m_height);
    y1 = std::clamp(y1, 0, m_height);
    if (x1 <= x0 || y1 <= y0) return;
    KnownFill& k = m_known;
    if (k.x1 <= k.x0) {
        k.x0 = x0, k.y0 = y0, k.x1 = x1, k.y1 = y1;
        return;
    }
    k.x0 = std::min(k.x0, x0), k.y0 = std::min(k.y0, y0), k.x1 = std::max(k.x1, x1), k.y1 = std::max(k.y1, y1);
}

void Texture2D::pixelsDrawn(bool allOpaque) {
    m_drawnInto = true;
    m_version = nextVersion();
    dropTintedCopies();
    if (allOpaque) {
        m_opaque = true;
        m_opaqueVersion = m_version;
    }
}

void Texture2D::fill(std::uint32_t argb) {
    ensurePixels();
    std::uint32_t* px = m_pixels.data();
    const auto width = static_cast<std::size_t>(m_width);
    if (m_known.valid && m_known.colour == argb) {
        if (m_known.x1 <= m_known.x0) return;  // already so: nothing changes
        for (int y = m_known.y0; y < m_known.y1; ++y) {
            std::uint32_t* row = px + static_cast<std::size_t>(y) * width;
            std::fill(row + m_known.x0, row + m_known.x1, argb);
        }
    } else {
        std::fill(px, px + width * static_cast<std::size_t>(m_height), argb);
    }
    m_known = {true, argb, 0, 0, 0, 0};
    m_version = nextVersion();
    dropTintedCopies();
}

bool Texture2D::reloadFromFile() {
    if (m_fileName.empty()) return true;
    Image image = Image::fromFile(m_fileName);
    if (image.empty()) {
        ensurePixels();  // the old pixels are kept, so they must be there
        log("Texture2D: cannot reload \"%s\"; keeping the old pixels", m_fileName.c_str());
        return false;
    }
    const int w = image.width();
    const int h = image.height();
    m_pending.reset();  // the file's pixels as they are now win over an older decode
    return initWithPixels(image.releasePixels(), w, h);
}

pixman_image* Texture2D::tintedImage(Color3B tint) const {
    ensurePixels();
    if (tint == Color3B::white() || !m_image) return m_image;
    for (auto it = m_tinted.begin(); it != m_tinted.end(); ++it) {
        if (it->tint == tint && it->version == m_version) {
            m_tinted.splice(m_tinted.begin(), m_tinted, it);  // most recently used first
            return m_tinted.front().image;
        }
    }
    const auto full = [&] {
        const std::size_t n = m_tinted.size();
        return n >= kMaxSmallTintedCopies || (n >= kMaxTintedCopies && (n + 1) * memoryBytes() > kSmallTintedCopyBytes);
    };
    while (!m_tinted.empty() && full()) {
        if (m_tinted.back().image) pixman_image_unref(m_tinted.back().image);
        m_tinted.pop_back();
    }
    TintedCopy copy;
    copy.tint = tint;
    copy.version = m_version;
    copy.pixels.resize(m_pixels.size());
    tintPixels(m_pixels.data(), copy.pixels.data(), m_pixels.size(), tint);
    copy.image = wrapPixels(copy.pixels.data(), m_width, m_height);
    if (!copy.image) return m_image;
    m_tinted.push_front(std::move(copy));
    return m_tinted.front().image;
}

void Texture2D::tintPixels(const std::uint32_t* from, std::uint32_t* to, std::size_t count, Color3B tint) {
    std::size_t i = 0;
#ifdef __SSE2__
    // Two pixels a half, a channel a sixteen-bit lane; alpha times 255 comes
    // back as it was.
    const __m128i factors = _mm_setr_epi16(short(tint.b), short(tint.g), short(tint.r), 255, short(tint.b),
                                           short(tint.g), short(tint.r), 255);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
    const auto tint4 = [&](__m128i lanes) {
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(lanes, factors), half);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packus_epi16(tint4(_mm_unpacklo_epi8(p, zero)), tint4(_mm_unpackhi_epi8(p, zero))));
    }
#endif
    for (; i < count; ++i) to[i] = tintPixel(from[i], tint.r, tint.g, tint.b);
}

const std::uint32_t* Texture2D::framedRegion(int x, int y, int w, int h, int border, RegionInk* ink,
                                             Frame frame) const {
    ensurePixels();
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || border < 0 || x > m_width - w || y > m_height - h) return nullptr;
    const std::size_t stride = static_cast<std::size_t>(w) + 2 * static_cast<std::size_t>(border);
    const std::size_t corner = static_cast<std::size_t>(border) * stride + static_cast<std::size_t>(border);
    FramedRegion& f = m_framed[frame == Frame::Edges ? 1 : 0];
    if (f.border == border && f.x == x && f.y == y && f.w == w && f.h == h && f.version == m_version) {
        if (ink) *ink = f.ink;
        return f.pixels.data() + corner;
    }
    f.pixels.assign(stride * (static_cast<std::size_t>(h) + 2 * static_cast<std::size_t>(border)), 0u);
    std::size_t clear = 0;
    RegionInk found;
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* from =
            m_pixels.data() + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(m_width) + x;
        std::uint32_t* to = f.pixels.data() + corner + static_cast<std::size_t>(row) * stride;
        std::copy(from, from + w, to);
        if (frame == Frame::Edges) {
            std::fill(to - border, to, from[0]);
            std::fill(to + w, to + w + border, from[w - 1]);
        }
        clear += static_cast<std::size_t>(std::count(from, from + w, 0u));
        // The row's first and last texels that are not clear bound all of
        // its own along each of the four directions.
        int first = 0, last = w - 1;
        while (first < w && from[first] == 0u) ++first;
        if (first == w) continue;
        while (from[last] == 0u) --last;
        if (!found.any) {
            found.any = true;
            found.colMin = found.sumMin = found.diffMin = std::numeric_limits<int>::max();
            found.colMax = found.sumMax = found.diffMax = std::numeric_limits<int>::min();
            found.rowMin = row;
        }
        found.rowMax = row;
        found.colMin = std::min(found.colMin, first);
        found.colMax = std::max(found.colMax, last);
        found.sumMin = std::min(found.sumMin, first + row);
        found.sumMax = std::max(found.sumMax, last + row);
        found.diffMin = std::min(found.diffMin, first - row);
        found.diffMax = std::max(found.diffMax, last - row);
    }
    if (frame == Frame::Edges) {
        // The rows above and below repeat the first and last rows, their
        // repeated ends included (the corners take the corner texels).
        std::uint32_t* top = f.pixels.data() + corner - border;
        std::uint32_t* bottom = top + static_cast<std::size_t>(h - 1) * stride;
        for (int k = 1; k <= border; ++k) {
            std::copy(top, top + stride, top - static_cast<std::size_t>(k) * stride);
            std::copy(bottom, bottom + stride, bottom + static_cast<std::size_t>(k) * stride);
        }
    }
    found.clearShare = static_cast<float>(double(clear) / (double(w) * double(h)));
    f.ink = found;
    if (ink) *ink = f.ink;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    f.border = border;
    f.version = m_version;
    return f.pixels.data() + corner;
}

std::uint32_t* Texture2D::derivedCopy(const DerivedKey& key, std::size_t count, bool& fill) const {
    fill = false;
    DerivedCopy& d = m_derived;
    if (!d.asked || d.key != key || d.count != count || d.version != m_version) {
        d.key = key;
        d.count = count;
        d.version = m_version;
        d.asked = true;
        d.made = false;
        // A copy no longer asked for gives its memory back.
        std::vector<std::uint32_t>().swap(d.pixels);
        return nullptr;
    }
    if (!d.made) {
        d.pixels.assign(count, 0u);
        d.made = true;
        fill = true;
    }
    return d.pixels.data();
}

void Texture2D::dropTintedCopies() const {
    for (TintedCopy& c : m_tinted)
        if (c.image) pixman_image_unref(c.image);
    m_tinted.clear();
}

}  // namespace engine
