// The world quadtree: building, numbering, the cell file, culling and the prop lists of the cells.
#include "assets/quadtree.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "assets/model.h"
#include "assets/scene.h"
#include "sim/props.h"

// Splits the square world into a quadtree whose leaves index a separate array of cells holding
// triangles and prop lists. Building subdivides the root, numbers the leaves depth first, gives
// the cells their boxes, then fills them from the cell file and the prop-placement model. Leaf
// numbers and file order have to agree, since the file's cells carry no index of their own. For
// drawing, CollectVisibleLeaves walks down from the root, drops branches outside the view planes
// and returns leaf numbers to look up in worldCells. The tree and the cells are built and freed
// together.
QuadtreeNode* worldQuadtreeRoot = nullptr;
WorldCell* worldCells = nullptr;
int worldQuadtreeDepth = kWorldQuadtreeDepth;
int worldCellCount = kWorldCellCount;
int leafCounter = 0;

namespace {

constexpr float kTreeHalf = 1500.0f;
constexpr float kBoxBelow = 20.0f;         // the node box spans centre y - 20 to centre y + 250
constexpr float kBoxAbove = 250.0f;
constexpr int kCornerFloats = 14;
constexpr int kTriangleBytes = 3 * kCornerFloats * 4;   // 168
constexpr char kCellFilePath[] = "base/world/models/qt.qt";

// Reads little-endian words from the cell file, never past its end.
struct CellFileReader {
    FILE* file = nullptr;
    int64_t left = 0;

    // The length is checked against left before the read, so a damaged count can't run past the
    // file. After a failed read the stream position is no longer reliable, and callers stop there.
    bool Bytes(void* out, int64_t n) {
        if (n < 0 || n > left) return false;
        if (n && std::fread(out, 1, size_t(n), file) != size_t(n)) return false;
        left -= n;
        return true;
    }
    bool I32(int32_t& v) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        std::memcpy(&v, &u, 4);
        return true;
    }
    // The buffer holds 64 bytes, so count must not exceed 16.
    bool F32s(float* out, int count) {
        unsigned char b[64];
        if (!Bytes(b, int64_t(count) * 4)) return false;
        for (int i = 0; i < count; ++i) {
            const unsigned char* p = b + 4 * i;
            const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            std::memcpy(&out[i], &u, 4);
        }
        return true;
    }
    bool Skip(int64_t n) {
        if (n < 0 || n > left) return false;
        if (std::fseek(file, long(n), SEEK_CUR) != 0) return false;
        left -= n;
        return true;
    }
};

float LittleF32(const unsigned char* p) {
    const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Scatters one corner-major triangle of the file into the attribute-major record.
void ScatterTriangle(const unsigned char* bytes, WorldTriangle& tri) {
    // Each corner takes 14 floats: normal 0 to 2, tangent 3 to 5, binormal 6 to 8, s 9, t 10,
    // position 11 to 13. Corner 1 thus starts at byte 56, and its s is at (14 + 9) * 4 = 92.
    for (int c = 0; c < 3; ++c) {
        float v[kCornerFloats];
        for (int i = 0; i < kCornerFloats; ++i) v[i] = LittleF32(bytes + (c * kCornerFloats + i) * 4);
        for (int a = 0; a < 3; ++a) {
            tri.normal[c][a] = v[a];
            tri.tangent[c][a] = v[3 + a];
            tri.binormal[c][a] = v[6 + a];
            tri.position[c][a] = v[11 + a];
        }
        tri.s[c] = v[9];
        tri.t[c] = v[10];
    }
}

// Reads one cell's five layers; false when the file ends or holds a count that cannot be right.
bool ReadCellLayers(CellFileReader& in, WorldCell& cell, std::vector<unsigned char>& scratch) {
    // Expects layerGroups and layerGroupCounts to be freshly set up by ReadCellFile. On failure,
    // groups already read stay in the cell.
    for (int k = 0; k < kWorldLayerCount; ++k) {
        int32_t groups;
        if (!in.I32(groups) || groups < 0 || int64_t(groups) * 4 > in.left) return false;
        for (int32_t g = 0; g < groups; ++g) {
            int32_t n;
            // The product is taken in 64 bits, as a large n times 168 would overflow an int and
            // could slip past the check.
            if (!in.I32(n) || n < 0 || int64_t(n) * kTriangleBytes > in.left) return false;
            const int64_t bytes = int64_t(n) * kTriangleBytes;
            if (g >= cell.layerGroupCounts[k]) {   // more groups than the layer model has: dropped
                // The surplus triangles still have to be stepped over, or the next count would be
                // read from the middle of their data.
                if (!in.Skip(bytes)) return false;
                continue;
            }
            if (n == 0) continue;
            scratch.resize(size_t(bytes));
            if (!in.Bytes(scratch.data(), bytes)) return false;
            TriangleList& list = cell.layerGroups[k][g];
            list.triangles = new WorldTriangle[size_t(n)];
            list.count = n;
            for (int32_t i = 0; i < n; ++i) ScatterTriangle(scratch.data() + size_t(i) * kTriangleBytes, list.triangles[i]);
        }
    }
    return true;
}

// Both edges count as inside, so a prop exactly on a shared border is listed in both cells. Height
// is ignored.
bool InCell(const WorldCell& cell, float x, float z) {
    return x >= cell.centre[0] - cell.half && x <= cell.centre[0] + cell.half &&
           z >= cell.centre[2] - cell.half && z <= cell.centre[2] + cell.half;
}

// Gives every leaf's cell the leaf's own box, for cells the file does not reach.
void SetCellBoxes(const QuadtreeNode& node, WorldCell* cells) {
    // Writes through leafIndex, so the leaves must be numbered before this runs.
    if (node.isLeaf) {
        WorldCell& cell = cells[node.leafIndex];
        cell.centre[0] = node.centre[0];
        cell.centre[1] = node.centre[1];
        cell.centre[2] = node.centre[2];
        cell.half = node.half;
        return;
    }
    for (const QuadtreeNode* child : node.children) SetCellBoxes(*child, cells);
}

}  // namespace

TriangleList::~TriangleList() {
    delete[] triangles;
    triangles = nullptr;
    count = 0;
}

WorldCell::WorldCell()
    : propIndices(nullptr), propCount(0), layerGroups{}, layerGroupCounts{}, centre{}, half(0.0f),
      cameraDistanceSq(0.0f) {}

WorldCell::~WorldCell() {
    delete[] propIndices;
    propIndices = nullptr;
    propCount = 0;
    for (int k = 0; k < kWorldLayerCount; ++k) {
        delete[] layerGroups[k];
        layerGroups[k] = nullptr;
        layerGroupCounts[k] = 0;
    }
}

QuadtreeNode::QuadtreeNode(float x, float y, float z, float halfSize) : centre{x, y, z}, half(halfSize) {}

QuadtreeNode::~QuadtreeNode() {
    for (QuadtreeNode*& child : children) {
        delete child;
        child = nullptr;
    }
}

// Replaces the centre and size given to the constructor, so the tree spans -1500 to 1500 in x and
// z whatever the root was created with. The counter starts at -1 because NumberLeaves increments
// before it assigns, making the first leaf 0. A depth of d gives 4^d leaves, and cells needs an
// entry for each.
void QuadtreeNode::Build(int depth, Model* const layers[kWorldLayerCount], const Model* objects, WorldCell* cells) {
    centre[0] = centre[1] = centre[2] = 0.0f;
    half = kTreeHalf;
    Subdivide(depth);
    leafCounter = -1;
    NumberLeaves();
    ReadCellFile(layers, objects, cells);
}

void QuadtreeNode::Subdivide(int depth) {
    if (depth <= 0) {
        isLeaf = 1;
        return;
    }
    isLeaf = 0;
    const float h = half / 2.0f;
    // The order of these quadrants decides the leaf numbers and so which file cell each leaf gets;
    // changing it would mismatch the two. With half = 1500 the first child is centred at x = z =
    // -750 with half 750.
    const float offsets[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    for (int i = 0; i < 4; ++i) {
        children[i] = new QuadtreeNode(centre[0] + offsets[i][0], centre[1], centre[2] + offsets[i][1], h);
        children[i]->Subdivide(depth - 1);
    }
}

void QuadtreeNode::NumberLeaves() {
    if (isLeaf) {
        leafIndex = ++leafCounter;
        return;
    }
    for (QuadtreeNode* child : children) child->NumberLeaves();
}

// Counts first, then fills an array of exactly that size. Both passes must use the same test, or
// the second could write past the end. propCount starts at 0 and doubles as the write position.
// The old list is deleted first, so a cell can be listed again.
void ListCellProps(const Model* objects, WorldCell& cell) {
    delete[] cell.propIndices;
    cell.propIndices = nullptr;
    cell.propCount = 0;
    if (!objects) return;
    int count = 0;
    ForEachPropPlacement(*objects, [&](int, int, int v0, int) {
        const ModelVertex& v = objects->vertices[v0];
        count += InCell(cell, v.x, v.z);
    });
    if (count == 0) return;
    cell.propIndices = new int[size_t(count)];
    ForEachPropPlacement(*objects, [&](int ordinal, int, int v0, int) {
        const ModelVertex& v = objects->vertices[v0];
        if (InCell(cell, v.x, v.z)) cell.propIndices[cell.propCount++] = ordinal;
    });
}

void QuadtreeNode::ReadCellFile(Model* const layers[kWorldLayerCount], const Model* objects, WorldCell* cells) {
    // The leaf boxes are set first, so cells the file doesn't reach, or all of them when it can't
    // be opened, still have a box for the prop lists.
    SetCellBoxes(*this, cells);
    for (int i = 0; i < kWorldCellCount; ++i) {
        WorldCell& cell = cells[i];
        for (int k = 0; k < kWorldLayerCount; ++k) {
            // Every cell gets one list per group of the layer model. A missing model gives 0
            // groups, and the file's groups for that layer are then skipped.
            const int groups = layers[k] ? layers[k]->groupCount : 0;
            delete[] cell.layerGroups[k];
            cell.layerGroups[k] = groups > 0 ? new TriangleList[size_t(groups)] : nullptr;
            cell.layerGroupCounts[k] = groups;
        }
    }

    CellFileReader in;
    in.file = std::fopen(kCellFilePath, "rb");
    if (in.file) {
        if (std::fseek(in.file, 0, SEEK_END) == 0) in.left = std::ftell(in.file);
        // With left at 0 every later read fails, so an unusable size is treated like an empty
        // file.
        if (in.left < 0 || std::fseek(in.file, 0, SEEK_SET) != 0) in.left = 0;
        int32_t last = -1;
        if (in.I32(last)) leafCounter = last;
        // The file starts with the index of its last cell, so 15 means 16 cells. Comparing before
        // adding 1 also keeps the largest int from overflowing.
        const int cellsInFile = last < 0 ? 0 : (last >= kWorldCellCount ? kWorldCellCount : last + 1);
        std::vector<unsigned char> scratch;
        for (int i = 0; i < cellsInFile; ++i) {
            WorldCell& cell = cells[i];
            float box[4];
            if (!in.F32s(box, 4)) break;
            cell.centre[0] = box[0];
            cell.centre[1] = box[1];
            cell.centre[2] = box[2];
            cell.half = box[3];
            if (!ReadCellLayers(in, cell, scratch)) break;
        }
        std::fclose(in.file);
    }

    // Comes last because the boxes read from the file may differ from the leaves' own, and props
    // are sorted by the final ones.
    for (int i = 0; i < kWorldCellCount; ++i) ListCellProps(objects, cells[i]);
}

// Positive distances count as inside. The box is rejected when all eight corners lie on or behind
// one plane; a box outside the view but not wholly behind a single plane still passes, which costs
// drawing time but loses nothing.
bool QuadtreeNode::IsBoxVisible(const float planes[6][4]) const {
    const float x[2] = {centre[0] - half, centre[0] + half};
    const float y[2] = {centre[1] - kBoxBelow, centre[1] + kBoxAbove};
    const float z[2] = {centre[2] - half, centre[2] + half};
    for (int p = 0; p < 6; ++p) {
        const float* pl = planes[p];
        bool inside = false;
        for (int c = 0; c < 8 && !inside; ++c) {
            // The bits of c choose the corner: c = 5 takes the high x, the low y and the high z.
            const float v = pl[0] * x[c & 1] + pl[1] * y[(c >> 1) & 1] + pl[2] * z[(c >> 2) & 1] + pl[3];
            inside = v > 0.0f;
        }
        if (!inside) return false;
    }
    return true;
}

// The extra last element of list is the running count, which the caller must set to 0 before the
// call on the root. Leaves beyond kVisibleListCount are dropped. Skipping a whole branch is sound
// because the children's boxes lie within their parent's.
void QuadtreeNode::CollectVisibleLeaves(const float planes[6][4], int list[kVisibleListCount + 1]) const {
    if (!IsBoxVisible(planes)) return;
    if (isLeaf) {
        if (list[kVisibleListCount] < kVisibleListCount) list[list[kVisibleListCount]++] = leafIndex;
        return;
    }
    for (const QuadtreeNode* child : children) child->CollectVisibleLeaves(planes, list);
}

void BuildWorldQuadtreeFrom(Model* const layers[kWorldLayerCount], const Model* objects) {
    FreeWorldQuadtree();
    worldQuadtreeDepth = kWorldQuadtreeDepth;
    worldCellCount = kWorldCellCount;
    worldCells = new WorldCell[kWorldCellCount];
    worldQuadtreeRoot = new QuadtreeNode(0.0f, 0.0f, 0.0f, 5000.0f);
    worldQuadtreeRoot->Build(worldQuadtreeDepth, layers, objects, worldCells);
}

void BuildWorldQuadtree() {
    // The position in this array is the layer number k used in the cells and in the cell file, so
    // the order is part of the file format.
    Model* const layers[kWorldLayerCount] = {mainRoadModel, mainMapModel, mainTransparencyModel, addMapModel,
                                             addTransparencyModel};
    BuildWorldQuadtreeFrom(layers, objectsModel);
}

// Works before any build as well, as deleting null does nothing. Deleting the cells also frees
// their triangle and prop lists through the destructors.
void FreeWorldQuadtree() {
    delete[] worldCells;
    worldCells = nullptr;
    delete worldQuadtreeRoot;
    worldQuadtreeRoot = nullptr;
}
