// The world quadtree: leaf numbering, culling, the cell file and the props listed per cell.
#include "world_fixture.h"

#include <memory>

#include "assets/model.h"
#include "assets/quadtree.h"

namespace {

// Builds the world quadtree from small generated models and cell files, then compares its leaves,
// cells and prop lists with values worked out by hand. Each test writes its input to a temporary
// folder, calls BuildWorldQuadtreeFrom, and reads the globals worldQuadtreeRoot and worldCells,
// which share one numbering: leaf i of the tree is cell i of the array. FindLeaf and LeafAt look
// leaves up by number or by place, and Layers supplies the models that decide how many groups a
// cell may hold. QuadtreeTest frees the globals after each test.
const QuadtreeNode* FindLeaf(const QuadtreeNode* node, int leaf) {
    if (node->isLeaf) return node->leafIndex == leaf ? node : nullptr;
    for (const QuadtreeNode* child : node->children)
        if (const QuadtreeNode* found = FindLeaf(child, leaf)) return found;
    return nullptr;
}

// The leaf whose box holds the point strictly inside.
int LeafAt(float x, float z) {
    // Needs a built tree. The comparisons are strict, so a point on a border belongs to no leaf
    // and gives -1; callers that index worldCells with the result must pass a point well inside,
    // such as 10 in the leaf from 0 to 93.75.
    for (int i = 0; i < kWorldCellCount; ++i) {
        const QuadtreeNode* n = FindLeaf(worldQuadtreeRoot, i);
        if (x > n->centre[0] - n->half && x < n->centre[0] + n->half && z > n->centre[2] - n->half &&
            z < n->centre[2] + n->half)
            return i;
    }
    return -1;
}

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value;
// after a failed load the caller still gets a model.
std::unique_ptr<Model> LoadModel(const Ms3dBuilder& b, const std::string& path) {
    b.WriteTo(path);
    auto m = std::make_unique<Ms3dModel>();
    EXPECT_TRUE(m->Load(path.c_str()));
    return m;
}

// Value k of corner c of triangle t in the fixture file.
float CornerValue(int t, int c, int k) { return float(t * 100 + c * 20 + k); }

// Writes a count, then 3 corners of 14 floats for each triangle, which is 168 bytes. With n = 0
// only the 4 bytes of the count are written. Each value names its own place: 352 is triangle 3,
// corner 2, value 12.
void WriteTriangles(Bytes& b, int firstTriangle, int n) {
    b.I32(n);
    for (int t = firstTriangle; t < firstTriangle + n; ++t)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 14; ++k) b.F32(CornerValue(t, c, k));
}

// A cell head is 16 bytes: the centre as x, y, z and then the half size, here always that of a
// leaf.
void WriteCellHead(Bytes& b, float cx, float cz) {
    b.F32(cx);
    b.F32(0.0f);
    b.F32(cz);
    b.F32(46.875f);
}

// Two layer models: layer 1 with two groups, layer 2 with one.
struct Layers {
    std::unique_ptr<Model> road, map;
    // Holds plain pointers to the models owned above, so a Layers object must outlive the builds
    // that use its list. The slots after the first two stay null.
    Model* list[kWorldLayerCount] = {};
    Layers() {
        Ms3dBuilder a, b;
        a.AddGroups(2);
        b.AddGroups(1);
        road = LoadModel(a, "road.sbm");
        map = LoadModel(b, "map.sbm");
        list[0] = road.get();
        list[1] = map.get();
    }
};

class QuadtreeTest : public TempFolderTest {
protected:
    // The tree and cells are globals, so they are released here or the next test would start with
    // them.
    void TearDown() override {
        FreeWorldQuadtree();
        TempFolderTest::TearDown();
    }
};

}  // namespace

TEST_F(QuadtreeTest, LeavesAreNumberedDepthFirstInChildOrder)
{
    Model* none[kWorldLayerCount] = {};
    BuildWorldQuadtreeFrom(none, nullptr);   // no cell file here
    ASSERT_NE(worldQuadtreeRoot, nullptr);
    // The world spans -1500 to 1500 with 32 leaves of 93.75 on a side. Children come in the order
    // (-x,-z), (-x,+z), (+x,+z), (+x,-z), as leaves 0 to 3 show. Each quarter holds 256 leaves, so
    // 512 opens the (+x,+z) quarter with the leaf nearest the origin, and 1023 is the outermost
    // leaf of the last quarter.
    const struct { int leaf; float x, z; } samples[] = {
        {0, -1453.125f, -1453.125f}, {1, -1453.125f, -1359.375f}, {2, -1359.375f, -1359.375f},
        {3, -1359.375f, -1453.125f}, {4, -1453.125f, -1265.625f}, {512, 46.875f, 46.875f},
        {1023, 1453.125f, -1453.125f}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.leaf);
        const QuadtreeNode* n = FindLeaf(worldQuadtreeRoot, s.leaf);
        ASSERT_NE(n, nullptr);
        EXPECT_FLOAT_EQ(n->centre[0], s.x);
        EXPECT_FLOAT_EQ(n->centre[2], s.z);
        EXPECT_FLOAT_EQ(n->half, 46.875f);
        // Without a file every cell still has its leaf's box and nothing in it.
        EXPECT_FLOAT_EQ(worldCells[s.leaf].centre[0], s.x);
        EXPECT_FLOAT_EQ(worldCells[s.leaf].half, 46.875f);
        EXPECT_EQ(worldCells[s.leaf].propCount, 0);
        EXPECT_EQ(worldCells[s.leaf].propIndices, nullptr);
    }
    // Five levels of four children give 1024 leaves, so 1023 is the last number.
    EXPECT_EQ(FindLeaf(worldQuadtreeRoot, 1024), nullptr);
}

TEST_F(QuadtreeTest, CullingKeepsTheLeavesWithACornerInsideEveryPlane)
{
    Model* none[kWorldLayerCount] = {};
    BuildWorldQuadtreeFrom(none, nullptr);
    const float open[4] = {0, 0, 0, 1};   // every point inside
    // Fills the six planes with the given ones first and pads the rest with the open plane, whose
    // value is 1 everywhere, so a case needs to name only the planes that matter. At most six may
    // be given.
    auto Planes = [&](std::initializer_list<std::array<float, 4>> given) {
        std::array<std::array<float, 4>, 6> p;
        for (auto& q : p) q = {open[0], open[1], open[2], open[3]};
        size_t i = 0;
        for (const auto& g : given) p[i++] = g;
        return p;
    };
    std::vector<int> all(1024), plusX, plusZ;
    for (int i = 0; i < 1024; ++i) all[size_t(i)] = i;
    for (int i = 512; i < 1024; ++i) plusX.push_back(i);   // children (+x,+z) then (+x,-z)
    for (int i = 256; i < 768; ++i) plusZ.push_back(i);    // children (-x,+z) then (+x,+z)
    // The leaves here span 93.75 to 187.5 and 187.5 to 281.25, so the range 100 to 200 touches two
    // on each axis, four in all.
    std::vector<int> square = {LeafAt(140.625f, 140.625f), LeafAt(140.625f, 234.375f), LeafAt(234.375f, 140.625f),
                               LeafAt(234.375f, 234.375f)};
    std::sort(square.begin(), square.end());
    // A plane's value at a corner is a*x + b*y + c*z + d and must be above zero; exactly zero
    // counts as outside. So {0, 1, 0, -249.5} still finds corners at the top of the boxes, while
    // -250 finds none.
    const struct {
        const char* what;
        std::array<std::array<float, 4>, 6> planes;
        std::vector<int> leaves;
    } cases[] = {
        {"everything inside", Planes({}), all},
        {"x > 0: the leaves touching x = 0 from below stay out", Planes({{1, 0, 0, 0}}), plusX},
        {"z > 0", Planes({{0, 0, 1, 0}}), plusZ},
        {"every corner exactly on a plane", Planes({{0, 0, 0, 0}}), {}},
        {"y above the boxes' top", Planes({{0, 1, 0, -250}}), {}},
        {"y just below the top", Planes({{0, 1, 0, -249.5f}}), all},
        {"y below the boxes' bottom", Planes({{0, -1, 0, -20}}), {}},
        {"square 100..200", Planes({{1, 0, 0, -100}, {-1, 0, 0, 200}, {0, 0, 1, -100}, {0, 0, -1, 200}}), square},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float planes[6][4];
        for (int p = 0; p < 6; ++p)
            for (int k = 0; k < 4; ++k) planes[p][k] = c.planes[size_t(p)][size_t(k)];
        int list[kVisibleListCount + 1];
        // The slot after the last entry holds the number of leaves found. It must be zero before
        // the call, because the collecting adds to it.
        list[kVisibleListCount] = 0;
        worldQuadtreeRoot->CollectVisibleLeaves(planes, list);
        EXPECT_EQ(std::vector<int>(list, list + list[kVisibleListCount]), c.leaves);   // ascending
    }
}

TEST_F(QuadtreeTest, CellFileValuesLandInTheirFields)
{
    Layers layers;
    Bytes b;
    // The file starts with the last cell index, not the number of cells, so 1 means two cells.
    b.I32(1);                              // cells 0 and 1
    WriteCellHead(b, -1453.125f, -1453.125f);
    b.I32(2);                              // layer 1: two groups
    WriteTriangles(b, 0, 1);
    WriteTriangles(b, 1, 0);
    b.I32(1);                              // layer 2: one group, two triangles
    WriteTriangles(b, 2, 2);
    // An empty layer still needs its zero count; without it the next cell's head would be read as
    // a group count.
    for (int k = 3; k <= 5; ++k) b.I32(0);
    WriteCellHead(b, 7.0f, 9.0f);          // cell 1: its bounds from the file, one triangle in layer 2
    b.I32(2);
    WriteTriangles(b, 10, 0);
    WriteTriangles(b, 11, 0);
    b.I32(1);
    WriteTriangles(b, 12, 1);
    for (int k = 3; k <= 5; ++k) b.I32(0);
    b.WriteTo("base/world/models/qt.qt");

    BuildWorldQuadtreeFrom(layers.list, nullptr);
    const WorldCell& c0 = worldCells[0];
    ASSERT_EQ(c0.layerGroupCounts[0], 2);
    ASSERT_EQ(c0.layerGroupCounts[1], 1);
    EXPECT_EQ(c0.layerGroupCounts[2], 0);
    ASSERT_EQ(c0.layerGroups[0][0].count, 1);
    EXPECT_EQ(c0.layerGroups[0][1].count, 0);
    EXPECT_EQ(c0.layerGroups[0][1].triangles, nullptr);
    ASSERT_EQ(c0.layerGroups[1][0].count, 2);
    const WorldTriangle& t = c0.layerGroups[1][0].triangles[1];   // triangle 3 of the file
    // The 14 values of a corner are normal, tangent, binormal, s, t and position, in that order.
    // They are small whole numbers, which a float holds exactly, so EXPECT_EQ is right here.
    for (int c = 0; c < 3; ++c) {
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(t.normal[c][a], CornerValue(3, c, a));
            EXPECT_EQ(t.tangent[c][a], CornerValue(3, c, 3 + a));
            EXPECT_EQ(t.binormal[c][a], CornerValue(3, c, 6 + a));
            EXPECT_EQ(t.position[c][a], CornerValue(3, c, 11 + a));
        }
        EXPECT_EQ(t.s[c], CornerValue(3, c, 9));
        EXPECT_EQ(t.t[c], CornerValue(3, c, 10));
    }
    EXPECT_EQ(c0.layerGroups[0][0].triangles[0].position[2][1], CornerValue(0, 2, 12));
    EXPECT_EQ(worldCells[1].centre[0], 7.0f);
    EXPECT_EQ(worldCells[1].centre[2], 9.0f);
    ASSERT_EQ(worldCells[1].layerGroups[1][0].count, 1);
    EXPECT_EQ(worldCells[1].layerGroups[1][0].triangles[0].s[0], CornerValue(12, 0, 9));
    // Cell 2 is not in the file and stays empty although the model has a group for it.
    EXPECT_EQ(worldCells[2].layerGroups[1][0].count, 0);
    // Ends at the file's last cell index, although the tree has 1024 leaves.
    EXPECT_EQ(leafCounter, 1);
}

// Files that do not fit the models or end early: read what fits, drop the rest, never overflow.
TEST_F(QuadtreeTest, MismatchedAndTruncatedCellFilesStayInBounds)
{
    Layers layers;
    // Cell 0: layer 1 claims three groups (the model has two); layer 2 claims none (the model has one).
    // Cell 1 is whole. The file claims 1031 cells.
    Bytes b;
    b.I32(1030);
    WriteCellHead(b, 0, 0);
    b.I32(3);
    WriteTriangles(b, 0, 1);
    WriteTriangles(b, 1, 1);
    // The reader has to step over these triangles although it has no place for them, or cell 1
    // would start in the wrong place.
    WriteTriangles(b, 2, 2);   // dropped
    b.I32(0);
    for (int k = 3; k <= 5; ++k) b.I32(0);
    // Remembers the byte where cell 1 begins, so that the cuts below can be given relative to it.
    const size_t cell1 = b.data.size();
    WriteCellHead(b, 0, 0);
    b.I32(2);
    WriteTriangles(b, 5, 1);
    WriteTriangles(b, 6, 0);
    b.I32(1);
    WriteTriangles(b, 7, 1);
    for (int k = 3; k <= 5; ++k) b.I32(0);
    const size_t whole = b.data.size();

    b.WriteTo("base/world/models/qt.qt");
    BuildWorldQuadtreeFrom(layers.list, nullptr);
    EXPECT_EQ(worldCells[0].layerGroups[0][1].triangles[0].s[0], CornerValue(1, 0, 9));
    EXPECT_EQ(worldCells[0].layerGroups[1][0].count, 0);
    ASSERT_EQ(worldCells[1].layerGroups[1][0].count, 1);   // read on after the dropped group
    EXPECT_EQ(worldCells[1].layerGroups[1][0].triangles[0].t[2], CornerValue(7, 2, 10));

    // Cut anywhere in cell 1: cell 0 stays whole, the part of cell 1 after the cut stays empty.
    for (size_t cut : {cell1 + 3, cell1 + 16, cell1 + 16 + 8 + 100, whole - 12 - 100, whole - 12 - 172}) {
        // The cuts fall inside the head, right after it, 100 bytes into the layer 1 triangle (8
        // bytes of counts come first), inside the layer 2 triangle, and just before that group's
        // triangle count. The 12 bytes are the three empty layers at the end; 172 is one triangle
        // of 168 plus its count of 4.
        SCOPED_TRACE(cut);
        b.WriteTo("base/world/models/qt.qt", cut);
        BuildWorldQuadtreeFrom(layers.list, nullptr);
        EXPECT_EQ(worldCells[0].layerGroups[0][0].count, 1);
        EXPECT_EQ(worldCells[1].layerGroups[1][0].count, 0);
        EXPECT_EQ(worldCells[1].layerGroups[1][0].triangles, nullptr);
    }
    b.WriteTo("base/world/models/qt.qt", whole - 1);   // cut in the last count: what came before stays
    BuildWorldQuadtreeFrom(layers.list, nullptr);
    EXPECT_EQ(worldCells[1].layerGroups[1][0].count, 1);

    // Counts that cannot be right end the read there.
    const struct { const char* what; int32_t groups, triangles; } bad[] = {
        {"negative group count", -1, 0},
        {"group count beyond the bytes", 0x7fffffff, 0},
        {"negative triangle count", 1, -5},
        {"triangle count beyond the bytes", 1, 1 << 28},
    };
    // At 168 bytes each, 1 << 28 triangles need about 45 GB, a size that does not fit in 32 bits,
    // so the limit must hold without that product wrapping round.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        Bytes f;
        f.I32(1);
        WriteCellHead(f, 0, 0);
        f.I32(c.groups);
        f.I32(c.triangles);
        // Leaves plenty of bytes after the bad count, so the read has to stop because of the count
        // and not because the file ends. Had cell 1 been read from these zeros, its half size
        // would be 0.
        f.Zeros(2000);
        f.WriteTo("base/world/models/qt.qt");
        BuildWorldQuadtreeFrom(layers.list, nullptr);
        EXPECT_EQ(worldCells[0].layerGroups[0][0].count, 0);
        EXPECT_EQ(worldCells[1].half, 46.875f);   // never reached: keeps its leaf's box
    }
}

TEST_F(QuadtreeTest, PropsAreListedByTheirFirstVertexBordersIncluded)
{
    Ms3dBuilder objects;
    objects.AddGroups(24);
    // Leaf 0 ends and leaf 3 begins at x = -1406.25, so this prop is listed in both.
    objects.AddTriangle(0, -1406.25f, 0, -1453.125f);    // prop 0: on the border of leaves 0 and 3
    objects.AddTriangle(0, -1453.125f, 0, -1453.125f);   // prop 1: inside leaf 0
    objects.AddTriangle(2, -1350.0f, 0, -1453.0f, -80.0f, 3.0f);   // prop 2: leaf 3; its other corners lie in leaf 0
    objects.AddTriangle(23, -1453.0f, 0, -1453.0f);      // group beyond the prop types: no prop
    std::unique_ptr<Model> model = LoadModel(objects, "objects.sbm");
    Model* none[kWorldLayerCount] = {};
    BuildWorldQuadtreeFrom(none, model.get());
    const WorldCell& leaf0 = worldCells[0];
    const WorldCell& leaf3 = worldCells[3];
    ASSERT_EQ(leaf0.propCount, 2);
    EXPECT_EQ(leaf0.propIndices[0], 0);
    EXPECT_EQ(leaf0.propIndices[1], 1);
    ASSERT_EQ(leaf3.propCount, 2);
    EXPECT_EQ(leaf3.propIndices[0], 0);
    EXPECT_EQ(leaf3.propIndices[1], 2);
    int listed = 0;
    for (int i = 0; i < kWorldCellCount; ++i) listed += worldCells[i].propCount;
    // Three props give four entries because prop 0 counts twice; the total also shows that no
    // other cell lists one.
    EXPECT_EQ(listed, 4);
}

TEST_F(QuadtreeTest, PropListsStopAtTheLastPropRecord)
{
    Ms3dBuilder objects;
    objects.AddGroups(2);
    // All 1100 props share one point and so one cell. Group 0 gives 600 and group 1 only its first
    // 400 before the 1000 records are full.
    for (int i = 0; i < 1100; ++i) objects.AddTriangle(i < 600 ? 0 : 1, 10.0f, 0, 10.0f);
    std::unique_ptr<Model> model = LoadModel(objects, "objects.sbm");
    Model* none[kWorldLayerCount] = {};
    BuildWorldQuadtreeFrom(none, model.get());
    const WorldCell& cell = worldCells[LeafAt(10.0f, 10.0f)];
    ASSERT_EQ(cell.propCount, 1000);
    EXPECT_EQ(cell.propIndices[999], 999);
}

TEST_F(QuadtreeTest, FreeLeavesNothingAndMayRunTwice)
{
    Layers layers;
    BuildWorldQuadtreeFrom(layers.list, nullptr);
    FreeWorldQuadtree();
    EXPECT_EQ(worldCells, nullptr);
    EXPECT_EQ(worldQuadtreeRoot, nullptr);
    // Runs with both globals already null, and the fixture's TearDown then does so once more.
    FreeWorldQuadtree();
}
