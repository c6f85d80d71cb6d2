// The world quadtree: 1024 leaf cells over x, z in -1500..1500, each with its part of the five world
// layer models ("base/world/models/qt.qt") and the list of props standing in it.
// Race lifetime: built by the race load on the worker, freed by the race unload; read by the worker's
// race steps and the main thread's race frames in between.
#pragma once

class Model;

constexpr int kWorldLayerCount = 5;        // main road, main map, main transparency, add map, add transparency
constexpr int kWorldQuadtreeDepth = 5;
constexpr int kWorldCellCount = 1024;      // 4^5 leaves
constexpr int kVisibleListCount = 1024;    // index of the count in a visible-leaf list

struct WorldTriangle {
    float normal[3][3];     // [corner][axis]
    float tangent[3][3];
    float binormal[3][3];
    float s[3];
    float t[3];
    float position[3][3];
};

class TriangleList {
public:
    TriangleList() = default;
    virtual ~TriangleList();
    TriangleList(const TriangleList&) = delete;
    TriangleList& operator=(const TriangleList&) = delete;

    WorldTriangle* triangles = nullptr;
    int count = 0;
};

class WorldCell {
public:
    WorldCell();
    virtual ~WorldCell();
    WorldCell(const WorldCell&) = delete;
    WorldCell& operator=(const WorldCell&) = delete;

    int* propIndices;                               // indices into worldProps, propCount of them
    int propCount;
    TriangleList* layerGroups[kWorldLayerCount];    // layer k-1: one list per group of layer k's model
    int layerGroupCounts[kWorldLayerCount];         // entries of each layerGroups array
    float centre[3];                                // from the file
    float half;
    float cameraDistanceSq;                         // horizontal, written by the race step
};

class QuadtreeNode {
public:
    QuadtreeNode(float x, float y, float z, float halfSize);
    virtual ~QuadtreeNode();
    QuadtreeNode(const QuadtreeNode&) = delete;
    QuadtreeNode& operator=(const QuadtreeNode&) = delete;

    // Centre (0, 0, 0), half 1500, subdivided to depth, leaves numbered, cells read from the file.
    void Build(int depth, Model* const layers[kWorldLayerCount], const Model* objects, WorldCell* cells);
    void Subdivide(int depth);
    void NumberLeaves();
    // Reads "base/world/models/qt.qt" into cells and lists the props of objects in each cell read.
    // A missing or short file, surplus cells, surplus groups and bad triangle counts never overflow:
    // cells not read stay empty, surplus groups are read and dropped.
    void ReadCellFile(Model* const layers[kWorldLayerCount], const Model* objects, WorldCell* cells);

    // The box x, z within centre +- half and y from centre y - 20 to + 250 has a corner strictly
    // inside each of the six planes (a x + b y + c z + d > 0).
    bool IsBoxVisible(const float planes[6][4]) const;
    // Appends the leafIndex of every visible leaf at list[list[1024]], in leaf order.
    void CollectVisibleLeaves(const float planes[6][4], int list[kVisibleListCount + 1]) const;

    QuadtreeNode* children[4] = {};   // (-x,-z), (-x,+z), (+x,+z), (+x,-z)
    float centre[3];
    float half;
    int leafIndex = 0;                // 0 to 1023 in a leaf, 0 in inner nodes
    unsigned char isLeaf = 0;
};

extern QuadtreeNode* worldQuadtreeRoot;
extern WorldCell* worldCells;          // kWorldCellCount entries while a race is loaded
extern int worldQuadtreeDepth;
extern int worldCellCount;
extern int leafCounter;                // running number of NumberLeaves

// Builds the tree from the loaded layer models and objectsModel (race load, after the props exist).
void BuildWorldQuadtree();
// Builds it from the given models (the race load's call, and tests).
void BuildWorldQuadtreeFrom(Model* const layers[kWorldLayerCount], const Model* objects);
// Releases the cells and the nodes; both pointers null afterwards. Safe to call twice.
void FreeWorldQuadtree();

// Lists the props of objects whose first vertex lies in the cell (borders included), as prop indices.
void ListCellProps(const Model* objects, WorldCell& cell);
