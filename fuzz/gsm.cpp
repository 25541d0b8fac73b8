// Map files with their companions: any bytes load to a consistent map or
// fail leaving it cleared; a loaded map answers every query and draws every
// layer. Each input also builds a plausible map (every section of a version
// picked by the input) whose bytes the rest of the input then damages.
#include <filesystem>
#include <random>
#include <string>

#include "core/file_mgr.h"
#include "fuzz/map_inputs.h"
#include "gfx/avatar_loader.h"
#include "gfx/map/game_map.h"
#include "tests/gfx/fake_display.h"
#include "tools/maps/map_writer.h"

namespace {

AvatarLoader* g_loader = nullptr;
// The 2D display (type 0: gradients cut and rendered by the worker) and an
// accelerated one.
GameMapMgr* g_maps[2] = {};
GameMapMgr* g_map = nullptr;

void PutCompanion(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = std::string("map/fz.") + name;
    if (bytes.empty())
        std::filesystem::remove(path);
    else
        WriteDiskFile(path, bytes.data(), bytes.size(), true);
}

void Check(const std::vector<uint8_t>& bytes) {
    GameMapMgr& map = *g_map;
    if (!map.LoadBytes(bytes, "map\\fz")) {
        const MapInfo* info = map.GetInfo();
        if (map.GetMask() || info->objectCount || info->areaCount || info->soundCount || map.Gradients().Count())
            mapfuzz::Broken(__LINE__);
        return;
    }
    const MapInfo* info = map.GetInfo();
    if (info->objectCount != int(map.PictureObjects().size() + map.AnimObjects().size())) mapfuzz::Broken(__LINE__);
    if (map.PieceSplit() < 0 || map.PieceSplit() > int(map.PieceAnims().size())) mapfuzz::Broken(__LINE__);
    if (const MapMask* m = map.GetMask())
        if (m->cells.size() != size_t(m->columns) * size_t(m->rows)) mapfuzz::Broken(__LINE__);
    for (int i = 0; i < info->objectCount + 1; ++i) {
        MapObjectInfo o;
        map.GetObjectInfo(i, o);
        map.PrepareObject(i);
        for (int f = -1; f < 3; ++f) map.GetObjectFrame(i, f);
        map.ReleaseObject(i);
    }
    gfxtest::FakeDisplay display;
    const int layers[] = {16, 1, 2, 32, 7};
    for (int layer : layers) map.Draw(-50, 30, 800, 600, layer, display);
    map.Advance(40);
    map.DrawSmallMap(0, 0, 10, 10, 60, 40, 0xFFFFFFFF, 1.0f, display, 0xFF000000);
    int x, y;
    map.GetSmallMapViewPos(&x, &y);
    map.FindRegionAt(20, 20);
    map.GetRegionPos(1, &x, &y);
    map.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string dir = (std::filesystem::temp_directory_path() / ("yx_fuzz_gsm_" + std::to_string(std::random_device()()))).string();
    std::filesystem::create_directories(dir + "/map");
    std::filesystem::current_path(dir);
    g_loader = new AvatarLoader(false);
    g_maps[0] = new GameMapMgr(g_loader, 0);
    g_maps[1] = new GameMapMgr(g_loader, 1);
    g_map = g_maps[1];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_map) LLVMFuzzerInitialize(nullptr, nullptr);
    mapfuzz::Draw d(data, size);
    g_map = g_maps[d.Small(2)];
    // Companions: valid ones, absent ones or damaged ones, as the input says.
    const MapMask mask = mapfuzz::MaskFrom(d);
    std::vector<uint8_t> msk = d.Small(4) ? WriteMaskFile(mask) : std::vector<uint8_t>();
    if (!msk.empty() && d.Small(4) == 0) msk.resize(size_t(d.Small(int(msk.size()))));
    PutCompanion("msk", msk);
    ImagePtr cell = MakeImage(1 + d.Small(40), 1 + d.Small(40), d.Small(3));
    // Cells of the usual size, or so large that their thumbnail offsets pass int.
    const bool huge = d.Small(4) == 0;
    const int cellSize = huge ? 0x40000000 + d.Small(1000) : 64;
    SmallMapSource s{0x20000 + uint32_t(d.Small(5)), d.Small(200), d.Small(200),
                     huge ? cellSize + 1 : cell->width, huge ? cellSize + 1 : cell->height, cellSize, cellSize,
                     huge ? std::vector<const Image*>(4, cell.get()) : std::vector<const Image*>{cell.get()}};
    std::vector<uint8_t> smp = d.Small(3) ? WriteSmallMapFile(s) : std::vector<uint8_t>();
    PutCompanion("smp", smp);
    MapRegion r;
    r.id = 1;
    r.vertexCount = 3;
    r.vx[1] = 100;
    r.vy[2] = 100;
    PutCompanion("prc", d.Small(2) ? WriteRegionFile({r}) : std::vector<uint8_t>());

    // The raw rest as a map file.
    Check(std::vector<uint8_t>(d.Rest(), d.Rest() + d.RestSize()));

    // A plausible map of a version from the input.
    static const uint32_t kVersions[] = {0x10001, 0x10002, 0x10005, 0x10006, 0x10008, 0x10009,
                                         0x20000, 0x20001, 0x20004, 0x20005, 0x20006};
    MapSource m;
    m.version = kVersions[d.Small(11)];
    m.flags = uint32_t(d.Int()) & 0x1FB7;
    m.width = d.Small(3000);
    m.height = d.Small(3000);
    m.inlineMask = mask;
    ImagePtr pic = MakeImage(1 + d.Small(20), 1 + d.Small(20), d.Small(3));
    m.background = {d.Small(100), d.Small(100), 1 + d.Small(64), 1 + d.Small(64), 0, 0, {}};
    {
        const int cols = (m.background.totalWidth + m.background.cellWidth - 1) / m.background.cellWidth;
        const int rows = (m.background.totalHeight + m.background.cellHeight - 1) / m.background.cellHeight;
        for (int i = 0; i < cols * rows; ++i) m.background.cells.push_back(d.Small(2) ? pic.get() : nullptr);
    }
    for (int i = d.Small(3); i > 0; --i) {
        MapPictureSource p;
        p.sequence.assign(size_t(d.Small(4)), 1);
        for (int f = d.Small(3); f > 0; --f) p.frames.push_back({d.Small(9), d.Small(9), pic.get()});
        m.pictures.push_back(p);
    }
    m.inlineRegionCount = d.Small(3);
    for (int i = d.Small(4); i > 0; --i) m.pieceAnims.push_back(MapAnimRecord{});
    m.pieceSplit = d.Small(int(m.pieceAnims.size()) + 1);
    for (int i = d.Small(3); i > 0; --i) m.anims.push_back(MapAnimRecord{});
    ColourFieldLayer field;
    field.Create(0, 0, 1 + d.Small(500), 1 + d.Small(500), 64, 64);
    m.colourField = &field;
    m.legacyTiles.columns = d.Small(5);
    m.legacyTiles.rows = d.Small(5);
    m.legacyTiles.cells.assign(size_t(m.legacyTiles.columns) * m.legacyTiles.rows * 12, 0);
    m.tileGrid.vertexColumns = 2 + d.Small(8);
    m.tileGrid.vertexRows = 2 + d.Small(8);
    m.tileGrid.tiles.assign(size_t(m.tileGrid.vertexColumns) * m.tileGrid.vertexRows, d.Small(2));
    m.tileGrid.setName = "fz";
    m.cloud.spacing = d.Small(4) ? d.Small(600) - 50 : INT32_MAX - d.Small(600);
    if (d.Small(4) == 0) m.cloud.direction = INT32_MAX - d.Small(100);
    for (int i = d.Small(3); i > 0; --i) m.areas.push_back(MapArea{});
    for (int i = d.Small(3); i > 0; --i) m.sounds.push_back(MapSound{});
    for (int i = d.Small(4); i > 0; --i)
        m.gradients.push_back({d.Small(900) - 100, d.Small(700) - 100, d.Small(1200), d.Small(700),
                               uint32_t(d.Int()), uint32_t(d.Int()), uint8_t(d.Small(6))});
    // Now and then a huge one: clamped to the map and capped, never all memory.
    if (d.Small(4) == 0)
        m.gradients.push_back({-d.Small(1000), -d.Small(1000), INT32_MAX - 1000, 2000000000 - d.Small(1000),
                               uint32_t(d.Int()), uint32_t(d.Int()), uint8_t(d.Small(4))});
    std::vector<uint8_t> file = WriteMapFile(m);
    Check(file);
    // Damage: a few bytes flipped where the input says, or a cut.
    for (int i = d.Small(4); i > 0 && !file.empty(); --i) file[size_t(d.Int() & 0x7FFFFFFF) % file.size()] ^= uint8_t(1 + d.Byte());
    if (d.Small(3) == 0 && !file.empty()) file.resize(size_t(d.Int() & 0x7FFFFFFF) % file.size());
    Check(file);
    return 0;
}
