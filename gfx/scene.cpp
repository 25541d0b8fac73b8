// Scene objects, the per-frame draw list and its depth ordering.
#include "gfx/scene.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"

namespace {

uint64_t g_nextSerial = 1;

// What the comparison needs of one entry, asked of the object once.
struct DrawKey {
    SceneObject* object;
    int64_t x0, x1, y0, y1;  // right and bottom exclusive
    int64_t foot;
    int kind;
    int layer;
    int entry;  // its place in the draw list
};

// Work tables of the ordering, kept between frames and only grown.
struct SortTables {
    std::vector<int> pairs;
    std::vector<int> order;
    std::vector<int> pairTarget, pairNext;
    std::vector<int> remaining, stack, head;
    // The overlap sweep's.
    std::vector<DrawKey> keys;
    std::vector<uint64_t> byX;  // left edge (sign flipped) above the entry number
    std::vector<int> open;  // entries whose x range the sweep is still in
    std::vector<int> openLater;  // past the cap: open entries listed after the rows taken
    std::vector<uint64_t> found;
    size_t work = 0;  // open entries the last collection looked at
    // Gives back what a far larger frame left.
    void Release() {
        for (std::vector<int>* v : {&pairs, &order, &pairTarget, &pairNext, &remaining, &stack, &head, &open, &openLater})
            std::vector<int>().swap(*v);
        std::vector<DrawKey>().swap(keys);
        std::vector<uint64_t>().swap(byX);
        std::vector<uint64_t>().swap(found);
    }
    size_t Bytes() const {
        return pairs.capacity() * sizeof(int) + order.capacity() * sizeof(int) +
               (pairTarget.capacity() + pairNext.capacity() + remaining.capacity() + stack.capacity() +
                head.capacity() + open.capacity() + openLater.capacity()) * sizeof(int) +
               keys.capacity() * sizeof(DrawKey) + (byX.capacity() + found.capacity()) * sizeof(uint64_t);
    }
};

// Whether the scene exists (it is made on first use and goes at exit), so an
// object destroyed before or after it asks nothing of it.
bool g_sceneAlive = false;

struct Scene {
    Scene() { g_sceneAlive = true; }
    ~Scene() { g_sceneAlive = false; }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    SceneState state;
    SortTables tables;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

class MissingMarkers final : public ISceneMarkers {
public:
    void DrawShadow(SceneObject&) override { Note(); }
    void DrawTargetMarker(SceneObject&, int) override { Note(); }

private:
    void Note() {
        if (!noted_) {
            noted_ = true;
            LogMessage("scene shadows and target markers: effect manager not available");
        }
    }
    bool noted_ = false;
};

MissingMarkers g_missingMarkers;
ISceneMarkers* g_markers = &g_missingMarkers;

DrawKey KeyOf(SceneObject& o, int part, const Rect& r) {
    DrawKey k;
    k.object = &o;
    k.x0 = r.x;
    k.x1 = int64_t(r.x) + r.w;
    k.y0 = r.y;
    k.y1 = int64_t(r.y) + r.h;
    // Scenery stands on the bottom of its picture, everything else on its
    // position.
    k.foot = (o.kind == 1 ? k.y1 : int64_t(o.y)) - o.GetSortOffset(0, part);
    k.kind = o.kind;
    k.layer = o.layer;
    k.entry = 0;
    return k;
}

DrawKey MakeKey(SceneObject& o, int part) {
    Rect r;
    o.GetPartBounds(r, part);
    return KeyOf(o, part, r);
}

bool Overlap(const DrawKey& a, const DrawKey& b) {
    return std::max(a.x0, b.x0) < std::min(a.x1, b.x1) && std::max(a.y0, b.y0) < std::min(a.y1, b.y1);
}

int CompareKeys(const DrawKey& a, const DrawKey& b) {
    if (a.object == b.object) return 0;
    if (!Overlap(a, b)) return 0;
    int64_t fa = a.foot;
    int64_t fb = b.foot;
    // A lower layer counts as standing its own height further back.
    if (a.layer < b.layer) fa -= a.y1 - a.y0;
    if (a.layer > b.layer) fb -= b.y1 - b.y0;
    if (fa != fb) return fa < fb ? -1 : 1;
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    return a.object->serial() < b.object->serial() ? -1 : 1;
}

void AppendPair(std::vector<int>& pairs, int r, int i, int j) {
    if (r < 0) {
        pairs.push_back(i + 1);
        pairs.push_back(j + 1);
    } else if (r > 0) {
        pairs.push_back(j + 1);
        pairs.push_back(i + 1);
    }
}

// Drops from an open list the keys whose x range ends before e's starts,
// and notes each one still open that overlaps e in y as a pair (smaller key
// number first). The tests choose by arithmetic, not branches: the scene
// moves each frame, and branches on its boxes would be guessed wrong half
// the time.
void SweepOpen(std::vector<int>& open, const std::vector<DrawKey>& keys, int e, std::vector<uint64_t>& found, size_t& work) {
    const DrawKey& ke = keys[size_t(e)];
    work += open.size();
    size_t kept = 0;
    for (int a : open) {
        open[kept] = a;
        kept += keys[size_t(a)].x1 > ke.x0 ? 1 : 0;
    }
    open.resize(kept);
    size_t at = found.size();
    found.resize(at + open.size());
    for (int a : open) {
        const DrawKey& ka = keys[size_t(a)];
        found[at] = (uint64_t(std::min(a, e)) << 32) | uint32_t(std::max(a, e));
        at += (ka.object != ke.object && std::max(ka.y0, ke.y0) < std::min(ka.y1, ke.y1)) ? 1 : 0;
    }
    found.resize(at);
}

// Past the cap: the first kMaxDrawPairs pairs in (i, j) order, which are all
// the pairs of the first rows i. The rows are the keys (entries with a
// rectangle, in list order). In a crowd each row gives many pairs, and the
// rows are walked against the later ones directly; once that walk has cost
// far more than it found (rows that overlap little), the rest are taken in
// batches, each swept over x for the pairs whose smaller key lies in the
// batch. Either way the work follows the pairs kept, not the entries listed.
// A batch that finds far more than the cap needs is taken again at half its
// rows.
void CollectFirstDrawPairs(SortTables& t, std::vector<int>& pairs) {
    const std::vector<DrawKey>& keys = t.keys;
    std::vector<uint64_t>& found = t.found;
    const size_t rows = keys.size();
    size_t kept = 0, from = 0, batch = 1, walked = 0;
    for (; from < rows && walked <= 4 * (kept + rows); ++from) {
        const DrawKey& ki = keys[from];
        walked += rows - from - 1;
        for (size_t j = from + 1; j < rows; ++j) {
            const DrawKey& kj = keys[j];
            if (!Overlap(ki, kj)) continue;
            AppendPair(pairs, CompareKeys(ki, kj), ki.entry, kj.entry);
            if (int(pairs.size()) >= 2 * kMaxDrawPairs) {
                t.work += walked;
                return;
            }
            // Different parts of one object have no order and count for nothing.
            kept = pairs.size() / 2;
        }
    }
    t.work += walked;
    while (from < rows && kept < size_t(kMaxDrawPairs)) {
        const size_t to = std::min(rows, from + batch);
        const int first = int(from), last = int(to) - 1;
        found.clear();
        t.open.clear();
        t.openLater.clear();
        bool tooMany = false;
        for (uint64_t x : t.byX) {
            const int e = int(uint32_t(x));
            // Every pair of an earlier row is taken already.
            if (e < first) continue;
            SweepOpen(t.open, keys, e, found, t.work);
            if (e <= last) {
                SweepOpen(t.openLater, keys, e, found, t.work);
                t.open.push_back(e);
            } else {
                t.openLater.push_back(e);
            }
            if (to - from > 1 && found.size() > 2 * size_t(kMaxDrawPairs)) {
                tooMany = true;
                break;
            }
        }
        if (tooMany) {
            batch = (to - from) / 2;
            continue;
        }
        std::sort(found.begin(), found.end());
        for (size_t k = 0; k < found.size() && kept < size_t(kMaxDrawPairs); ++k, ++kept) {
            const DrawKey& ki = keys[size_t(found[k] >> 32)];
            const DrawKey& kj = keys[size_t(found[k] & 0xFFFFFFFFu)];
            AppendPair(pairs, CompareKeys(ki, kj), ki.entry, kj.entry);
        }
        from = to;
        batch *= 2;
    }
}

}  // namespace

SceneObject::SceneObject() : serial_(g_nextSerial++) {}

SceneObject::~SceneObject() { ForgetSceneObject(this); }

void SceneObject::SetAngle(float degrees) {
    // Out-of-range input (including NaN) is treated like any angle outside
    // the circle: it faces 0.
    if (!(degrees > -720.0f && degrees < 720.0f)) {
        angle = 0.0f;
        return;
    }
    int half = static_cast<int>(degrees / 2.0f);
    float a = static_cast<float>(half * 2);
    angle = (a < 0.0f || a >= 360.0f) ? 0.0f : a;
}

void SceneObject::SetAngleFromVector(float dx, float dy) {
    double len = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (!(len >= 0.5)) return;
    double c = std::clamp(double(dx) / len, -1.0, 1.0);
    double a = std::acos(c) * 57.29578;
    if (dy < 0.0f) a = 360.0 - a;
    if (a < 0.0 || a >= 360.0) a = 0.0;
    SetAngle(static_cast<float>(a));
}

void SceneObject::AddToDrawList() {
    Rect r;
    GetBounds(r, 1);
    SceneState& s = GetScene();
    const Rect& v = s.view;
    if (r.x > int64_t(v.x) + v.w || int64_t(r.x) + r.w < v.x || r.y > int64_t(v.y) + v.h ||
        int64_t(r.y) + r.h < v.y)
        return;
    for (int i = 0; i < GetPartCount(); ++i) s.drawList.push_back({this, i});
}

void SceneObject::DrawAllParts() {
    for (int i = 0; i < GetPartCount(); ++i) Draw(i, 0, 0, 0);
}

SceneState& GetScene() { return TheScene().state; }

void ForgetSceneObject(const SceneObject* object) {
    if (!g_sceneAlive || !object) return;
    SceneState& s = TheScene().state;
    if (s.selection == object) {
        s.selection = nullptr;
        s.selectionMarker = 0;
    }
    if (s.playerSprite == object) s.playerSprite = nullptr;
}

void SetSceneMarkers(ISceneMarkers* markers) { g_markers = markers ? markers : &g_missingMarkers; }

int CompareDrawOrder(SceneObject& a, int pa, SceneObject& b, int pb) {
    if (&a == &b) return 0;
    return CompareKeys(MakeKey(a, pa), MakeKey(b, pb));
}

void CollectDrawPairsAllPairs(const SceneDrawEntry* entries, int n, std::vector<int>& pairs) {
    pairs.clear();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            int r = CompareDrawOrder(*entries[i].object, entries[i].part, *entries[j].object, entries[j].part);
            AppendPair(pairs, r, i, j);
            if (int(pairs.size()) >= 2 * kMaxDrawPairs) return;
        }
    }
}

void CollectDrawPairs(const SceneDrawEntry* entries, int n, std::vector<int>& pairs) {
    pairs.clear();
    if (n <= 1) return;
    // Each entry's rectangle and foot line are asked once per frame. The
    // sweep's tables are the scene's, so a frame allocates nothing.
    SortTables& t = TheScene().tables;
    // A frame far smaller than the largest seen gives the tables' memory back.
    if (t.keys.capacity() > 4 * size_t(n) + 4096) t.Release();
    std::vector<DrawKey>& keys = t.keys;
    std::vector<uint64_t>& byX = t.byX;
    keys.clear();
    byX.clear();
    t.work = 0;
    // Only entries with a rectangle get a key (an empty one overlaps
    // nothing); the keys keep list order, so key numbers order pairs as
    // entry numbers do.
    // Sprites show an empty rectangle until their pictures load: a crowd of
    // them costs no more than asking their rectangles.
    for (int i = 0; i < n; ++i) {
        // The objects lie apart in memory: ask ahead for the one a few
        // entries on, so a long list is not a cache miss per entry.
        if (i + 8 < n) __builtin_prefetch(entries[i + 8].object);
        SceneObject& o = *entries[i].object;
        Rect r;
        o.GetPartBounds(r, entries[i].part);
        if (r.w <= 0 || r.h <= 0) continue;
        // Left edges are a rectangle's int x: 32 bits with the sign flipped
        // sort as unsigned.
        byX.push_back((uint64_t(uint32_t(r.x) ^ 0x80000000u) << 32) | uint32_t(keys.size()));
        keys.push_back(KeyOf(o, entries[i].part, r));
        keys.back().entry = i;
    }
    // By left edge, equal edges in list order (what a stable sort gives,
    // without its scratch buffer): one number per entry sorts faster than a
    // comparison through the keys.
    std::sort(byX.begin(), byX.end());

    // Sweep over x: every key still open at a start overlaps it in x.
    // Pairs are kept as (i << 32 | j), i < j; every one found is ordered
    // (different objects that overlap). Once the cap's worth is found the
    // cap will be reached, and a crowd would make the sweep meet all of its
    // pairs: the first ones in (i, j) order are then taken in batches of rows,
    // which in a crowd stops after a few rows.
    std::vector<uint64_t>& found = t.found;
    std::vector<int>& open = t.open;
    found.clear();
    open.clear();
    for (uint64_t x : byX) {
        const int e = int(uint32_t(x));
        SweepOpen(open, keys, e, found, t.work);
        open.push_back(e);
        if (found.size() >= size_t(kMaxDrawPairs)) {
            CollectFirstDrawPairs(t, pairs);
            return;
        }
    }
    // The same pairs in the same (i, j) order as the loop over all pairs, so
    // the painting order does not depend on how overlaps were found.
    std::sort(found.begin(), found.end());
    for (uint64_t f : found) {
        const DrawKey& ki = keys[size_t(f >> 32)];
        const DrawKey& kj = keys[size_t(f & 0xFFFFFFFFu)];
        AppendPair(pairs, CompareKeys(ki, kj), ki.entry, kj.entry);
    }
}

size_t DrawTablesBytes() { return TheScene().tables.Bytes(); }

size_t DrawPairsWork() { return TheScene().tables.work; }

int SortDrawOrder(int n, const int* pairs, int pairCount, int* out) {
    SortTables& t = TheScene().tables;
    if (n <= 0) return 0;
    if (int(t.remaining.size()) < n + 1) {
        t.remaining.resize(n + 1);
        t.stack.resize(n + 1);
        t.head.resize(n + 1);
    }
    if (int(t.pairTarget.size()) < pairCount) {
        t.pairTarget.resize(pairCount);
        t.pairNext.resize(pairCount);
    }
    int* remaining = t.remaining.data();
    int* head = t.head.data();
    for (int e = 0; e <= n; ++e) {
        remaining[e] = 0;
        head[e] = -1;
    }
    for (int k = 0; k < pairCount; ++k) {
        int f = pairs[2 * k], to = pairs[2 * k + 1];
        // Entry numbers outside 1..n would index past the tables.
        if (f < 1 || f > n || to < 1 || to > n) continue;
        ++t.remaining[to];
        t.pairTarget[k] = to;
        t.pairNext[k] = t.head[f];
        t.head[f] = k;
    }
    int top = 0;
    for (int e = 1; e <= n; ++e)
        if (t.remaining[e] == 0) t.stack[top++] = e;
    int written = 0;
    while (top > 0) {
        int e = t.stack[--top];
        out[written++] = e;
        for (int k = t.head[e]; k >= 0; k = t.pairNext[k]) {
            int to = t.pairTarget[k];
            if (--t.remaining[to] == 0) t.stack[top++] = to;
        }
    }
    // Entries left on a cycle (only where pairs contradict one another).
    if (written < n)
        for (int e = 1; e <= n; ++e)
            if (t.remaining[e] > 0) out[written++] = -e;
    return written;
}

void DrawSceneList() {
    Scene& sc = TheScene();
    SceneState& s = sc.state;
    SortTables& t = sc.tables;
    if (int(s.drawList.size()) > kMaxDrawEntries) s.drawList.resize(kMaxDrawEntries);
    int n = int(s.drawList.size());
    CollectDrawPairs(s.drawList.data(), n, t.pairs);
    if (int(t.order.size()) < n) t.order.resize(n);
    int count = SortDrawOrder(n, t.pairs.data(), int(t.pairs.size() / 2), t.order.data());

    SceneObject* player = s.playerSprite;
    int px = player ? player->x : 0;
    int py = player ? player->y - 50 : 0;
    for (int k = 0; k < count; ++k) {
        int v = t.order[k];
        const SceneDrawEntry& en = s.drawList[size_t(std::abs(v) - 1)];
        SceneObject& o = *en.object;
        if (o.kind == 1) {
            if (player && CompareDrawOrder(o, en.part, *player, 0) > 0 && o.ContainsPoint(px, py)) {
                o.SetDrawMode(2);
                o.Draw(en.part, 0, 0, 0);
                continue;
            }
            o.SetDrawMode(1);
        }
        if (o.HasShadow()) g_markers->DrawShadow(o);
        if (&o == s.selection) g_markers->DrawTargetMarker(o, s.selectionMarker);
        o.Draw(en.part, 0, 0, 0);
    }
    s.drawList.clear();
}
